// Reading a member list: the header row names the columns (any of several spellings, see
// kAliases), every further row becomes an ImportedMember or a row error.
#include <algorithm>
#include <filesystem>

#include "commands/mandates.hpp"
#include "commands/member_file_parts.hpp"
#include "commands/member_words.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "services/file_io.hpp"
#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/csv.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"

namespace talmora::member_files {

namespace ss = spreadsheet;

// Lower case for ASCII and the German capitals Ä, Ö, Ü (the only non-ASCII letters in the
// aliases are ß and the umlaut-free forms, so this is enough to match them).
std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      auto d = static_cast<unsigned char>(s[i + 1]);
      out += static_cast<char>(c);
      out += static_cast<char>(d >= 0x80 && d <= 0x9E && d != 0x97 ? d + 0x20 : d);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The text after the last dot of the file name, in lower case ("" without a dot).
std::string extension_of(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return lower(name.substr(dot + 1));
}

namespace {

struct Alias {
  Field field;
  std::initializer_list<std::string_view> headers;  // lower case
};

// First match wins, in this order. "mitgliedsnr." is our own export header: without it a
// list exported here and imported again would lose every member number.
const std::array<Alias, kFieldCount> kAliases = {{
    {kFirstName, {"vorname", "first_name", "firstname", "first name"}},
    {kLastName, {"nachname", "last_name", "lastname", "last name", "name"}},
    {kEmail, {"email", "e-mail", "mail"}},
    {kPhone, {"telefon", "phone", "tel", "handy", "mobil"}},
    {kDateOfBirth, {"geburtsdatum", "date_of_birth", "geb.datum", "geb", "birthday"}},
    {kGender, {"geschlecht", "gender", "sex"}},
    {kStreet, {"straße", "strasse", "street", "address_street", "adresse"}},
    {kZip, {"plz", "zip", "postleitzahl", "address_zip"}},
    {kCity, {"ort", "city", "stadt", "address_city", "wohnort"}},
    {kJoinDate, {"eintritt", "eintrittsdatum", "join_date", "beitritt"}},
    {kExitDate, {"austritt", "austrittsdatum", "exit_date"}},
    {kStatus, {"status"}},
    {kRole, {"rolle", "role"}},
    {kMemberNumber,
     {"mitgliedsnummer", "mitgliedsnr", "mitgliedsnr.", "member_number", "nr", "nr."}},
    {kIban, {"iban"}},
    {kBic, {"bic"}},
    {kNotes, {"notizen", "notes", "bemerkung", "anmerkung"}},
    {kMandateRef, {"mandatsreferenz", "sepa_mandate_ref", "mandatsref.", "mandatsref"}},
    {kMandateDate,
     {"mandatsdatum", "sepa_mandate_date", "datum der mandatsunterschrift", "mandat vom"}},
    {kFeeCategory, {"beitragskategorie", "fee_category", "beitragsart"}},
}};

std::optional<Field> header_field(std::string_view header) {
  std::string key = lower(ss::trim(header));
  for (const Alias& a : kAliases) {
    if (std::find(a.headers.begin(), a.headers.end(), key) != a.headers.end()) return a.field;
  }
  return std::nullopt;
}

// For each field, the column it is read from (the later column wins).
using ColumnMap = std::array<std::optional<size_t>, kFieldCount>;

template <typename Texts>
ColumnMap resolve_header(const Texts& header) {
  ColumnMap map;
  for (size_t col = 0; col < header.size(); ++col) {
    if (auto f = header_field(header[col])) map[*f] = col;
  }
  return map;
}

// One data row. `cells` may be shorter than the header: missing cells are absent.
template <typename Texts>
void take_row(ReadOutcome& out, const ColumnMap& map, const Texts& cells, int row_number,
              const std::string& today) {
  ImportedMember m;
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (!map[f] || *map[f] >= cells.size()) continue;
    std::string value = ss::trim(cells[*map[f]]);
    if (value.empty()) continue;
    // German programs save dates as 12.04.1961; stored like that they would not count as dates.
    if (is_date_field(f)) {
      if (auto iso = ss::german_date_to_iso(value)) value = *iso;
    }
    // The words our own export writes ("aktiv", "Vorstand", "weiblich") become the codes again.
    std::optional<std::string> code;
    if (f == kStatus) code = status_code(value);
    if (f == kRole) code = role_code(value);
    if (f == kGender) code = gender_code(value);
    m[f] = code ? std::move(*code) : std::move(value);
  }
  std::string prefix = "Zeile " + std::to_string(row_number) + ": ";
  if (!m[kFirstName]) {
    out.errors.push_back({row_number, prefix + "Vorname fehlt"});
    return;
  }
  if (!m[kLastName]) {
    out.errors.push_back({row_number, prefix + "Nachname fehlt"});
    return;
  }
  try {
    check_mandate_form(m[kMandateRef], m[kMandateDate], today);
  } catch (const CommandError& e) {
    out.errors.push_back({row_number, prefix + e.what()});
    return;
  }
  bool join_date_given = m[kJoinDate].has_value();
  if (!join_date_given) m[kJoinDate] = today;
  out.members.push_back({row_number, std::move(m), join_date_given});
}

// Without a first-name and a last-name column no row can become a member: the file is another
// kind of list (or no text at all), and saying so beats one "Vorname fehlt" per row.
void require_name_columns(const ColumnMap& map) {
  if (map[kFirstName] && map[kLastName]) return;
  std::string missing = !map[kFirstName] && !map[kLastName]
                            ? "fehlen die Überschriften „Vorname“ und „Nachname“"
                        : !map[kFirstName] ? "fehlt die Überschrift „Vorname“"
                                           : "fehlt die Überschrift „Nachname“";
  auto list = [](Field f) {
    std::string out;
    for (std::string_view h : kAliases[f].headers)
      out += (out.empty() ? "" : ", ") + std::string(h);
    return out;
  };
  throw CommandError("Keine erkennbare Mitgliederliste: In der ersten Zeile " + missing +
                     " (erkannt werden für den Vornamen: " + list(kFirstName) +
                     "; für den Nachnamen: " + list(kLastName) + ")");
}

ReadOutcome read_csv_members(const std::string& path, const std::string& today) {
  const std::string prefix = "Datei konnte nicht gelesen werden: ";
  std::string bytes = InputFile::open(path, kMaxListBytes, prefix).read_all(prefix);
  ss::CsvTable table = ss::read_csv(ss::decode_text(bytes));
  if (table.header_error) {
    throw CommandError("Datei konnte nicht gelesen werden: Kopfzeile: " + *table.header_error);
  }
  ReadOutcome out;
  // An empty file is an empty list, not a wrong one.
  if (table.header.empty() && table.rows.empty()) return out;
  ColumnMap map = resolve_header(table.header);
  require_name_columns(map);
  out.members.reserve(table.rows.size());
  for (size_t i = 0; i < table.rows.size(); ++i) {
    int number = static_cast<int>(i) + 2;
    ss::CsvRow& row = table.rows[i];
    if (row.error) {
      out.errors.push_back({number, "Zeile " + std::to_string(number) + ": " + *row.error});
      continue;
    }
    for (std::string& f : row.fields) ss::unguard_csv_formula(f);
    take_row(out, map, row.fields, number, today);
  }
  return out;
}

// The rows are taken one at a time from the reader's output, so that only the cells of the
// member columns become texts of their own.
ReadOutcome read_sheet_members(const std::string& path, ss::WorkbookKind kind,
                               const std::filesystem::path& reader, const std::string& today) {
  ReadOutcome out;
  std::optional<ColumnMap> map;
  try {
    InputFile file = InputFile::open(path, kMaxListBytes, "Datei konnte nicht geöffnet werden: ");
    ss::for_each_row_isolated(
        file, kind, reader,
        [&](int number, const std::vector<std::string_view>& cells) {
          if (!map) {
            map = resolve_header(cells);
            require_name_columns(*map);
            return;
          }
          // Rows keep the numbers the spreadsheet program shows, so messages
          // point at the right line.
          take_row(out, *map, cells, number, today);
        },
        ss::kReaderTimeoutSeconds,
        // Room ahead for every row (the header among them), but for at most 100,000: empty
        // rows cost the reader little, and each member held takes about 1 kB.
        [&](size_t rows) { out.members.reserve(std::min<size_t>(rows, 100000)); });
  } catch (const ss::OpenError& e) {
    throw CommandError(std::string("Datei konnte nicht geöffnet werden: ") + e.what());
  } catch (const ss::NoSheetsError&) {
    throw CommandError("Keine Tabellenblätter gefunden");
  } catch (const ss::SheetReadError& e) {
    throw CommandError(std::string("Tabellenblatt konnte nicht gelesen werden: ") + e.what());
  }
  if (!map) throw CommandError("Datei ist leer (keine Kopfzeile)");
  return out;
}

}  // namespace

ReadOutcome read_table(AppDb& app, const std::string& path, bool csv_only) {
  std::string today = local_iso_date(app.now());
  std::string ext = extension_of(path);
  if (csv_only || ext == "csv") return read_csv_members(path, today);
  if (ext == "xlsx")
    return read_sheet_members(path, ss::WorkbookKind::xlsx, app.sheet_reader, today);
  if (ext == "xls") return read_sheet_members(path, ss::WorkbookKind::xls, app.sheet_reader, today);
  if (ext == "ods") return read_sheet_members(path, ss::WorkbookKind::ods, app.sheet_reader, today);
  throw CommandError("Nicht unterstütztes Dateiformat: ." + ext);
}

}  // namespace talmora::member_files

#include "commands/member_files.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "commands/members.hpp"
#include "core/error.hpp"
#include "core/transaction.hpp"
#include "services/file_io.hpp"
#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/csv.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "services/spreadsheet/writers.hpp"

namespace talmora {

namespace ss = spreadsheet;

namespace {

// The member fields an imported file can fill.
enum Field : size_t {
  kFirstName,
  kLastName,
  kEmail,
  kPhone,
  kDateOfBirth,
  kGender,
  kStreet,
  kZip,
  kCity,
  kJoinDate,
  kExitDate,
  kStatus,
  kRole,
  kMemberNumber,
  kIban,
  kBic,
  kNotes,
  kFieldCount
};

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
}};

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

std::optional<Field> header_field(std::string_view header) {
  std::string key = lower(ss::trim(header));
  for (const Alias& a : kAliases) {
    if (std::find(a.headers.begin(), a.headers.end(), key) != a.headers.end()) return a.field;
  }
  return std::nullopt;
}

// For each field, the column it is read from (the later column wins).
using ColumnMap = std::array<std::optional<size_t>, kFieldCount>;

ColumnMap resolve_header(const std::vector<std::string>& header) {
  ColumnMap map;
  for (size_t col = 0; col < header.size(); ++col) {
    if (auto f = header_field(header[col])) map[*f] = col;
  }
  return map;
}

using ImportedMember = std::array<std::optional<std::string>, kFieldCount>;

struct ReadOutcome {
  std::vector<ImportedMember> members;
  std::vector<std::string> errors;  // one per skipped row, in row order
};

bool is_date_field(size_t f) {
  return f == kDateOfBirth || f == kJoinDate || f == kExitDate;
}

// One data row. `cells` may be shorter than the header: missing cells are absent.
void take_row(ReadOutcome& out, const ColumnMap& map, const std::vector<std::string>& cells,
              int row_number, const std::string& today) {
  ImportedMember m;
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (!map[f] || *map[f] >= cells.size()) continue;
    std::string value = ss::trim(cells[*map[f]]);
    if (value.empty()) continue;
    // German programs save dates as 12.04.1961; stored like that they would not count as dates.
    if (is_date_field(f)) {
      if (auto iso = ss::german_date_to_iso(value)) value = *iso;
    }
    m[f] = std::move(value);
  }
  std::string prefix = "Zeile " + std::to_string(row_number) + ": ";
  if (!m[kFirstName]) {
    out.errors.push_back(prefix + "Vorname fehlt");
    return;
  }
  if (!m[kLastName]) {
    out.errors.push_back(prefix + "Nachname fehlt");
    return;
  }
  if (!m[kJoinDate]) m[kJoinDate] = today;
  out.members.push_back(std::move(m));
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

std::string today_utc(const AppDb& app) {
  return app.timestamp().substr(0, 10);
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
  for (size_t i = 0; i < table.rows.size(); ++i) {
    int number = static_cast<int>(i) + 2;
    ss::CsvRow& row = table.rows[i];
    if (row.error) {
      out.errors.push_back("Zeile " + std::to_string(number) + ": " + *row.error);
      continue;
    }
    for (std::string& f : row.fields) ss::unguard_csv_formula(f);
    take_row(out, map, row.fields, number, today);
  }
  return out;
}

ReadOutcome read_sheet_members(const std::string& path, ss::WorkbookKind kind,
                               const std::filesystem::path& reader, const std::string& today) {
  ss::Sheet sheet;
  try {
    InputFile file = InputFile::open(path, kMaxListBytes, "Datei konnte nicht geöffnet werden: ");
    sheet = ss::read_first_sheet_isolated(file, kind, reader);
  } catch (const ss::OpenError& e) {
    throw CommandError(std::string("Datei konnte nicht geöffnet werden: ") + e.what());
  } catch (const ss::NoSheetsError&) {
    throw CommandError("Keine Tabellenblätter gefunden");
  } catch (const ss::SheetReadError& e) {
    throw CommandError(std::string("Tabellenblatt konnte nicht gelesen werden: ") + e.what());
  }
  if (sheet.rows.empty()) throw CommandError("Datei ist leer (keine Kopfzeile)");
  ReadOutcome out;
  ColumnMap map = resolve_header(sheet.rows.front().cells);
  require_name_columns(map);
  // Rows keep the numbers the spreadsheet program shows, so messages point at the right line.
  for (size_t i = 1; i < sheet.rows.size(); ++i) {
    take_row(out, map, sheet.rows[i].cells, sheet.rows[i].number, today);
  }
  return out;
}

SqlValue opt(const std::optional<std::string>& v) {
  return sql_opt(v);
}

Json store_members(AppDb& app, const std::string& club_id, const ReadOutcome& read,
                   bool assign_numbers) {
  Db db = app.db();
  std::string now = app.timestamp();
  int64_t next_number = 1;
  if (assign_numbers) {
    int64_t highest = 0;
    try {
      // SQLite's cast reads numbers beyond 64 bits as the largest integer.
      highest = db.query_int(
          "SELECT COALESCE(MAX(CAST(CASE WHEN member_number GLOB '[0-9]*' THEN "
          "member_number ELSE SUBSTR(member_number, INSTR(member_number, '-') + 1) "
          "END AS INTEGER)), 0) FROM club_members WHERE club_id = ?1 AND "
          "member_number IS NOT NULL",
          {club_id});
    } catch (const CommandError&) {
      highest = 0;
    }
    auto unnumbered = static_cast<int64_t>(
        std::count_if(read.members.begin(), read.members.end(),
                      [](const ImportedMember& m) { return !m[kMemberNumber]; }));
    // Counting on past the largest number would wrap to negative or repeat numbers; refuse
    // before anything is stored, naming the way out.
    if (unnumbered > 0 && highest > INT64_MAX - unnumbered) {
      throw CommandError(
          "Mitgliedsnummern können nicht weitergezählt werden: Die höchste vorhandene Nummer "
          "liegt an der Grenze von 9223372036854775807. Bitte tragen Sie die Mitgliedsnummern in "
          "der Datei selbst ein oder ändern Sie die zu große Nummer.");
    }
    // Only needed when some row lacks a number; the check above leaves room for those.
    next_number = highest < INT64_MAX ? std::max<int64_t>(highest, 0) + 1 : INT64_MAX;
  }

  int64_t imported = 0;
  std::vector<std::string> insert_errors;
  if (!read.members.empty()) {
    bulk_write(db, [&] {
      Stmt insert = db.prepare(
          "INSERT INTO club_members (id, club_id, member_number, first_name, last_name, email, "
          "phone, date_of_birth, gender, address_street, address_zip, address_city, join_date, "
          "status, role, iban, bic, notes, created_at, updated_at, exit_date) VALUES (?1, ?2, ?3, "
          "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)");
      for (const ImportedMember& m : read.members) {
        SqlValue number = opt(m[kMemberNumber]);
        if (!m[kMemberNumber] && assign_numbers) {
          number = std::to_string(next_number);
          // The check above leaves room for every number handed out; the last one may be the
          // largest there is, and counting past it would overflow.
          if (next_number < INT64_MAX) ++next_number;
        }
        const SqlValue values[] = {new_uuid(),
                                   club_id,
                                   number,
                                   *m[kFirstName],
                                   *m[kLastName],
                                   opt(m[kEmail]),
                                   opt(m[kPhone]),
                                   opt(m[kDateOfBirth]),
                                   opt(m[kGender]),
                                   opt(m[kStreet]),
                                   opt(m[kZip]),
                                   opt(m[kCity]),
                                   *m[kJoinDate],
                                   m[kStatus].value_or("active"),
                                   m[kRole].value_or("member"),
                                   opt(m[kIban]),
                                   opt(m[kBic]),
                                   opt(m[kNotes]),
                                   now,
                                   now,
                                   opt(m[kExitDate])};
        try {
          insert.reset();
          insert.bind_all(values);
          insert.run();
          ++imported;
        } catch (const CommandError& e) {
          // A failed row undoes only itself; the import goes on. Should SQLite have given up
          // the whole transaction (disk full, I/O error), the rows before it are gone too, and
          // the import must fail rather than report them as stored.
          if (!db.in_transaction()) throw;
          insert_errors.push_back(*m[kFirstName] + " " + *m[kLastName] + ": " + e.what());
        }
      }
    });
  }

  Json errors = Json::array();
  for (const auto& e : read.errors) errors.push_back(e);
  for (const auto& e : insert_errors) errors.push_back(e);
  return Json{{"imported", imported},
              {"skipped", static_cast<int64_t>(read.errors.size() + insert_errors.size())},
              {"errors", std::move(errors)}};
}

// The text after the last dot of the file name, in lower case ("" without a dot).
std::string extension_of(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return lower(name.substr(dot + 1));
}

// The export column set: header text and the MEMBER_COLUMNS position below it.
struct ExportColumn {
  const char* header;
  int column;
};
constexpr ExportColumn kExportColumns[] = {
    {"Mitgliedsnr.", 2}, {"Vorname", 3},      {"Nachname", 4},        {"E-Mail", 5},
    {"Telefon", 6},      {"Geburtsdatum", 7}, {"Geschlecht", 8},      {"Straße", 9},
    {"PLZ", 10},         {"Ort", 11},         {"Eintrittsdatum", 12}, {"Austrittsdatum", 13},
    {"Status", 14},      {"Rolle", 15},       {"IBAN", 16},           {"BIC", 17},
    {"Notizen", 20}};

Stmt export_statement(AppDb& app, const std::string& club_id) {
  Stmt st = app.db().prepare("SELECT " + std::string(MEMBER_COLUMNS) +
                             " FROM club_members WHERE club_id = ?1 ORDER BY last_name, "
                             "first_name");
  st.bind(1, club_id);
  return st;
}

// The next member's export row; false after the last.
bool next_export_row(Stmt& st, std::vector<std::string>& row) {
  if (!st.step()) return false;
  row.resize(std::size(kExportColumns));
  for (size_t i = 0; i < row.size(); ++i) row[i] = st.text(kExportColumns[i].column);
  return true;
}

ss::TextTable member_table(AppDb& app, const std::string& club_id, bool with_rows = true) {
  ss::TextTable table;
  table.sheet_name = "Mitglieder";
  for (const auto& c : kExportColumns) table.header.emplace_back(c.header);
  if (!with_rows) return table;
  Stmt st = export_statement(app, club_id);
  std::vector<std::string> row;
  while (next_export_row(st, row)) table.rows.push_back(row);
  return table;
}

// Runs without AppDb's mutex (Locking::by_command): the file is read and parsed first, and only
// storing the rows holds the database.
Json import_file(AppDb& app, const Args& args, bool csv_only) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  std::string today = today_utc(app);
  ReadOutcome read;
  std::string ext = extension_of(path);
  if (csv_only || ext == "csv") {
    read = read_csv_members(path, today);
  } else if (ext == "xlsx") {
    read = read_sheet_members(path, ss::WorkbookKind::xlsx, app.sheet_reader, today);
  } else if (ext == "xls") {
    read = read_sheet_members(path, ss::WorkbookKind::xls, app.sheet_reader, today);
  } else if (ext == "ods") {
    read = read_sheet_members(path, ss::WorkbookKind::ods, app.sheet_reader, today);
  } else {
    throw CommandError("Nicht unterstütztes Dateiformat: ." + ext);
  }
  std::lock_guard lock(app.mutex);
  return store_members(app, club_id, read, !csv_only);
}

Json export_file(AppDb& app, const Args& args, bool csv_only) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  std::string ext = csv_only ? "csv" : extension_of(path);
  if (ext != "csv" && ext != "xlsx" && ext != "ods") {
    throw CommandError("Nicht unterstütztes Exportformat: ." + ext);
  }
  if (ext == "xlsx") {
    // Rows go into the workbook as they are stepped.
    Stmt st = export_statement(app, club_id);
    ss::write_xlsx(path, member_table(app, club_id, false),
                   [&](std::vector<std::string>& row) { return next_export_row(st, row); });
    return nullptr;
  }
  ss::TextTable table = member_table(app, club_id);
  if (ext == "csv") {
    ss::write_csv(path, table);
  } else {
    ss::write_ods(path, table);
  }
  return nullptr;
}

}  // namespace

Json import_members_file(AppDb& app, const Args& args) {
  return import_file(app, args, false);
}
Json export_members_file(AppDb& app, const Args& args) {
  return export_file(app, args, false);
}
Json import_members_csv(AppDb& app, const Args& args) {
  return import_file(app, args, true);
}
Json export_members_csv(AppDb& app, const Args& args) {
  return export_file(app, args, true);
}

std::span<const Command> member_file_commands() {
  static const Command table[] = {
      {"import_members_file", "Importiert Mitglieder aus CSV, XLSX, XLS oder ODS",
       import_members_file, Locking::by_command},
      {"export_members_file", "Exportiert die Mitglieder als CSV, XLSX oder ODS",
       export_members_file},
      {"import_members_csv", "Importiert Mitglieder aus einer CSV-Datei", import_members_csv,
       Locking::by_command},
      {"export_members_csv", "Exportiert die Mitglieder als CSV-Datei", export_members_csv},
  };
  return table;
}

}  // namespace talmora

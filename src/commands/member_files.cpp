#include "commands/member_files.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "commands/erased_people.hpp"
#include "commands/mandates.hpp"
#include "commands/member_record.hpp"
#include "commands/member_words.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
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
  kMandateRef,
  kMandateDate,
  kFeeCategory,  // a fee category's name or "beitragsfrei"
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
    {kMandateRef, {"mandatsreferenz", "sepa_mandate_ref", "mandatsref.", "mandatsref"}},
    {kMandateDate,
     {"mandatsdatum", "sepa_mandate_date", "datum der mandatsunterschrift", "mandat vom"}},
    {kFeeCategory, {"beitragskategorie", "fee_category", "beitragsart"}},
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

template <typename Texts>
ColumnMap resolve_header(const Texts& header) {
  ColumnMap map;
  for (size_t col = 0; col < header.size(); ++col) {
    if (auto f = header_field(header[col])) map[*f] = col;
  }
  return map;
}

using ImportedMember = std::array<std::optional<std::string>, kFieldCount>;

struct ReadRow {
  int number;  // as the user sees it: the header is row 1
  ImportedMember values;
  bool join_date_given;  // false: the join date is today's, filled in for a new member
};

struct RowError {
  int number;
  std::string text;  // "Zeile <number>: ..."
};

// How a row of an erased member is reported (preview and import).
constexpr std::string_view kHeldBackText = "gehört zu einem gelöschten Mitglied";

struct ReadOutcome {
  std::vector<ReadRow> members;
  std::vector<RowError> errors;  // one per skipped row, in row order
  std::set<int> held_back;       // rows of erased members, importable once confirmed
};

bool is_date_field(size_t f) {
  return f == kDateOfBirth || f == kJoinDate || f == kExitDate || f == kMandateDate;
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
    ss::for_each_row_isolated(file, kind, reader,
                              [&](int number, const std::vector<std::string_view>& cells) {
                                if (!map) {
                                  map = resolve_header(cells);
                                  require_name_columns(*map);
                                  return;
                                }
                                // Rows keep the numbers the spreadsheet program shows, so messages
                                // point at the right line.
                                take_row(out, *map, cells, number, today);
                              });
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

SqlValue opt(const std::optional<std::string>& v) {
  return sql_opt(v);
}

// The first number for rows without one: one past the highest number of the club, where a
// number that starts with digits counts as those digits and any other as the part after its
// first "-". Refuses before anything is stored when counting `unnumbered` rows on would pass the
// largest integer (it would wrap to negative or repeat numbers).
int64_t next_free_number(const Db& db, const std::string& club_id, int64_t unnumbered) {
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
  if (unnumbered > 0 && highest > INT64_MAX - unnumbered) {
    throw CommandError(
        "Mitgliedsnummern können nicht weitergezählt werden: Die höchste vorhandene Nummer "
        "liegt an der Grenze von 9223372036854775807. Bitte tragen Sie die Mitgliedsnummern in "
        "der Datei selbst ein oder ändern Sie die zu große Nummer.");
  }
  // Only needed when some row lacks a number; the check above leaves room for those.
  return highest < INT64_MAX ? std::max<int64_t>(highest, 0) + 1 : INT64_MAX;
}

// ---- Fee categories ---------------------------------------------------------------------------
//
// A file names a member's own fee category by its name, or says "beitragsfrei"; an empty cell
// leaves the category to the member's age. Names are compared without case and surrounding
// blanks, among the club's active categories.

constexpr std::string_view kFeeExemptWord = "beitragsfrei";

// The member's fee category as the files write it: its name, "beitragsfrei", or NULL.
constexpr std::string_view kFeeCategoryExpr =
    "CASE WHEN fee_exempt = 1 THEN 'beitragsfrei' ELSE (SELECT fc.name FROM fee_categories fc "
    "WHERE fc.id = club_members.fee_category_id) END";

class FeeCategoryNames {
 public:
  struct Choice {
    std::optional<std::string> category_id;
    bool exempt = false;
  };

  FeeCategoryNames(const Db& db, const std::string& club_id) {
    Stmt st = db.prepare(
        "SELECT id, name FROM fee_categories WHERE club_id = ?1 AND is_active = 1 ORDER BY name");
    st.bind(1, club_id);
    while (st.step()) {
      std::string name = st.text(1);
      names_ += (names_.empty() ? "„" : ", „") + name + "“";
      auto [it, fresh] = by_name_.emplace(fold_case(ss::trim(name)), st.text(0));
      if (!fresh) it->second.reset();  // two categories of that name: neither is meant
    }
  }

  // What `name` stands for; throws CommandError (German) for a name no single category has.
  Choice find(const std::string& name) const {
    std::string key = fold_case(ss::trim(name));
    if (key == kFeeExemptWord) return {std::nullopt, true};
    auto it = by_name_.find(key);
    if (it == by_name_.end()) {
      throw CommandError("Die Beitragskategorie „" + name + "“ gibt es im Verein nicht" +
                         (names_.empty() ? std::string(" (es ist noch keine angelegt)")
                                         : " (vorhanden: " + names_ + ")") +
                         "; leer lassen für die Kategorie nach Alter oder „beitragsfrei“ "
                         "eintragen");
    }
    if (!it->second) {
      throw CommandError("Der Name „" + name +
                         "“ gehört zu mehreren Beitragskategorien; bitte die Kategorien im "
                         "Bereich Beiträge eindeutig benennen");
    }
    return {it->second, false};
  }

 private:
  std::map<std::string, std::optional<std::string>> by_name_;  // nullopt: name not unique
  std::string names_;                                          // for the message
};

// Inserts new members one statement each, inside the caller's transaction. A failed row undoes
// only itself and is reported; should SQLite have given up the whole transaction (disk full, I/O
// error), the rows before it are gone too, and the import must fail rather than report them as
// stored.
class MemberInserter {
 public:
  MemberInserter(const Db& db, std::string club_id, std::string now, std::string today,
                 std::optional<int64_t> next)
      : db_(db),
        club_id_(std::move(club_id)),
        now_(std::move(now)),
        today_(std::move(today)),
        next_number_(next),
        categories_(db, club_id_),
        insert_(db.prepare(
            "INSERT INTO club_members (id, club_id, member_number, first_name, last_name, email, "
            "phone, date_of_birth, gender, address_street, address_zip, address_city, join_date, "
            "status, role, iban, bic, notes, created_at, updated_at, exit_date, sepa_mandate_ref, "
            "sepa_mandate_date, fee_category_id, fee_exempt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
            "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, "
            "?25)")) {}

  // True when stored; false when the row failed (its message is in `errors`).
  bool insert(const ImportedMember& m, std::vector<std::string>& errors) {
    FeeCategoryNames::Choice category;
    try {
      // Also against the rows stored before this one in the same import.
      check_mandate(db_, club_id_, "", m[kMandateRef], m[kMandateDate], today_);
      if (m[kFeeCategory]) category = categories_.find(*m[kFeeCategory]);
    } catch (const CommandError& e) {
      errors.push_back(*m[kFirstName] + " " + *m[kLastName] + ": " + e.what());
      return false;
    }
    SqlValue number = opt(m[kMemberNumber]);
    if (!m[kMemberNumber] && next_number_) {
      number = std::to_string(*next_number_);
      // next_free_number leaves room for every number handed out; the last one may be the
      // largest there is, and counting past it would overflow.
      if (*next_number_ < INT64_MAX) ++*next_number_;
    }
    const SqlValue values[] = {new_uuid(),
                               club_id_,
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
                               now_,
                               now_,
                               opt(m[kExitDate]),
                               opt(m[kMandateRef]),
                               opt(m[kMandateDate]),
                               opt(category.category_id),
                               int64_t{category.exempt ? 1 : 0}};
    try {
      insert_.reset();
      insert_.bind_all(values);
      insert_.run();
      return true;
    } catch (const CommandError& e) {
      if (!db_.in_transaction()) throw;
      errors.push_back(*m[kFirstName] + " " + *m[kLastName] + ": " + e.what());
      return false;
    }
  }

 private:
  const Db& db_;
  std::string club_id_;
  std::string now_;
  std::string today_;
  std::optional<int64_t> next_number_;  // nullopt: rows without a number keep none
  FeeCategoryNames categories_;
  Stmt insert_;
};

int64_t count_unnumbered(const std::vector<const ImportedMember*>& rows) {
  return static_cast<int64_t>(std::count_if(
      rows.begin(), rows.end(), [](const ImportedMember* m) { return !(*m)[kMemberNumber]; }));
}

// ---- Erased people ----------------------------------------------------------------------------
//
// (The same pass refuses a row whose fee category the club does not have.) A row named like the
// placeholder of an erased member ("Ehemaliges Mitglied", "Gelöscht") is refused: stored, it would
// look like an erasure that never happened. A row whose first name, last name and birth date are
// those of an erased member (erased_people.hpp) is held back unless the user confirmed its row
// number as a new person: an old list must not bring an erased person back unasked. Runs under the
// database lock, on the rows as the store will see them.
void screen_rows(ReadOutcome& read, const Db& db, const std::string& club_id,
                 const std::set<int64_t>& confirmed) {
  ErasedPeople erased(db, club_id);
  FeeCategoryNames categories(db, club_id);
  std::vector<ReadRow> kept;
  bool moved = false;
  for (ReadRow& row : read.members) {
    std::string prefix = "Zeile " + std::to_string(row.number) + ": ";
    const auto& first = row.values[kFirstName];
    const auto& last = row.values[kLastName];
    std::optional<std::string> category_error;
    if (row.values[kFeeCategory]) {
      try {
        categories.find(*row.values[kFeeCategory]);
      } catch (const CommandError& e) {
        category_error = e.what();
      }
    }
    if (category_error) {
      read.errors.push_back({row.number, prefix + *category_error});
      moved = true;
    } else if (is_erased_placeholder(first) || is_erased_placeholder(last)) {
      read.errors.push_back({row.number, prefix + "„" + first.value_or("") + " " +
                                             last.value_or("") +
                                             "“ ist der Name eines gelöschten Mitglieds und wird "
                                             "nicht importiert"});
      moved = true;
    } else if (!confirmed.count(row.number) &&
               erased.contains(first, last, row.values[kDateOfBirth])) {
      read.errors.push_back(
          {row.number, prefix + std::string(kHeldBackText) +
                           "; die Zeile wird nur übernommen, wenn Sie bestätigen, dass es "
                           "eine neue Person ist"});
      read.held_back.insert(row.number);
      moved = true;
    } else {
      kept.push_back(std::move(row));
    }
  }
  read.members = std::move(kept);
  if (moved) {
    std::stable_sort(read.errors.begin(), read.errors.end(),
                     [](const RowError& a, const RowError& b) { return a.number < b.number; });
  }
}

// `confirmedRows`: the row numbers the user confirmed as new people, as one text with commas
// between them ("2,7").
std::set<int64_t> confirmed_rows(const Args& args) {
  std::set<int64_t> out;
  std::optional<std::string> text = args.opt_str("confirmedRows");
  if (!text) return out;
  size_t start = 0;
  while (start <= text->size()) {
    size_t end = text->find(',', start);
    if (end == std::string::npos) end = text->size();
    std::string part = ss::trim(std::string_view(*text).substr(start, end - start));
    if (!part.empty()) {
      int64_t n = 0;
      auto [stop, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
      if (ec != std::errc() || stop != part.data() + part.size()) {
        throw CommandError("Ungültige Zeilennummer in confirmedRows: „" + part + "“");
      }
      out.insert(n);
    }
    start = end + 1;
  }
  return out;
}

// Every row is inserted, also one that names a member already stored.
Json store_members(AppDb& app, const std::string& club_id, const ReadOutcome& read,
                   bool assign_numbers) {
  Db db = app.db();
  std::string now = app.timestamp();
  std::vector<const ImportedMember*> rows;
  for (const ReadRow& r : read.members) rows.push_back(&r.values);
  std::optional<int64_t> next_number;
  if (assign_numbers) next_number = next_free_number(db, club_id, count_unnumbered(rows));

  int64_t imported = 0;
  std::vector<std::string> insert_errors;
  if (!rows.empty()) {
    bulk_write(db, [&] {
      MemberInserter inserter(db, club_id, now, local_iso_date(app.now()), next_number);
      for (const ImportedMember* m : rows) {
        if (inserter.insert(*m, insert_errors)) ++imported;
      }
    });
  }

  Json errors = Json::array();
  for (const auto& e : read.errors) errors.push_back(e.text);
  for (const auto& e : insert_errors) errors.push_back(e);
  return Json{{"imported", imported},
              {"skipped", static_cast<int64_t>(read.errors.size() + insert_errors.size())},
              {"errors", std::move(errors)}};
}

// ---- Recognising members already stored -------------------------------------------------------
//
// A file row names a stored member when its member number is the member's; a row without a
// number, or with one no member of the club holds, names the member with the same first name,
// last name and birth date, compared without case and surrounding blanks (a missing birth date
// equals a missing one). A row that names a member whose personal data was erased fails: writing
// the file's data back into that row would undo the erasure. A row that names two or more members,
// and every later row that names a member an earlier row already named (or the same new person as
// an earlier row), is reported as failing: which of them the user meant cannot be told, and
// applying both would let the last row win and change the member again on every import.

// Column names in Field order.
constexpr std::array<std::string_view, kFieldCount> kColumns = {"first_name",
                                                                "last_name",
                                                                "email",
                                                                "phone",
                                                                "date_of_birth",
                                                                "gender",
                                                                "address_street",
                                                                "address_zip",
                                                                "address_city",
                                                                "join_date",
                                                                "exit_date",
                                                                "status",
                                                                "role",
                                                                "member_number",
                                                                "iban",
                                                                "bic",
                                                                "notes",
                                                                "sepa_mandate_ref",
                                                                "sepa_mandate_date",
                                                                "fee_category"};

// Captions in Field order, as the export writes them.
constexpr std::array<std::string_view, kFieldCount> kCaptions = {
    "Vorname",      "Nachname",        "E-Mail",         "Telefon",
    "Geburtsdatum", "Geschlecht",      "Straße",         "PLZ",
    "Ort",          "Eintrittsdatum",  "Austrittsdatum", "Status",
    "Rolle",        "Mitgliedsnr.",    "IBAN",           "BIC",
    "Notizen",      "Mandatsreferenz", "Mandatsdatum",   "Beitragskategorie"};

struct StoredMember {
  std::string id;
  ImportedMember values;  // stored columns; NULL as nullopt
};

std::vector<StoredMember> stored_members(const Db& db, const std::string& club_id) {
  std::string sql = "SELECT id";
  for (size_t f = 0; f < kFieldCount; ++f) {
    sql += ", " + std::string(f == kFeeCategory ? kFeeCategoryExpr : kColumns[f]);
  }
  Stmt st = db.prepare(sql + " FROM club_members WHERE club_id = ?1 ORDER BY rowid");
  st.bind(1, club_id);
  std::vector<StoredMember> out;
  while (st.step()) {
    StoredMember m{st.text(0), {}};
    for (size_t f = 0; f < kFieldCount; ++f) {
      int col = static_cast<int>(f) + 1;
      if (!st.is_null(col)) m.values[f] = st.text(col);
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::string folded(const std::optional<std::string>& v) {
  return v ? fold_case(ss::trim(*v)) : std::string();
}

std::string number_key(const ImportedMember& m) {
  return folded(m[kMemberNumber]);
}

// First name, last name and birth date; a stored birth date typed as 12.04.1961 counts as the
// ISO date the import makes of the same text.
std::string person_key(const ImportedMember& m) {
  std::string birth = folded(m[kDateOfBirth]);
  if (auto iso = ss::german_date_to_iso(birth)) birth = *iso;
  return folded(m[kFirstName]) + '\x1f' + folded(m[kLastName]) + '\x1f' + birth;
}

std::string member_label(const StoredMember& m) {
  std::string label = m.values[kFirstName].value_or("") + " " + m.values[kLastName].value_or("");
  if (m.values[kMemberNumber] && !m.values[kMemberNumber]->empty()) {
    label += " (Nr. " + *m.values[kMemberNumber] + ")";
  }
  return label;
}

struct RowPlan {
  enum Kind { fresh, match, failing } kind = fresh;
  int number = 0;
  const ReadRow* row = nullptr;          // null for a row the reader already refused
  const StoredMember* member = nullptr;  // for a match
  std::vector<Field> changes;            // for a match: fields the row gives differently
  std::string error;                     // for a failing row
  bool held_back = false;  // failing: an erased member's row, importable once confirmed
};

// The fields a row would change: those it gives (not empty) with another value than stored,
// compared as the matching compares, without case and surrounding blanks. Lists from other
// programs write names in capitals or e-mail addresses in lower case; taking that over would
// change every member on every import. A join date the file does not give is today's only for a
// new member, never a change.
std::vector<Field> changed_fields(const ReadRow& row, const StoredMember& member) {
  std::vector<Field> out;
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (!row.values[f] || (f == kJoinDate && !row.join_date_given)) continue;
    if (!member.values[f] || folded(row.values[f]) != folded(member.values[f])) {
      out.push_back(static_cast<Field>(f));
    }
  }
  return out;
}

// One plan per file row, in row order.
std::vector<RowPlan> plan_rows(const ReadOutcome& read, const std::vector<StoredMember>& stored) {
  std::map<std::string, std::vector<const StoredMember*>> by_number, by_person;
  for (const StoredMember& m : stored) {
    if (std::string n = number_key(m.values); !n.empty()) by_number[n].push_back(&m);
    by_person[person_key(m.values)].push_back(&m);
  }
  std::map<const StoredMember*, int> named_in_row;  // member → first row naming it
  std::map<std::string, int> new_in_row;            // new person → first row naming them

  std::vector<RowPlan> plans;
  for (const RowError& e : read.errors) {
    plans.push_back({RowPlan::failing,
                     e.number,
                     nullptr,
                     nullptr,
                     {},
                     e.text,
                     read.held_back.count(e.number) > 0});
  }
  for (const ReadRow& row : read.members) {
    RowPlan plan{RowPlan::fresh, row.number, &row, nullptr, {}, {}, false};
    std::string prefix = "Zeile " + std::to_string(row.number) + ": ";
    std::string number = number_key(row.values);
    std::string person = person_key(row.values);
    const std::vector<const StoredMember*>* found = nullptr;
    if (!number.empty()) {
      auto it = by_number.find(number);
      if (it != by_number.end()) found = &it->second;
    }
    if (!found) {
      auto it = by_person.find(person);
      if (it != by_person.end()) found = &it->second;
    }
    if (found && found->size() > 1) {
      std::string names;
      for (const StoredMember* m : *found) names += (names.empty() ? "" : ", ") + member_label(*m);
      plan.kind = RowPlan::failing;
      plan.error = prefix + "passt zu mehreren Mitgliedern (" + names +
                   "); bitte die Mitgliedsnummer in der Datei eintragen";
    } else if (found) {
      const StoredMember* m = found->front();
      auto [it, first] = named_in_row.emplace(m, row.number);
      if (m->values[kFirstName] == kErasedFirstName) {
        plan.kind = RowPlan::failing;
        plan.error = prefix + "gehört zu " + member_label(*m) +
                     ", dessen personenbezogene Daten gelöscht wurden";
      } else if (first) {
        plan.kind = RowPlan::match;
        plan.member = m;
        plan.changes = changed_fields(row, *m);
      } else {
        plan.kind = RowPlan::failing;
        plan.error = prefix + "dasselbe Mitglied wie Zeile " + std::to_string(it->second) + " (" +
                     member_label(*m) + ")";
      }
    } else {
      std::string key = number.empty() ? "p" + person : "n" + number;
      auto [it, first] = new_in_row.emplace(key, row.number);
      if (!first) {
        plan.kind = RowPlan::failing;
        plan.error = prefix + "dieselbe Person wie Zeile " + std::to_string(it->second);
      }
    }
    plans.push_back(std::move(plan));
  }
  std::stable_sort(plans.begin(), plans.end(),
                   [](const RowPlan& a, const RowPlan& b) { return a.number < b.number; });
  return plans;
}

Json opt_json(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json();
}

Json preview_json(const std::vector<RowPlan>& plans) {
  int64_t fresh = 0, matching = 0, changed = 0, failing = 0;
  Json rows = Json::array();
  for (const RowPlan& p : plans) {
    Json changes = Json::array();
    std::string kind, text;
    switch (p.kind) {
      case RowPlan::fresh:
        ++fresh;
        kind = "new";
        text = "neu";
        break;
      case RowPlan::match:
        ++matching;
        if (!p.changes.empty()) ++changed;
        kind = "match";
        text = "passt zu Mitglied " + member_label(*p.member);
        for (Field f : p.changes) {
          changes.push_back(Json{{"field", kColumns[f]},
                                 {"label", kCaptions[f]},
                                 {"old", opt_json(p.member->values[f])},
                                 {"new", *p.row->values[f]}});
        }
        break;
      case RowPlan::failing:
        ++failing;
        kind = "error";
        text = p.error;
        break;
    }
    auto value = [&](Field f) { return p.row ? opt_json(p.row->values[f]) : Json(); };
    rows.push_back(Json{{"row", p.number},
                        {"kind", kind},
                        {"text", text},
                        {"first_name", value(kFirstName)},
                        {"last_name", value(kLastName)},
                        {"member_number", value(kMemberNumber)},
                        {"member_id", p.member ? Json(p.member->id) : Json()},
                        {"held_back", p.held_back},
                        {"changes", std::move(changes)}});
  }
  return Json{{"new", fresh},
              {"matching", matching},
              {"changed", changed},
              {"failing", failing},
              {"rows", std::move(rows)}};
}

// The choices of import_members_file: every row as a new member (the import as it always was),
// only the rows that name no stored member, or those plus the changes to the members named.
enum class ImportMode { insert, only_new, update };

ImportMode import_mode(const Args& args) {
  std::optional<std::string> mode = args.opt_str("mode");
  if (!mode || *mode == "insert") return ImportMode::insert;
  if (*mode == "new") return ImportMode::only_new;
  if (*mode == "update") return ImportMode::update;
  throw CommandError("Unbekannte Importart „" + *mode +
                     "“: erlaubt sind „insert“ (alle Zeilen neu anlegen), „new“ (nur neue "
                     "Mitglieder anlegen) und „update“ (neue anlegen, vorhandene aktualisieren).");
}

// What update_member_fields needs beside the row: the club's rules at the time of the import.
struct UpdateContext {
  const Db& db;
  const std::string& club_id;
  const std::string& now;
  const std::string& today;
  const FeeCategoryNames& categories;
};

// Applies one row's changes to its member; false when SQLite or a rule refused (message in
// `errors`).
bool update_member_fields(const UpdateContext& ctx, const RowPlan& plan,
                          std::vector<std::string>& errors) {
  const Db& db = ctx.db;
  std::string sql = "UPDATE club_members SET ";
  std::vector<SqlValue> values;
  auto changes = [&](Field f) {
    return std::find(plan.changes.begin(), plan.changes.end(), f) != plan.changes.end();
  };
  try {
    if (changes(kMandateRef) || changes(kMandateDate)) {
      check_mandate(db, ctx.club_id, plan.member->id,
                    changes(kMandateRef) ? plan.row->values[kMandateRef] : std::nullopt,
                    changes(kMandateDate) ? plan.row->values[kMandateDate] : std::nullopt,
                    ctx.today);
    }
    for (Field f : plan.changes) {
      if (f == kFeeCategory) {
        FeeCategoryNames::Choice choice = ctx.categories.find(*plan.row->values[f]);
        sql += "fee_category_id = ?, fee_exempt = ?, ";
        values.push_back(opt(choice.category_id));
        values.emplace_back(int64_t{choice.exempt ? 1 : 0});
        continue;
      }
      sql += std::string(kColumns[f]) + " = ?, ";
      values.emplace_back(*plan.row->values[f]);
    }
    sql += "updated_at = ? WHERE id = ?";
    values.emplace_back(ctx.now);
    values.emplace_back(plan.member->id);
    db.execute(sql, values);
    return true;
  } catch (const CommandError& e) {
    if (!db.in_transaction()) throw;
    errors.push_back(*plan.row->values[kFirstName] + " " + *plan.row->values[kLastName] + ": " +
                     e.what());
    return false;
  }
}

// Stores the rows that name no member and, in update mode, the changes of the rows that name
// one, all in one transaction. A member whose row changes nothing is not written, so importing
// the same file again leaves every row (and its updated_at) as it is.
Json store_with_matching(AppDb& app, const std::string& club_id, const ReadOutcome& read,
                         ImportMode mode, const std::set<int64_t>& confirmed) {
  Db db = app.db();
  std::string now = app.timestamp();
  std::string today = local_iso_date(app.now());
  int64_t imported = 0, updated = 0, unchanged = 0, skipped = 0;
  std::vector<std::string> row_errors, write_errors;
  ReadOutcome screened = read;
  std::vector<StoredMember> stored;
  std::vector<RowPlan> plans;
  // The stored members are read and matched inside the write transaction: another program
  // (an erasure in a second window) cannot change them between the plan and its writes.
  atomic(db, [&] {
    screen_rows(screened, db, club_id, confirmed);
    stored = stored_members(db, club_id);
    plans = plan_rows(screened, stored);
    std::vector<const ImportedMember*> fresh;
    for (const RowPlan& p : plans) {
      if (p.kind == RowPlan::failing) {
        ++skipped;
        row_errors.push_back(p.error);
      } else if (p.kind == RowPlan::fresh) {
        fresh.push_back(&p.row->values);
      }
    }
    // Changes first: a number the file gives a member counts when numbering the new rows.
    FeeCategoryNames categories(db, club_id);
    const UpdateContext ctx{db, club_id, now, today, categories};
    for (const RowPlan& p : plans) {
      if (p.kind != RowPlan::match) continue;
      if (mode != ImportMode::update || p.changes.empty()) {
        ++unchanged;
      } else if (update_member_fields(ctx, p, write_errors)) {
        ++updated;
      } else {
        ++skipped;
      }
    }
    if (fresh.empty()) return;
    MemberInserter inserter(db, club_id, now, today,
                            next_free_number(db, club_id, count_unnumbered(fresh)));
    for (const ImportedMember* m : fresh) {
      if (inserter.insert(*m, write_errors)) {
        ++imported;
      } else {
        ++skipped;
      }
    }
  });

  Json errors = Json::array();
  for (const auto& e : row_errors) errors.push_back(e);
  for (const auto& e : write_errors) errors.push_back(e);
  return Json{{"imported", imported},
              {"updated", updated},
              {"unchanged", unchanged},
              {"skipped", skipped},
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
// The member's own fee category, "beitragsfrei", or empty (by age): after the member columns.
constexpr int kFeeCategoryColumn = -1;
constexpr ExportColumn kExportColumns[] = {{"Mitgliedsnr.", 2},
                                           {"Vorname", 3},
                                           {"Nachname", 4},
                                           {"E-Mail", 5},
                                           {"Telefon", 6},
                                           {"Geburtsdatum", 7},
                                           {"Geschlecht", 8},
                                           {"Straße", 9},
                                           {"PLZ", 10},
                                           {"Ort", 11},
                                           {"Eintrittsdatum", 12},
                                           {"Austrittsdatum", 13},
                                           {"Status", 14},
                                           {"Rolle", 15},
                                           {"IBAN", 16},
                                           {"BIC", 17},
                                           {"Mandatsreferenz", 18},
                                           {"Mandatsdatum", 19},
                                           {"Notizen", 20},
                                           {"Beitragskategorie", kFeeCategoryColumn}};

// The members to export: the whole club by name, or the given members in the given order (the
// list as the screen shows it, filtered, searched and sorted); ids of other clubs are skipped.
class ExportRows {
 public:
  ExportRows(AppDb& app, const std::string& club_id, std::optional<std::vector<std::string>> ids)
      : st_(app.db().prepare("SELECT " + std::string(MEMBER_COLUMNS) + ", " +
                             std::string(kFeeCategoryExpr) +
                             " FROM club_members WHERE club_id = ?1" +
                             (ids ? " AND id = ?2" : " ORDER BY last_name, first_name"))),
        club_id_(club_id),
        ids_(std::move(ids)) {
    st_.bind(1, club_id_);
  }

  // The next member's export row in German words and dates; false after the last.
  bool next(std::vector<std::string>& row) {
    if (!step()) return false;
    row.resize(std::size(kExportColumns));
    for (size_t i = 0; i < row.size(); ++i) {
      const int col = kExportColumns[i].column;
      std::string v = st_.text(col == kFeeCategoryColumn ? st_.columns() - 1 : col);
      switch (kExportColumns[i].column) {
        case 7:   // date_of_birth
        case 12:  // join_date
        case 13:  // exit_date
        case 19:  // sepa_mandate_date
          v = german_date(v);
          break;
        case 8:
          v = gender_word(v);
          break;
        case 14:
          v = status_word(v);
          break;
        case 15:
          v = role_word(v);
          break;
        default:
          break;
      }
      row[i] = std::move(v);
    }
    return true;
  }

 private:
  bool step() {
    if (!ids_) return st_.step();
    while (next_id_ < ids_->size()) {
      st_.reset();
      st_.bind(1, club_id_);
      st_.bind(2, (*ids_)[next_id_++]);
      if (st_.step()) return true;
    }
    return false;
  }

  Stmt st_;
  std::string club_id_;
  std::optional<std::vector<std::string>> ids_;
  size_t next_id_ = 0;
};

ss::TextTable member_table(AppDb& app, const std::string& club_id,
                           const std::optional<std::vector<std::string>>& ids,
                           bool with_rows = true) {
  ss::TextTable table;
  table.sheet_name = "Mitglieder";
  for (const auto& c : kExportColumns) table.header.emplace_back(c.header);
  if (!with_rows) return table;
  ExportRows rows(app, club_id, ids);
  std::vector<std::string> row;
  while (rows.next(row)) table.rows.push_back(row);
  return table;
}

// Reads a member list by the extension of `path` (any extension as CSV when `csv_only`).
ReadOutcome read_members_file(AppDb& app, const std::string& path, bool csv_only) {
  std::string today = local_iso_date(app.now());
  std::string ext = extension_of(path);
  if (csv_only || ext == "csv") return read_csv_members(path, today);
  if (ext == "xlsx")
    return read_sheet_members(path, ss::WorkbookKind::xlsx, app.sheet_reader, today);
  if (ext == "xls") return read_sheet_members(path, ss::WorkbookKind::xls, app.sheet_reader, today);
  if (ext == "ods") return read_sheet_members(path, ss::WorkbookKind::ods, app.sheet_reader, today);
  throw CommandError("Nicht unterstütztes Dateiformat: ." + ext);
}

// Runs without AppDb's mutex (Locking::by_command): the file is read and parsed first, and only
// storing the rows holds the database.
Json import_file(AppDb& app, const Args& args, bool csv_only) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  ImportMode mode = csv_only ? ImportMode::insert : import_mode(args);
  std::set<int64_t> confirmed = confirmed_rows(args);
  ReadOutcome read = read_members_file(app, path, csv_only);
  std::lock_guard lock(app.mutex);
  if (mode == ImportMode::insert) {
    screen_rows(read, app.db(), club_id, confirmed);
    return store_members(app, club_id, read, !csv_only);
  }
  return store_with_matching(app, club_id, read, mode, confirmed);
}

Json export_file(AppDb& app, const Args& args, bool csv_only) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  // Absent: every member of the club; given: those members, in that order.
  std::optional<std::vector<std::string>> ids = optional_member_ids(args);
  std::string ext = csv_only ? "csv" : extension_of(path);
  if (ext != "csv" && ext != "xlsx" && ext != "ods") {
    throw CommandError("Nicht unterstütztes Exportformat: ." + ext);
  }
  if (ext == "xlsx") {
    // Rows go into the workbook as they are stepped.
    ExportRows rows(app, club_id, ids);
    ss::write_xlsx(path, member_table(app, club_id, ids, false),
                   [&](std::vector<std::string>& row) { return rows.next(row); });
    return nullptr;
  }
  ss::TextTable table = member_table(app, club_id, ids);
  if (ext == "csv") {
    ss::write_csv(path, table);
  } else {
    ss::write_ods(path, table);
  }
  return nullptr;
}

// Reads the file exactly as import_members_file does and tells for each row what an import
// would do with it; writes nothing.
Json preview_members_import(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  std::set<int64_t> confirmed = confirmed_rows(args);
  ReadOutcome read = read_members_file(app, path, false);
  std::lock_guard lock(app.mutex);
  screen_rows(read, app.db(), club_id, confirmed);
  return preview_json(plan_rows(read, stored_members(app.db(), club_id)));
}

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

}  // namespace

std::span<const Command> member_file_commands() {
  static const Command table[] = {
      {"import_members_file", "Importiert Mitglieder aus CSV, XLSX, XLS oder ODS",
       import_members_file, Locking::by_command},
      {"preview_members_import",
       "Zeigt, welche Zeilen einer Mitgliederliste neu sind, vorhandene Mitglieder ändern oder "
       "fehlerhaft sind",
       preview_members_import, Locking::by_command},
      {"export_members_file", "Exportiert die Mitglieder als CSV, XLSX oder ODS",
       export_members_file},
      {"import_members_csv", "Importiert Mitglieder aus einer CSV-Datei", import_members_csv,
       Locking::by_command},
      {"export_members_csv", "Exportiert die Mitglieder als CSV-Datei", export_members_csv},
  };
  return table;
}

}  // namespace talmora

// The parts of the member-list commands (member_files.cpp), one file each: reading a list into
// rows (member_file_reading.cpp), storing new rows (member_file_import.cpp), recognising the
// members a list names (member_file_matching.cpp) and writing the list (member_file_export.cpp).
// Only these files include this header.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app_db.hpp"
#include "commands/member_record.hpp"
#include "core/args.hpp"
#include "core/progress.hpp"
#include "core/sqlite.hpp"

namespace talmora::member_files {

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

using ImportedMember = std::array<std::optional<std::string>, kFieldCount>;

// The file's fields by name: the member record field each fills (kMemberRecord), or
// "fee_category", which names a fee category rather than a column, and the caption the export
// writes. Reading, matching, storing and writing all take a field's column and caption from here.
struct FileField {
  Field field;
  std::string_view name;
  std::string_view caption;
};

inline constexpr std::string_view kFeeCategoryName = "fee_category";

inline constexpr FileField kFileFields[kFieldCount] = {
    {kFirstName, "first_name", "Vorname"},
    {kLastName, "last_name", "Nachname"},
    {kEmail, "email", "E-Mail"},
    {kPhone, "phone", "Telefon"},
    {kDateOfBirth, "date_of_birth", "Geburtsdatum"},
    {kGender, "gender", "Geschlecht"},
    {kStreet, "address_street", "Straße"},
    {kZip, "address_zip", "PLZ"},
    {kCity, "address_city", "Ort"},
    {kJoinDate, "join_date", "Eintrittsdatum"},
    {kExitDate, "exit_date", "Austrittsdatum"},
    {kStatus, "status", "Status"},
    {kRole, "role", "Rolle"},
    {kMemberNumber, "member_number", "Mitgliedsnr."},
    {kIban, "iban", "IBAN"},
    {kBic, "bic", "BIC"},
    {kNotes, "notes", "Notizen"},
    {kMandateRef, "sepa_mandate_ref", "Mandatsreferenz"},
    {kMandateDate, "sepa_mandate_date", "Mandatsdatum"},
    {kFeeCategory, kFeeCategoryName, "Beitragskategorie"},
};

constexpr bool file_fields_hold() {
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (kFileFields[i].field != i) return false;
    if (kFileFields[i].name != kFeeCategoryName && !has_field(kMemberRecord, kFileFields[i].name))
      return false;
  }
  return true;
}
static_assert(file_fields_hold(), "every file field in Field order, named like a member field");

// The member column a file field is stored in (not for the fee category).
constexpr std::string_view column_of(Field f) {
  return field_named(kMemberRecord, kFileFields[f].name).column;
}

// Fields the files may write as German dates (12.04.1961) and the store keeps as ISO dates.
constexpr bool is_date_field(size_t f) {
  return f == kDateOfBirth || f == kJoinDate || f == kExitDate || f == kMandateDate;
}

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

// ---- Reading (member_file_reading.cpp) --------------------------------------------------------

// Lower case for ASCII and the German capitals Ä, Ö, Ü (the only non-ASCII letters in the
// aliases are ß and the umlaut-free forms, so this is enough to match them).
std::string lower(std::string_view s);

// The text after the last dot of the file name, in lower case ("" without a dot).
std::string extension_of(const std::string& path);

// Reads a member list by the extension of `path` (any extension as CSV when `csv_only`): CSV
// here, XLSX, XLS and ODS in the sheet reader process. Rows without a first or last name, or with
// a malformed mandate, are errors; the rest become members.
ReadOutcome read_table(AppDb& app, const std::string& path, bool csv_only);

// ---- Storing new rows (member_file_import.cpp) ------------------------------------------------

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

  FeeCategoryNames(const Db& db, const std::string& club_id);

  // What `name` stands for; throws CommandError (German) for a name no single category has.
  Choice find(const std::string& name) const;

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
                 std::optional<int64_t> next);

  // True when stored; false when the row failed (its message is in `errors`).
  bool insert(const ImportedMember& m, std::vector<std::string>& errors);

 private:
  const Db& db_;
  std::string club_id_;
  std::string now_;
  std::string today_;
  std::optional<int64_t> next_number_;  // nullopt: rows without a number keep none
  FeeCategoryNames categories_;
  Stmt insert_;
};

// The first number for rows without one: one past the highest number of the club, where a
// number that starts with digits counts as those digits and any other as the part after its
// first "-". Refuses before anything is stored when counting `unnumbered` rows on would pass the
// largest integer (it would wrap to negative or repeat numbers).
int64_t next_free_number(const Db& db, const std::string& club_id, int64_t unnumbered);

int64_t count_unnumbered(const std::vector<const ImportedMember*>& rows);

// ---- Erased people ----------------------------------------------------------------------------
//
// (The same pass refuses a row whose fee category the club does not have.) A row named like the
// placeholder of an erased member ("Ehemaliges Mitglied", "Gelöscht") is refused: stored, it would
// look like an erasure that never happened. A row whose first name, last name and birth date are
// those of an erased member (erased_people.hpp) is held back unless the user confirmed its row
// number as a new person: an old list must not bring an erased person back unasked. Runs under the
// database lock, on the rows as the store will see them.
void screen_rows(ReadOutcome& read, const Db& db, const std::string& club_id,
                 const std::set<int64_t>& confirmed);

// `confirmedRows`: the row numbers the user confirmed as new people, as one text with commas
// between them ("2,7").
std::set<int64_t> confirmed_rows(const Args& args);

// Every row is inserted, also one that names a member already stored. With `progress`, each
// row is a step, and a cancel takes back every row of the import.
Json store_members(AppDb& app, const std::string& club_id, const ReadOutcome& read,
                   bool assign_numbers, TaskProgress* progress = nullptr);

// ---- Recognising stored members (member_file_matching.cpp) ------------------------------------

// The choices of import_members_file: every row as a new member (the import as it always was),
// only the rows that name no stored member, or those plus the changes to the members named.
enum class ImportMode { insert, only_new, update };

ImportMode import_mode(const Args& args);

// Reads the stored members and tells for each row what an import would do with it.
Json preview_import(const ReadOutcome& read, const Db& db, const std::string& club_id);

// Stores the rows that name no member and, in update mode, the changes of the rows that name
// one, all in one transaction.
// With `progress`, each row written is a step; a cancel rolls the transaction back.
Json store_with_matching(AppDb& app, const std::string& club_id, const ReadOutcome& read,
                         ImportMode mode, const std::set<int64_t>& confirmed,
                         TaskProgress* progress = nullptr);

// ---- Writing (member_file_export.cpp) ---------------------------------------------------------

// Writes the club's members, or those given by `memberIds` in that order, as CSV, XLSX or ODS
// (by the extension of `path`; always CSV when `csv_only`).
Json export_file(AppDb& app, const Args& args, bool csv_only);

}  // namespace talmora::member_files

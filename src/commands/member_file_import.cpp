// Storing the rows of a member list as new members: fee categories by name, member numbers
// counted on, rows of erased people held back.
#include <algorithm>
#include <charconv>

#include "commands/erased_people.hpp"
#include "commands/mandates.hpp"
#include "commands/member_file_parts.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "services/spreadsheet/cell_text.hpp"

namespace talmora::member_files {

namespace ss = spreadsheet;

namespace {

SqlValue opt(const std::optional<std::string>& v) {
  return sql_opt(v);
}

// The INSERT of one imported row: id, club and time stamps, every file field's column in Field
// order, and the fee category as its two columns.
std::string insert_sql() {
  std::string columns = "id, club_id, created_at, updated_at";
  size_t count = 4;
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (f == kFeeCategory) continue;
    columns += ", " + std::string(column_of(Field(f)));
    ++count;
  }
  columns += ", fee_category_id, fee_exempt";
  count += 2;
  std::string marks;
  for (size_t i = 1; i <= count; ++i) marks += (i > 1 ? ", ?" : "?") + std::to_string(i);
  return "INSERT INTO club_members (" + columns + ") VALUES (" + marks + ")";
}

}  // namespace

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

FeeCategoryNames::FeeCategoryNames(const Db& db, const std::string& club_id) {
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

FeeCategoryNames::Choice FeeCategoryNames::find(const std::string& name) const {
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

MemberInserter::MemberInserter(const Db& db, std::string club_id, std::string now,
                               std::string today, std::optional<int64_t> next)
    : db_(db),
      club_id_(std::move(club_id)),
      now_(std::move(now)),
      today_(std::move(today)),
      next_number_(next),
      categories_(db, club_id_),
      insert_(db.prepare(insert_sql())) {}

bool MemberInserter::insert(const ImportedMember& m, std::vector<std::string>& errors) {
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
  std::vector<SqlValue> values{new_uuid(), club_id_, now_, now_};
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (f == kFeeCategory) continue;
    if (f == kMemberNumber) {
      values.push_back(number);
      continue;
    }
    // A status or role the file leaves empty takes the record's own default.
    std::string_view fallback = field_named(kMemberRecord, kFileFields[f].name).fallback;
    values.push_back(m[f] || fallback.empty() ? opt(m[f]) : SqlValue{std::string(fallback)});
  }
  values.push_back(opt(category.category_id));
  values.emplace_back(int64_t{category.exempt ? 1 : 0});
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
  kept.reserve(read.members.size());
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
                   bool assign_numbers, TaskProgress* progress) {
  Db db = app.db();
  std::string now = app.timestamp();
  std::vector<const ImportedMember*> rows;
  for (const ReadRow& r : read.members) rows.push_back(&r.values);
  std::optional<int64_t> next_number;
  if (assign_numbers) next_number = next_free_number(db, club_id, count_unnumbered(rows));

  int64_t imported = 0;
  std::vector<std::string> insert_errors;
  if (!rows.empty()) {
    if (progress) progress->set_total(static_cast<int64_t>(rows.size()));
    StatementJournalInMemory journal(db);
    bulk_write(db, [&] {
      // A cancel takes back every row of this import: the transaction holds nothing else, so it
      // is rolled back whole. Any other failure keeps the rows before it, as bulk_write does.
      // (A savepoint around the rows would do the same, but as long as it stays open SQLite
      // keeps every page each single-row statement touches in its statement journal, a
      // temporary file that grows by about 40 kB a row.)
      try {
        MemberInserter inserter(db, club_id, now, local_iso_date(app.now()), next_number);
        for (const ImportedMember* m : rows) {
          if (progress) progress->step();
          if (inserter.insert(*m, insert_errors)) ++imported;
        }
      } catch (const TaskCancelled&) {
        db.exec("ROLLBACK");
        throw;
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

}  // namespace talmora::member_files

#include "commands/reports.hpp"

#include <array>
#include <cstdio>
#include <ctime>
#include <limits>

#include "commands/member_words.hpp"
#include "commands/ownership.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/progress.hpp"
#include "services/pdf_generator/pdf_reports.hpp"

namespace talmora {

namespace {

std::string read_club_name(const Db& db, const std::string& club_id) {
  static constexpr std::array<std::string_view, 1> kFields = {"name"};
  return db.query_record("SELECT name FROM clubs WHERE id = ?1", kFields, {club_id})["name"];
}

// A column read as text: NULL gives "" where allowed. Numbers or blobs in a text column, or NULL
// where a value is required, make the row unreadable (nullopt).
std::optional<std::string> text_column(const Stmt& st, int col, bool nullable) {
  switch (sqlite3_column_type(st.raw(), col)) {
    case SQLITE_TEXT:
      return st.text(col);
    case SQLITE_NULL:
      return nullable ? std::optional<std::string>("") : std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<int64_t> int_column(const Stmt& st, int col) {
  if (sqlite3_column_type(st.raw(), col) != SQLITE_INTEGER) return std::nullopt;
  return st.int64(col);
}

// Lays out `report` (one progress step per row, "Abbrechen" possible until then) and saves it
// through a temporary file: a cancelled list leaves no file.
template <typename Report, typename Compose>
void save_with_progress(Report& report, Compose&& compose, const std::string& path,
                        TaskProgress& progress) {
  progress.set_total(static_cast<int64_t>(report.rows.size()) + 1);
  report.on_row = [&] { progress.step(); };
  pdf::Document doc = compose(report);
  progress.commit_point();
  doc.save(path);
  progress.step(false);
}

std::string dotted_date(int year, unsigned month, unsigned day) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", day, month, year);
  return buf;
}

Json export_cashbook_pdf(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int32_t year = args.i32("year");
  std::string path = args.str("path");
  TaskProgress progress(args, "Kassenbericht wird erstellt", true);

  Db db = app.db();
  pdf::CashReport report{read_club_name(db, club_id), year, {}, {}};
  Stmt st = db.prepare(
      "SELECT entry_number, date, description, category, amount, entry_type\n"
      "             FROM cashbook_entries\n"
      "             WHERE club_id = ?1 AND fiscal_year = ?2\n"
      "             ORDER BY entry_number ASC");
  st.bind(1, club_id);
  st.bind(2, int64_t{year});
  while (st.step()) {
    // A row that does not otherwise read as the report's types is left out.
    auto number = int_column(st, 0);
    auto date = text_column(st, 1, false);
    auto description = text_column(st, 2, false);
    auto category = text_column(st, 3, true);
    auto amount = int_column(st, 4);
    auto type = text_column(st, 5, false);
    // Left out, the entry would be missing from the totals the auditors check.
    if (number && !amount) {
      throw CommandError("Der Kassenbericht wurde nicht erstellt: Buchung Nr. " +
                         std::to_string(*number) +
                         " hat einen ungültigen Betrag. Bitte den Betrag im Kassenbuch "
                         "korrigieren.");
    }
    if (!number || !date || !description || !category || !amount || !type) continue;
    if (*number < std::numeric_limits<int32_t>::min() ||
        *number > std::numeric_limits<int32_t>::max()) {
      continue;
    }
    pdf::CashRow row{static_cast<int32_t>(*number), *date, *description, *category, {}, {}};
    if (*type == "income") row.income = *amount;
    if (*type == "expense") row.expense = *amount;
    report.rows.push_back(std::move(row));
  }

  save_with_progress(report, pdf::compose_cash_report, path, progress);
  return nullptr;
}

Json export_member_list_pdf(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");

  // Absent: every member; given: the members as the screen shows them, in that order.
  std::optional<std::vector<std::string>> ids = optional_member_ids(args);
  TaskProgress progress(args, "Mitgliederliste wird erstellt", true);

  Db db = app.db();
  pdf::MemberList list;
  list.club_name = read_club_name(db, club_id);
  std::string sql =
      "SELECT member_number, first_name, last_name, email, phone, status, join_date\n"
      "             FROM club_members\n"
      "             WHERE club_id = ?1\n";
  sql += ids ? "             AND id = ?2" : "             ORDER BY last_name ASC, first_name ASC";
  // Reserved ahead: grown row by row, the list would be copied and its memory touched again
  // at every doubling.
  list.rows.reserve(ids ? ids->size()
                        : static_cast<size_t>(db.query_int(
                              "SELECT COUNT(*) FROM club_members WHERE club_id = ?1", {club_id})));
  Stmt st = db.prepare(sql);
  st.bind(1, club_id);
  size_t next_id = 0;
  auto step = [&] {
    if (!ids) return st.step();
    while (next_id < ids->size()) {
      st.reset();
      st.bind(1, club_id);
      st.bind(2, (*ids)[next_id++]);
      if (st.step()) return true;
    }
    return false;
  };
  while (step()) {
    std::array<std::optional<std::string>, 7> v = {
        text_column(st, 0, true), text_column(st, 1, false), text_column(st, 2, false),
        text_column(st, 3, true), text_column(st, 4, true),  text_column(st, 5, false),
        text_column(st, 6, false)};
    bool readable = true;
    for (const auto& value : v) readable = readable && value.has_value();
    if (!readable) continue;
    // Status and entry date as the reader says them: "aktiv", "01.04.2019".
    list.rows.push_back(
        {*v[0], *v[1] + " " + *v[2], *v[3], *v[4], status_word(*v[5]), german_date(*v[6])});
  }
  LocalDate today = app.today_local();
  list.stand_date = dotted_date(today.year, today.month, today.day);

  save_with_progress(list, pdf::compose_member_list, path, progress);
  return nullptr;
}

}  // namespace

std::span<const Command> report_commands() {
  static const Command table[] = {
      {"export_cashbook_pdf", "Schreibt den Kassenbericht eines Jahres als PDF",
       export_cashbook_pdf},
      {"export_member_list_pdf", "Schreibt die Mitgliederliste als PDF", export_member_list_pdf},
  };
  return table;
}

}  // namespace talmora

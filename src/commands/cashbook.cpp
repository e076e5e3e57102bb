#include "commands/cashbook.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/finance_records.hpp"
#include "commands/stored_files.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "services/file_io.hpp"

namespace talmora {

namespace {

constexpr const char* kReceiptNotInStore =
    "Der Beleg liegt nicht im Belegordner von Talmora und wird weder geöffnet noch verknüpft. "
    "Bitte fügen Sie die Belegdatei neu hinzu.";

// A cash-book entry may name the member it came from (a donation); only a member of the same
// club.
void check_member_of_club(const Db& db, const std::string& member_id, const std::string& club_id) {
  auto club = db.query_opt_text("SELECT club_id FROM club_members WHERE id = ?1", {member_id});
  if (!club) throw CommandError("Mitglied nicht gefunden");
  if (*club != club_id) throw CommandError("Das Mitglied gehört nicht zu diesem Verein.");
}

bool is_separator(char c) {
  return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
}

// The last name component of `path`, ignoring trailing separators and "." components; empty
// when there is none (empty path, a bare root, or a path ending in "..").
std::string last_component(std::string path) {
  for (;;) {
    while (!path.empty() && is_separator(path.back())) path.pop_back();
    if (path.size() >= 2 && path.back() == '.' && is_separator(path[path.size() - 2])) {
      path.pop_back();
      continue;
    }
    break;
  }
  size_t cut = path.size();
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  std::string name = path.substr(cut);
  if (name == "." || name == "..") return {};
  return name;
}

Json create_cashbook_entry(AppDb& app, const Args& args) {
  Record e = args.record("entry");
  std::string club_id = e.str("club_id");
  int32_t fiscal_year = e.i32("fiscal_year");
  auto receipt_path = e.opt_str("receipt_path");
  // A booking names only a copy in the receipts folder (copy_receipt_file makes it), never a file
  // elsewhere that opening the receipt would then hand to another program.
  if (receipt_path && !receipt_path->empty() &&
      !inside_store(app.data_dir, kReceiptsFolder, *receipt_path)) {
    throw CommandError(kReceiptNotInStore);
  }
  // An empty member id is no link.
  auto member_id = e.opt_str("member_id");
  if (member_id && member_id->empty()) member_id.reset();

  std::string id = new_uuid();
  std::string now = app.timestamp();
  Db db = app.db();
  if (member_id) check_member_of_club(db, *member_id, club_id);
  // Reading the highest number and inserting the next one is one transaction, so no other
  // writer of the same file can take the same number in between.
  atomic(db, [&] {
    int64_t next = db.query_int(
                       "SELECT COALESCE(MAX(entry_number), 0) FROM cashbook_entries WHERE "
                       "club_id = ?1 AND fiscal_year = ?2",
                       {club_id, int64_t{fiscal_year}}) +
                   1;
    const ComputedValue computed[] = {{"id", id},
                                      {"entry_number", next},
                                      {"created_at", now},
                                      {"updated_at", now},
                                      {"member_id", sql_opt(member_id)}};
    insert_record(db, "cashbook_entries", kCashbookEntryRecord, e, computed);
  });
  return db.query_record(CASHBOOK_ENTRY_SELECT + " WHERE e.id = ?1", kEntryFields, {id});
}

Json get_cashbook(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int32_t year = args.i32("year");
  Json entries = app.db().query_records(
      CASHBOOK_ENTRY_SELECT +
          " WHERE e.club_id = ?1 AND e.fiscal_year = ?2 ORDER BY e.entry_number",
      kEntryFields, {club_id, int64_t{year}});
  int64_t income = 0;
  int64_t expense = 0;
  for (auto& e : entries) {
    const Json amount = e["amount"];
    // An amount that is no whole number of cents (a damaged or foreign backup) must not make
    // the year unreadable: the entry is listed, marked, and left out of the sums until the
    // user corrects it.
    if (!amount.is_number_integer()) {
      e["stored_amount"] = amount.is_string() ? amount.get<std::string>() : amount.dump();
      e["amount_invalid"] = true;
      e["amount"] = 0;  // (entries are ordered maps: no reference survives the insertions)
      continue;
    }
    if (e["entry_type"] == "income") income = checked_add(income, amount.get<int64_t>());
    if (e["entry_type"] == "expense") expense = checked_add(expense, amount.get<int64_t>());
  }
  Json rec = Json::object();
  rec["entries"] = std::move(entries);
  rec["balance"] = checked_sub(income, expense);
  rec["total_income"] = income;
  rec["total_expense"] = expense;
  return rec;
}

Json update_cashbook_entry(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  // Decoded in full before anything is written, in the order of the record's fields.
  std::vector<std::pair<std::string_view, SqlValue>> changes;
  for (const FieldDescription& f : kCashbookEntryRecord) {
    if (!f.updatable || f.name == "member_id") continue;
    if (auto v = given_value(data, f)) changes.emplace_back(f.column, std::move(*v));
  }
  // The member link: an id links the entry, an empty text removes the link.
  std::optional<std::string> member_id = data.opt_str("member_id");
  if (changes.empty() && !member_id) return nullptr;

  std::string now = app.timestamp();
  Db db = app.db();
  const bool unlink = member_id && member_id->empty();
  if (member_id && !unlink) {
    auto club = db.query_opt_text("SELECT club_id FROM cashbook_entries WHERE id = ?1", {id});
    if (club) check_member_of_club(db, *member_id, *club);
    changes.emplace_back("member_id", *member_id);
  }
  // One statement per field: a refused value (an unknown entry type) ends the update, and the
  // fields before it stay changed.
  bulk_write(db, [&] {
    for (const auto& [column, value] : changes) {
      std::array<SqlValue, 3> params = {value, now, id};
      db.execute("UPDATE cashbook_entries SET " + std::string(column) +
                     " = ?1, updated_at = ?2 WHERE id = ?3",
                 params);
    }
    if (unlink) {
      db.execute("UPDATE cashbook_entries SET member_id = NULL, updated_at = ?1 WHERE id = ?2",
                 {now, id});
    }
  });
  return nullptr;
}

Json delete_cashbook_entry(AppDb& app, const Args& args) {
  // The receipt copy stays: it may be the only copy the club has.
  app.db().execute("DELETE FROM cashbook_entries WHERE id = ?1", {args.str("id")});
  return nullptr;
}

Json copy_receipt_file(AppDb& app, const Args& args) {
  namespace fs = std::filesystem;
  std::string source = args.str("sourcePath");
  app.require_writable();

  fs::path folder = app.data_dir / "receipts";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw CommandError(ec.message());

  std::string name = last_component(source);
  if (name.empty()) throw CommandError("Ungültiger Dateiname");

  fs::path target = folder / (new_uuid() + "_" + repair_utf8(name));
  copy_regular_file(fs::path(source), target);
  return target.string();
}

// True for the names copy_receipt_file gives: a lower-case UUID, "_", the original name.
bool is_receipt_copy_name(const std::string& name) {
  if (name.size() < 38 || name[36] != '_') return false;
  for (size_t i = 0; i < 36; ++i) {
    char c = name[i];
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Removes a receipt copy that no entry records, e.g. after the entry it was copied for could not
// be booked. Only a copy made by copy_receipt_file, directly inside the receipts folder, is ever
// removed: the caller names the file, so any other path, a link, or a receipt still recorded by an
// entry is refused. A copy that is already gone is not an error.
Json discard_receipt_file(AppDb& app, const Args& args) {
  namespace fs = std::filesystem;
  std::string path = args.str("path");
  constexpr const char* kRefused =
      "Nur eine nicht verbuchte Belegkopie im Belegordner kann "
      "entfernt werden.";
  fs::path file = fs::path(path).lexically_normal();
  fs::path folder = (app.data_dir / "receipts").lexically_normal();
  if (!file.is_absolute() || file.parent_path() != folder ||
      !is_receipt_copy_name(file.filename().string())) {
    throw CommandError(kRefused);
  }
  if (app.db().query_int("SELECT COUNT(*) FROM cashbook_entries WHERE receipt_path = ?1", {path}) >
      0) {
    throw CommandError("Der Beleg gehört zu einer Buchung und bleibt erhalten.");
  }
  std::error_code ec;
  fs::file_status st = fs::symlink_status(file, ec);
  if (st.type() == fs::file_type::not_found) return nullptr;
  if (ec) throw CommandError(ec.message());
  if (st.type() != fs::file_type::regular) throw CommandError(kRefused);
  fs::remove(file, ec);
  if (ec) throw CommandError(ec.message());
  return nullptr;
}

// The stored receipt of a booking, for opening it: only a copy inside the receipts folder.
Json get_receipt_path(AppDb& app, const Args& args) {
  std::string id = args.str("entryId");
  Db db = app.db();
  if (db.query_int("SELECT COUNT(*) FROM cashbook_entries WHERE id = ?1", {id}) == 0) {
    throw CommandError("Buchung nicht gefunden");
  }
  std::optional<std::string> path =
      db.query_opt_text("SELECT receipt_path FROM cashbook_entries WHERE id = ?1", {id});
  if (!path || path->empty()) throw CommandError("Zu dieser Buchung ist kein Beleg abgelegt.");
  if (!inside_store(app.data_dir, kReceiptsFolder, *path)) throw CommandError(kReceiptNotInStore);
  return *path;
}

Json finance_statistics(AppDb& app, const std::string& club_id, int64_t year) {
  Db db = app.db();
  // A sum that cannot be computed (an overflow) is reported, never shown as 0.
  int64_t income = db.query_int(
      "SELECT COALESCE(SUM(amount), 0) FROM cashbook_entries WHERE club_id = ?1 AND "
      "fiscal_year = ?2 AND entry_type = 'income'",
      {club_id, year});
  int64_t expense = db.query_int(
      "SELECT COALESCE(SUM(amount), 0) FROM cashbook_entries WHERE club_id = ?1 AND "
      "fiscal_year = ?2 AND entry_type = 'expense'",
      {club_id, year});
  int64_t open_fees = db.query_int(
      "SELECT COALESCE(SUM(mf.amount - COALESCE(mf.paid_amount, 0)), 0) FROM member_fees mf "
      "JOIN club_members cm ON mf.member_id = cm.id WHERE cm.club_id = ?1 AND mf.status = 'open'",
      {club_id});
  // Part payments of items still open count as paid money too.
  int64_t paid_fees = db.query_int(
      "SELECT COALESCE(SUM(mf.paid_amount), 0) FROM member_fees mf JOIN club_members cm ON "
      "mf.member_id = cm.id WHERE cm.club_id = ?1 AND mf.status IN ('paid', 'open')",
      {club_id});

  Json by_category = Json::array();
  Stmt q = db.prepare(
      "SELECT category, SUM(CASE WHEN entry_type = 'income' THEN amount ELSE -amount END) "
      "FROM cashbook_entries WHERE club_id = ?1 AND fiscal_year = ?2 GROUP BY category");
  q.bind(1, club_id);
  q.bind(2, year);
  while (q.step()) by_category.push_back(Json::array({q.value(0), q.value(1)}));

  Json rec = Json::object();
  rec["total_income"] = income;
  rec["total_expense"] = expense;
  rec["balance"] = checked_sub(income, expense);
  rec["open_fees"] = open_fees;
  rec["paid_fees"] = paid_fees;
  rec["by_category"] = std::move(by_category);
  return rec;
}

Json get_finance_statistics(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int64_t year = args.i32("year");
  return summed_in_sql([&] { return finance_statistics(app, club_id, year); });
}

}  // namespace

std::string append_cashbook_entry(const Db& db, const CashbookLine& line, const std::string& now) {
  int64_t year = std::stoll(line.date.substr(0, 4));
  int64_t next = db.query_int(
                     "SELECT COALESCE(MAX(entry_number), 0) FROM cashbook_entries WHERE "
                     "club_id = ?1 AND fiscal_year = ?2",
                     {line.club_id, year}) +
                 1;
  std::string id = new_uuid();
  db.execute(
      "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
      "amount, entry_type, fiscal_year, member_fee_id, member_id, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)",
      {id, line.club_id, next, line.date, line.description, line.category, line.amount,
       line.entry_type, year, sql_opt(line.member_fee_id), sql_opt(line.member_id), now});
  return id;
}

std::span<const Command> cashbook_commands() {
  static const Command table[] = {
      {"create_cashbook_entry", "Legt eine Kassenbuchung mit der nächsten Belegnummer an",
       create_cashbook_entry},
      {"get_cashbook", "Liest die Buchungen und Summen eines Geschäftsjahres", get_cashbook},
      {"update_cashbook_entry", "Ändert Felder einer Kassenbuchung", update_cashbook_entry},
      {"delete_cashbook_entry", "Löscht eine Kassenbuchung", delete_cashbook_entry},
      // Touches no database: the copy runs without AppDb's mutex.
      {"copy_receipt_file", "Kopiert eine Belegdatei in den Belegordner", copy_receipt_file,
       Locking::by_command},
      {"discard_receipt_file", "Entfernt eine nicht verbuchte Belegkopie aus dem Belegordner",
       discard_receipt_file},
      {"get_receipt_path", "Pfad des abgelegten Belegs einer Buchung", get_receipt_path},
      {"get_finance_statistics", "Liest die Finanzzahlen eines Jahres", get_finance_statistics},
  };
  return table;
}

}  // namespace talmora

#include "commands/finance_pages.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/finance_records.hpp"
#include "commands/list_pages.hpp"
#include "core/error.hpp"
#include "core/json_writer.hpp"
#include "core/money.hpp"
#include "core/search.hpp"

namespace talmora {

namespace {

// A WHERE clause with numbered parameters (?1 is the club) and their values.
struct Match {
  std::string where;
  std::vector<SqlValue> params;

  void add(std::string_view condition, SqlValue value) {
    params.push_back(std::move(value));
    std::string n = "?" + std::to_string(params.size());
    std::string c(condition);
    for (size_t at = c.find('?'); at != std::string::npos; at = c.find('?', at + n.size())) {
      c.replace(at, 1, n);
    }
    where += " AND " + c;
  }
  // Every word of `search`, folded, somewhere in one of the line-break-joined `fields`.
  void add_words(std::string_view fields, const std::string& search) {
    for (const auto& word : search_words(search)) {
      add("instr(fold_search(" + std::string(fields) + "), ?) > 0", word);
    }
  }
};

// ---- Fee list ----

// A fee item's member_club_id is its member's club (kept by the database's triggers), so the
// club's items are found through the index idx_fees_club_due; cm.club_id = ?1 of the joined
// statements says the same. `status` is the caller's statusFilter as the command reads it.
Match fee_match(const Args& args, const std::optional<std::string>& status,
                bool& searches_members) {
  Match m{" AND mf.member_club_id = ?1", {args.str("clubId")}};
  if (status) m.add("mf.status = ?", *status);
  searches_members = false;
  if (auto search = args.opt_str("search")) {
    searches_members = true;
    m.add_words(
        "cm.first_name || char(10) || cm.last_name || char(10) || COALESCE(cm.member_number, '')",
        *search);
  }
  if (auto category = args.opt_str("categoryId")) m.add("mf.fee_category_id = ?", *category);
  if (auto member = args.opt_str("memberId")) m.add("mf.member_id = ?", *member);
  if (auto period = args.opt_str("periodStart")) m.add("mf.period_start = ?", *period);
  if (auto year = args.opt_i32("year")) {
    m.add("mf.period_start >= ?", std::to_string(*year) + "-01-01");
    m.add("mf.period_start <= ?", std::to_string(*year) + "-12-31");
  }
  return m;
}

constexpr std::array<std::string_view, 4> kFeeByName = {
    "fold_search(cm.last_name)", "cm.last_name", "fold_search(cm.first_name)", "cm.first_name"};
constexpr std::array<std::string_view, 1> kFeeByNumber = {"cm.member_number"};
constexpr std::array<std::string_view, 2> kFeeByCategory = {"fold_search(fc.name)", "fc.name"};
constexpr std::array<std::string_view, 1> kFeeByPeriod = {"mf.period_start"};
constexpr std::array<std::string_view, 1> kFeeByAmount = {"mf.amount"};
constexpr std::array<std::string_view, 1> kFeeByDue = {"mf.due_date"};
// The status in the order of the German words the list shows: Bezahlt, Erlassen, Offen,
// Überfällig; an unknown status after them.
constexpr std::array<std::string_view, 2> kFeeByStatus = {
    "CASE mf.status WHEN 'paid' THEN 1 WHEN 'waived' THEN 2 WHEN 'open' THEN 3 "
    "WHEN 'overdue' THEN 4 ELSE 5 END",
    "mf.status"};
constexpr std::array<std::string_view, 1> kFeeByReminders = {"mf.reminder_count"};
constexpr std::array<std::string_view, 1> kFeeByPaid = {"mf.paid_amount"};

const std::array<SortColumn, 9> kFeeSorts = {{
    {"member_name", kFeeByName},
    {"member_number", kFeeByNumber},
    {"category_name", kFeeByCategory},
    {"period_start", kFeeByPeriod},
    {"amount", kFeeByAmount},
    {"due_date", kFeeByDue},
    {"status", kFeeByStatus},
    {"reminder_count", kFeeByReminders},
    {"paid_amount", kFeeByPaid},
}};

}  // namespace

JsonText list_member_fees_detailed(AppDb& app, const Args& args) {
  // The full list's callers once quoted the status themselves: quotes in it are dropped.
  auto status = args.opt_str("statusFilter");
  if (status) std::erase(*status, '\'');
  bool searches_members = false;
  Match match = fee_match(args, status, searches_members);
  // Without a chosen column the latest due date comes first.
  std::string order = "mf.due_date DESC, mf.id";
  if (args.opt_str("sort")) {
    order = page_request(args, kFeeSorts, "due_date", "mf.id", "die Beitragsliste").order_by;
  }
  return app.db().records_json(FEE_DETAIL_SELECT + match.where + " ORDER BY " + order,
                               kFeeDetailFields, match.params);
}

namespace {

// list_member_fees_page: the filters of list_member_fees_detailed (statusFilter, search,
// categoryId, memberId, periodStart, year), sort (default due_date), descending, offset, limit →
// {rows, total, open_sum, paid_sum}. The search takes every word, folded, in the member's name
// or number; the sums are the amounts of every matching open and paid item, not just the page's.
JsonText list_member_fees_page(AppDb& app, const Args& args) {
  bool searches_members = false;
  Match match = fee_match(args, args.opt_str("statusFilter"), searches_members);
  PageRequest page = page_request(args, kFeeSorts, "due_date", "mf.id", "die Beitragsliste");
  Db db = app.db();
  std::string select = std::string(FEE_DETAIL_SELECT) + match.where;
  // The rows the page's joins give: items of the club's members with an existing category. Without
  // a search in the members' names the count reads only the index: member_club_id says the club,
  // and a category is looked up in the few categories rather than per item.
  const std::string counted =
      searches_members ? "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
                         "JOIN fee_categories fc ON mf.fee_category_id = fc.id "
                         "WHERE cm.club_id = ?1"
                       : "FROM member_fees mf WHERE mf.fee_category_id IN "
                         "(SELECT id FROM fee_categories)";
  Stmt count = db.prepare(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN mf.status = 'open' THEN mf.amount END), 0), "
      "COALESCE(SUM(CASE WHEN mf.status = 'paid' THEN mf.amount END), 0) " +
      counted + match.where);
  count.bind_all(match.params);
  int64_t total = 0;
  int64_t open_sum = 0;
  int64_t paid_sum = 0;
  summed_in_sql([&] {
    count.step();
    total = count.int64(0);
    open_sum = count.int64(1);
    paid_sum = count.int64(2);
  });
  std::vector<SqlValue> params = match.params;
  params.emplace_back(page.limit);
  params.emplace_back(page.offset);
  std::string n = std::to_string(params.size());
  std::string limit = " LIMIT ?" + std::to_string(params.size() - 1) + " OFFSET ?" + n;
  JsonText out = page_reply(
      db.records_json(select + " ORDER BY " + page.order_by + limit, kFeeDetailFields, params),
      total);
  out.text.pop_back();
  out.text += ",\"open_sum\":";
  append_json_int(out.text, open_sum);
  out.text += ",\"paid_sum\":";
  append_json_int(out.text, paid_sum);
  out.text += '}';
  return out;
}

// list_member_fee_ids: the same filters and order → the ids of every matching fee item.
JsonText list_member_fee_ids(AppDb& app, const Args& args) {
  bool searches_members = false;
  Match match = fee_match(args, args.opt_str("statusFilter"), searches_members);
  PageRequest order = page_request(args, kFeeSorts, "due_date", "mf.id", "die Beitragsliste");
  Stmt st = app.db().prepare(
      "SELECT mf.id FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE cm.club_id = ?1" +
      match.where + " ORDER BY " + order.order_by);
  st.bind_all(match.params);
  JsonText out{"["};
  while (st.step()) {
    if (out.text.size() > 1) out.text += ',';
    append_json_string(out.text, st.text(0));
  }
  out.text += ']';
  return out;
}

// ---- Cash book ----

constexpr std::array<std::string_view, 1> kEntryByNumber = {"e.entry_number"};
constexpr std::array<std::string_view, 2> kEntryByDate = {"e.date", "e.entry_number"};
constexpr std::array<std::string_view, 2> kEntryByAmount = {"e.amount", "e.entry_number"};
constexpr std::array<std::string_view, 3> kEntryByText = {"fold_search(e.description)",
                                                          "e.description", "e.entry_number"};
constexpr std::array<std::string_view, 3> kEntryByCategory = {"fold_search(e.category)",
                                                              "e.category", "e.entry_number"};
constexpr std::array<std::string_view, 2> kEntryByType = {"e.entry_type", "e.entry_number"};

const std::array<SortColumn, 6> kEntrySorts = {{
    {"entry_number", kEntryByNumber},
    {"date", kEntryByDate},
    {"amount", kEntryByAmount},
    {"description", kEntryByText},
    {"category", kEntryByCategory},
    {"entry_type", kEntryByType},
}};

// list_cashbook_page: {clubId, year, entryType?, search?, sort? (default entry_number),
// descending?, offset?, limit?} → {rows, total, total_income, total_expense, balance,
// invalid_count}. The sums
// are the whole year's, as get_cashbook gives them; an entry whose amount is no whole number of
// cents is marked as there (amount_invalid, stored_amount, amount 0) and left out of the sums.
Json list_cashbook_page(AppDb& app, const Args& args) {
  Match match{"", {args.str("clubId")}};
  match.add("e.fiscal_year = ?", int64_t{args.i32("year")});
  const size_t year_params = match.params.size();
  if (auto type = args.opt_str("entryType")) match.add("e.entry_type = ?", *type);
  if (auto search = args.opt_str("search")) {
    match.add_words("e.description || char(10) || e.category", *search);
  }
  PageRequest page = page_request(args, kEntrySorts, "entry_number", "e.id", "das Kassenbuch");
  Db db = app.db();
  std::string select = std::string(CASHBOOK_ENTRY_SELECT) + " WHERE e.club_id = ?1" + match.where;

  // The member joined to an entry is at most one row, so the entries alone are counted.
  Stmt count =
      db.prepare("SELECT COUNT(*) FROM cashbook_entries e WHERE e.club_id = ?1" + match.where);
  count.bind_all(match.params);
  count.step();
  Json out = Json::object();
  out["total"] = count.int64(0);

  std::vector<SqlValue> params = match.params;
  params.emplace_back(page.limit);
  params.emplace_back(page.offset);
  std::string limit =
      " LIMIT ?" + std::to_string(params.size() - 1) + " OFFSET ?" + std::to_string(params.size());
  Json rows = db.query_records(select + " ORDER BY " + page.order_by + limit, kEntryFields, params);
  for (auto& e : rows) {
    const Json amount = e["amount"];
    if (amount.is_number_integer()) continue;
    e["stored_amount"] = amount.is_string() ? amount.get<std::string>() : amount.dump();
    e["amount_invalid"] = true;
    e["amount"] = 0;
  }
  out["rows"] = std::move(rows);

  // The year's sums over whole-cent amounts; SQLite stops an overflowing SUM with an error.
  // The entries of the year whose amount is no whole number of cents are counted, wherever
  // they stand in the order, so the screen can say so above any page.
  Stmt sums = db.prepare(
      "SELECT COALESCE(SUM(CASE WHEN entry_type = 'income' AND typeof(amount) = 'integer' "
      "THEN amount END), 0), "
      "COALESCE(SUM(CASE WHEN entry_type = 'expense' AND typeof(amount) = 'integer' "
      "THEN amount END), 0), "
      "COUNT(CASE WHEN typeof(amount) <> 'integer' THEN 1 END) "
      "FROM cashbook_entries WHERE club_id = ?1 AND fiscal_year = ?2");
  sums.bind_all(std::span<const SqlValue>(match.params).first(year_params));
  int64_t income = 0;
  int64_t expense = 0;
  int64_t invalid = 0;
  summed_in_sql([&] {
    sums.step();
    income = sums.int64(0);
    expense = sums.int64(1);
    invalid = sums.int64(2);
  });
  out["total_income"] = income;
  out["total_expense"] = expense;
  out["balance"] = checked_sub(income, expense);
  out["invalid_count"] = invalid;
  return out;
}

}  // namespace

std::span<const Command> finance_page_commands() {
  static const Command table[] = {
      {"list_member_fees_page", "Liest eine Seite der Beitragsliste mit Sortierung und Filtern",
       list_member_fees_page},
      {"list_member_fee_ids", "Listet die Kennungen aller Beiträge, die zu den Filtern passen",
       list_member_fee_ids},
      {"list_cashbook_page", "Liest eine Seite des Kassenbuchs eines Jahres mit den Summen",
       list_cashbook_page},
  };
  return table;
}

}  // namespace talmora

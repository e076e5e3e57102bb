// The yearly fee run through the command table against the same inserts run bare in one SQLite
// transaction, and the detailed fee list.
#include <benchmark/benchmark.h>

#include <tuple>
#include <vector>

#include "command_table.hpp"
#include "core/ids.hpp"
#include "core/transaction.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

// Every tenth generated member is inactive: 11,112 members hold 10,000 active ones.
constexpr int kMembersFor10000Active = 11112;

// A club with 10,000 active members and three active categories, no fee items yet; each member
// has one of them as their own category, so every active member gets exactly one yearly item.
std::unique_ptr<BenchClub> fee_run_club() {
  auto club = make_bench_club({.members = kMembersFor10000Active});
  Db db = club->app->db();
  for (auto [name, amount] : {std::pair{"Jugend", 3000}, std::pair{"Förderbeitrag", 1200}}) {
    db.execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES (?1, ?2, ?3, ?4)",
               {new_uuid(), club->club_id, std::string(name), int64_t{amount}});
  }
  db.execute(
      "UPDATE club_members SET fee_category_id = (SELECT id FROM fee_categories "
      "WHERE club_id = ?1 ORDER BY name LIMIT 1 OFFSET (club_members.rowid % 3))",
      {club->club_id});
  return club;
}

void BM_FeeRun_Command(benchmark::State& state) {
  auto club = fee_run_club();
  Json args = {{"clubId", club->club_id}, {"year", 2027}};
  int64_t created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    club->app->db().exec("DELETE FROM member_fees");  // a fresh year every time
    state.ResumeTiming();
    auto r = dispatch(*club->app, "generate_fee_run", args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
    created = r.value["count"];
  }
  state.counters["items"] = static_cast<double>(created);
}
BENCHMARK(BM_FeeRun_Command)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FeeRun_BareInsertsOneTransaction(benchmark::State& state) {
  auto club = fee_run_club();
  Db db = club->app->db();
  // Member, own category and its amount: the pairs the run bills.
  std::vector<std::tuple<std::string, std::string, int64_t>> pairs;
  {
    Stmt q = db.prepare(
        "SELECT cm.id, fc.id, fc.amount FROM club_members cm JOIN fee_categories fc ON "
        "fc.id = cm.fee_category_id WHERE cm.club_id = ?1 AND cm.status = 'active'");
    q.bind(1, club->club_id);
    while (q.step()) pairs.emplace_back(q.text(0), q.text(1), q.int64(2));
  }
  const std::string now = rfc3339_utc(std::chrono::system_clock::now());
  int64_t created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    db.exec("DELETE FROM member_fees");
    state.ResumeTiming();
    created = 0;
    db.exec("BEGIN IMMEDIATE");
    Stmt insert = db.prepare(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, status, due_date, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, '2027-01-01', '2027-12-31', 'open', '2027-03-01', ?5, ?6)");
    for (const auto& [m, cat, amount] : pairs) {
      std::array<SqlValue, 6> row = {new_uuid(), m, cat, amount, now, now};
      insert.bind_all(row);
      insert.run();
      insert.reset();
      ++created;
    }
    db.exec("COMMIT");
  }
  state.counters["items"] = static_cast<double>(created);
}
BENCHMARK(BM_FeeRun_BareInsertsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListMemberFeesDetailed_30000(benchmark::State& state) {
  auto club = make_bench_club({.members = 10000, .fees_per_member = 3});
  Json args = {{"clubId", club->club_id}, {"statusFilter", nullptr}};
  size_t bytes = 0;
  for (auto _ : state) {
    // What every front end runs: the result as the text it sends.
    auto r = dispatch_encoded(*club->app, "list_member_fees_detailed", args);
    if (!r.ok) state.SkipWithError(r.text.c_str());
    bytes = r.text.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListMemberFeesDetailed_30000)->Unit(benchmark::kMillisecond);

// The same query stepped bare, every column read as text or integer: the floor for the list.
void BM_ListMemberFeesDetailed_30000_BareQuery(benchmark::State& state) {
  auto club = make_bench_club({.members = 10000, .fees_per_member = 3});
  sqlite3* conn = club->app->conn;
  const char* sql =
      "SELECT mf.id, mf.member_id, cm.first_name || ' ' || cm.last_name, mf.fee_category_id, "
      "fc.name, mf.amount, mf.period_start, mf.period_end, mf.status, mf.due_date, "
      "mf.paid_date, mf.paid_amount, mf.reminder_count, mf.last_reminder_date "
      "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE cm.club_id = ?1 "
      "ORDER BY mf.due_date DESC";
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn, sql, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, club->club_id.c_str(), -1, SQLITE_STATIC);
    rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c)
        bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
      ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListMemberFeesDetailed_30000_BareQuery)->Unit(benchmark::kMillisecond);

// Club size: 10,000 members with twelve monthly items each. The command against the same query
// stepped bare; the goal is at most 1.5 times the bare time.
void BM_ListMemberFeesDetailed_120000(benchmark::State& state) {
  auto club = make_bench_club({.members = 10000, .fees_per_member = 12});
  Json args = {{"clubId", club->club_id}, {"statusFilter", nullptr}};
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = dispatch_encoded(*club->app, "list_member_fees_detailed", args);
    if (!r.ok) state.SkipWithError(r.text.c_str());
    bytes = r.text.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListMemberFeesDetailed_120000)->Unit(benchmark::kMillisecond);

void BM_ListMemberFeesDetailed_120000_BareQuery(benchmark::State& state) {
  auto club = make_bench_club({.members = 10000, .fees_per_member = 12});
  sqlite3* conn = club->app->conn;
  const char* sql =
      "SELECT mf.id, mf.member_id, cm.first_name || ' ' || cm.last_name, mf.fee_category_id, "
      "fc.name, mf.amount, mf.period_start, mf.period_end, mf.status, mf.due_date, "
      "mf.paid_date, mf.paid_amount, mf.reminder_count, mf.last_reminder_date, "
      "cm.member_number, mf.payment_method, mf.notes, mf.fee_run_id "
      "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE cm.club_id = ?1 "
      "ORDER BY mf.due_date DESC, mf.id";
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn, sql, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, club->club_id.c_str(), -1, SQLITE_STATIC);
    rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 18; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
      ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListMemberFeesDetailed_120000_BareQuery)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

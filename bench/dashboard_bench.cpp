// get_dashboard_stats through the command table against the same five queries run bare.
#include <benchmark/benchmark.h>

#include "command_table.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

// Both benchmarks build the same club from these sizes, so the command and the bare queries count
// the same rows.
Sizes dashboard_sizes() {
  return {.members = 10000, .fees_per_member = 1, .bookings = 5000, .events = 500};
}

void BM_DashboardStats_Command(benchmark::State& state) {
  auto club = make_bench_club(dashboard_sizes());
  Json args = {{"clubId", club->club_id}};
  for (auto _ : state) {
    auto r = dispatch(*club->app, "get_dashboard_stats", args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DashboardStats_Command)->Unit(benchmark::kMillisecond);

void BM_DashboardStats_BareSqlite(benchmark::State& state) {
  auto club = make_bench_club(dashboard_sizes());
  sqlite3* conn = club->app->conn;
  // The upcoming-events count compares against the current time. Since the generated event dates
  // span the years 2020 to 2039, that result depends on when the run happens.
  const char* queries[] = {
      "SELECT COUNT(*) FROM club_members WHERE club_id = ?1",
      "SELECT COUNT(*) FROM club_members WHERE club_id = ?1 AND status = 'active'",
      "SELECT COUNT(*) FROM events WHERE club_id = ?1 AND start_date >= datetime('now') AND "
      "cancelled = 0",
      "SELECT COUNT(*) FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id WHERE "
      "cm.club_id = ?1 AND mf.status = 'open'",
      "SELECT COALESCE(SUM(CASE WHEN entry_type = 'income' THEN amount ELSE -amount END), 0) FROM "
      "cashbook_entries WHERE club_id = ?1"};
  for (auto _ : state) {
    // The results are summed only so the query work cannot be optimized away; the sum is never
    // checked.
    int64_t sum = 0;
    for (const char* q : queries) {
      sqlite3_stmt* st = nullptr;
      // Each query is prepared, bound, stepped once and finalized on every iteration, so
      // preparation is part of the timed cost.
      sqlite3_prepare_v2(conn, q, -1, &st, nullptr);
      // SQLITE_STATIC makes SQLite use club_id's buffer without copying it; the string stays alive
      // until the statement is finalized.
      sqlite3_bind_text(st, 1, club->club_id.c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DashboardStats_BareSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

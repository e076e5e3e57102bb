// Member list and bulk status change through the command table against the same SQL run bare.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "command_table.hpp"
#include "commands/member_record.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

constexpr int kMembers = 10000;

// Collects the ids of every member of the club, in no fixed order, since the query has no ORDER
// BY.
std::vector<std::string> member_ids(const BenchClub& club) {
  std::vector<std::string> ids;
  Stmt st = club.app->db().prepare("SELECT id FROM club_members WHERE club_id = ?1");
  st.bind(1, club.club_id);
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

// Times list_members with the given filters through dispatch_encoded and reports the size of the
// last encoded result.
void list_command(benchmark::State& state, const Json& filters) {
  auto club = make_bench_club({.members = kMembers});
  Json args = {{"clubId", club->club_id}, {"filters", filters}};
  size_t bytes = 0;
  for (auto _ : state) {
    // What every front end runs: the result as the text it sends.
    auto r = dispatch_encoded(*club->app, "list_members", args);
    if (!r.ok) state.SkipWithError(r.text.c_str());
    bytes = r.text.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The statement the command builds, stepped bare; every column is read as text, as the command
// must do to return it.
void list_bare(benchmark::State& state, const char* search) {
  auto club = make_bench_club({.members = kMembers});
  // MEMBER_COLUMNS supplies the selected columns. The placeholders are positional, so club_id
  // binds to 1 and the search pattern to 2, 3 and 4.
  std::string sql =
      "SELECT " + std::string(MEMBER_COLUMNS) + " FROM club_members WHERE club_id = ?";
  if (search) sql += " AND (first_name LIKE ? OR last_name LIKE ? OR email LIKE ?)";
  sql += " ORDER BY last_name, first_name";
  // The search term schm becomes %schm%. SQLite's LIKE ignores ASCII case, so it matches Schmidt,
  // the last name of 16 in every 224 generated members: 720 of the 10,000.
  std::string pattern = search ? "%" + std::string(search) + "%" : "";
  sqlite3* conn = club->app->conn;
  size_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, club->club_id.c_str(), -1, SQLITE_STATIC);
    if (search)
      for (int i = 2; i <= 4; ++i) sqlite3_bind_text(st, i, pattern.c_str(), -1, SQLITE_STATIC);
    size_t bytes = 0;
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Reads 24 columns per row; sqlite3_column_text forces each value into text before
      // sqlite3_column_bytes reports its length in bytes.
      for (int c = 0; c < 24; ++c) {
        sqlite3_column_text(st, c);
        bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
      }
      ++rows;
    }
    // Finalized on every iteration, so the pattern and club_id buffers bound with SQLITE_STATIC
    // only have to live until here.
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
  }
  // Reports the row count of the last iteration: 10,000 for the full list, 720 for the search.
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_ListMembers_All_Command(benchmark::State& state) {
  list_command(state, Json::object());
}
BENCHMARK(BM_ListMembers_All_Command)->Unit(benchmark::kMillisecond);

void BM_ListMembers_All_BareSqlite(benchmark::State& state) {
  list_bare(state, nullptr);
}
BENCHMARK(BM_ListMembers_All_BareSqlite)->Unit(benchmark::kMillisecond);

void BM_ListMembers_Search_Command(benchmark::State& state) {
  list_command(state, {{"search", "schm"}});
}
BENCHMARK(BM_ListMembers_Search_Command)->Unit(benchmark::kMillisecond);

void BM_ListMembers_Search_BareSqlite(benchmark::State& state) {
  list_bare(state, "schm");
}
BENCHMARK(BM_ListMembers_Search_BareSqlite)->Unit(benchmark::kMillisecond);

// Each iteration sets another status so every row is really written.
const char* kStatuses[] = {"inactive", "active"};

void BM_BulkUpdateStatus_Command(benchmark::State& state) {
  auto club = make_bench_club({.members = kMembers});
  // The ids are converted to a JSON array once, outside the timed loop.
  Json ids = member_ids(*club);
  int64_t changed = 0;
  int i = 0;
  for (auto _ : state) {
    // Iteration 0 sets inactive, iteration 1 active, iteration 2 inactive, and so on.
    Json args = {{"memberIds", ids}, {"status", kStatuses[i++ % 2]}};
    auto r = dispatch(*club->app, "bulk_update_member_status", args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
    // The command's result is read as the number of changed rows.
    changed = r.value.get<int64_t>();
  }
  state.counters["rows"] = static_cast<double>(changed);
}
BENCHMARK(BM_BulkUpdateStatus_Command)->Unit(benchmark::kMillisecond);

void BM_BulkUpdateStatus_BareTransaction(benchmark::State& state) {
  auto club = make_bench_club({.members = kMembers});
  std::vector<std::string> ids = member_ids(*club);
  sqlite3* conn = club->app->conn;
  int64_t changed = 0;
  int i = 0;
  for (auto _ : state) {
    const char* status = kStatuses[i++ % 2];
    // One timestamp for the whole batch of this iteration.
    std::string now = club->app->timestamp();
    changed = 0;
    // BEGIN IMMEDIATE takes the write lock at once, and all 10,000 updates then commit together at
    // the end.
    sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn, "UPDATE club_members SET status = ?1, updated_at = ?2 WHERE id = ?3",
                       -1, &st, nullptr);
    for (const auto& id : ids) {
      sqlite3_bind_text(st, 1, status, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, now.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, id.c_str(), -1, SQLITE_STATIC);
      sqlite3_step(st);
      // sqlite3_changes reports the rows of the last UPDATE, 1 per existing id, so changed ends at
      // 10,000.
      changed += sqlite3_changes(conn);
      // Reset after each step so the same prepared statement runs for the next id with new
      // bindings.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
  }
  state.counters["rows"] = static_cast<double>(changed);
}
BENCHMARK(BM_BulkUpdateStatus_BareTransaction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

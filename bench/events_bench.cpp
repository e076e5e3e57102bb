// Attendance: one call marking a whole club, and the attendance figures over many events.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "command_table.hpp"
#include "core/ids.hpp"
#include "core/transaction.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

// Runs a query and collects the first column of every row as text, in the order SQLite returns the
// rows.
std::vector<std::string> ids_of(const Db& db, const char* sql) {
  std::vector<std::string> out;
  Stmt stmt = db.prepare(sql);
  while (stmt.step()) out.push_back(stmt.text(0));
  return out;
}

// record_attendance for 500 members: every call rewrites all 500 marks in one transaction.
void BM_RecordAttendance_500_Command(benchmark::State& state) {
  auto club = make_bench_club({.members = 500, .events = 1});
  Db db = club->app->db();
  // Taking element 0 needs at least one event, and the club is built with exactly one.
  std::string event = ids_of(db, "SELECT id FROM events")[0];
  Json records = Json::array();
  bool present = false;
  for (const auto& m : ids_of(db, "SELECT id FROM club_members")) {
    // present flips before each push, so the first member is marked present, the second absent,
    // and so on: 250 of the 500 are present.
    records.push_back({{"member_id", m}, {"present", present = !present}});
  }
  // Built once outside the loop, so only the dispatch is timed.
  Json args = {{"eventId", event}, {"records", records}};
  for (auto _ : state) {
    auto r = dispatch(*club->app, "record_attendance", args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
  }
}
BENCHMARK(BM_RecordAttendance_500_Command)->Unit(benchmark::kMillisecond);

// The same 500 upserts, each committed on its own: what the command would cost without one
// transaction around the batch.
void BM_RecordAttendance_500_CommitPerRow(benchmark::State& state) {
  auto club = make_bench_club({.members = 500, .events = 1});
  Db db = club->app->db();
  std::string event = ids_of(db, "SELECT id FROM events")[0];
  auto members = ids_of(db, "SELECT id FROM club_members");
  for (auto _ : state) {
    // One timestamp per iteration, shared by all 500 rows.
    std::string now = club->app->timestamp();
    int64_t present = 0;
    for (const auto& m : members) {
      // The upsert needs a unique index on event_id and member_id to detect the conflict. On an
      // update, the fresh id is discarded and only present and checked_at change.
      db.execute(
          "INSERT INTO attendance (id, event_id, member_id, present, checked_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(event_id, member_id) DO UPDATE SET present = ?4, checked_at = ?5",
          {new_uuid(), event, m, present = 1 - present, now});
    }
  }
}
BENCHMARK(BM_RecordAttendance_500_CommitPerRow)->Unit(benchmark::kMillisecond);

// get_attendance_statistics with 500 events of 50 marks each (25,000 attendance rows).
void BM_AttendanceStatistics_500Events(benchmark::State& state) {
  // 50 members times 500 events gives the 25,000 attendance rows filled below.
  auto club = make_bench_club({.members = 50, .events = 500});
  Db db = club->app->db();
  auto events = ids_of(db, "SELECT id FROM events");
  auto members = ids_of(db, "SELECT id FROM club_members");
  bulk_write(db, [&] {
    Stmt ins = db.prepare(
        "INSERT INTO attendance (id, event_id, member_id, present) VALUES (?1, ?2, ?3, ?4)");
    int64_t n = 0;
    for (const auto& e : events) {
      for (const auto& m : members) {
        // Reset before binding so the same statement can run again for each of the 25,000 rows.
        ins.reset();
        // ++n % 3 != 0 marks two of every three rows present: n = 1 and n = 2 give 1, n = 3 gives
        // 0.
        ins.bind_all(std::array<SqlValue, 4>{new_uuid(), e, m, int64_t{++n % 3 != 0}});
        ins.run();
      }
    }
  });
  Json args = {{"clubId", club->club_id}};
  for (auto _ : state) {
    auto r = dispatch(*club->app, "get_attendance_statistics", args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AttendanceStatistics_500Events)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

// Member list import and export with 10,000 members, through the command table.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "command_table.hpp"
#include "data_gen.hpp"
#include "services/file_io.hpp"
#include "services/spreadsheet/sheet.hpp"

namespace talmora::bench {
namespace {

constexpr int kMembers = 10000;

// Processor time (user + system) of this process's finished children, in seconds.
double children_cpu_seconds() {
  struct rusage u {};
  ::getrusage(RUSAGE_CHILDREN, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

Json run(AppDb& app, const char* command, const Json& args, benchmark::State& state) {
  auto r = dispatch(app, command, args);
  if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
  return r.value;
}

void export_members(benchmark::State& state, const char* ext) {
  auto club = make_bench_club({.members = kMembers});
  Json args = {{"clubId", club->club_id}, {"path", (club->dir / "out.").string() + ext}};
  for (auto _ : state) run(*club->app, "export_members_file", args, state);
  state.SetItemsProcessed(state.iterations() * kMembers);
}

// Imports a file of 10,000 members, written by our own export, into an empty second club.
void import_members(benchmark::State& state, const char* ext) {
  auto club = make_bench_club({.members = kMembers});
  std::string path = (club->dir / "in.").string() + ext;
  run(*club->app, "export_members_file", {{"clubId", club->club_id}, {"path", path}}, state);
  Json created = run(*club->app, "create_club",
                     {{"club", {{"name", "Ziel"}, {"club_type", "verein"}}}}, state);
  std::string target = created.is_object() ? created["id"].get<std::string>() : "";
  Json args = {{"clubId", target}, {"path", path}};
  double children_before = children_cpu_seconds();
  for (auto _ : state) {
    Json r = run(*club->app, "import_members_file", args, state);
    if (r.is_object() && r["imported"] != kMembers) state.SkipWithError("not all rows imported");
    state.PauseTiming();
    club->app->db().execute("DELETE FROM club_members WHERE club_id = ?1", {target});
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  state.counters["reader_cpu_ms"] = benchmark::Counter(
      (children_cpu_seconds() - children_before) * 1000 / static_cast<double>(state.iterations()));
}

// The first sheet of the same 10,000-row file, read in this process and through the sheet-reader
// process the import uses: the difference is what the isolation costs.
void read_sheet(benchmark::State& state, bool isolated) {
  auto club = make_bench_club({.members = kMembers});
  std::string path = (club->dir / "in.xlsx").string();
  run(*club->app, "export_members_file", {{"clubId", club->club_id}, {"path", path}}, state);
  double children_before = children_cpu_seconds();
  for (auto _ : state) {
    spreadsheet::Sheet sheet;
    if (isolated) {
      InputFile file = InputFile::open(path, kMaxListBytes);
      sheet = spreadsheet::read_first_sheet_isolated(file, spreadsheet::WorkbookKind::xlsx,
                                                     club->app->sheet_reader);
    } else {
      sheet = spreadsheet::read_first_sheet(path, spreadsheet::WorkbookKind::xlsx);
    }
    if (sheet.rows.size() != kMembers + 1) state.SkipWithError("rows missing");
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  // The reader's processor time does not show in the benchmark's own CPU column.
  state.counters["reader_cpu_ms"] = benchmark::Counter(
      (children_cpu_seconds() - children_before) * 1000 / static_cast<double>(state.iterations()));
}

void BM_SheetRead_Xlsx_InProcess(benchmark::State& s) {
  read_sheet(s, false);
}
void BM_SheetRead_Xlsx_Isolated(benchmark::State& s) {
  read_sheet(s, true);
}

void BM_MemberExport_Csv(benchmark::State& s) {
  export_members(s, "csv");
}
void BM_MemberExport_Xlsx(benchmark::State& s) {
  export_members(s, "xlsx");
}
void BM_MemberExport_Ods(benchmark::State& s) {
  export_members(s, "ods");
}
void BM_MemberImport_Csv(benchmark::State& s) {
  import_members(s, "csv");
}
void BM_MemberImport_Xlsx(benchmark::State& s) {
  import_members(s, "xlsx");
}
void BM_MemberImport_Ods(benchmark::State& s) {
  import_members(s, "ods");
}

BENCHMARK(BM_MemberExport_Csv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberExport_Xlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberExport_Ods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberImport_Csv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberImport_Xlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberImport_Ods)->Unit(benchmark::kMillisecond);
// The reader's time is spent in another process: compare wall times (real_time).
BENCHMARK(BM_SheetRead_Xlsx_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SheetRead_Xlsx_Isolated)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talmora::bench

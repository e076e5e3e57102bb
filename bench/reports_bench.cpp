// The printed reports at club scale: the member list of 10,000 members and the cash report of
// 5,000 entries, each composed and written to a file through the command table.
#include <benchmark/benchmark.h>

#include "command_table.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

void run(benchmark::State& state, const BenchClub& club, std::string_view command, Json args) {
  args["path"] = (club.dir / "bericht.pdf").string();
  for (auto _ : state) {
    auto r = dispatch(*club.app, command, args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(club.dir / "bericht.pdf"));
}

void BM_MemberListPdf(benchmark::State& state) {
  auto club = make_bench_club({.members = 10000});
  run(state, *club, "export_member_list_pdf", {{"clubId", club->club_id}});
}
BENCHMARK(BM_MemberListPdf)->Unit(benchmark::kMillisecond);

void BM_CashReportPdf(benchmark::State& state) {
  auto club = make_bench_club({.bookings = 5000});
  run(state, *club, "export_cashbook_pdf", {{"clubId", club->club_id}, {"year", 2026}});
}
BENCHMARK(BM_CashReportPdf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

// generate_sepa_xml for a file of 10,000 transactions.
#include <benchmark/benchmark.h>

#include "command_table.hpp"
#include "core/business_days.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

void BM_SepaFile_10000(benchmark::State& state) {
  auto club = make_bench_club({.members = 10000, .fees_per_member = 1});
  // Every member signed a mandate; the file is written again on each run, so the repeat of the
  // registered items is chosen deliberately.
  club->app->db().exec(
      "UPDATE club_members SET sepa_mandate_ref = 'MANDAT-' || member_number, "
      "sepa_mandate_date = '2024-01-02'");
  Json ids = Json::array();
  Stmt st = club->app->db().prepare("SELECT id FROM member_fees");
  while (st.step()) ids.push_back(st.text(0));
  Json args = {{"request",
                {{"club_id", club->club_id},
                 {"creditor_iban", "DE02120300000000202051"},
                 {"creditor_bic", "BYLADEM1001"},
                 {"creditor_id", "DE98ZZZ09999999999"},
                 {"collection_date", earliest_collection_date(club->app->today_local())},
                 {"allow_repeat", true},
                 {"fee_ids", ids},
                 {"output_path", (club->dir / "sepa.xml").string()}}}};
  for (auto _ : state) {
    auto r = dispatch(*club->app, "generate_sepa_xml", args);
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SepaFile_10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

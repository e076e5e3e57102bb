// preview_bank_statement for a camt.053 statement of 10,000 entries against a club of 10,000
// members, each with one open fee item collected by a direct-debit file: every entry is matched
// by its end-to-end id (the common case after a collection), one in ten is a transfer naming a
// member number.
#include <benchmark/benchmark.h>

#include <fstream>

#include "command_table.hpp"
#include "core/business_days.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

void BM_PreviewBankStatement_10000(benchmark::State& state) {
  // Each of the 10,000 members gets exactly one fee item, so the fee list and the statement below
  // both have 10,000 entries.
  auto club = make_bench_club({.members = 10000, .fees_per_member = 1});
  Db db = club->app->db();
  // Before the direct-debit file is generated from these members, gives each one a mandate
  // reference built from the member number (member 7 gets MANDAT-7), a mandate date and an
  // account.
  db.exec(
      "UPDATE club_members SET sepa_mandate_ref = 'MANDAT-' || member_number, "
      "sepa_mandate_date = '2024-01-02', iban = 'DE02120300000000202051'");
  Json ids = Json::array();
  std::vector<std::pair<std::string, std::string>> fees;  // fee id, member number
  {
    // Ordered by fee id so that ids and fees hold the same fees in the same order; statement entry
    // i is built from fees[i].
    Stmt st = db.prepare(
        "SELECT mf.id, cm.member_number, mf.amount FROM member_fees mf JOIN club_members cm ON "
        "cm.id = mf.member_id ORDER BY mf.id");
    while (st.step()) {
      ids.push_back(st.text(0));
      fees.emplace_back(st.text(0), st.text(1));
    }
  }
  auto made = dispatch(*club->app, "generate_sepa_xml",
                       {{"request",
                         {{"club_id", club->club_id},
                          {"creditor_iban", "DE02120300000000202051"},
                          {"creditor_bic", "BYLADEM1001"},
                          {"creditor_id", "DE98ZZZ09999999999"},
                          {"collection_date", earliest_collection_date(club->app->today_local())},
                          {"fee_ids", ids},
                          {"output_path", (club->dir / "sepa.xml").string()}}}});
  if (!made.ok) state.SkipWithError(made.value.dump().c_str());

  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt><Stmt><Id>B-1</"
      "Id><Acct><Id><IBAN>DE02120300000000202051</IBAN></Id><Ccy>EUR</Ccy></Acct>\n";
  for (size_t i = 0; i < fees.size(); ++i) {
    // Entries 9, 19, 29 and so on are transfers: 1,000 of the 10,000 carry no end-to-end id and
    // name only the member number in the remittance text.
    bool transfer = i % 10 == 9;
    xml +=
        "<Ntry><Amt Ccy=\"EUR\">60.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
        "<BookgDt><Dt>2026-04-01</Dt></BookgDt><ValDt><Dt>2026-04-01</Dt></ValDt>"
        "<AcctSvcrRef>REF-" +
        std::to_string(i) + "</AcctSvcrRef><NtryDtls><TxDtls>";
    if (!transfer) {
      // The end-to-end id is TL- followed by the first eight characters of the fee id.
      xml += "<Refs><EndToEndId>TL-" + fees[i].first.substr(0, 8) + "</EndToEndId></Refs>";
    }
    xml += "<RltdPties><Dbtr><Nm>Mitglied " + std::to_string(i) +
           "</Nm></Dbtr></RltdPties><RmtInf><Ustrd>Beitrag Nr " + fees[i].second +
           "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
  }
  xml += "</Stmt></BkToCstmrStmt></Document>\n";
  auto path = club->dir / "auszug.xml";
  std::ofstream(path, std::ios::binary) << xml;

  // The arguments are built once, outside the loop, so only the command call is timed.
  Json args = {{"clubId", club->club_id}, {"path", path.string()}};
  for (auto _ : state) {
    auto r = dispatch(*club->app, "preview_bank_statement", args);
    if (!r.ok) state.SkipWithError(r.value.dump().c_str());
    benchmark::DoNotOptimize(r);
  }
  // Reports the number of statement entries (10,000 here) next to the time.
  state.counters["entries"] = static_cast<double>(fees.size());
}
BENCHMARK(BM_PreviewBankStatement_10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench

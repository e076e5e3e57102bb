// Bank statement import: the matching rules on a real SEPA file written by the program, booking
// with and without the user's decisions, never twice, and nothing stored on a refused file.
#include <gtest/gtest.h>

#include "core/sqlite.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// One booking of a generated camt.053.001.02 statement.
struct Line {
  std::string amount = {};  // "60.00"
  bool credit = true;
  std::string e2e = {};  // "" for none
  std::string name = {};
  std::string iban = {};
  std::string purpose = {};
  std::string return_code = {};
  std::string charges = {};  // "" for none
  std::string ref = {};      // the bank's reference; "" for none
};

// Builds a camt.053 statement as text in which each Line becomes one booked entry dated
// 2026-04-01. The statement's account, period and default Id "S-1" are fixed, so two calls with
// the same lines give the same statement, which the duplicate checks below rely on.
std::string camt(const std::vector<Line>& lines, const std::string& id = "S-1") {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt><Stmt><Id>" +
      id +
      "</Id><FrToDt><FrDtTm>2026-04-01T00:00:00</FrDtTm><ToDtTm>2026-04-01T23:59:59</ToDtTm></"
      "FrToDt><Acct><Id><IBAN>DE02120300000000202051</IBAN></Id><Ccy>EUR</Ccy></Acct>\n";
  // Entries keep the order of the vector, so a preview's entries[i] corresponds to lines[i].
  for (const Line& l : lines) {
    // Amounts stay unsigned; the direction lives only in CdtDbtInd, CRDT for credit and DBIT
    // otherwise.
    x += "<Ntry><Amt Ccy=\"EUR\">" + l.amount + "</Amt><CdtDbtInd>" + (l.credit ? "CRDT" : "DBIT") +
         "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-04-01</Dt>" +
         "</BookgDt><ValDt><Dt>2026-04-01</Dt></ValDt>";
    // Each optional element is left out entirely when its field is empty, so tests can show how
    // matching behaves without it.
    if (!l.ref.empty()) x += "<AcctSvcrRef>" + l.ref + "</AcctSvcrRef>";
    x += "<NtryDtls><TxDtls>";
    if (!l.e2e.empty()) x += "<Refs><EndToEndId>" + l.e2e + "</EndToEndId></Refs>";
    // A credit names the payer as Dbtr and an ordinary debit names the payee as Cdtr. A debit with
    // a return code keeps Dbtr, so a returned collection still names the member who was debited.
    std::string party = l.credit || !l.return_code.empty() ? "Dbtr" : "Cdtr";
    x += "<RltdPties><" + party + "><Nm>" + l.name + "</Nm></" + party + ">";
    if (!l.iban.empty()) {
      x += "<" + party + "Acct><Id><IBAN>" + l.iban + "</IBAN></Id></" + party + "Acct>";
    }
    x += "</RltdPties>";
    // Charges go into the transaction's own Chrgs element. The matching reads this as the bank's
    // fee on a return.
    if (!l.charges.empty()) x += "<Chrgs><Amt Ccy=\"EUR\">" + l.charges + "</Amt></Chrgs>";
    if (!l.purpose.empty()) x += "<RmtInf><Ustrd>" + l.purpose + "</Ustrd></RmtInf>";
    if (!l.return_code.empty()) x += "<RtrInf><Rsn><Cd>" + l.return_code + "</Cd></Rsn></RtrInf>";
    x += "</TxDtls></NtryDtls></Ntry>\n";
  }
  // Closes the statement after the last entry; with no lines the statement is still well formed
  // but has no entries.
  return x + "</Stmt></BkToCstmrStmt></Document>\n";
}

// These IBANs are stored on the members in the fixture and written into statement lines, which
// lets a line be matched to its member by account.
constexpr const char* kAnnaIban = "DE70500105171234567890";
constexpr const char* kBerndIban = "DE88760260000001111111";
constexpr const char* kClaraIban = "DE89100200300007654321";
constexpr const char* kDoraIban = "DE34701500000000000042";
constexpr const char* kEmilIban = "DE89370400440532013000";

class BankStatementTest : public testing::AppTest {
 protected:
  // The clock is set before the SEPA files are generated and moved to 2026-04-02 once they exist,
  // so every import in the tests runs after the collection date 2026-03-27.
  BankStatementTest() {
    set_now("2026-03-14T09:26:53Z");
    club = make_club("TSV Musterstadt e.V.");
    // Every fee below points at this single category 'cat'. Its amount of 1 is unrelated to the
    // fee amounts, which are set for each fee.
    db().execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('cat', ?1, 'Beitrag', 1)",
        {club});
    anna = member("Anna", "Adler", kAnnaIban, "1001");
    bernd = member("Bernd", "Berger", kBerndIban, "1002");
    clara = member("Clara", "Conrad", kClaraIban, "1003");
    dora = member("Dora", "Decker", kDoraIban, "1004");
    emil = member("Emil", "Ernst", kEmilIban, "1005");
    // Fritz's IBAN is the same as the statement account and the creditor IBAN without spaces.
    fritz = member("Fritz", "Fuchs", "DE02120300000000202051", "1006");
    // Amounts are in cents, so 6000 is the 60.00 a statement line must carry to match exactly.
    // Emil has two open fees, 3000 and 2000, that no file collects.
    fee("aaaaaaaa-0001", anna, 6000, "2026-01-15");
    fee("bbbbbbbb-0002", bernd, 2450, "2026-01-15");
    fee("cccccccc-0003", clara, 3100, "2026-01-15");
    fee("dddddddd-0004", dora, 4000, "2026-01-15");
    fee("eeeeeeee-0005", emil, 3000, "2026-01-15");
    fee("eeeeeeee-0006", emil, 2000, "2026-02-15");
    fee("ffffffff-0007", fritz, 1500, "2026-01-15");
    // Only the first four fees are collected. The statements below cite them by end-to-end ids TL-
    // plus the part of the fee id before the dash, for example TL-aaaaaaaa for aaaaaaaa-0001.
    sepa_file({"aaaaaaaa-0001", "bbbbbbbb-0002", "cccccccc-0003", "dddddddd-0004"}, "a.xml");
    // Fritz's file never reached the bank: cancelled, its ids count for nothing.
    Json f = sepa_file({"ffffffff-0007"}, "f.xml");
    // The id returned by the generation call is what cancels the file; the test "id of a cancelled
    // file" expects TL-ffffffff to match nothing afterwards.
    call("cancel_sepa_file", {{"clubId", club}, {"id", f["sepa_file_id"]}});
    set_now("2026-04-02T08:00:00Z");
  }

  // Creates a member, then writes the IBAN, member number and mandate fields straight into the
  // table. The IBAN and the number are what the matching cases find a member by.
  std::string member(const std::string& first, const std::string& last, const std::string& iban,
                     const std::string& number) {
    std::string id = make_member(club, first, last);
    db().execute(
        "UPDATE club_members SET iban = ?1, member_number = ?2, sepa_mandate_ref = ?3, "
        "sepa_mandate_date = '2024-01-02' WHERE id = ?4",
        {iban, number, "MANDAT-" + number, id});
    return id;
  }

  // Inserts a fee for the whole of 2026 in category 'cat' with the amount in cents and the given
  // due date. fee_row reads it back as open and unpaid.
  void fee(const std::string& id, const std::string& member_id, int64_t amount,
           const std::string& due) {
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date) VALUES (?1, ?2, 'cat', ?3, '2026-01-01', '2026-12-31', ?4)",
        {id, member_id, amount, due});
  }

  // Collects the given fees into a SEPA file in the temp directory with a fixed creditor and
  // collection date 2026-03-27, and returns the command's result.
  Json sepa_file(const std::vector<std::string>& fee_ids, const std::string& name) {
    return call("generate_sepa_xml", {{"request",
                                       {{"club_id", club},
                                        {"creditor_iban", "DE02 1203 0000 0000 2020 51"},
                                        {"creditor_bic", "BYLADEM1001"},
                                        {"creditor_id", "DE98ZZZ09999999999"},
                                        {"collection_date", "2026-03-27"},
                                        {"fee_ids", fee_ids},
                                        {"output_path", (dir.path() / name).string()}}}});
  }

  // Writes the statement to the temp directory and returns its path. MatchingRules relies on the
  // default name auszug.xml when it imports the same file by path later.
  std::string statement(const std::vector<Line>& lines, const std::string& name = "auszug.xml") {
    auto path = dir.path() / name;
    testing::write_bytes(path, camt(lines));
    return path.string();
  }

  Json preview(const std::string& path) {
    return call("preview_bank_statement", {{"clubId", club}, {"path", path}});
  }

  // Returns [status, paid amount, method, paid date, notes]. COALESCE turns an unpaid row into 0
  // and empty strings, so open fees compare against plain literals.
  Json fee_row(const std::string& id) {
    Stmt q = db().prepare(
        "SELECT status, COALESCE(paid_amount, 0), COALESCE(payment_method, ''), "
        "COALESCE(paid_date, ''), COALESCE(notes, '') FROM member_fees WHERE id = ?1");
    q.bind(1, id);
    // Reports which fee id had no row.
    EXPECT_TRUE(q.step()) << id;
    return {q.text(0), q.int64(1), q.text(2), q.text(3), q.text(4)};
  }

  // The cash book as "category|type|amount" lines in their order.
  std::vector<std::string> cashbook() {
    std::vector<std::string> out;
    Stmt q = db().prepare(
        "SELECT category, entry_type, amount FROM cashbook_entries WHERE club_id = ?1 "
        "ORDER BY entry_number");
    q.bind(1, club);
    while (q.step()) {
      out.push_back(q.text(0) + "|" + q.text(1) + "|" + std::to_string(q.int64(2)));
    }
    return out;
  }

  std::string club, anna, bernd, clara, dora, emil, fritz;
};

// The collection credited (one of four for a wrong amount), three returns with different codes,
// a transfer naming a member number, and the bank's own fee.
std::vector<Line> collection_day() {
  // Four credits match their collected fees exactly and three debits return Bernd's, Clara's and
  // Dora's collections. Bernd's return carries 3.00 of charges, Clara's equals her 31.00, and
  // Dora's 41.50 has no charges element. Emil's transfer gives only his member number, and the
  // Sparkasse debit matches no member.
  return {
      {.amount = "60.00",
       .e2e = "TL-aaaaaaaa",
       .name = "Anna Adler",
       .iban = kAnnaIban,
       .ref = "R1"},
      {.amount = "24.50",
       .e2e = "TL-bbbbbbbb",
       .name = "Bernd Berger",
       .iban = kBerndIban,
       .ref = "R2"},
      {.amount = "31.00",
       .e2e = "TL-cccccccc",
       .name = "Clara Conrad",
       .iban = kClaraIban,
       .ref = "R3"},
      {.amount = "40.00",
       .e2e = "TL-dddddddd",
       .name = "Dora Decker",
       .iban = kDoraIban,
       .ref = "R4"},
      {.amount = "27.50",
       .credit = false,
       .e2e = "TL-bbbbbbbb",
       .name = "Bernd Berger",
       .iban = kBerndIban,
       .return_code = "AC04",
       .charges = "3.00",
       .ref = "R5"},
      {.amount = "31.00",
       .credit = false,
       .e2e = "TL-cccccccc",
       .name = "Clara Conrad",
       .iban = kClaraIban,
       .return_code = "MD06",
       .ref = "R6"},
      {.amount = "41.50",
       .credit = false,
       .e2e = "TL-dddddddd",
       .name = "Dora Decker",
       .iban = kDoraIban,
       .return_code = "AM04"},
      {.amount = "50.00", .name = "Emil Ernst", .purpose = "Beitrag Mitgliedsnummer 1005"},
      {.amount = "7.90", .credit = false, .name = "Sparkasse", .purpose = "Kontoführung"},
  };
}

TEST_F(BankStatementTest, CertainProposalsAreBookedOnceWithoutDecisions) {
  std::string path = statement(collection_day());
  // Without a decisions key the import books what it is certain of by itself. bookInCashbook also
  // writes cash book lines.
  Json args = {{"clubId", club}, {"path", path}, {"bookInCashbook", true}};
  Json r = call("import_bank_statement", args);
  // 7 booked is the four credits plus the three returns. Emil's transfer and the bank's own 7.90
  // debit are the 2 left open.
  EXPECT_EQ(r, Json({{"booked", 7}, {"skipped", 0}, {"left_open", 2}, {"already_imported", 0}}));

  // The paid date is the booking date from the statement, 2026-04-01, not the clock's 2026-04-02.
  EXPECT_EQ(fee_row("aaaaaaaa-0001"), Json({"paid", 6000, "direct_debit", "2026-04-01", ""}));
  // After its credit and its return Bernd's fee is open again with 0 paid. The return is noted
  // with its code text and the 3,00 EUR fee taken from Chrgs.
  EXPECT_EQ(fee_row("bbbbbbbb-0002"),
            Json({"open", 0, "", "",
                  "01.04.2026 Rücklastschrift AC04: Konto erloschen; Bankgebühr 3,00 EUR"}));
  EXPECT_EQ(fee_row("cccccccc-0003"),
            Json({"open", 0, "", "",
                  "01.04.2026 Rücklastschrift MD06: Rückgabe auf Wunsch des Zahlungspflichtigen "
                  "(Widerspruch)"}));
  // Without a named fee, what the debit holds above the collected amount is the bank's fee.
  EXPECT_EQ(fee_row("dddddddd-0004"),
            Json({"open", 0, "", "",
                  "01.04.2026 Rücklastschrift AM04: Keine ausreichende Deckung; Bankgebühr "
                  "1,50 EUR"}));
  // The transfer is not certain: left for the user.
  EXPECT_EQ(fee_row("eeeeeeee-0005"), Json({"open", 0, "", "", ""}));
  // Incomes come first in line order. Each return is then an expense of the collected amount
  // followed by any bank fee. Dora's 150 is 4150 minus the 4000 collected. Clara's return has no
  // fee line because its debit equals her 3100.
  EXPECT_EQ(cashbook(), (std::vector<std::string>{
                            "Mitgliedsbeiträge|income|6000",
                            "Mitgliedsbeiträge|income|2450",
                            "Mitgliedsbeiträge|income|3100",
                            "Mitgliedsbeiträge|income|4000",
                            "Rücklastschrift|expense|2450",
                            "Bankgebühren|expense|300",
                            "Rücklastschrift|expense|3100",
                            "Rücklastschrift|expense|4000",
                            "Bankgebühren|expense|150",
                        }));
  // One stored row per booked line. The two lines left open get none, which is why they are
  // offered again below.
  EXPECT_EQ(count("bank_statement_entries"), 7);
  // Counts taken now so the two re-imports can be shown to add no rows.
  int64_t payments = count("fee_payments");
  int64_t links = count("bank_statement_links");

  // The same file again, and the same statement under another name: nothing is booked.
  Json again = call("import_bank_statement", args);
  // The 7 booked lines are recognised as already imported; the same 2 are still left open.
  EXPECT_EQ(again,
            Json({{"booked", 0}, {"skipped", 0}, {"left_open", 2}, {"already_imported", 7}}));
  // Same lines and same default Id, so only the file name differs.
  std::string copy = statement(collection_day(), "kopie.xml");
  Json copy_args = args;
  copy_args["path"] = copy;
  EXPECT_EQ(call("import_bank_statement", copy_args)["booked"], 0);
  // The copy is the same statement (account, reference, period): still one in the list.
  EXPECT_EQ(cashbook().size(), 9u);
  EXPECT_EQ(count("fee_payments"), payments);
  EXPECT_EQ(count("bank_statement_links"), links);
  EXPECT_EQ(count("bank_statement_entries"), 7);
  // Preview marks lines already booked, so Anna's credit, the first entry, shows as imported.
  Json p = preview(path);
  EXPECT_EQ(p["imported_count"], 7);
  EXPECT_EQ(p["entries"][0]["kind"], "imported");

  Json list = call("list_bank_statements", {{"clubId", club}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["account_iban"], "DE02120300000000202051");
  EXPECT_EQ(list[0]["period_from"], "2026-04-01");
  // entry_count counts every line of the statement, including the 2 left open, while booked_count
  // counts only the 7 booked.
  EXPECT_EQ(list[0]["entry_count"], 9);
  EXPECT_EQ(list[0]["booked_count"], 7);
}

TEST_F(BankStatementTest, MatchingRules) {
  struct Case {
    // Each case is one line of a single statement; its expected kind, certainty, fee ids and
    // member are checked at the same index of the preview.
    const char* what;
    Line line;
    const char* kind;
    bool certain;
    // The expected fee ids in the order the preview lists them.
    std::vector<std::string> fee_ids;
    // Filled from fixture members set up by the constructor, which runs before this array is
    // built.
    std::string member;  // expected member id ("" for none)
  } cases[] = {
      {"collection, amount as collected",
       {.amount = "60.00", .e2e = "TL-aaaaaaaa"},
       "direct_debit",
       true,
       {"aaaaaaaa-0001"},
       anna},
      {"collection, one cent less",
       {.amount = "59.99", .e2e = "TL-aaaaaaaa"},
       "direct_debit",
       false,
       {"aaaaaaaa-0001"},
       anna},
      {"collection, one cent more",
       {.amount = "60.01", .e2e = "TL-aaaaaaaa"},
       "direct_debit",
       false,
       {"aaaaaaaa-0001"},
       anna},
      {"id of a cancelled file",
       {.amount = "15.00", .e2e = "TL-ffffffff"},
       "unmatched",
       false,
       {},
       ""},
      {"id no file wrote", {.amount = "15.00", .e2e = "TL-99999999"}, "unmatched", false, {}, ""},
      {"return with fee",
       {.amount = "27.50",
        .credit = false,
        .e2e = "TL-bbbbbbbb",
        .return_code = "AC04",
        .charges = "3.00"},
       "return",
       true,
       {"bbbbbbbb-0002"},
       bernd},
      {"return without fee",
       {.amount = "24.50", .credit = false, .e2e = "TL-bbbbbbbb", .return_code = "MS02"},
       "return",
       true,
       {"bbbbbbbb-0002"},
       bernd},
      {"number, all open items",
       {.amount = "50.00", .purpose = "Mitgl.-Nr. 1005 Beitrag"},
       "transfer",
       false,
       {"eeeeeeee-0005", "eeeeeeee-0006"},
       emil},
      {"number, one cent less than all",
       {.amount = "49.99", .purpose = "Nr 1005"},
       "unmatched",
       false,
       {},
       emil},
      {"number, one cent more than all",
       {.amount = "50.01", .purpose = "Nr 1005"},
       "unmatched",
       false,
       {},
       emil},
      {"number, one item",
       {.amount = "30.00", .purpose = "Nr 1005"},
       "transfer",
       false,
       {"eeeeeeee-0005"},
       emil},
      {"number, the other item",
       {.amount = "20.00", .purpose = "Nr 1005"},
       "transfer",
       false,
       {"eeeeeeee-0006"},
       emil},
      {"member IBAN, all open items",
       {.amount = "50.00", .iban = kEmilIban},
       "transfer",
       false,
       {"eeeeeeee-0005", "eeeeeeee-0006"},
       emil},
      {"number inside a longer number",
       {.amount = "50.00", .purpose = "Rechnung 100512"},
       "unmatched",
       false,
       {},
       ""},
      {"name guess", {.amount = "12.34", .name = "ERNST, EMIL"}, "unmatched", false, {}, emil},
      {"no member", {.amount = "12.34", .name = "Max Mustermann"}, "unmatched", false, {}, ""},
      {"unrelated debit",
       {.amount = "7.90", .credit = false, .name = "Sparkasse"},
       "unmatched",
       false,
       {},
       ""},
  };
  // None of these lines carry a bank reference, so each entry is told apart only by its other
  // fields.
  std::vector<Line> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  Json p = preview(statement(lines));
  // ASSERT stops the test before the loop could index past the entries that came back.
  ASSERT_EQ(p["entries"].size(), std::size(cases));
  // Certainty needs an exact amount: a collection off by one cent keeps its fee and member but is
  // not certain. A member number or IBAN gives a transfer only when the amount equals one open
  // item, 3000 or 2000, or all of them, 5000. The number must stand alone, so 100512 does not
  // match 1005. A name alone only guesses the member.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Json& e = p["entries"][i];
    const Case& c = cases[i];
    EXPECT_EQ(e["kind"], c.kind) << c.what << ": " << e["reason"];
    EXPECT_EQ(e["certain"], c.certain) << c.what;
    EXPECT_EQ(e["fee_ids"], Json(c.fee_ids)) << c.what;
    EXPECT_EQ(e["member_id"], c.member.empty() ? Json(nullptr) : Json(c.member)) << c.what;
    // Every entry, matched or not, carries a reason text.
    EXPECT_FALSE(e["reason"].get<std::string>().empty()) << c.what;
  }
  // Entry 5 is "return with fee": principal 2450 is 27.50 minus the 3.00 charges.
  EXPECT_EQ(p["entries"][5]["principal"], 2450);
  EXPECT_EQ(p["entries"][5]["charges"], 300);
  EXPECT_EQ(p["entries"][5]["return_reason"], "Konto erloschen");
  // Entry 8 is unmatched at 49.99 yet still lists Emil's two open items for the user to choose
  // from.
  EXPECT_EQ(p["entries"][8]["open_items"].size(), 2u);
  // Preview writes nothing.
  EXPECT_EQ(count("bank_statement_entries"), 0);
  EXPECT_EQ(count("fee_payments"), 0);
  EXPECT_EQ(count("bank_statements"), 0);
  // An import with no decision books nothing, and the statement is listed all the same.
  Json none = call("import_bank_statement", {{"clubId", club},
                                             {"path", (dir.path() / "auszug.xml").string()},
                                             {"decisions", Json::array()}});
  EXPECT_EQ(none["booked"], 0);
  EXPECT_EQ(none["left_open"], 17);
  Json listed = call("list_bank_statements", {{"clubId", club}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["entry_count"], 17);
  EXPECT_EQ(listed[0]["booked_count"], 0);
}

TEST_F(BankStatementTest, DecisionsBookPartPaymentsSkipsAndCashBookOnly) {
  std::string path = statement({
      {.amount = "12.00", .name = "Emil Ernst", .purpose = "Teilzahlung", .ref = "T1"},
      {.amount = "7.90",
       .credit = false,
       .name = "Sparkasse",
       .purpose = "Kontoführung",
       .ref = "T2"},
      {.amount = "5.00", .name = "Unbekannt", .ref = "T3"},
      {.amount = "60.00", .e2e = "TL-aaaaaaaa", .ref = "T4"},
  });
  // Decisions refer to entries by the key the preview hands out.
  Json p = preview(path);
  auto key = [&](size_t i) { return p["entries"][i]["key"].get<std::string>(); };
  // Entry 3, the certain direct debit, is left out of the decisions on purpose.
  Json decisions = Json::array(
      {{{"key", key(0)}, {"action", "pay"}, {"feeIds", {"eeeeeeee-0005", "eeeeeeee-0006"}}},
       {{"key", key(1)}, {"action", "cashbook"}, {"category", "Bankgebühren"}},
       {{"key", key(2)}, {"action", "skip"}}});
  Json r =
      call("import_bank_statement", {{"clubId", club}, {"path", path}, {"decisions", decisions}});
  // With decisions only what they name is booked: the certain direct debit stays open.
  EXPECT_EQ(r, Json({{"booked", 2}, {"skipped", 1}, {"left_open", 1}, {"already_imported", 0}}));
  // The 12.00 goes entirely to the first named fee, which stays open with 1200 of its 3000 paid;
  // the second fee gets nothing.
  EXPECT_EQ(fee_row("eeeeeeee-0005"), Json({"open", 1200, "transfer", "2026-04-01", ""}));
  EXPECT_EQ(fee_row("eeeeeeee-0006"), Json({"open", 0, "", "", ""}));
  EXPECT_EQ(fee_row("aaaaaaaa-0001"), Json({"open", 0, "", "", ""}));
  // Only the cashbook decision adds a line here, because bookInCashbook is not passed.
  EXPECT_EQ(cashbook(), std::vector<std::string>{"Bankgebühren|expense|790"});
  Json listed = call("list_bank_statements", {{"clubId", club}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["entry_count"], 4);
  EXPECT_EQ(listed[0]["booked_count"], 2);
  EXPECT_EQ(listed[0]["skipped_count"], 1);
  // A skip is stored as an entry with outcome skipped, which keeps it from being offered again.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM bank_statement_entries WHERE outcome = "
                           "'skipped'"),
            1);
  // The paid entry records Emil although the line only named him.
  EXPECT_EQ(db().query_opt_text("SELECT member_id FROM bank_statement_entries WHERE outcome = "
                                "'paid'"),
            emil);

  // The rest later: the skipped one is not offered again, the direct debit is booked.
  Json later = call("import_bank_statement", {{"clubId", club}, {"path", path}});
  EXPECT_EQ(later,
            Json({{"booked", 1}, {"skipped", 0}, {"left_open", 0}, {"already_imported", 3}}));
  EXPECT_EQ(fee_row("aaaaaaaa-0001")[0], "paid");
}

TEST_F(BankStatementTest, RefusedDecisionsAndFilesStoreNothing) {
  std::string path = statement({{.amount = "30.00", .name = "Emil Ernst", .ref = "X1"},
                                {.amount = "60.00", .e2e = "TL-aaaaaaaa", .ref = "X2"}});
  // The key of Emil's 30.00 transfer, which the refused decisions below refer to.
  std::string key = preview(path)["entries"][0]["key"];
  // A second club with its own category and fee 'fremd' lets a pay decision name a fee outside
  // this club.
  std::string other_club = make_club("Anderer Verein");
  std::string stranger = make_member(other_club, "Sina", "Stein");
  db().execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('cat2', ?1, 'B', 1)",
               {other_club});
  db().execute(
      "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
      "period_end, due_date) VALUES ('fremd', ?1, 'cat2', 3000, '2026-01-01', '2026-12-31', "
      "'2026-01-01')",
      {stranger});
  struct Case {
    const char* what;
    Json decisions;
    const char* expected;  // a part of the error text
  } cases[] = {
      {"unknown key", Json::array({{{"key", "gibt-es-nicht"}, {"action", "skip"}}}),
       "nicht in dieser Datei"},
      {"fee of another club",
       Json::array({{{"key", key}, {"action", "pay"}, {"feeIds", {"fremd"}}}}),
       "gehört nicht zu diesem Verein"},
      {"no fee chosen", Json::array({{{"key", key}, {"action", "pay"}}}),
       "mindestens einen Beitrag"},
      {"unknown action", Json::array({{{"key", key}, {"action", "verschenken"}}}),
       "Unbekannte Entscheidung"},
  };
  // Each refused decision set must give an error containing the expected fragment.
  for (const auto& c : cases) {
    std::string text = call_error("import_bank_statement",
                                  {{"clubId", club}, {"path", path}, {"decisions", c.decisions}});
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
  }
  // A hostile file: refused before anything is looked at.
  auto bad = dir.path() / "lol.xml";
  testing::write_bytes(bad,
                       "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaa\">]><Document/>");
  EXPECT_NE(call_error("import_bank_statement", {{"clubId", club}, {"path", bad.string()}})
                .find("Dokumenttyp-Deklaration"),
            std::string::npos);
  EXPECT_NE(call_error("preview_bank_statement", {{"clubId", club}, {"path", bad.string()}})
                .find("Dokumenttyp-Deklaration"),
            std::string::npos);
  // An unknown club id is refused too.
  EXPECT_NE(call_error("import_bank_statement", {{"clubId", "kein-verein"}, {"path", path}})
                .find("Verein"),
            std::string::npos);
  // None of the refused calls stored anything. Anna's fee is still open even though X2 was a
  // certain direct debit in every refused import.
  EXPECT_EQ(count("bank_statement_entries"), 0);
  EXPECT_EQ(count("bank_statements"), 0);
  EXPECT_EQ(count("fee_payments"), 0);
  EXPECT_EQ(fee_row("aaaaaaaa-0001")[0], "open");
}

// The statement lists Bernd's return before the credit it reverses.
TEST_F(BankStatementTest, AReturnListedBeforeItsCreditStillLeavesTheItemOpen) {
  std::string path = statement({
      {.amount = "24.50",
       .credit = false,
       .e2e = "TL-bbbbbbbb",
       .return_code = "MS02",
       .ref = "O1"},
      {.amount = "24.50", .e2e = "TL-bbbbbbbb", .ref = "O2"},
  });
  // Both lines are certain and booked; the order of the lines must not leave a payment standing.
  EXPECT_EQ(call("import_bank_statement", {{"clubId", club}, {"path", path}})["booked"], 2);
  EXPECT_EQ(fee_row("bbbbbbbb-0002")[0], "open");
  EXPECT_EQ(fee_row("bbbbbbbb-0002")[1], 0);
  // No payment row survives the pair.
  EXPECT_EQ(count("fee_payments"), 0);
}

// The same two bookings in MT940: a 60,00 credit naming Anna's collection and a reversed 27,50
// credit naming Bernd's. The return carries the MD06 code and a 3,00 fee, which end up in his
// note.
TEST_F(BankStatementTest, Mt940StatementBooksLikeCamt) {
  auto path = dir.path() / "umsatz.sta";
  testing::write_bytes(
      path,
      ":20:STARTUMS\r\n:25:12030000/202051\r\n:28C:1/1\r\n:60F:C260401EUR0,00\r\n"
      ":61:2604010401CR60,00NDDTNONREF//B-1\r\n"
      ":86:105?00SEPA-LASTSCHRIFT?20EREF+TL-aaaaaaaa?21SVWZ+Beitrag?32Anna Adler\r\n"
      ":61:2604010401RC27,50NRTINONREF//B-2\r\n"
      ":86:109?00RUECKLASTSCHRIFT?20EREF+TL-bbbbbbbb?21COAM+3,00?32Bernd Berger?34MD06\r\n"
      ":62F:C260401EUR32,50\r\n-\r\n");
  Json r = call("import_bank_statement", {{"clubId", club}, {"path", path.string()}});
  EXPECT_EQ(r["booked"], 2);
  EXPECT_EQ(fee_row("aaaaaaaa-0001")[0], "paid");
  EXPECT_EQ(fee_row("bbbbbbbb-0002")[4],
            "01.04.2026 Rücklastschrift MD06: Rückgabe auf Wunsch des Zahlungspflichtigen "
            "(Widerspruch); Bankgebühr 3,00 EUR");
  // A second import of the MT940 file books nothing, as with camt.
  EXPECT_EQ(call("import_bank_statement", {{"clubId", club}, {"path", path.string()}})["booked"],
            0);
}

}  // namespace
}  // namespace talmora

namespace talmora {
namespace {

// Bernd has a credit and a return, and Anna has an unrelated credit that must keep its data.
TEST_F(BankStatementTest, PersonalDataExportListsEntriesAndErasureKeepsOnlyTheBooks) {
  std::string path = statement({
      {.amount = "24.50",
       .e2e = "TL-bbbbbbbb",
       .name = "Bernd Berger",
       .iban = kBerndIban,
       .purpose = "Beitrag Bernd Berger",
       .ref = "P1"},
      {.amount = "27.50",
       .credit = false,
       .e2e = "TL-bbbbbbbb",
       .name = "Bernd Berger",
       .iban = kBerndIban,
       .return_code = "AC04",
       .charges = "3.00",
       .ref = "P2"},
      {.amount = "60.00",
       .e2e = "TL-aaaaaaaa",
       .name = "Anna Adler",
       .iban = kAnnaIban,
       .ref = "P3"},
  });
  call("import_bank_statement", {{"clubId", club}, {"path", path}});
  // Exports Bernd's data to the same file each time and reads back only his bank statement
  // entries.
  auto exported = [&] {
    auto out = dir.path() / "auskunft.json";
    call("export_member_data_dsgvo", {{"memberId", bernd}, {"path", out.string()}});
    return Json::parse(testing::read_bytes(out))["bank_statement_entries"];
  };
  Json before = exported();
  // Only Bernd's two entries appear. Amounts are signed cents, and the debit's -2750 includes the
  // 300 of charges, which are also shown apart.
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0]["amount"], 2450);
  EXPECT_EQ(before[0]["counterparty_name"], "Bernd Berger");
  EXPECT_EQ(before[0]["counterparty_iban"], kBerndIban);
  EXPECT_EQ(before[0]["purpose"], "Beitrag Bernd Berger");
  EXPECT_EQ(before[1]["amount"], -2750);
  EXPECT_EQ(before[1]["charges"], 300);
  EXPECT_EQ(before[1]["return_code"], "AC04");
  EXPECT_EQ(before[1]["outcome"], "returned");

  // Bernd is marked as exited with an exit date directly in the table before he is anonymized.
  db().execute("UPDATE club_members SET status = 'exited', exit_date = '2026-03-31' WHERE id = ?1",
               {bernd});
  call("anonymize_members", {{"ids", {bernd}}});
  Json after = exported();
  ASSERT_EQ(after.size(), 2u);
  // Anonymizing clears the counterparty name, IBAN and purpose but keeps amount, booking date and
  // end-to-end id.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i]["counterparty_name"], nullptr);
    EXPECT_EQ(after[i]["counterparty_iban"], nullptr);
    EXPECT_EQ(after[i]["purpose"], nullptr);
    EXPECT_EQ(after[i]["amount"], before[i]["amount"]);
    EXPECT_EQ(after[i]["booking_date"], before[i]["booking_date"]);
    EXPECT_EQ(after[i]["end_to_end_id"], before[i]["end_to_end_id"]);
  }
  // Another member's entry keeps its counterparty.
  EXPECT_EQ(db().query_opt_text("SELECT counterparty_name FROM bank_statement_entries WHERE "
                                "member_id = ?1",
                                {anna}),
            "Anna Adler");
  // The erased entries are still known: the statement imported again books nothing.
  EXPECT_EQ(call("import_bank_statement", {{"clubId", club}, {"path", path}})["booked"], 0);
}

}  // namespace
}  // namespace talmora

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/sepa_register.hpp"
#include "services/sepa/pain008.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// xmllint's verdict on `file` against the shared pain.008.001.02 schema; empty when valid.
std::string schema_errors(const std::filesystem::path& file) {
  auto xsd = testing::fixture("sepa/pain.008.001.02.xsd");
  auto log = file.string() + ".xmllint";
  std::string cmd =
      "xmllint --noout --schema '" + xsd.string() + "' '" + file.string() + "' >'" + log + "' 2>&1";
  int rc = std::system(cmd.c_str());
  return rc == 0 ? "" : "xmllint exit " + std::to_string(rc) + ": " + read_file(log);
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

class SepaTest : public testing::AppTest {
 protected:
  SepaTest() {
    set_now("2026-03-14T09:26:53Z");
    club = make_club("TSV Musterstadt & Umgebung e.V.");
    db().execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('cat', ?1, 'Beitrag', 1)",
        {club});
  }

  // A member with the given bank details; "" leaves a field NULL. Unless given, the member has
  // signed the mandate "MANDAT-" + first name on 2024-01-02.
  std::string member(const std::string& first, const std::string& last, const std::string& iban,
                     const std::string& bic = "", std::string mandate_ref = "auto",
                     std::string mandate_date = "auto") {
    if (mandate_ref == "auto") {
      mandate_ref = "MANDAT-";  // the first name's ASCII letters: umlauts are outside the SEPA set
      for (char c : first) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) mandate_ref += c;
      }
    }
    if (mandate_date == "auto") mandate_date = "2024-01-02";
    std::string id = make_member(club, first, last);
    auto opt = [](const std::string& v) { return v.empty() ? SqlValue() : SqlValue(v); };
    db().execute(
        "UPDATE club_members SET iban = ?1, bic = ?2, sepa_mandate_ref = ?3, "
        "sepa_mandate_date = ?4 WHERE id = ?5",
        {opt(iban), opt(bic), opt(mandate_ref), opt(mandate_date), id});
    return id;
  }

  void fee(const std::string& id, const std::string& member_id, int64_t amount,
           const std::string& status = "open") {
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date, status) VALUES (?1, ?2, 'cat', ?3, '2026-01-01', '2026-12-31', "
        "'2026-03-01', ?4)",
        {id, member_id, amount, status});
  }

  Json request(std::vector<std::string> fee_ids, const std::string& file = "lastschrift.xml") {
    return {{"request",
             {{"club_id", club},
              {"creditor_iban", "DE02 1203 0000 0000 2020 51"},
              {"creditor_bic", "BYLADEM1001"},
              {"creditor_id", "DE98ZZZ09999999999"},
              {"collection_date", "2026-03-27"},
              {"fee_ids", fee_ids},
              {"output_path", (dir.path() / file).string()}}}};
  }

  // Runs the export, checks the written file against the schema and returns its text.
  std::string export_valid(const Json& args, Json* result = nullptr) {
    Json r = call("generate_sepa_xml", args);
    if (result) *result = r;
    std::filesystem::path file = args["request"]["output_path"].get<std::string>();
    EXPECT_EQ(r["file_path"], file.string());
    EXPECT_EQ(schema_errors(file), "");
    return read_file(file);
  }

  std::string club;
};

TEST_F(SepaTest, OnlyOpenItemsOfMembersWithIbanBecomeTransactions) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000", "COBADEFFXXX");
  std::string bert = member("Bert", "Brandt", "DE89370400440532013000");
  std::string carl = member("Carl", "Conrad", "");
  fee("aaaaaaaa-0001", anna, 12000);
  fee("bbbbbbbb-0002", bert, 6050, "paid");
  fee("cccccccc-0003", carl, 6050);

  Json r;
  std::string xml =
      export_valid(request({"aaaaaaaa-0001", "bbbbbbbb-0002", "cccccccc-0003", "unbekannt"}), &r);
  EXPECT_EQ(r["transaction_count"], 1);
  EXPECT_EQ(r["total_amount"], 12000);
  EXPECT_EQ(occurrences(xml, "<NbOfTxs>1</NbOfTxs>"), 2u);
  EXPECT_EQ(occurrences(xml, "<DrctDbtTxInf>"), 1u);
  EXPECT_NE(xml.find("<EndToEndId>TL-aaaaaaaa</EndToEndId>"), std::string::npos);
  EXPECT_EQ(r["passed_over"], Json::parse(R"([
              {"fee_id": "bbbbbbbb-0002", "member_name": "Bert Brandt",
               "reason": "Beitrag ist nicht mehr offen"},
              {"fee_id": "cccccccc-0003", "member_name": "Carl Conrad",
               "reason": "Keine IBAN hinterlegt"},
              {"fee_id": "unbekannt", "member_name": "", "reason": "Beitrag nicht gefunden"}
            ])"));
  // Exporting reads only: the item stays open.
  EXPECT_EQ(db().query_opt_text("SELECT status FROM member_fees WHERE id = 'aaaaaaaa-0001'"),
            "open");
}

TEST_F(SepaTest, AmountsMandatesAndEscaping) {
  std::string anna = member("Anna", "O'Neil <Adler>", "de89 3704 0044 0532 0130 00");
  std::string bert = member("Bert", "Brandt", "DE89370400440532013000", "cobadeff xxx",
                            "M-2019-007", "2019-05-02");
  std::string carl = member("Carl", "Ohnemandat", "DE89370400440532013000", "", "", "");
  fee("12345678-aaaa", anna, 12000);
  fee("87654321-bbbb", bert, 6050);
  fee("11111111-cccc", carl, 5000);
  Json r;
  std::string xml = export_valid(request({"12345678-aaaa", "87654321-bbbb", "11111111-cccc"}), &r);
  EXPECT_EQ(r["total_amount"], 18050);
  // A member without a mandate is never debited under a made-up one.
  EXPECT_EQ(r["passed_over"], Json::parse(R"([{"fee_id": "11111111-cccc",
    "member_name": "Carl Ohnemandat", "reason": "Kein SEPA-Mandat hinterlegt"}])"));
  EXPECT_EQ(xml.find("MAND-"), std::string::npos);
  EXPECT_EQ(xml.find("2020-01-01"), std::string::npos);
  EXPECT_EQ(occurrences(xml, "<CtrlSum>180.50</CtrlSum>"), 2u);
  EXPECT_NE(xml.find("<InstdAmt Ccy=\"EUR\">120.00</InstdAmt>"), std::string::npos);
  EXPECT_NE(xml.find("<InstdAmt Ccy=\"EUR\">60.50</InstdAmt>"), std::string::npos);
  EXPECT_NE(xml.find("<MndtId>MANDAT-Anna</MndtId>"), std::string::npos);
  EXPECT_NE(xml.find("<DtOfSgntr>2024-01-02</DtOfSgntr>"), std::string::npos);
  EXPECT_NE(xml.find("<MndtId>M-2019-007</MndtId>"), std::string::npos);
  EXPECT_NE(xml.find("<DtOfSgntr>2019-05-02</DtOfSgntr>"), std::string::npos);
  // Debtor without BIC; BIC and IBAN as typed are cleaned.
  EXPECT_NE(xml.find("            <Othr>\n              <Id>NOTPROVIDED</Id>\n            </Othr>"),
            std::string::npos);
  EXPECT_NE(xml.find("<BIC>COBADEFFXXX</BIC>"), std::string::npos);
  EXPECT_EQ(occurrences(xml, "<IBAN>DE89370400440532013000</IBAN>"), 2u);
  EXPECT_NE(xml.find("<IBAN>DE02120300000000202051</IBAN>"), std::string::npos);
  // Escaping of club and member names.
  EXPECT_EQ(occurrences(xml, "<Nm>TSV Musterstadt &amp; Umgebung e.V.</Nm>"), 2u);
  EXPECT_NE(xml.find("<Nm>Anna O&apos;Neil &lt;Adler&gt;</Nm>"), std::string::npos);
  EXPECT_NE(xml.find("<Ustrd>Mitgliedsbeitrag Anna O&apos;Neil &lt;Adler&gt;</Ustrd>"),
            std::string::npos);
  // Message ids from the clock.
  std::string msg_id = "TL-" + club.substr(0, 8) + "-20260314092653";
  EXPECT_NE(xml.find("<MsgId>" + msg_id + "</MsgId>"), std::string::npos);
  EXPECT_NE(xml.find("<PmtInfId>" + msg_id + "-1</PmtInfId>"), std::string::npos);
  EXPECT_NE(xml.find("<CreDtTm>2026-03-14T09:26:53</CreDtTm>"), std::string::npos);
}

TEST_F(SepaTest, DocumentMatchesGoldenFileByteForByte) {
  // A club with a fixed id, so the message id is fixed too.
  club = "3f2a9c1e-0000-4000-8000-000000000000";
  db().execute("INSERT INTO clubs (id, name) VALUES (?1, 'Förderverein Sport & Spiel e.V.')",
               {club});
  std::string anna = member("Anna", "Müller", "DE89370400440532013000", "COBADEFFXXX",
                            "MANDAT-0001", "2021-02-03");
  std::string bert =
      member("Bert", "Schäfer", "DE02120300000000202051", "", "MANDAT-0002", "2022-04-05");
  fee("0f1e2d3c-1111-4111-8111-111111111111", anna, 12000);
  fee("9a8b7c6d-2222-4222-8222-222222222222", bert, 6050);
  std::string xml = export_valid(
      request({"0f1e2d3c-1111-4111-8111-111111111111", "9a8b7c6d-2222-4222-8222-222222222222"}));
  auto golden_path = std::filesystem::path(TALMORA_SOURCE_DIR) / "tests/commands/golden/sepa.xml";
  // TALMORA_UPDATE_GOLDEN=1 rewrites the file after a deliberate change of the document.
  if (std::getenv("TALMORA_UPDATE_GOLDEN")) std::ofstream(golden_path, std::ios::binary) << xml;
  std::string golden = read_file(golden_path);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(xml, golden);
}

// Requests that would not validate against the schema are refused before anything is written.
TEST_F(SepaTest, CreditorDataThatCannotValidateIsRefused) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  fee("f1", anna, 1000);
  struct Case {
    const char* field;
    Json value;
    std::string error;
  };
  const Case cases[] = {
      {"creditor_iban", "DE02-1203", "Die IBAN des Vereins ist ungültig: \"DE02-1203\""},
      {"creditor_iban", "", "Die IBAN des Vereins ist ungültig: \"\""},
      // One digit mistyped: the format holds, the check digits do not.
      {"creditor_iban", "DE02 1203 0000 0000 2020 52",
       "Die Prüfziffer der IBAN des Vereins stimmt nicht: \"DE02 1203 0000 0000 2020 52\""},
      {"creditor_bic", "BYLA", "Die BIC des Vereins ist ungültig: \"BYLA\""},
      {"creditor_id", "", "Die Gläubiger-Identifikationsnummer des Vereins ist ungültig: \"\""},
      {"creditor_id", std::string(36, 'D'),
       "Die Gläubiger-Identifikationsnummer des Vereins ist ungültig: \"" + std::string(36, 'D') +
           "\""},
      {"collection_date", "28.03.2026",
       "Das Einzugsdatum ist ungültig: \"28.03.2026\" (erwartet JJJJ-MM-TT)"},
      {"collection_date", "2026-02-30",
       "Das Einzugsdatum ist ungültig: \"2026-02-30\" (erwartet JJJJ-MM-TT)"},
      {"collection_date", "2026-03-28",
       "Das Einzugsdatum 28.03.2026 ist kein TARGET2-Geschäftstag (Samstag). Nächster "
       "Geschäftstag: 30.03.2026."},
      {"collection_date", "2026-03-14",
       "Das Einzugsdatum 14.03.2026 ist zu früh: Es muss mindestens einen TARGET2-Geschäftstag "
       "nach heute liegen. Frühestmöglicher Termin: 16.03.2026."},
  };
  for (const auto& c : cases) {
    Json args = request({"f1"}, "refused.xml");
    args["request"][c.field] = c.value;
    EXPECT_EQ(call_error("generate_sepa_xml", args), c.error) << c.field;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "refused.xml")) << c.field;
  }
  db().exec("UPDATE clubs SET name = ''");
  EXPECT_EQ(call_error("generate_sepa_xml", request({"f1"}, "refused.xml")),
            "Der Verein hat keinen Namen; bitte in den Einstellungen eintragen.");
}

TEST_F(SepaTest, CreditorWithoutBicAndBicWithBlanks) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  fee("f1", anna, 1000);
  Json args = request({"f1"}, "ohne-bic.xml");
  args["request"]["creditor_bic"] = "";
  std::string xml = export_valid(args);
  EXPECT_NE(xml.find("      <CdtrAgt>\n        <FinInstnId>\n          <Othr>\n            "
                     "<Id>NOTPROVIDED</Id>\n          </Othr>\n        </FinInstnId>"),
            std::string::npos);
  args = request({"f1"}, "bic-leer.xml");
  args["request"]["creditor_bic"] = "byla dem1 001";
  args["request"]["allow_repeat"] = true;  // the same item as the file above
  EXPECT_NE(export_valid(args).find("          <BIC>BYLADEM1001</BIC>\n"), std::string::npos);
}

// Items whose data cannot make a valid transaction are passed over like items without IBAN.
TEST_F(SepaTest, UnusableItemsArePassedOver) {
  std::string good = member("Gina", "Gut", "DE89370400440532013000");
  std::string bad_iban = member("Ivo", "Irrtum", "Kontonummer 12345");
  std::string long_ref = member("Lea", "Lang", "DE89370400440532013000", "", std::string(36, 'R'));
  std::string bad_date = member("Dora", "Datum", "DE89370400440532013000", "", "M1", "02.05.2019");
  std::string bad_bic = member("Bodo", "Bic", "DE89370400440532013000", "KEINE-BIC");
  std::string typo = member("Tina", "Tipp", "DE89 3704 0044 0532 0131 00");
  std::string blank = member("Bernd", "Blank", "   ");
  std::string no_ref = member("Nina", "Ohne", "DE89370400440532013000", "", "", "2024-01-02");
  std::string no_date = member("Olaf", "Ohne", "DE89370400440532013000", "", "M-7", "");
  std::string empty_ref = member("Emil", "Leer", "DE89370400440532013000", "", "", "");
  std::string future = member("Fritz", "Früh", "DE89370400440532013000", "", "M-8", "2026-03-15");
  std::string umlaut = member("Ute", "Umlaut", "DE89370400440532013000", "", "MÜLLER-1");
  std::string nbsp = member("Nora", "Nbsp", "DE89\u00a03704\u202f0044\u20090532\t0130\u00a000");
  fee("ok", good, 1000);
  fee("typo", typo, 1000);
  fee("blank", blank, 1000);
  fee("zero", good, 0);
  fee("negative", good, -500);
  fee("iban", bad_iban, 1000);
  fee("ref", long_ref, 1000);
  fee("date", bad_date, 1000);
  fee("bic", bad_bic, 2000);
  fee("no_ref", no_ref, 1000);
  fee("no_date", no_date, 1000);
  fee("empty_ref", empty_ref, 1000);
  fee("future", future, 1000);
  fee("umlaut", umlaut, 1000);
  fee("nbsp", nbsp, 500);
  Json r;
  std::string xml = export_valid(
      request({"ok", "zero", "negative", "iban", "ref", "date", "bic", "typo", "blank", "ok",
               "no_ref", "no_date", "empty_ref", "future", "umlaut", "nbsp", "ok"}),
      &r);
  // "ok" selected three times is collected once; the unusable BIC becomes NOTPROVIDED; an IBAN
  // pasted with no-break and thin spaces is read like one typed with blanks.
  EXPECT_EQ(r["transaction_count"], 3);
  EXPECT_EQ(r["total_amount"], 3500);
  EXPECT_EQ(occurrences(xml, "<EndToEndId>TL-ok</EndToEndId>"), 1u);
  EXPECT_EQ(occurrences(xml, "<EndToEndId>TL-nbsp</EndToEndId>"), 1u);
  EXPECT_EQ(xml.find("KEINE-BIC"), std::string::npos);
  EXPECT_EQ(occurrences(xml, "<Id>NOTPROVIDED</Id>"), 3u);
  EXPECT_EQ(xml.find("DE89370400440532013100"), std::string::npos);
  // Each item left out is named with its member and the reason, in the order selected.
  EXPECT_EQ(r["passed_over"], Json::parse(R"json([
    {"fee_id": "zero", "member_name": "Gina Gut", "reason": "Betrag ist 0,00 € oder negativ"},
    {"fee_id": "negative", "member_name": "Gina Gut", "reason": "Betrag ist 0,00 € oder negativ"},
    {"fee_id": "iban", "member_name": "Ivo Irrtum", "reason": "IBAN hat kein gültiges Format"},
    {"fee_id": "ref", "member_name": "Lea Lang",
     "reason": "Mandatsreferenz ist länger als 35 Zeichen"},
    {"fee_id": "date", "member_name": "Dora Datum",
     "reason": "Datum des Mandats ist kein gültiges Datum"},
    {"fee_id": "typo", "member_name": "Tina Tipp",
     "reason": "IBAN-Prüfziffer stimmt nicht (Tippfehler?)"},
    {"fee_id": "blank", "member_name": "Bernd Blank", "reason": "Keine IBAN hinterlegt"},
    {"fee_id": "no_ref", "member_name": "Nina Ohne", "reason": "Kein SEPA-Mandat hinterlegt"},
    {"fee_id": "no_date", "member_name": "Olaf Ohne", "reason": "Kein SEPA-Mandat hinterlegt"},
    {"fee_id": "empty_ref", "member_name": "Emil Leer", "reason": "Kein SEPA-Mandat hinterlegt"},
    {"fee_id": "future", "member_name": "Fritz Früh",
     "reason": "Datum des Mandats liegt in der Zukunft"},
    {"fee_id": "umlaut", "member_name": "Ute Umlaut",
     "reason": "Mandatsreferenz enthält Zeichen außerhalb des SEPA-Zeichensatzes"}
  ])json"));

  // With nothing left to collect, the refusal names who was passed over and why.
  EXPECT_EQ(call_error("generate_sepa_xml", request({"zero", "iban"}, "leer.xml")),
            "Keine gültigen Transaktionen gefunden. Mitglieder benötigen eine IBAN. Übergangen: "
            "Gina Gut (Betrag ist 0,00 € oder negativ); Ivo Irrtum (IBAN hat kein gültiges "
            "Format)");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "leer.xml"));
}

TEST_F(SepaTest, LongNamesAreCutWithoutSplittingCharacters) {
  // 139 letters and an umlaut: the umlaut is the 140th character and stays whole.
  std::string last = std::string(133, 'x') + "ä";
  std::string anna = member("Änne", last, "DE89370400440532013000");
  fee("f1", anna, 1000);
  db().execute("UPDATE clubs SET name = ?1", {std::string(150, 'V') + " & Co"});
  std::string xml = export_valid(request({"f1"}));
  EXPECT_NE(xml.find("<Nm>Änne " + last + "</Nm>"), std::string::npos);
  std::string remit = "Mitgliedsbeitrag Änne " + last;
  EXPECT_NE(xml.find("<Ustrd>" + sepa::cut_chars(remit, 140) + "</Ustrd>"), std::string::npos);
  EXPECT_EQ(occurrences(xml, "<Nm>" + std::string(140, 'V') + "</Nm>"), 2u);
}

// Every limit of a transaction at its edge and one past it: the mandate reference (35), the
// creditor identifier (35), names and the remittance text (140 characters, cut there), the
// mandate date (today at the latest) and the collection date (one TARGET2 business day ahead).
TEST_F(SepaTest, LimitsHoldAtTheirEdgeAndOnePastIt) {
  struct Case {
    const char* what;
    std::string last_name;  // the debtor is "Li " + last name
    std::string mandate_ref;
    std::string mandate_date;
    std::string creditor_id;
    std::string collection_date;
    // Empty: the file is written; otherwise the item's reason or the refusal.
    std::string passed_over;
    std::string refused;
  };
  const std::string ok_ref = "M-1", ok_date = "2024-01-02", ok_id = "DE98ZZZ09999999999",
                    ok_collection = "2026-03-27";
  const Case cases[] = {
      {"reference of 35", "Lang", std::string(35, 'R'), ok_date, ok_id, ok_collection, "", ""},
      {"reference of 36", "Lang", std::string(36, 'R'), ok_date, ok_id, ok_collection,
       "Mandatsreferenz ist länger als 35 Zeichen", ""},
      {"reference of 1", "Lang", "R", ok_date, ok_id, ok_collection, "", ""},
      {"mandate signed today", "Lang", ok_ref, "2026-03-14", ok_id, ok_collection, "", ""},
      {"mandate dated tomorrow", "Lang", ok_ref, "2026-03-15", ok_id, ok_collection,
       "Datum des Mandats liegt in der Zukunft", ""},
      {"creditor id of 35", "Lang", ok_ref, ok_date, std::string(35, 'D'), ok_collection, "", ""},
      {"creditor id of 36", "Lang", ok_ref, ok_date, std::string(36, 'D'), ok_collection, "",
       "Die Gläubiger-Identifikationsnummer des Vereins ist ungültig: \"" + std::string(36, 'D') +
           "\""},
      // Friday the 13th is one business day before Monday the 16th; today is Saturday the 14th.
      {"first possible collection day", "Lang", ok_ref, ok_date, ok_id, "2026-03-16", "", ""},
      {"name of 140", std::string(137, 'n'), ok_ref, ok_date, ok_id, ok_collection, "", ""},
      {"name of 141", std::string(138, 'n'), ok_ref, ok_date, ok_id, ok_collection, "", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string id =
        member("Li", c.last_name, "DE89370400440532013000", "", c.mandate_ref, c.mandate_date);
    std::string fee_id = "fee-" + std::to_string(++n);
    fee(fee_id, id, 1000);
    Json args = request({fee_id}, "grenze-" + std::to_string(n) + ".xml");
    args["request"]["creditor_id"] = c.creditor_id;
    args["request"]["collection_date"] = c.collection_date;
    if (!c.refused.empty()) {
      EXPECT_EQ(call_error("generate_sepa_xml", args), c.refused);
      continue;
    }
    if (!c.passed_over.empty()) {
      std::string error = call_error("generate_sepa_xml", args);
      EXPECT_NE(error.find("Li " + c.last_name + " (" + c.passed_over + ")"), std::string::npos)
          << error;
      continue;
    }
    Json r;
    std::string xml = export_valid(args, &r);
    EXPECT_EQ(r["transaction_count"], 1);
    EXPECT_EQ(occurrences(xml, "<MndtId>" + c.mandate_ref + "</MndtId>"), 1u);
    EXPECT_EQ(occurrences(xml, "<Id>" + c.creditor_id + "</Id>"), 1u);
    EXPECT_EQ(occurrences(xml, "<ReqdColltnDt>" + c.collection_date + "</ReqdColltnDt>"), 1u);
    // The debtor's name whole up to 140 characters, cut to 140 beyond; the remittance text
    // ("Mitgliedsbeitrag " + name) cut to 140 as well.
    std::string name = "Li " + c.last_name;
    std::string shown = name.substr(0, 140);
    EXPECT_EQ(occurrences(xml, "<Nm>" + shown + "</Nm>"), 1u);
    std::string remittance = ("Mitgliedsbeitrag " + name).substr(0, 140);
    EXPECT_EQ(occurrences(xml, "<Ustrd>" + remittance + "</Ustrd>"), 1u);
  }
}

TEST_F(SepaTest, FailuresWriteNothing) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  fee("f1", anna, 1000);
  EXPECT_EQ(call_error("generate_sepa_xml", request({}, "leer.xml")),
            "Keine gültigen Transaktionen gefunden. Mitglieder benötigen eine IBAN.");
  Json unknown = request({"f1"}, "x.xml");
  unknown["request"]["club_id"] = "unbekannt";
  EXPECT_EQ(call_error("generate_sepa_xml", unknown), "Query returned no rows");
  Json nowhere = request({"f1"});
  nowhere["request"]["output_path"] = (dir.path() / "fehlt" / "x.xml").string();
  EXPECT_EQ(call_error("generate_sepa_xml", nowhere),
            "Datei konnte nicht geschrieben werden: Datei oder Ordner nicht gefunden");
  Json no_ids = request({"f1"});
  no_ids["request"].erase("fee_ids");
  EXPECT_EQ(call_error("generate_sepa_xml", no_ids),
            "invalid args `request` for command `generate_sepa_xml`: missing field `fee_ids`");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "leer.xml"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.xml"));

  // An existing file is replaced.
  std::ofstream(dir.path() / "alt.xml") << "alt";
  EXPECT_EQ(export_valid(request({"f1"}, "alt.xml")).rfind("<?xml", 0), 0u);
}

// The register: every written file is recorded with its items; the same items are not collected
// again without the deliberate choice, and a cancelled file frees them.
TEST_F(SepaTest, WrittenFilesAreRegisteredAndNotRepeatedByAccident) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  std::string bert = member("Bert", "Brandt", "DE02120300000000202051");
  fee("f1", anna, 12000);
  fee("f2", bert, 6050);
  fee("f3", bert, 1000);
  Json r;
  export_valid(request({"f1", "f2"}, "erste.xml"), &r);
  std::string file_id = r["sepa_file_id"].get<std::string>();
  Json files = call("list_sepa_files", {{"clubId", club}});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["id"], file_id);
  EXPECT_EQ(files[0]["message_id"], "TL-" + club.substr(0, 8) + "-20260314092653");
  EXPECT_EQ(files[0]["created_at"], "2026-03-14T09:26:53+00:00");
  EXPECT_EQ(files[0]["collection_date"], "2026-03-27");
  EXPECT_EQ(files[0]["file_name"], (dir.path() / "erste.xml").string());
  EXPECT_EQ(files[0]["transaction_count"], 2);
  EXPECT_EQ(files[0]["total_amount"], 18050);
  EXPECT_EQ(files[0]["creditor_iban"], "DE02120300000000202051");
  EXPECT_EQ(files[0]["cancelled_at"], nullptr);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_file_items WHERE sepa_file_id = ?1 AND "
                           "member_fee_id IN ('f1', 'f2')",
                           {file_id}),
            2);

  // The items stay open; the candidate list names the file that holds them.
  Json candidates = call("list_sepa_candidates", {{"clubId", club}});
  ASSERT_EQ(candidates.size(), 3u);
  for (const auto& c : candidates) {
    EXPECT_EQ(c["sepa_file_id"], c["id"] == "f3" ? Json(nullptr) : Json(file_id)) << c["id"];
  }

  // A second file with f2 is refused, naming the earlier file, and nothing is written.
  set_now("2026-03-15T10:00:00Z");
  EXPECT_EQ(call_error("generate_sepa_xml", request({"f3", "f2"}, "zweite.xml")),
            "1 ausgewählter Beitrag steht bereits in einer Lastschriftdatei: Bert Brandt in der "
            "Datei vom 14.03.2026 (erste.xml). Ein zweiter Einzug würde die Mitglieder "
            "doppelt belasten. Wurde die Datei nicht bei der Bank eingereicht, stornieren Sie sie "
            "zuerst; sonst wählen Sie die erneute Aufnahme ausdrücklich.");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "zweite.xml"));
  EXPECT_EQ(call("list_sepa_files", {{"clubId", club}}).size(), 1u);

  // With the deliberate choice the item goes into a second file.
  Json again = request({"f3", "f2"}, "zweite.xml");
  again["request"]["allow_repeat"] = true;
  export_valid(again, &r);
  EXPECT_EQ(r["transaction_count"], 2);
  EXPECT_EQ(call("list_sepa_files", {{"clubId", club}}).size(), 2u);

  // Paying an item keeps its register link.
  call("record_payment", {{"feeId", "f1"}, {"amount", 12000}, {"method", "bank"}});
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_file_items WHERE member_fee_id = 'f1'"), 1);

  // Cancelling both files frees f2 and f3; a second cancellation is refused.
  EXPECT_EQ(call("cancel_sepa_file", {{"clubId", club}, {"id", r["sepa_file_id"]}}), 2);
  EXPECT_EQ(call_error("cancel_sepa_file", {{"clubId", club}, {"id", r["sepa_file_id"]}}),
            "Diese Lastschriftdatei ist bereits storniert.");
  EXPECT_EQ(call_error("cancel_sepa_file", {{"clubId", "anderer"}, {"id", file_id}}),
            "Diese Lastschriftdatei ist nicht (mehr) verzeichnet.");
  call("cancel_sepa_file", {{"clubId", club}, {"id", file_id}});
  for (const auto& c : call("list_sepa_candidates", {{"clubId", club}})) {
    EXPECT_EQ(c["sepa_file_id"], nullptr) << c["id"];
  }
  export_valid(request({"f2", "f3"}, "dritte.xml"), &r);
  EXPECT_EQ(r["transaction_count"], 2);
  files = call("list_sepa_files", {{"clubId", club}});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]["cancelled_at"], nullptr);
  EXPECT_EQ(files[1]["cancelled_at"], "2026-03-15T10:00:00+00:00");
}

// When the register row cannot be written, no file is written: a file on disk is always one the
// register knows.
TEST_F(SepaTest, NoFileWhenTheRegisterFails) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  fee("f1", anna, 12000);
  db().exec(
      "CREATE TEMP TRIGGER register_fails BEFORE INSERT ON sepa_file_items "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  EXPECT_EQ(call_error("generate_sepa_xml", request({"f1"}, "weg.xml")),
            "Die Lastschriftdatei wurde nicht geschrieben: Sie konnte nicht im Verzeichnis der "
            "SEPA-Dateien vermerkt werden. Bitte erneut versuchen. (Datenbank oder Datenträger "
            "ist voll)");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "weg.xml"));
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_files"), 0);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_file_items"), 0);
  // No temporary file is left beside it either.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find("weg"), std::string::npos) << e.path();
  }
  db().exec("DROP TRIGGER register_fails");
  export_valid(request({"f1"}, "weg.xml"));
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_files"), 1);
}

// An export killed between recording its file and marking it written (kill -9, power cut) leaves
// a record without written_at. The next start keeps it when the file stands and removes it, with
// its items, when it does not: the register and the disk agree, either both or neither.
TEST_F(SepaTest, AnInterruptedExportIsSettledAtTheNextStart) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  fee("f1", anna, 12000);
  fee("f2", anna, 500);
  Json r;
  export_valid(request({"f1"}, "fertig.xml"), &r);
  EXPECT_EQ(db().query_opt_text("SELECT written_at FROM sepa_files WHERE id = ?1",
                                {r["sepa_file_id"].get<std::string>()}),
            "2026-03-14T09:26:53+00:00");

  // What a killed export leaves: the record of a file that stands (killed after the rename) and
  // of one that does not (killed while writing); both hold their items back meanwhile.
  std::string stands = (dir.path() / "steht.xml").string();
  std::string missing = (dir.path() / "fehlt.xml").string();
  auto pending = [&](const std::string& message_id, const std::string& path,
                     const std::string& fee_id) {
    return register_sepa_file(db(),
                              {.club_id = club,
                               .message_id = message_id,
                               .created_at = "2026-03-14T10:00:00+00:00",
                               .collection_date = "2026-03-27",
                               .file_name = path,
                               .transaction_count = 1,
                               .total_amount = 500,
                               .creditor_iban = "DE02120300000000202051"},
                              {fee_id}, {500}, false);
  };
  call("cancel_sepa_file", {{"clubId", club}, {"id", r["sepa_file_id"]}});
  std::string kept = pending("TL-STEHT", stands, "f1");
  std::string gone = pending("TL-FEHLT", missing, "f2");
  std::ofstream(stands) << "<?xml version=\"1.0\"?><Document><CstmrDrctDbtInitn><GrpHdr><MsgId>"
                           "TL-STEHT</MsgId></GrpHdr></CstmrDrctDbtInitn></Document>";
  // A file of that name with another message id is not the one recorded.
  std::ofstream(missing) << "<MsgId>TL-ANDERE</MsgId>";
  EXPECT_NE(call_error("generate_sepa_xml", request({"f2"}, "zweiter.xml"))
                .find("steht bereits in einer Lastschriftdatei"),
            std::string::npos);

  app = open_app_db(data_dir);  // the next start
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_files WHERE id = ?1 AND written_at IS NOT "
                           "NULL AND cancelled_at IS NULL",
                           {kept}),
            1);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_files WHERE id = ?1", {gone}), 0);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_file_items WHERE sepa_file_id = ?1", {gone}),
            0);
  // f2 is free again, f1 is held by the file that stands.
  for (const auto& c : call("list_sepa_candidates", {{"clubId", club}})) {
    EXPECT_EQ(c["sepa_file_id"], c["id"] == "f1" ? Json(kept) : Json(nullptr)) << c["id"];
  }
}

// A fee item of another club's member is never collected by this club's file.
TEST_F(SepaTest, ItemsOfAnotherClubAreRefused) {
  std::string anna = member("Anna", "Adler", "DE89370400440532013000");
  fee("own", anna, 12000);
  std::string other_club = make_club("Anderer Verein");
  std::string olga = make_member(other_club, "Olga", "Fremd");
  db().execute(
      "UPDATE club_members SET iban = 'DE02120300000000202051', sepa_mandate_ref = 'X-1', "
      "sepa_mandate_date = '2024-01-01' WHERE id = ?1",
      {olga});
  fee("foreign", olga, 9900);
  EXPECT_EQ(call_error("generate_sepa_xml", request({"own", "foreign"}, "fremd.xml")),
            "Die Auswahl enthält 1 Beitrag/Beiträge, die nicht zu Mitgliedern dieses Vereins "
            "gehören. Es wurde keine Lastschriftdatei geschrieben.");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "fremd.xml"));
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_files"), 0);
  // Nor are another club's items listed for this club.
  Json candidates = call("list_sepa_candidates", {{"clubId", club}});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0]["id"], "own");
}

// The proposed collection date: the wanted one when valid, else the next valid one with the reason.
TEST_F(SepaTest, ProposedCollectionDate) {
  set_now("2026-04-02T09:00:00Z");  // Thursday before Easter
  struct Case {
    std::string wanted;
    std::string date;
    bool with_reason;
  };
  const Case cases[] = {
      {"", "2026-04-07", true},            // Good Friday and Easter Monday are skipped
      {"2026-04-02", "2026-04-07", true},  // today is too early
      {"2026-04-03", "2026-04-07", true},  // Karfreitag, also too early
      {"2026-04-07", "2026-04-07", false},
      {"2026-04-25", "2026-04-27", true},  // Saturday
      {"2026-05-01", "2026-05-04", true},  // 1 May, then the weekend
      {"2026-04-30", "2026-04-30", false},
  };
  for (const auto& c : cases) {
    Json r = call("propose_sepa_collection_date", {{"wanted", c.wanted}});
    EXPECT_EQ(r["date"], c.date) << c.wanted;
    EXPECT_EQ(r["reason"].is_string(), c.with_reason) << c.wanted;
  }
  EXPECT_EQ(call("propose_sepa_collection_date", {{"wanted", "2026-05-01"}})["reason"],
            "Der 01.05.2026 ist kein TARGET2-Geschäftstag (1. Mai); vorgeschlagen wird der "
            "nächste Geschäftstag.");
}

// The sample club has valid IBANs and mandates: every open fee becomes a transaction.
TEST_F(SepaTest, SampleClubExportsEveryOpenFee) {
  call("seed_test_data");
  std::string sample =
      *db().query_opt_text("SELECT id FROM clubs WHERE name = 'TSV Musterstadt 1920 e.V.'");
  Json candidates = call("list_sepa_candidates", {{"clubId", sample}});
  ASSERT_EQ(candidates.size(), 17u);
  std::vector<std::string> ids;
  for (const auto& c : candidates) ids.push_back(c["id"].get<std::string>());
  club = sample;
  Json r;
  std::string xml = export_valid(request(ids, "beispiel.xml"), &r);
  EXPECT_EQ(r["transaction_count"], 17);
  EXPECT_EQ(r["total_amount"], 17 * 12000);
  EXPECT_EQ(r["passed_over"], Json::array());
  EXPECT_NE(xml.find("<MndtId>MANDAT-0002</MndtId>"), std::string::npos);
}

}  // namespace
}  // namespace talmora

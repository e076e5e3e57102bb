// The statement readers on hand-written files of both formats, a ZIP of them, and hostile input.
#include "services/bank_statement/bank_statement.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/money.hpp"
#include "services/archive/zip_archive.hpp"
#include "test_app.hpp"

namespace talmora::bank {
namespace {

using talmora::testing::own_fixture;
using talmora::testing::TempDir;
using talmora::testing::write_bytes;

// Runs f and returns what it threw as text: a BankStatementError's own message, any other
// std::exception's message behind a German prefix so a wrong exception type cannot pass a text
// check, or an empty string when f returns normally.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const BankStatementError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("andere Ausnahme: ") + e.what();
  }
  return "";
}

// The fields a test compares, in one line each, so a failure shows the whole entry.
std::string line(const Entry& e) {
  // Amounts and charges print as signed cents and the reversal flag as R or -, so a plain entry
  // with no charges ends in |0|- and an absent field leaves two bars side by side.
  return e.booking_date + "|" + e.value_date + "|" + std::to_string(e.amount) + "|" +
         e.counterparty_name + "|" + e.counterparty_iban + "|" + e.purpose + "|" + e.end_to_end_id +
         "|" + e.mandate_id + "|" + e.bank_reference + "|" + e.return_code + "|" +
         std::to_string(e.charges) + "|" + (e.reversal ? "R" : "-");
}

// parse_decimal_cents accepts only unsigned digits with the one separator passed in and at most
// two decimals.
TEST(BankStatementAmount, DecimalTextsBecomeCentsOrNothing) {
  struct Case {
    const char* text;
    char sep;
    std::optional<int64_t> cents;
  } cases[] = {
      {"84.50", '.', 8450},
      {"24.5", '.', 2450},
      {"7", '.', 700},
      {"0.01", '.', 1},
      {".5", '.', 50},
      {"12,", ',', 1200},
      {"1234,56", ',', 123456},
      {"999999999999999.99", '.', 99999999999999999},  // 15 digits: the largest accepted
      {"1000000000000000", '.', std::nullopt},         // 16 digits
      {"1.234", '.', std::nullopt},                    // a third decimal
      {"1,00", '.', std::nullopt},                     // the other separator
      {"-5.00", '.', std::nullopt},
      {"+5.00", '.', std::nullopt},
      {"5.00 ", '.', std::nullopt},
      {"1e3", '.', std::nullopt},
      {"", '.', std::nullopt},
      {".", '.', std::nullopt},
      {",", ',', std::nullopt},
      {"1.000,00", ',', std::nullopt},
  };
  // Worked cases: 24.5 pads one decimal to 2450, .5 needs no integer part and gives 50, 12, with
  // an empty fraction gives 1200; a sign, trailing space, exponent, group separator, third decimal
  // or sixteenth integer digit each yield nullopt.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_decimal_cents(c.text, c.sep), c.cents) << c.text;
  }
}

TEST(BankStatementCamt, Version02ReadsBatchReturnTransferAndFee) {
  // A single camt.053 version 02 statement; its source is the file name alone, without the folder.
  auto statements = read_bank_statement(own_fixture("bank/camt053_v02.xml"));
  ASSERT_EQ(statements.size(), 1u);
  const Statement& st = statements[0];
  EXPECT_EQ(st.account_iban, "DE89370400440532013000");
  EXPECT_EQ(st.reference, "2026-03-05-001");
  EXPECT_EQ(st.period_from, "2026-03-05");
  EXPECT_EQ(st.period_to, "2026-03-05");
  EXPECT_EQ(st.source, "camt053_v02.xml");
  // In file order: two direct-debit collections, a returned debit as a negative amount with a
  // return code, charges of 300 cents, the reversal flag and a value date before its booking date,
  // then a transfer with neither end-to-end nor mandate id, and an account fee with no
  // counterparty.
  std::vector<std::string> expected = {
      "2026-03-05|2026-03-05|6000|Anna Adler|DE70500105171234567890|Mitgliedsbeitrag Anna "
      "Adler|TL-aaaaaaaa|M-0001|BATCH-0305/1||0|-",
      "2026-03-05|2026-03-05|2450|Bernd Berger|DE88760260000001111111|Mitgliedsbeitrag Bernd "
      "Berger|TL-bbbbbbbb|M-0002|BATCH-0305/2||0|-",
      "2026-03-05|2026-03-04|-2750|Bernd Berger|DE88760260000001111111||TL-bbbbbbbb|M-0002|RET-"
      "0305-1|AC04|300|R",
      "2026-03-05|2026-03-05|6000|Clara Conrad|DE89100200300007654321|Beitrag 2026 Mitgl.-Nr. "
      "1003|||TRF-0305-7||0|-",
      "2026-03-05|2026-03-05|-790|||Kontofuehrung Februar|||||0|-",
  };
  ASSERT_EQ(st.entries.size(), expected.size());
  // The index is streamed with each mismatch, so a failure names the entry.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(line(st.entries[i]), expected[i]) << i;
}

TEST(BankStatementCamt, Version08ReadsPartiesBelowPtyChargeRecordsAndSkipsPending) {
  // The version 08 file holds two statements; its return is read with the parties nested one level
  // deeper and the charges taken from a charge record.
  auto statements = read_bank_statement(own_fixture("bank/camt053_v08.xml"));
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].reference, "0306-A");
  EXPECT_EQ(statements[0].period_from, "2026-03-06");
  ASSERT_EQ(statements[0].entries.size(), 1u);
  EXPECT_EQ(line(statements[0].entries[0]),
            "2026-03-06|2026-03-06|-3100|Clara Conrad|DE89100200300007654321||TL-cccccccc|M-0003|"
            "RET-0306-1-TX|MD06|150|R");
  // The second statement names no period: it is taken from its bookings; the pending entry is
  // left out.
  EXPECT_EQ(statements[1].reference, "0306-B");
  EXPECT_EQ(statements[1].period_from, "2026-03-06");
  EXPECT_EQ(statements[1].period_to, "2026-03-06");
  ASSERT_EQ(statements[1].entries.size(), 1u);
  EXPECT_EQ(line(statements[1].entries[0]),
            "2026-03-06|2026-03-07|1500|Anna Adler|DE70500105171234567890|Teilzahlung "
            "Beitrag|||TRF-0306-2||0|-");
}

// Two days of MT940, one statement each, with structured purpose markers on some bookings and none
// on others; the umlauts in the second day's entries must come out as UTF-8 to match the literals
// below.
TEST(BankStatementMt940, GermanBankFileWithMarkersReturnsAndLatin1) {
  auto statements = read_bank_statement(own_fixture("bank/mt940_two_days.sta"));
  ASSERT_EQ(statements.size(), 2u);
  // "BLZ/Kontonummer" becomes the IBAN, with or without leading zeros and a currency after it.
  EXPECT_EQ(statements[0].account_iban, "DE89370400440532013000");
  EXPECT_EQ(statements[1].account_iban, "DE89370400440532013000");
  EXPECT_EQ(statements[0].reference, "STARTUMS/00012/001");
  EXPECT_EQ(statements[1].reference, "STARTUMS/00013/001");
  ASSERT_EQ(statements[0].entries.size(), 3u);
  EXPECT_EQ(line(statements[0].entries[0]),
            "2026-03-05|2026-03-05|6000|Anna Adler|DE70500105171234567890|Mitgliedsbeitrag Anna "
            "Adler|TL-aaaaaaaa|M-0001|MT-0305-1||0|-");
  // The return's purpose comes from the file's text, unlike the camt return whose purpose is
  // empty, while its code, charges and reversal flag match the camt reading.
  EXPECT_EQ(line(statements[0].entries[1]),
            "2026-03-05|2026-03-05|-2750|Bernd Berger|DE88760260000001111111|Konto "
            "erloschen|TL-bbbbbbbb|M-0002|MT-0305-2|AC04|300|R");
  // Without markers the purpose is the subfields joined as the bank split them.
  EXPECT_EQ(line(statements[0].entries[2]),
            "2026-03-05|2026-03-05|4000|Clara Conrad|DE89100200300007654321|Mitgliedsbeitrag 2026 "
            "Mitglied 1003|||MT-0305-3||0|-");
  ASSERT_EQ(statements[1].entries.size(), 2u);
  // The fee line has no counterparty, so name and IBAN are empty and only purpose and amount are
  // set.
  EXPECT_EQ(line(statements[1].entries[0]), "2026-03-06|2026-03-06|-790|||Kontoführung|||||0|-");
  EXPECT_EQ(line(statements[1].entries[1]),
            "2026-03-06|2026-03-06|1200|Jürgen Müller||Spende|||MT-0306-2||0|-");
  EXPECT_EQ(statements[1].period_from, "2026-03-06");
}

TEST(BankStatementMt940, BookingDateAcrossTheTurnOfTheYear) {
  // In each :61: line the value date carries its year and the booking date only month and day; the
  // expected values show the booking year set beside the value date, so a January value with a
  // December booking lands in the year before and a December value with a January booking in the
  // year after.
  std::string file =
      ":20:X\n:25:DE89370400440532013000\n:60F:C251231EUR0,00\n"
      ":61:2601021231D1,00NCHGNONREF\n:61:2512310102C2,00NTRFNONREF\n:62F:C260102EUR1,00\n-\n";
  // parse_bank_statement reads bytes already in memory; the name passed is what error texts quote.
  auto st = parse_bank_statement(file, "jahreswechsel.sta");
  ASSERT_EQ(st.size(), 1u);
  ASSERT_EQ(st[0].entries.size(), 2u);
  EXPECT_EQ(st[0].entries[0].value_date, "2026-01-02");
  EXPECT_EQ(st[0].entries[0].booking_date, "2025-12-31");
  EXPECT_EQ(st[0].entries[1].value_date, "2025-12-31");
  EXPECT_EQ(st[0].entries[1].booking_date, "2026-01-02");
}

// Three statements from two archive entries: the camt file gives one, the MT940 file two, and
// folders and note files inside give none; each source is the archive name followed by the entry's
// path inside it.
TEST(BankStatementArchive, ZipOfBothFormatsSkipsFoldersAndNotes) {
  auto statements = read_bank_statement(own_fixture("bank/statements.zip"));
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0].source, "statements.zip/2026-03/camt053_v02.xml");
  EXPECT_EQ(statements[0].entries.size(), 5u);
  EXPECT_EQ(statements[1].source, "statements.zip/2026-03/mt940_two_days.sta");
  EXPECT_EQ(statements[2].entries.size(), 2u);
}

// A minimal camt.053 version 02 document with one credit entry; the account's currency and the
// amount's currency are set apart so either mismatch can be tried.
std::string camt_with(const std::string& account_ccy, const std::string& amount,
                      const std::string& amount_ccy = "EUR") {
  return "<?xml version=\"1.0\"?><Document "
         "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt><Stmt><Id>1</"
         "Id><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id><Ccy>" +
         account_ccy + "</Ccy></Acct><Ntry><Amt Ccy=\"" + amount_ccy + "\">" + amount +
         "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-03-05</Dt></BookgDt></Ntry></Stmt></"
         "BkToCstmrStmt></Document>";
}

// A minimal MT940 file with CRLF line ends and the account as bank code and account number; each
// case supplies the opening balance and the one :61: booking.
std::string mt940_with(const std::string& opening, const std::string& booking) {
  return ":20:X\r\n:25:37040044/532013000\r\n:60F:" + opening + "\r\n:61:" + booking +
         "\r\n:62F:C260305EUR0,00\r\n-\r\n";
}

TEST(BankStatementRefusals, HostileOrForeignInputGetsAGermanText) {
  std::string deep =
      "<?xml version=\"1.0\"?><Document "
      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt>";
  // Document and BkToCstmrStmt are two levels: this is one level deeper than allowed.
  for (int i = 0; i < kMaxXmlDepth - 1; ++i) deep += "<a>";
  for (int i = 0; i < kMaxXmlDepth - 1; ++i) deep += "</a>";
  deep += "</BkToCstmrStmt></Document>";
  std::string shallow = deep;  // the same nesting one level less deep is read
  shallow.replace(shallow.find("<a>"), 3, "");
  shallow.replace(shallow.find("</a>"), 4, "");
  // The shallow copy passes the depth check and fails only for lacking a Stmt, which places the
  // limit exactly between the two documents.
  EXPECT_EQ(error_of([&] { read_camt053(shallow, "flach.xml"); }),
            "Die Datei „flach.xml“ enthält keinen Kontoauszug (Stmt).");

  // Both documents carry a DOCTYPE and both are refused with the same text, so the refusal does
  // not depend on what their entities hold.
  std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><Document>&lol2;</Document>";
  std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Document><BkToCstmrStmt>&x;</BkToCstmrStmt></Document>";
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;  // a part of the German text
  } cases[] = {
      {"tief.xml", deep, "ungewöhnlich tief verschachtelt"},
      {"lol.xml", laughs, "Dokumenttyp-Deklaration"},
      {"extern.xml", external, "Dokumenttyp-Deklaration"},
      {"kaputt.xml", "<Document><BkToCstmrStmt>", "keine lesbare XML-Datei"},
      {"pain.xml",
       "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02\"><CstmrDrctDbtInitn/>"
       "</Document>",
       "kein Kontoauszug im Format camt.053"},
      {"usd.xml", camt_with("USD", "1.00"), "Währung „USD“"},
      {"chf_betrag.xml", camt_with("EUR", "1.00", "CHF"), "Währung „CHF“"},
      {"komma.xml", camt_with("EUR", "1,00"), "ungültiger Betrag: „1,00“"},
      {"minus.xml", camt_with("EUR", "-1.00"), "ungültiger Betrag"},
      {"drei.xml", camt_with("EUR", "1.001"), "ungültiger Betrag"},
      {"riesig.xml", camt_with("EUR", "12345678901234567.00"), "ungültiger Betrag"},
      {"leer.xml", camt_with("EUR", ""), "ungültiger Betrag"},
      {"usd.sta", mt940_with("C260305USD0,00", "2603050305C1,00NTRFNONREF"), "Währung „USD“"},
      {"betrag.sta", mt940_with("C260305EUR0,00", "2603050305C1.00NTRFNONREF"),
       "ungültiger Betrag"},
      {"ohnekomma.sta", mt940_with("C260305EUR0,00", "2603050305C100NTRFNONREF"),
       "ungültiger Betrag"},
      {"datum.sta", mt940_with("C260305EUR0,00", "2602300230C1,00NTRFNONREF"), "ungültiges Datum"},
      {"zeichen.sta", mt940_with("C260305EUR0,00", "2603050305X1,00NTRFNONREF"), "Soll oder Haben"},
      {"konto.sta", ":20:X\n:25:123/456\n:60F:C260305EUR0,00\n-\n", "Konto (:25:) unlesbar"},
      {"text.txt", "Hallo Kassenwart", "kein Kontoauszug, den Talmora lesen kann"},
  };
  // Each error must hold the case's fragment and the file name it was given, so the user can tell
  // which file failed.
  for (const auto& c : cases) {
    std::string text = error_of([&] { parse_bank_statement(c.bytes, c.name); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ": " << text;
    EXPECT_NE(text.find(c.name), std::string::npos) << c.name << ": " << text;
  }
}

TEST(BankStatementRefusals, FilesAndArchivesOverTheLimits) {
  TempDir dir;
  // One byte over the limit is refused before it is read; a folder is no statement.
  std::string big(kMaxStatementBytes + 1, ' ');
  // One byte over kMaxStatementBytes is refused and the text names the file; a folder and a
  // missing path each give some error too.
  write_bytes(dir.path() / "gross.xml", big);
  EXPECT_NE(error_of([&] { read_bank_statement(dir.path() / "gross.xml"); }).find("gross.xml"),
            std::string::npos);
  EXPECT_NE(error_of([&] { read_bank_statement(dir.path()); }), "");
  EXPECT_NE(error_of([&] { read_bank_statement(dir.path() / "fehlt.sta"); }), "");
}

// Packs `files` (entry name → content) into `zip_path`.
void zip_of(const std::filesystem::path& zip_path,
            const std::vector<std::pair<std::string, std::string>>& files) {
  // Each content goes to a numbered temporary file first because add_file takes a path; close
  // finishes the archive before any test reads it.
  TempDir parts;
  archive::ZipWriter zip(zip_path);
  int n = 0;
  for (const auto& [name, bytes] : files) {
    auto part = parts.path() / std::to_string(n++);
    write_bytes(part, bytes);
    ASSERT_TRUE(zip.add_file(name, part)) << zip.error_text();
  }
  zip.close();
}

TEST(BankStatementRefusals, ArchivesOverTheirLimits) {
  TempDir dir;
  std::string camt = talmora::testing::read_bytes(own_fixture("bank/camt053_v02.xml"));
  // Unpacked size: counted while unpacking; a small archive of zeros one byte over is refused,
  // one at the limit with a statement is read.
  size_t room = kMaxStatementBytes - camt.size();
  // room brings the unpacked total across both entries to exactly kMaxStatementBytes, e.g. with a
  // 4,000-byte statement the zero entry holds the limit less 4,000; one byte more is refused even
  // though zeros pack small.
  zip_of(dir.path() / "voll.zip", {{"a.xml", camt}, {"leer.txt", std::string(room, '\0')}});
  EXPECT_EQ(read_bank_statement(dir.path() / "voll.zip").size(), 1u);
  zip_of(dir.path() / "bombe.zip", {{"a.xml", camt}, {"leer.txt", std::string(room + 1, '\0')}});
  EXPECT_NE(
      error_of([&] { read_bank_statement(dir.path() / "bombe.zip"); }).find("größer als 64 MB"),
      std::string::npos);

  std::vector<std::pair<std::string, std::string>> many;
  // Exactly kMaxArchiveEntries entries, the first replaced by the statement, are read; the entry
  // added next takes the archive over the limit and it is refused.
  for (size_t i = 0; i < kMaxArchiveEntries; ++i) many.emplace_back(std::to_string(i), "x");
  many[0] = {"a.xml", camt};
  zip_of(dir.path() / "viele.zip", many);
  EXPECT_EQ(read_bank_statement(dir.path() / "viele.zip").size(), 1u);
  many.emplace_back("eine-zu-viel", "x");
  zip_of(dir.path() / "zuviele.zip", many);
  EXPECT_NE(
      error_of([&] { read_bank_statement(dir.path() / "zuviele.zip"); }).find("mehr als 1000"),
      std::string::npos);

  // An archive inside an archive is refused even when the inner one holds a readable statement.
  zip_of(dir.path() / "innen.zip", {{"a.xml", camt}});
  zip_of(dir.path() / "aussen.zip",
         {{"innen.zip", talmora::testing::read_bytes(dir.path() / "innen.zip")}});
  EXPECT_NE(
      error_of([&] { read_bank_statement(dir.path() / "aussen.zip"); }).find("weiteres Archiv"),
      std::string::npos);
  // An archive with no statement in it is an error, not an empty list.
  zip_of(dir.path() / "ohne.zip", {{"liesmich.txt", "nichts"}});
  EXPECT_NE(
      error_of([&] { read_bank_statement(dir.path() / "ohne.zip"); }).find("keinen Kontoauszug"),
      std::string::npos);
}

}  // namespace
}  // namespace talmora::bank

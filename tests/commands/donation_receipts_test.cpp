// Donation receipts: the tax data they need, their layout read back with poppler, the register
// with its numbers and stored copies, and collective receipts for a year.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/ids.hpp"
#include "services/pdf_reader.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

namespace fs = std::filesystem;
using testing::PdfDoc;
using testing::PdfWord;
using testing::read_bytes;

// Right edge of the text area in mm, used both by the margin check and by the right-alignment
// check for amounts on the list page.
constexpr double kRightMarginMm = 185.0;

// A complete, valid set of tax settings, written as string key/value pairs through set_setting.
// tax_fees_confirmable is "false" here, so membership-fee receipts are refused until a test
// changes it.
const std::pair<const char*, const char*> kTaxData[] = {
    {"tax_office", "Musterstadt"},
    {"tax_number", "12/345/67890"},
    {"tax_notice_kind", "exemption_notice"},
    {"tax_notice_date", "2025-06-01"},
    {"tax_purposes", "Förderung des Sports"},
    {"tax_fees_confirmable", "false"},
};

// The constructor pins "today" to 20.10.2026 before anything is created. It sets up a club and a
// donor whose full addresses appear in the receipt header. Tax data is not set here; each test
// calls set_tax_data or leaves it out on purpose.
class DonationReceiptTest : public testing::AppTest {
 protected:
  std::string club;
  std::string donor;

  DonationReceiptTest() {
    set_now("2026-10-20T10:00:00Z");
    club = call("create_club", {{"club",
                                 {{"name", "TSV Musterstadt 1920 e.V."},
                                  {"club_type", "sportverein"},
                                  {"address_street", "Hauptstraße 1"},
                                  {"address_zip", "12345"},
                                  {"address_city", "Musterstadt"}}}})["id"];
    donor = make_member(
        club, "Jürgen", "Weiß",
        {{"address_street", "Lindenallee 7"}, {"address_zip", "54321"}, {"address_city", "Köln"}});
  }

  // Writes all of kTaxData for the club; a test can overwrite single keys afterwards with set.
  void set_tax_data(const std::string& club_id) {
    for (const auto& [key, value] : kTaxData) set(club_id, key, value);
  }
  void set(const std::string& club_id, const std::string& key, const std::string& value) {
    call("set_setting", {{"clubId", club_id}, {"key", key}, {"value", value}});
  }

  // Every PDF goes to the fixture's temporary folder, and by default to the same name, so each
  // issue replaces the previous output file.
  fs::path out(const std::string& name = "quittung.pdf") { return dir.path() / name; }

  // Defaults are a plain donation dated 2026-10-10, ten days before the pinned today; entries in
  // change replace defaults key by key. waivesExpenses is not sent by default.
  Json receipt_args(int64_t cents, Json change = Json::object()) {
    Json a = {{"clubId", club},           {"memberId", donor},
              {"amountCents", cents},     {"donationDate", "2026-10-10"},
              {"isMembershipFee", false}, {"path", out().string()}};
    for (auto& [k, v] : change.items()) a[k] = v;
    return a;
  }
  Json issue(int64_t cents, Json change = Json::object()) {
    return call("export_donation_receipt_pdf", receipt_args(cents, std::move(change)));
  }

  // Receipt numbers in the order list_donation_receipts returns them; the year filter is sent only
  // when a year is given.
  std::vector<std::string> numbers(std::optional<int> year = std::nullopt) {
    Json args = {{"clubId", club}};
    if (year) args["year"] = *year;
    std::vector<std::string> out;
    for (const auto& r : call("list_donation_receipts", args)) out.push_back(r["number"]);
    return out;
  }
};

// The words of a page read in lines from the top, each line left to right, joined by blanks.
std::string reading_text(const PdfDoc& pdf, int page, double min_x = 0) {
  // Words left of min_x (minus 0.1 mm tolerance) are dropped, so a caller can read only a
  // right-hand column.
  std::vector<PdfWord> words;
  for (const PdfWord& w : pdf.words()) {
    if (w.page == page && w.x_mm >= min_x - 0.1) words.push_back(w);
  }
  std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
    // Words whose y differs by at most 0.1 mm count as one line and sort by x. Otherwise a larger
    // y_mm sorts first, so y grows up the page and the top line comes first.
    if (std::abs(a.y_mm - b.y_mm) > 0.1) return a.y_mm > b.y_mm;
    return a.x_mm < b.x_mm;
  });
  std::string text;
  // Lines and words are joined with single blanks, so a word broken at a line end reads back as
  // "teil- rest".
  for (const PdfWord& w : words) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

// Nothing passes the right margin, and no two lines print over each other.
void expect_inside_and_apart(const PdfDoc& pdf) {
  // The margin bounds are 185 mm right (plus 0.2 tolerance), 24.9 mm left and 15 mm bottom.
  for (const PdfWord& w : pdf.words()) {
    EXPECT_LE(w.right_mm, kRightMarginMm + 0.2) << w.text << " on page " << w.page;
    EXPECT_GE(w.x_mm, 24.9) << w.text;
    EXPECT_GE(w.y_mm, 15.0) << w.text;
  }
  const auto& words = pdf.words();
  // Compares every pair of words on a page. Words on the same line must not overlap horizontally,
  // and neither may words on lines less than 2.5 mm apart, which catches lines printed over each
  // other. The 0.05 mm slack lets words that merely touch pass.
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const PdfWord& a = words[i];
      const PdfWord& b = words[j];
      if (a.page != b.page) continue;
      double dy = std::abs(a.y_mm - b.y_mm);
      bool overlap_x = a.x_mm < b.right_mm - 0.05 && b.x_mm < a.right_mm - 0.05;
      if (dy < 0.1) {
        EXPECT_FALSE(overlap_x) << a.text << " / " << b.text;
      } else if (dy < 2.5) {
        EXPECT_FALSE(overlap_x) << "lines too close: " << a.text << " / " << b.text;
      }
    }
  }
}

// --- The club's tax data ---

TEST_F(DonationReceiptTest, WithoutTaxDataTheReceiptIsRefusedNamingWhatIsMissing) {
  // Each case uses a fresh club and member. The error must mention "Steuerbegünstigung" and list
  // the missing items in a fixed order of up to six.
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    std::string missing;
  } cases[] = {
      {{},
       "Es fehlt: Finanzamt, Steuernummer, Art des Bescheids, Datum des Bescheids, "
       "steuerbegünstigte Zwecke, ob Mitgliedsbeiträge bestätigt werden dürfen."},
      {{{"tax_office", "Musterstadt"}, {"tax_purposes", "Sport"}},
       "Es fehlt: Steuernummer, Art des Bescheids, Datum des Bescheids, ob Mitgliedsbeiträge "
       "bestätigt werden dürfen."},
      // Blank, unknown or malformed values count as missing.
      {{{"tax_office", "Musterstadt"},
        {"tax_number", "  "},
        {"tax_notice_kind", "irgendwas"},
        {"tax_notice_date", "01.06.2025"},
        {"tax_purposes", "Sport"},
        {"tax_fees_confirmable", "vielleicht"}},
       "Es fehlt: Steuernummer, Art des Bescheids, Datum des Bescheids, ob Mitgliedsbeiträge "
       "bestätigt werden dürfen."},
      {{{"tax_office", "Musterstadt"},
        {"tax_number", "1"},
        {"tax_notice_kind", "assessment_60a"},
        {"tax_notice_date", "2026-02-30"},
        {"tax_purposes", "Sport"},
        {"tax_fees_confirmable", "true"}},
       "Es fehlt: Datum des Bescheids."},
  };
  for (const Case& c : cases) {
    // The case's index, from &c - cases, keeps the club names distinct.
    std::string other = make_club("Verein " + std::to_string(&c - cases));
    std::string member = make_member(other, "Eva", "Muster");
    for (const auto& [k, v] : c.settings) set(other, k, v);
    std::string error = call_error("export_donation_receipt_pdf",
                                   receipt_args(5000, {{"clubId", other}, {"memberId", member}}));
    EXPECT_NE(error.find("Steuerbegünstigung"), std::string::npos) << error;
    EXPECT_NE(error.find(c.missing), std::string::npos) << error;
    // A refused receipt writes no output file; after all cases the register is empty and its
    // storage folder holds nothing.
    EXPECT_FALSE(fs::exists(out()));
  }
  EXPECT_EQ(count("donation_receipts"), 0);
  EXPECT_TRUE(fs::is_empty(data_dir / "donation_receipts"));
}

// Tests the age limits at the boundary: a notice exactly five years old (exemption) or three years
// old (§ 60a) is accepted, one day older is refused, and a notice dated today is accepted while
// tomorrow's is refused. That leaves three issued receipts.
TEST_F(DonationReceiptTest, ANoticeTooOldForTheTaxOfficeIsRefusedOnBothSidesOfTheLimit) {
  set_tax_data(club);
  struct Case {
    const char* kind;
    const char* date;
    bool accepted;
  } cases[] = {
      // Today is 20.10.2026: five years for an exemption notice, three under § 60a AO.
      {"exemption_notice", "2021-10-20", true}, {"exemption_notice", "2021-10-19", false},
      {"assessment_60a", "2023-10-20", true},   {"assessment_60a", "2023-10-19", false},
      {"exemption_notice", "2026-10-20", true}, {"exemption_notice", "2026-10-21", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.date);
    set(club, "tax_notice_kind", c.kind);
    set(club, "tax_notice_date", c.date);
    if (c.accepted) {
      issue(5000);
    } else {
      std::string error = call_error("export_donation_receipt_pdf", receipt_args(5000));
      // Depending on the side of the limit, the refusal names either the age or a future date.
      EXPECT_TRUE(error.find("älter als") != std::string::npos ||
                  error.find("in der Zukunft") != std::string::npos)
          << error;
    }
  }
  EXPECT_EQ(count("donation_receipts"), 3);
}

// --- The receipt ---

TEST_F(DonationReceiptTest, TheReceiptCarriesTheTaxDataGermanDatesAndItsNumber) {
  set_tax_data(club);
  Json row = issue(5000);
  // The first receipt of a club in 2026 is numbered year, dash, four-digit counter.
  EXPECT_EQ(row["number"], "2026-0001");
  PdfDoc pdf(out());
  EXPECT_EQ(pdf.title(), "Zuwendungsbestätigung 2026-0001");
  std::string text = reading_text(pdf, 1);
  for (const char* expected : {
           "Aussteller (Verein): TSV Musterstadt 1920 e.V. Hauptstraße 1 12345 Musterstadt",
           "Name und Anschrift des Zuwendenden: Jürgen Weiß Lindenallee 7 54321 Köln",
           "in Ziffern: 50,00 EUR - in Buchstaben: fünfzig Euro",
           "Tag der Zuwendung: 10.10.2026",
           "Es handelt sich nicht um den Verzicht auf Erstattung von Aufwendungen. Es handelt "
           "sich um eine Geldzuwendung.",
           "Wir sind wegen Förderung gemeinnütziger Zwecke (Förderung des Sports) nach dem "
           "letzten uns zugegangenen Freistellungsbescheid des Finanzamtes Musterstadt, StNr. "
           "12/345/67890, vom 01.06.2025 von der Körperschaftsteuer befreit.",
           "Es wird bestätigt, dass die Zuwendung nur zur Förderung der satzungsmäßigen Zwecke "
           "des Vereins verwendet wird.",
           "nicht um Mitgliedsbeiträge, sonstige Mitgliedsumlagen oder Aufnahmegebühren",
           "12345 Musterstadt, den 20.10.2026 Ort, Datum, Unterschrift",
           "Bestätigungsnummer: 2026-0001",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n--- in ---\n" << text;
  }
  EXPECT_EQ(text.find("2026-10-10"), std::string::npos);
  expect_inside_and_apart(pdf);
}

TEST_F(DonationReceiptTest, KindWaiverAndNoticeKindChangeTheirLines) {
  set_tax_data(club);
  set(club, "tax_fees_confirmable", "true");
  set(club, "tax_notice_kind", "assessment_60a");
  struct Case {
    bool fee;
    bool waiver;
    std::string statements;
  } cases[] = {
      {false, true,
       "Es handelt sich um den Verzicht auf Erstattung von Aufwendungen. Es handelt sich um "
       "eine Geldzuwendung."},
      {true, false,
       "Es handelt sich um den Verzicht auf Erstattung von Aufwendungen: Nein Es handelt sich um "
       "einen Mitgliedsbeitrag."},
      {true, true,
       "Es handelt sich um den Verzicht auf Erstattung von Aufwendungen: Ja Es handelt sich um "
       "einen Mitgliedsbeitrag."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    // Every case writes to the same out() path and reads it back right after its own issue.
    Json row = issue(12345, {{"isMembershipFee", c.fee}, {"waivesExpenses", c.waiver}});
    EXPECT_EQ(row["kind"], c.fee ? "membership_fee" : "donation");
    // waives_expenses is stored as the integer 1 or 0.
    EXPECT_EQ(row["waives_expenses"], c.waiver ? 1 : 0);
    std::string text = reading_text(PdfDoc(out()), 1);
    EXPECT_NE(text.find(c.statements), std::string::npos) << text;
    EXPECT_NE(text.find("wurde vom Finanzamt Musterstadt, StNr. 12/345/67890, mit Bescheid vom "
                        "01.06.2025 nach § 60a AO gesondert festgestellt. Wir fördern nach "
                        "unserer Satzung gemeinnützige Zwecke: Förderung des Sports."),
              std::string::npos)
        << text;
    // Where fees may be confirmed, the receipt does not certify the opposite.
    EXPECT_EQ(text.find("nicht um Mitgliedsbeiträge"), std::string::npos);
  }
}

TEST_F(DonationReceiptTest, MembershipFeesAreRefusedWhereTheClubMayNotConfirmThem) {
  set_tax_data(club);
  std::string error =
      call_error("export_donation_receipt_pdf", receipt_args(5000, {{"isMembershipFee", true}}));
  EXPECT_NE(error.find("Mitgliedsbeiträge dürfen für diesen Verein nicht bestätigt werden"),
            std::string::npos);
  EXPECT_EQ(count("donation_receipts"), 0);
}

TEST_F(DonationReceiptTest, AmountsAndDatesOutsideWhatCanBeConfirmedAreRefused) {
  set_tax_data(club);
  struct Case {
    Json change;
    std::string error;
  } cases[] = {
      {{{"amountCents", 0}}, "Der Betrag muss größer als 0,00 € sein."},
      {{{"amountCents", -100}}, "Der Betrag muss größer als 0,00 € sein."},
      {{{"amountCents", 100000000000}}, "Der Betrag darf höchstens 999.999.999,99 € betragen."},
      {{{"donationDate", "10.10.2026"}}, "Ungültiges Datum der Zuwendung"},
      {{{"donationDate", "2026-02-29"}}, "Ungültiges Datum der Zuwendung"},
      {{{"donationDate", "2026-10-21"}}, "Das Datum der Zuwendung liegt in der Zukunft."},
      {{{"memberId", "unbekannt"}}, "Mitglied nicht gefunden"},
      {{{"clubId", "unbekannt"}}, "Verein nicht gefunden"},
  };
  for (const Case& c : cases) {
    std::string error = call_error("export_donation_receipt_pdf", receipt_args(5000, c.change));
    // Messages are compared by prefix, since some carry further detail after the first sentence.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.change.dump();
  }
  std::string stranger = make_member(make_club("Anderer Verein"), "Fremd", "Mitglied");
  // A member of another club is refused with exactly this message.
  EXPECT_EQ(call_error("export_donation_receipt_pdf", receipt_args(5000, {{"memberId", stranger}})),
            "Das Mitglied gehört nicht zu diesem Verein.");
  // Both sides of the limits are printed.
  issue(1);
  // The largest amount is issued on the pinned today, showing today itself is not "in the future".
  issue(99999999999, {{"donationDate", "2026-10-20"}});
  EXPECT_EQ(count("donation_receipts"), 2);
}

TEST_F(DonationReceiptTest, LongAmountsInWordsWrapInsideTheMargins) {
  set_tax_data(club);
  struct Case {
    int64_t cents;
    // Cases include words long enough to be broken with a hyphen: 98765432 cents is 987654,32 €.
    // 100000000 cents is exactly one million euro, printed with no cent part.
    std::string words;  // as read back, a hyphen ending a broken line followed by a blank
  } cases[] = {
      {1777777, "siebzehntausendsiebenhundertsiebenundsiebzig Euro und siebenundsiebzig Cent"},
      {98765432,
       "neunhundertsiebenundachtzigtausendsechshundert- vierundfünfzig Euro und zweiunddreißig "
       "Cent"},
      {99999999999,
       "neunhundertneunundneunzig Millionen neunhundertneunundneunzigtausendneunhundert- "
       "neunundneunzig Euro und neunundneunzig Cent"},
      {100000000, "eine Million Euro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cents);
    issue(c.cents);
    PdfDoc pdf(out());
    ASSERT_EQ(pdf.pages(), 1);
    expect_inside_and_apart(pdf);
    // The words stand beside the label, and the date comes after their last line.
    std::string text = reading_text(pdf, 1, 85);
    std::size_t at = text.find(c.words);
    ASSERT_NE(at, std::string::npos) << text;
    // The date must start exactly one blank after the words end, so no other text falls between
    // them.
    EXPECT_EQ(text.find("10.10.2026"), at + c.words.size() + 1) << text;
  }
}

TEST_F(DonationReceiptTest, LongNamesAddressesAndPurposesWrapAndPushTheRestDown) {
  set_tax_data(club);
  std::string purposes;
  // Twelve repetitions plus "Ende" make the purposes run over many lines.
  for (int i = 0; i < 12; ++i) {
    purposes += "Förderung des Sports, der Jugendhilfe und der Heimatpflege im Landkreis, ";
  }
  purposes += "Ende";
  set(club, "tax_purposes", purposes);
  set(club, "tax_office", "Musterstadt-Land mit Außenstelle Beispielhausen an der Musteraue");
  call("update_club", {{"id", club},
                       {"data",
                        {{"name",
                          "Turn- und Sportverein Musterstadt-Beispielhausen von 1920 "
                          "e.V., Abteilung Leichtathletik und Breitensport"}}}});
  std::string long_member = make_member(
      club, "Maximiliane-Friederike-Anastasia-Konstanze",
      "von und zu Hohenberg-Schwarzenfeld-Langenbrück-Oberweißbach-Niederfüllbach",
      {{"address_street",
        "Wilhelm-Heinrich-Friedrich-von-Oberhausen-Straße 123a, Hinterhaus, 3. OG links, c/o "
        "Familie Mustermann-Beispielfrau"},
       {"address_zip", "54321"},
       {"address_city", "Sankt Bartholomä am Königssee im Berchtesgadener Land"}});
  issue(98765432, {{"memberId", long_member}});
  PdfDoc pdf(out());
  expect_inside_and_apart(pdf);
  std::string text;
  // Long texts may push the receipt onto further pages, so the text of every page is joined.
  for (int page = 1; page <= pdf.pages(); ++page) text += " " + reading_text(pdf, page);
  // Each string must appear as one run; any break inside it must fall at a blank, which
  // reading_text reads back as a blank.
  for (const std::string& expected :
       {std::string("Maximiliane-Friederike-Anastasia-Konstanze von und zu "
                    "Hohenberg-Schwarzenfeld-Langenbrück-Oberweißbach-Niederfüllbach"),
        std::string("Sankt Bartholomä am Königssee im Berchtesgadener Land"),
        std::string("Abteilung Leichtathletik und Breitensport"), purposes,
        std::string("Bestätigungsnummer: 2026-0001")}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

// --- The register ---

TEST_F(DonationReceiptTest, NumbersRunPerClubAndYearAndAreNeverReused) {
  set_tax_data(club);
  for (int i = 0; i < 3; ++i) issue(1000 + i);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"2026-0003", "2026-0002", "2026-0001"}));

  // Deleting the newest receipt does not free its number; neither does deleting the member.
  Json list = call("list_donation_receipts", {{"clubId", club}});
  // list[0] is 2026-0003, the newest, since the list is newest first.
  call("delete_donation_receipt", {{"receiptId", list[0]["id"]}});
  EXPECT_EQ(issue(500)["number"], "2026-0004");
  call("delete_member", {{"id", donor}});
  EXPECT_EQ(numbers(), (std::vector<std::string>{"2026-0004", "2026-0002", "2026-0001"}));
  Json kept = call("list_donation_receipts", {{"clubId", club}});
  // Deleting the member clears the link but keeps the donor name as printed.
  EXPECT_TRUE(kept[0]["member_id"].is_null());
  EXPECT_EQ(kept[0]["donor_name"], "Jürgen Weiß");

  // Another club counts on its own; a new year starts at 1.
  std::string other = make_club("Zweiter Verein");
  set_tax_data(other);
  std::string member = make_member(other, "Eva", "Muster");
  EXPECT_EQ(call("export_donation_receipt_pdf",
                 receipt_args(100, {{"clubId", other}, {"memberId", member}}))["number"],
            "2026-0001");
  // Moving the clock into 2027 restarts the counter at 0001; the first club's 2026 list is
  // unaffected and it has nothing in 2027.
  set_now("2027-01-02T10:00:00Z");
  EXPECT_EQ(call("export_donation_receipt_pdf",
                 receipt_args(100, {{"clubId", other}, {"memberId", member}}))["number"],
            "2027-0001");
  EXPECT_EQ(numbers(2026), (std::vector<std::string>{"2026-0004", "2026-0002", "2026-0001"}));
  EXPECT_TRUE(numbers(2027).empty());
}

TEST_F(DonationReceiptTest, TheDuplicateIsByteIdenticalToTheIssuedCopy) {
  set_tax_data(club);
  Json row = issue(4711);
  std::string issued = read_bytes(out());
  // rfind at position 0 tests that the file starts with the PDF header.
  ASSERT_EQ(issued.rfind("%PDF", 0), 0u);
  // A copy of the issued PDF is kept in data_dir/donation_receipts under the row's file_name.
  EXPECT_EQ(read_bytes(data_dir / "donation_receipts" / row["file_name"].get<std::string>()),
            issued);

  // Later changes to the member or the tax data do not touch the copy.
  call("update_member", {{"id", donor}, {"data", {{"last_name", "Neuname"}}}});
  set(club, "tax_office", "Anderswo");
  fs::path duplicate = out("duplikat.pdf");
  // The duplicate is the stored copy, not a new rendering: the renamed member and changed tax
  // office do not show up, and the bytes match.
  EXPECT_EQ(call("export_donation_receipt_duplicate",
                 {{"receiptId", row["id"]}, {"path", duplicate.string()}}),
            Json(nullptr));
  EXPECT_EQ(read_bytes(duplicate), issued);

  EXPECT_EQ(call_error("export_donation_receipt_duplicate",
                       {{"receiptId", "unbekannt"}, {"path", duplicate.string()}}),
            "Zuwendungsbestätigung nicht gefunden");
}

TEST_F(DonationReceiptTest, AFailedWriteLeavesNoReceiptAndNoNumberTaken) {
  set_tax_data(club);
  std::string error = call_error("export_donation_receipt_pdf",
                                 receipt_args(5000, {{"path", (dir.path() / "fehlt" / "x.pdf")}}));
  EXPECT_NE(error.find("Datei oder Ordner nicht gefunden"), std::string::npos) << error;
  EXPECT_EQ(count("donation_receipts"), 0);
  EXPECT_TRUE(fs::is_empty(data_dir / "donation_receipts"));
  // The failed attempt took no number, so the next receipt still gets 0001.
  EXPECT_EQ(issue(5000)["number"], "2026-0001");
}

TEST_F(DonationReceiptTest, ErasureKeepsTheReceiptsAndTheExportListsThem) {
  set_tax_data(club);
  issue(2500);
  fs::path json = out("daten.json");
  // The personal-data export lists the member's receipts with number, amount in cents and ISO
  // donation date.
  call("export_member_data_dsgvo", {{"memberId", donor}, {"path", json.string()}});
  Json exported = Json::parse(read_bytes(json));
  ASSERT_EQ(exported["donation_receipts"].size(), 1u);
  EXPECT_EQ(exported["donation_receipts"][0]["number"], "2026-0001");
  EXPECT_EQ(exported["donation_receipts"][0]["amount"], 2500);
  EXPECT_EQ(exported["donation_receipts"][0]["donation_date"], "2026-10-10");

  // The member is set to exited before anonymize_member is called.
  call("update_member", {{"id", donor}, {"data", {{"status", "exited"}}}});
  call("anonymize_member", {{"id", donor}});
  Json list = call("list_donation_receipts", {{"clubId", club}});
  ASSERT_EQ(list.size(), 1u);
  // After anonymizing, the receipt keeps its member link, the printed donor name and its stored
  // file.
  EXPECT_EQ(list[0]["member_id"], donor);
  EXPECT_EQ(list[0]["donor_name"], "Jürgen Weiß");
  EXPECT_TRUE(fs::exists(data_dir / "donation_receipts" / list[0]["file_name"].get<std::string>()));
}

// --- Collective receipts ---

class CollectiveReceiptTest : public DonationReceiptTest {
 protected:
  std::string category;

  CollectiveReceiptTest() {
    set_tax_data(club);
    set(club, "tax_fees_confirmable", "true");
    category = call("create_fee_category", {{"category",
                                             {{"club_id", club},
                                              {"name", "Beitrag"},
                                              {"amount", 4000},
                                              {"interval", "quarterly"}}}})["id"];
  }

  // Inserts the fee directly, using paid_date as period start, period end and due date. paid_date
  // and paid_amount are filled only when the status is 'paid'; otherwise the CASE expressions
  // leave them NULL.
  void fee(const std::string& member, const std::string& paid_date, int64_t amount,
           const std::string& status = "paid") {
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, status, due_date, paid_date, paid_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?5, "
        "?6, ?5, CASE WHEN ?6 = 'paid' THEN ?5 END, CASE WHEN ?6 = 'paid' THEN ?4 END)",
        {new_uuid(), member, category, amount, paid_date, status});
  }
  // Books through create_cashbook_entry, linked to the member, with the fiscal year taken from the
  // date's first four characters.
  void booking(const std::string& member, const std::string& date, int64_t amount,
               const std::string& type = "income") {
    call("create_cashbook_entry", {{"entry",
                                    {{"club_id", club},
                                     {"date", date},
                                     {"description", "Spende"},
                                     {"category", "Spenden"},
                                     {"amount", amount},
                                     {"entry_type", type},
                                     {"fiscal_year", std::stoi(date.substr(0, 4))},
                                     {"member_id", member}}}});
  }
};

TEST_F(CollectiveReceiptTest, ThreeFeesAndADonationWithTheirTotalAndAListPage) {
  fee(donor, "2026-01-15", 4000);
  fee(donor, "2026-04-15", 4000);
  fee(donor, "2026-07-15", 4000);
  booking(donor, "2026-05-01", 25050);
  // Not part of 2026's receipt: another year, an open fee, an expense.
  fee(donor, "2025-12-30", 4000);
  fee(donor, "2026-10-15", 4000, "open");
  booking(donor, "2026-06-01", 999, "expense");

  Json row =
      call("export_collective_donation_receipt_pdf",
           {{"clubId", club}, {"memberId", donor}, {"year", 2026}, {"path", out().string()}});
  EXPECT_EQ(row["kind"], "collective");
  EXPECT_EQ(row["amount"], 37050);
  EXPECT_EQ(row["period_year"], 2026);
  EXPECT_EQ(row["number"], "2026-0001");

  PdfDoc pdf(out());
  // Page 1 is the receipt and page 2 the list of payments, sorted by date across fees and
  // donations, ending in the total.
  ASSERT_EQ(pdf.pages(), 2);
  expect_inside_and_apart(pdf);
  std::string first = reading_text(pdf, 1);
  for (const char* expected :
       {"Sammelbestätigung über Geldzuwendungen/Mitgliedsbeiträge",
        "in Ziffern: 370,50 EUR - in Buchstaben: dreihundertsiebzig Euro und fünfzig Cent",
        "Zeitraum der Sammelbestätigung: 01.01.2026 - 31.12.2026",
        "Es handelt sich um Geldzuwendungen und Mitgliedsbeiträge.",
        "keine weiteren Bestätigungen"}) {
    EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
  }
  std::string list = reading_text(pdf, 2);
  EXPECT_NE(list.find("Anlage zur Sammelbestätigung Nr. 2026-0001"), std::string::npos) << list;
  EXPECT_NE(list.find("15.01.2026 Mitgliedsbeitrag nein 40,00 EUR 15.04.2026 Mitgliedsbeitrag "
                      "nein 40,00 EUR 01.05.2026 Geldzuwendung nein 250,50 EUR 15.07.2026 "
                      "Mitgliedsbeitrag nein 40,00 EUR Gesamtsumme 370,50 EUR"),
            std::string::npos)
      << list;
  // Amounts line up at the right margin.
  for (const PdfWord& w : pdf.words()) {
    if (w.page == 2 && w.text == "EUR") {
      EXPECT_NEAR(w.right_mm, kRightMarginMm, 0.3);
    }
  }
}

// With fees not confirmable, only the 1000-cent booking is counted, and the statement names
// donations alone.
TEST_F(CollectiveReceiptTest, FeesAreLeftOutWhereTheClubMayNotConfirmThem) {
  set(club, "tax_fees_confirmable", "false");
  fee(donor, "2026-01-15", 4000);
  booking(donor, "2026-05-01", 1000);
  Json row =
      call("export_collective_donation_receipt_pdf",
           {{"clubId", club}, {"memberId", donor}, {"year", 2026}, {"path", out().string()}});
  EXPECT_EQ(row["amount"], 1000);
  std::string first = reading_text(PdfDoc(out()), 1);
  EXPECT_NE(first.find("Es handelt sich um Geldzuwendungen."), std::string::npos);
}

// A candidate needs at least one paid fee or income booking in the year. Nils has none, Otto only
// an open fee and the donor only a 2025 booking, so Paula alone remains: 2 payments, 4000 + 500 =
// 4500 cents.
TEST_F(CollectiveReceiptTest, CandidatesAreTheMembersWithPaymentsAndNobodyElse) {
  std::string nobody = make_member(club, "Nils", "Nichts");
  std::string only_open = make_member(club, "Otto", "Offen");
  std::string payer = make_member(club, "Paula", "Zahler", {{"member_number", "0042"}});
  fee(only_open, "2026-03-01", 4000, "open");
  fee(payer, "2026-03-01", 4000);
  booking(payer, "2026-03-02", 500);
  booking(donor, "2025-12-31", 700);  // last year only

  Json candidates = call("list_collective_receipt_candidates", {{"clubId", club}, {"year", 2026}});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0]["member_id"], payer);
  EXPECT_EQ(candidates[0]["payment_count"], 2);
  EXPECT_EQ(candidates[0]["total_amount"], 4500);
  // The suggested file name is built from the year, last name, first name and member number.
  EXPECT_EQ(candidates[0]["file_name"], "Sammelbestaetigung_2026_Zahler_Paula_0042.pdf");

  std::string error = call_error(
      "export_collective_donation_receipt_pdf",
      {{"clubId", club}, {"memberId", nobody}, {"year", 2026}, {"path", out().string()}});
  // Asking for a member with no payments names the member and the year, and registers nothing.
  EXPECT_EQ(error,
            "Für Nils Nichts sind im Jahr 2026 keine Zahlungen verbucht, die bestätigt "
            "werden können.");
  EXPECT_EQ(count("donation_receipts"), 0);
}

// --- The member link of the cash book ---

TEST_F(CollectiveReceiptTest, CashBookEntriesLinkOnlyMembersOfTheirClub) {
  booking(donor, "2026-05-01", 1000);
  Json book = call("get_cashbook", {{"clubId", club}, {"year", 2026}});
  ASSERT_EQ(book["entries"].size(), 1u);
  // The cash book returns the linked member's id together with the full name.
  EXPECT_EQ(book["entries"][0]["member_id"], donor);
  EXPECT_EQ(book["entries"][0]["member_name"], "Jürgen Weiß");

  std::string id = book["entries"][0]["id"];
  // An empty member_id clears the link, and the name goes with it.
  call("update_cashbook_entry", {{"id", id}, {"data", {{"member_id", ""}}}});
  book = call("get_cashbook", {{"clubId", club}, {"year", 2026}});
  EXPECT_TRUE(book["entries"][0]["member_id"].is_null());
  EXPECT_TRUE(book["entries"][0]["member_name"].is_null());

  std::string stranger = make_member(make_club("Anderer Verein"), "Fremd", "Mitglied");
  // Both update and create refuse a member of another club.
  EXPECT_EQ(call_error("update_cashbook_entry", {{"id", id}, {"data", {{"member_id", stranger}}}}),
            "Das Mitglied gehört nicht zu diesem Verein.");
  EXPECT_EQ(call_error("create_cashbook_entry", {{"entry",
                                                  {{"club_id", club},
                                                   {"date", "2026-05-01"},
                                                   {"description", "x"},
                                                   {"category", "Spenden"},
                                                   {"amount", 1},
                                                   {"entry_type", "income"},
                                                   {"fiscal_year", 2026},
                                                   {"member_id", stranger}}}}),
            "Das Mitglied gehört nicht zu diesem Verein.");
}

// --- A version-1 data folder ---

TEST(DonationReceiptMigration, VersionOneDataGetsTheRegisterAndIssuesReceipts) {
  // A version-1 database is copied into a temporary folder and opened with open_app_db, which must
  // bring it up to the register schema and create the receipt storage folder.
  testing::TempDir tmp;
  fs::copy_file(testing::own_fixture("v1/fennick.db"), tmp.path() / "fennick.db");
  auto app = open_app_db(tmp.path());
  Db db = app->db();
  const int64_t entries = db.query_int("SELECT COUNT(*) FROM cashbook_entries");
  ASSERT_GT(entries, 0);
  // Every booking is there, none linked to a member yet; the register starts empty.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM cashbook_entries WHERE member_id IS NULL"), entries);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM donation_receipts"), 0);
  EXPECT_TRUE(fs::is_directory(tmp.path() / "donation_receipts"));

  // Commands go straight through dispatch; a failed call reports the name and the returned value.
  auto run = [&](std::string_view name, const Json& args) {
    CallResult r = dispatch(*app, name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.value.dump();
    return r.value;
  };
  // Takes the first club by name and its first member by member number; the fixture must contain
  // both, since the optionals are dereferenced unchecked.
  std::string club = *db.query_opt_text("SELECT id FROM clubs ORDER BY name LIMIT 1");
  std::string member = *db.query_opt_text(
      "SELECT id FROM club_members WHERE club_id = ?1 ORDER BY member_number LIMIT 1", {club});
  for (const auto& [key, value] : kTaxData) {
    run("set_setting", {{"clubId", club}, {"key", key}, {"value", value}});
  }
  // This test does not pin the clock, so the expected number is built from the app's current local
  // year.
  LocalDate today = app->today_local();
  Json row = run("export_donation_receipt_pdf", {{"clubId", club},
                                                 {"memberId", member},
                                                 {"amountCents", 5000},
                                                 {"donationDate", "2025-06-01"},
                                                 {"isMembershipFee", false},
                                                 {"path", (tmp.path() / "quittung.pdf").string()}});
  EXPECT_EQ(row["number"], std::to_string(today.year) + "-0001");
}

}  // namespace
}  // namespace talmora

/*
 * Builds cash reports and member lists through the export_cashbook_pdf and export_member_list_pdf
 * commands, then reads each written PDF back with PdfDoc and checks every text's page, position in
 * millimetres, size and boldness, along with the horizontal rules and the page breaks. Expected
 * positions come from a fixed layout: the title sits at 277 mm, the subtitle 20 pt below it and
 * the column headers 45 pt below it. A rule runs 3 pt under the headers, and rows follow every 14
 * pt starting at kFirstRowPt. The ReportsTest fixture pins the clock, inserts cash-book rows
 * straight into the database and writes every report to one file in its temporary directory, which
 * each export replaces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "services/pdf_reader.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using testing::PdfDoc;

// Points per millimetre; text positions are checked in millimetres and rules in points, and
// dividing by this moves between them, e.g. 20 mm is 56.69292 pt, the left end of every rule
// below.
constexpr double kPt = 2.834646;
constexpr double kTopPt = 277 * kPt;   // 785.1969
constexpr double kSubtitle = 269.944;  // 277 mm - 20 pt
constexpr double kHeader = 261.125;    // 277 mm - 45 pt
// Baseline of the first table row in points: 14 pt below the header rule at 737.1969 pt, which
// lies 3 pt under the column headers at 740.1969 pt (277 mm minus 45 pt).
constexpr double kFirstRowPt = 723.1969;
// Turns a zero-based row index into its baseline in millimetres, rows falling 14 pt apart;
// row_mm(45) is (723.1969 - 630) / kPt, i.e. 93.1969 pt.
double row_mm(int k) {
  return (kFirstRowPt - 14 * k) / kPt;
}

// One expected text: where it starts, its size and face.
struct Placed {
  // One-based, as PdfDoc counts pages.
  int page;
  // Start of the text in millimetres; y grows upwards, so later rows have smaller y.
  double x_mm;
  double y_mm;
  std::string text;
  // Font size in points, compared with a tolerance of 0.05 pt.
  double size;
  bool bold;
};

// Finds the cell that starts at the given point and compares its whole text, its size and its
// face; a missing cell is reported once and ends the check, so no lookups run on an empty result.
void expect_placed(const PdfDoc& pdf, const Placed& p) {
  auto cell = pdf.cell_at(p.page, p.x_mm, p.y_mm);
  if (!cell) {
    ADD_FAILURE() << "nothing at page " << p.page << " (" << p.x_mm << ", " << p.y_mm
                  << ") mm, wanted " << p.text;
    return;
  }
  EXPECT_EQ(cell->text, p.text) << "at (" << p.x_mm << ", " << p.y_mm << ")";
  EXPECT_NEAR(cell->size_pt, p.size, 0.05) << p.text;
  // is_bold yields an optional, so an empty answer fails instead of matching either face.
  EXPECT_EQ(pdf.is_bold(p.page, p.x_mm, p.y_mm, p.text), std::optional<bool>(p.bold)) << p.text;
}

// Checks that the segment at this index, in drawing order, is a horizontal rule on the given page
// from x1 to x2 at height y, all in points; the ASSERT only leaves this helper, so the calling
// test goes on after a bad index.
void expect_rule(const PdfDoc& pdf, std::size_t index, int page, double x1, double x2, double y) {
  ASSERT_LT(index, pdf.segments().size());
  const auto& s = pdf.segments()[index];
  EXPECT_EQ(s.page, page);
  EXPECT_NEAR(s.x1_pt, x1, 1e-3);
  EXPECT_NEAR(s.x2_pt, x2, 1e-3);
  EXPECT_NEAR(s.y1_pt, y, 1e-3);
  EXPECT_NEAR(s.y2_pt, y, 1e-3);
}

class ReportsTest : public testing::AppTest {
 protected:
  // Fixes the clock so the member list's Stand date reads 01.03.2026 in every run.
  ReportsTest() { set_now("2026-03-01T12:00:00Z"); }

  // Every export goes to the same file unless another name is given, and each export replaces it.
  std::filesystem::path out(const std::string& name = "bericht.pdf") { return dir.path() / name; }

  // Writes a cash-book row straight into the table; the date follows from the number, so entry 47
  // gets 2025-03-17 (10 + 47 % 20), and all dates fall between 2025-03-10 and 2025-03-29.
  void add_entry(const std::string& club, int number, const std::string& description,
                 int64_t amount, const std::string& type, int year = 2025,
                 const std::string& category = "Allgemein") {
    db().execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        {new_uuid(), club, int64_t{number}, "2025-03-" + std::to_string(10 + number % 20),
         description, category, amount, type, int64_t{year}});
  }

  // Exports the cash report of the given year and opens the result; a successful command answers
  // with JSON null.
  PdfDoc cash_report(const std::string& club, int year = 2025) {
    EXPECT_EQ(call("export_cashbook_pdf", {{"clubId", club}, {"year", year}, {"path", out()}}),
              Json(nullptr));
    return PdfDoc(out());
  }
  // Exports the member list of all the club's members, since no memberIds are passed.
  PdfDoc member_list(const std::string& club) {
    EXPECT_EQ(call("export_member_list_pdf", {{"clubId", club}, {"path", out()}}), Json(nullptr));
    return PdfDoc(out());
  }
};

// --- Cash report ---

TEST_F(ReportsTest, CashReportOfAnEmptyYear) {
  // An empty year still yields one page with title, headers and a closing block of zero totals.
  std::string club = make_club("TSV Musterstadt 1920 e.V.");
  PdfDoc pdf = cash_report(club);

  ASSERT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.title(), "Kassenbericht TSV Musterstadt 1920 e.V. - 2025");
  EXPECT_EQ(pdf.layers(), std::vector<std::string>{"Seite 1"});
  EXPECT_EQ(pdf.layered_streams(), 1);
  // With no rows, the closing rule lies 5 pt above the first row slot, at 718.1969 pt, and the
  // three total lines follow 14, 28 and 42 pt below it.
  const double close1 = (718.1969 - 14) / kPt, close2 = (718.1969 - 28) / kPt,
               close3 = (718.1969 - 42) / kPt;
  // Income total and balance stand under Einnahme at 145 mm, the expense total under Ausgabe at
  // 170 mm; every closing text is bold at 9 pt.
  const Placed placed[] = {
      {1, 20, 277, "Kassenbericht 2025", 16, true},
      {1, 20, kSubtitle, "TSV Musterstadt 1920 e.V.", 9, false},
      {1, 20, kHeader, "Nr.", 10, true},
      {1, 32, kHeader, "Datum", 10, true},
      {1, 55, kHeader, "Beschreibung", 10, true},
      {1, 110, kHeader, "Kategorie", 10, true},
      {1, 145, kHeader, "Einnahme", 10, true},
      {1, 170, kHeader, "Ausgabe", 10, true},
      {1, 55, close1, "Summe Einnahmen:", 9, true},
      {1, 55, close2, "Summe Ausgaben:", 9, true},
      {1, 55, close3, "Kassenstand:", 9, true},
      {1, 145, close1, "0,00 EUR", 9, true},
      {1, 170, close2, "0,00 EUR", 9, true},
      {1, 145, close3, "0,00 EUR", 9, true},
  };
  for (const Placed& p : placed) expect_placed(pdf, p);
  // Nothing else is on the page.
  EXPECT_EQ(pdf.page_text(1),
            "Kassenbericht 2025 TSV Musterstadt 1920 e.V. Nr. Datum Beschreibung Kategorie "
            "Einnahme Ausgabe Summe Einnahmen: 0,00 EUR Summe Ausgaben: 0,00 EUR Kassenstand: "
            "0,00 EUR");
  // Exactly two rules: one under the column headers and one opening the closing block.
  ASSERT_EQ(pdf.segments().size(), 2u);
  expect_rule(pdf, 0, 1, 56.69292, 538.58276, 737.1969);
  expect_rule(pdf, 1, 1, 56.69292, 538.58276, 718.1969);
}

TEST_F(ReportsTest, CashReportBreaksAfterFortySixRows) {
  std::string club = make_club();
  int64_t income = 0, expense = 0;
  // Inserted in reverse to show the entry-number order.
  for (int n = 47; n >= 1; --n) {
    // Amounts in cents; entry 4 is 4005 cents, shown as 40,05 EUR.
    int64_t amount = n * 1000 + 5;
    // Every third number is an expense: 15 expenses (3 to 45) totalling 360075 cents, and 32
    // incomes totalling 768160 cents.
    bool is_income = n % 3 != 0;
    (is_income ? income : expense) += amount;
    add_entry(club, n, "Buchung" + std::to_string(n), amount, is_income ? "income" : "expense");
  }
  // Neither another year nor another club's entries belong to the report.
  add_entry(club, 1, "Vorjahr", 999999, "income", 2024);
  // This entry reuses number 1 and the amount 999999, but belongs to a second club.
  add_entry(make_club("Anderer Verein"), 1, "Fremd", 999999, "income");

  PdfDoc pdf = cash_report(club);
  ASSERT_EQ(pdf.pages(), 2);
  EXPECT_EQ(pdf.layers(), (std::vector<std::string>{"Seite 1", "Seite 2"}));
  EXPECT_EQ(pdf.layered_streams(), 2);

  // Formats cents as the report shows non-negative amounts, with a decimal comma and no thousands
  // separator; the balance 768160 - 360075 = 408085 becomes 4080,85 EUR.
  auto money = [](int64_t c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld,%02lld EUR", static_cast<long long>(c / 100),
                  static_cast<long long>(c % 100));
    return std::string(buf);
  };
  for (int n = 1; n <= 47; ++n) {
    // Rows 1 to 46 run down page 1 from row_mm(0); row 47 opens page 2 at 277 mm, because page 2
    // repeats no headers.
    int page = n <= 46 ? 1 : 2;
    double y = n <= 46 ? row_mm(n - 1) : 277;
    std::string amount = money(n * 1000 + 5);
    bool is_income = n % 3 != 0;
    SCOPED_TRACE("entry " + std::to_string(n));
    expect_placed(pdf, {page, 20, y, std::to_string(n), 9, false});
    expect_placed(pdf, {page, 55, y, "Buchung" + std::to_string(n), 9, false});
    auto date = pdf.cell_at(page, 32, y);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->text, "2025-03-" + std::to_string(10 + n % 20));
    auto in = pdf.cell_at(page, 145, y);
    auto ex = pdf.cell_at(page, 170, y);
    // Each row fills only one amount column; the other must have no cell at all, which compares as
    // an empty string.
    EXPECT_EQ(in ? in->text : "", is_income ? amount : "");
    EXPECT_EQ(ex ? ex->text : "", is_income ? "" : amount);
    // Every row carries add_entry's default category.
    EXPECT_EQ(pdf.cell_at(page, 110, y)->text, "Allgemein");
  }
  // The last row of page 1 sits at 93.1969 pt; page 2 carries no heading and no column headers.
  EXPECT_NEAR(row_mm(45) * kPt, 93.1969, 1e-3);
  std::string page2 = pdf.page_text(2);
  // rfind at position 0 checks that page 2 starts with row 47's number, date and description in
  // reading order.
  EXPECT_EQ(page2.rfind("47 2025-03-17 Buchung47", 0), 0u) << page2;
  for (const char* heading : {"Kassenbericht", "Nr.", "Datum", "Beschreibung"}) {
    EXPECT_EQ(page2.find(heading), std::string::npos) << heading;
  }
  EXPECT_EQ(page2.find("Vorjahr"), std::string::npos);
  EXPECT_EQ(pdf.page_text(1).find("Fremd"), std::string::npos);

  // Closing block on page 2 under the one row there.
  const double rule = kTopPt - 14 - 5;
  // Page 1's header rule is segment 0; page 2 adds only the closing rule, as segment 1.
  ASSERT_EQ(pdf.segments().size(), 2u);
  expect_rule(pdf, 1, 2, 56.69292, 538.58276, rule);
  const Placed totals[] = {
      {2, 55, (rule - 14) / kPt, "Summe Einnahmen:", 9, true},
      {2, 145, (rule - 14) / kPt, money(income), 9, true},
      {2, 55, (rule - 28) / kPt, "Summe Ausgaben:", 9, true},
      {2, 170, (rule - 28) / kPt, money(expense), 9, true},
      {2, 55, (rule - 42) / kPt, "Kassenstand:", 9, true},
      {2, 145, (rule - 42) / kPt, money(income - expense), 9, true},
  };
  for (const Placed& p : totals) expect_placed(pdf, p);
}

TEST_F(ReportsTest, CashReportCellsAndNegativeBalance) {
  std::string club = make_club("Förderverein Schöne Aussicht");
  // Narrow letters, so that no cell runs into the next column.
  const std::string i31(31, 'i');
  const std::string long_category = "Büro und Verwaltung, nie gekürzt: Porto € Papier";
  // 35 characters fit the description cell unchanged; the 36 below are cut to 32 plus three dots.
  add_entry(club, 1, std::string(35, 'l'), 1000, "expense");
  add_entry(club, 2, std::string(36, 'i'), 250, "expense");
  // 41 bytes with ü at bytes 32 and 33; the cut keeps only the 31 i's before it, never half of the
  // ü, as the expected text shows.
  add_entry(club, 3, i31 + "ü" + "iiiiiiii", 0, "expense", 2025, long_category);
  // The CJK character is absent from the printed cell, which reads KaffeeKuchen.
  add_entry(club, 4, "Kaffee中Kuchen", 0, "expense");
  // A row whose date does not read as text is left out (an unreadable amount stops the report:
  // the cash book's own test shows it).
  db().execute(
      "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
      "amount, entry_type, fiscal_year) VALUES ('bad', ?1, 5, x'00', 'Unlesbar', 'X', "
      "1200, 'income', 2025)",
      {club});

  // Expenses add up to 1000 + 250 + 0 + 0 = 1250 cents; income stays 0 because the income row with
  // the unreadable date is skipped, so the balance is -12,50 EUR.
  PdfDoc pdf = cash_report(club);
  ASSERT_EQ(pdf.pages(), 1);
  const Placed placed[] = {
      {1, 20, kSubtitle, "Förderverein Schöne Aussicht", 9, false},
      {1, 55, row_mm(0), std::string(35, 'l'), 9, false},
      {1, 170, row_mm(0), "10,00 EUR", 9, false},
      {1, 55, row_mm(1), std::string(32, 'i') + "...", 9, false},
      {1, 170, row_mm(1), "2,50 EUR", 9, false},
      {1, 55, row_mm(2), i31 + "...", 9, false},
      {1, 55, row_mm(3), "KaffeeKuchen", 9, false},
  };
  for (const Placed& p : placed) expect_placed(pdf, p);
  EXPECT_EQ(pdf.page_text(1).find("Unlesbar"), std::string::npos);
  // The category is never shortened; this one runs on into the amount columns.
  auto category = pdf.cell_at(1, 110, row_mm(2));
  ASSERT_TRUE(category);
  EXPECT_EQ(category->text.rfind(long_category, 0), 0u) << category->text;

  // Four rows were placed, so the next slot is 4 × 14 pt below kFirstRowPt, and the closing rule
  // lies 5 pt above it.
  const double rule = kFirstRowPt - 4 * 14 - 5;
  expect_placed(pdf, {1, 145, (rule - 14) / kPt, "0,00 EUR", 9, true});
  expect_placed(pdf, {1, 170, (rule - 28) / kPt, "12,50 EUR", 9, true});
  expect_placed(pdf, {1, 145, (rule - 42) / kPt, "-12,50 EUR", 9, true});
}

// --- Member list ---

TEST_F(ReportsTest, MemberListOfAClubWithoutMembers) {
  std::string club = make_club("Chor Ölberg");
  PdfDoc pdf = member_list(club);
  ASSERT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.title(), "Mitgliederliste - Chor Ölberg");
  EXPECT_EQ(pdf.layers(), std::vector<std::string>{"Seite 1"});
  // With no rows, the count line sits 10 pt below the first row slot, at 713.1969 pt.
  const Placed placed[] = {
      {1, 20, 277, "Mitgliederliste", 16, true},
      {1, 20, kSubtitle, "Chor Ölberg | Stand: 01.03.2026", 9, false},
      {1, 20, kHeader, "Nr.", 10, true},
      {1, 35, kHeader, "Name", 10, true},
      {1, 80, kHeader, "E-Mail", 10, true},
      {1, 120, kHeader, "Telefon", 10, true},
      {1, 155, kHeader, "Status", 10, true},
      {1, 175, kHeader, "Eintritt", 10, true},
      {1, 20, 713.1969 / kPt, "Gesamt: 0 Mitglieder", 9, true},
  };
  for (const Placed& p : placed) expect_placed(pdf, p);
  EXPECT_EQ(pdf.page_text(1),
            "Mitgliederliste Chor Ölberg | Stand: 01.03.2026 Nr. Name E-Mail Telefon Status "
            "Eintritt Gesamt: 0 Mitglieder");
  // Unlike the cash report, the member list draws no closing rule, only the one under the headers.
  ASSERT_EQ(pdf.segments().size(), 1u);
  expect_rule(pdf, 0, 1, 56.69292, 538.58276, 737.1969);
}

TEST_F(ReportsTest, MemberListBreaksAfterFortySevenRows) {
  std::string club = make_club();
  // Members are inserted in reverse; the expected order follows the zero-padded last names Name01
  // to Name48, which sort like their numbers.
  for (int i = 48; i >= 1; --i) {
    char last[16];
    std::snprintf(last, sizeof last, "Name%02d", i);
    make_member(club, "Eva", last, {{"member_number", std::to_string(i)}});
  }
  // A member of another club, which must not appear.
  make_member(make_club("Fremder Verein"), "Otto", "Fremd");

  PdfDoc pdf = member_list(club);
  ASSERT_EQ(pdf.pages(), 2);
  EXPECT_EQ(pdf.layers(), (std::vector<std::string>{"Seite 1", "Seite 2"}));
  EXPECT_EQ(pdf.layered_streams(), 2);
  for (int i = 1; i <= 48; ++i) {
    int page = i <= 47 ? 1 : 2;
    // Page 1 holds 47 member rows, one more than the cash report; row 48 opens page 2 at 277 mm.
    double y = i <= 47 ? row_mm(i - 1) : 277;
    char name[24];
    std::snprintf(name, sizeof name, "Eva Name%02d", i);
    SCOPED_TRACE(name);
    expect_placed(pdf, {page, 20, y, std::to_string(i), 9, false});
    auto cell = pdf.cell_at(page, 35, y);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text, name);
  }
  EXPECT_NEAR(row_mm(46) * kPt, 79.1969, 1e-3);
  std::string page2 = pdf.page_text(2);
  // The whole page-2 text: one row with the default status and join date, then the count, with no
  // headings.
  EXPECT_EQ(page2, "48 Eva Name48 aktiv 01.01.2020 Gesamt: 48 Mitglieder");
  // The count line sits 10 pt below where the next row would start.
  expect_placed(pdf, {2, 20, (kTopPt - 14 - 10) / kPt, "Gesamt: 48 Mitglieder", 9, true});
  EXPECT_EQ(pdf.segments().size(), 1u);  // only the header rule on page 1
}

TEST_F(ReportsTest, MemberListRowsOrderAndTruncation) {
  std::string club = make_club();
  const std::string name28_last(18, 'b');  // "Kunigunde " + 18 = 28 bytes
  const std::string name29_last(19, 'c');  // 29 bytes
  // Emails of 25 and 26 bytes: 25 fit, 26 are cut to 22 plus three dots; names behave alike at 28
  // and 29 bytes, with the longer one cut to 25.
  const std::string email25 = std::string(20, 'e') + "@x.de";
  const std::string email26 = std::string(21, 'f') + "@x.de";
  make_member(club, "Anna", "Adler",
              {{"member_number", "M-001"},
               {"email", "anna@verein.de"},
               {"phone", "0123/4567"},
               {"join_date", "2019-04-01"}});
  make_member(club, "Zoe", "Zander", {{"status", "exited"}, {"email", email25}});
  make_member(club, "Paul", "apfel", {{"status", "inactive"}, {"email", email26}});
  make_member(club, "Ümit", "Özdemir", {{"status", "pending"}});
  // Last names starting with B and C sort these two rows between Adler and Zander.
  make_member(club, "Kunigunde", "B" + name28_last.substr(1));
  make_member(club, "Kunigunde", "C" + name29_last.substr(1));

  PdfDoc pdf = member_list(club);
  ASSERT_EQ(pdf.pages(), 1);
  // Binary order of last names: capitals first, umlauts after z.
  struct Row {
    // The six fields in column order, placed at 20, 35, 80, 120, 155 and 175 mm.
    std::string number, name, email, phone, status, joined;
  } rows[] = {
      // status and entry date as the reader says them
      {"M-001", "Anna Adler", "anna@verein.de", "0123/4567", "aktiv", "01.04.2019"},
      {"", "Kunigunde B" + name28_last.substr(1), "", "", "aktiv", "01.01.2020"},
      {"", ("Kunigunde C" + name29_last.substr(1)).substr(0, 25) + "...", "", "", "aktiv",
       "01.01.2020"},
      {"", "Zoe Zander", email25, "", "ausgetreten", "01.01.2020"},
      {"", "Paul apfel", email26.substr(0, 22) + "...", "", "inaktiv", "01.01.2020"},
      {"", "Ümit Özdemir", "", "", "ausstehend", "01.01.2020"},
  };
  // Row k of the expected order lies at row_mm(k); a missing cell compares as an empty string, so
  // empty fields must print nothing.
  for (int k = 0; k < 6; ++k) {
    const Row& r = rows[k];
    double y = row_mm(k);
    const std::pair<double, std::string> cells[] = {{20, r.number},  {35, r.name},
                                                    {80, r.email},   {120, r.phone},
                                                    {155, r.status}, {175, r.joined}};
    for (const auto& [x, text] : cells) {
      auto cell = pdf.cell_at(1, x, y);
      EXPECT_EQ(cell ? cell->text : "", text) << "row " << k << " x " << x;
      if (cell) {
        EXPECT_NEAR(cell->size_pt, 9, 0.05);
      }
    }
  }
  // Six rows, so the count sits 6 × 14 + 10 pt below kFirstRowPt.
  expect_placed(pdf, {1, 20, (kFirstRowPt - 6 * 14 - 10) / kPt, "Gesamt: 6 Mitglieder", 9, true});
}

// The list as the screen shows it: only the given members, in the given order; members of
// another club and unknown ids are left out.
TEST_F(ReportsTest, MemberListOfTheShownMembersInTheirOrder) {
  std::string club = make_club();
  std::string a = make_member(club, "Anna", "Adler");
  std::string b = make_member(club, "Bert", "Berg", {{"status", "inactive"}});
  make_member(club, "Carl", "Clausen");
  std::string foreign = make_member(make_club("Fremd"), "Otto", "Fremd");
  // memberIds sets both the selection and the order; an unknown id and another club's member are
  // passed to show they are skipped.
  EXPECT_EQ(call("export_member_list_pdf",
                 {{"clubId", club}, {"path", out()}, {"memberIds", {b, "unbekannt", foreign, a}}}),
            Json(nullptr));
  PdfDoc pdf(out());
  std::string text = pdf.page_text(1);
  auto at = [&](const std::string& s) { return text.find(s); };
  EXPECT_NE(at("Bert Berg inaktiv"), std::string::npos) << text;
  // Bert was given first, so he comes before Anna even though Adler sorts before Berg.
  EXPECT_LT(at("Bert Berg"), at("Anna Adler")) << text;
  EXPECT_EQ(at("Carl"), std::string::npos) << text;
  EXPECT_EQ(at("Otto"), std::string::npos) << text;
  EXPECT_NE(at("Gesamt: 2 Mitglieder"), std::string::npos) << text;
}

// A list over several pages: each page's text is one text object, so every row must still be
// placed where it belongs, umlauts included, with no row lost or repeated at the page breaks.
TEST_F(ReportsTest, MemberListOverManyPagesKeepsEveryRowInOrder) {
  std::string club = make_club();
  constexpr int kMembers = 260;  // 47 rows on the first page, 51 on each further one
  // Last names start with Ö and carry the zero-padded number, so name order equals number order.
  for (int i = kMembers; i >= 1; --i) {
    char last[16];
    std::snprintf(last, sizeof last, "Öz%03d", i);
    make_member(club, "Jürgen", last, {{"member_number", std::to_string(i)}});
  }
  PdfDoc pdf = member_list(club);
  ASSERT_EQ(pdf.pages(), 6);
  EXPECT_EQ(pdf.layered_streams(), 6);

  std::vector<testing::PdfWord> numbers;
  // Collects the number column: words that start at 20 mm and consist only of digits, which leaves
  // out the Gesamt line.
  for (const testing::PdfWord& w : pdf.words()) {
    if (std::abs(w.x_mm - 20) < 0.1 && w.text.find_first_not_of("0123456789") == std::string::npos)
      numbers.push_back(w);
  }
  // Puts the numbers in reading order: by page, then top down (larger y first).
  std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) {
    return a.page != b.page ? a.page < b.page : a.y_mm > b.y_mm;
  });
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kMembers));
  for (int i = 1; i <= kMembers; ++i) {
    const testing::PdfWord& w = numbers[i - 1];
    SCOPED_TRACE(w.text);
    EXPECT_EQ(w.text, std::to_string(i));
    // After page 1, rows fill pages 51 at a time: member 99 gives (99 - 48) / 51 = 1, so page 3,
    // and (99 - 48) % 51 = 0, the top slot at 277 mm.
    int page = i <= 47 ? 1 : 2 + (i - 48) / 51;
    EXPECT_EQ(w.page, page);
    double y = page == 1 ? row_mm(i - 1) : (kTopPt - 14 * ((i - 48) % 51)) / kPt;
    EXPECT_NEAR(w.y_mm, y, 0.1);
    char name[24];
    std::snprintf(name, sizeof name, "Jürgen Öz%03d", i);
    auto cell = pdf.cell_at(page, 35, y);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text, name);
  }
  // 260 = 47 + 4 × 51 + 9, so page 6 holds nine rows and the count.
  std::string last = pdf.page_text(6);
  EXPECT_NE(last.find("Gesamt: 260 Mitglieder"), std::string::npos) << last;
}

TEST_F(ReportsTest, MemberListCountWordStaysPlural) {
  std::string club = make_club();
  make_member(club, "Eva", "Einzeln");
  PdfDoc pdf = member_list(club);
  // The word stays Mitglieder even for one member.
  expect_placed(pdf, {1, 20, (kFirstRowPt - 14 - 10) / kPt, "Gesamt: 1 Mitglieder", 9, true});
}

// --- Failures of both commands ---

TEST_F(ReportsTest, FailuresWriteNoFile) {
  std::string club = make_club();
  std::string member = make_member(club, "Eva", "Muster");
  // A path inside a folder that does not exist, so writing the file fails.
  const std::string missing = (dir.path() / "fehlt" / "x.pdf").string();
  const std::string target = out("soll-nicht.pdf").string();
  // Each case gives a command, its arguments and the expected start of the error message.
  struct Case {
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"export_cashbook_pdf",
       {{"clubId", "unbekannt"}, {"year", 2025}, {"path", target}},
       "Query returned no rows"},
      {"export_cashbook_pdf",
       {{"clubId", club}, {"year", 2025}, {"path", missing}},
       "Datei oder Ordner nicht gefunden"},
      {"export_cashbook_pdf",
       {{"clubId", club}, {"year", "2025"}, {"path", target}},
       "invalid args `year` for command `export_cashbook_pdf`"},
      {"export_member_list_pdf",
       {{"clubId", "unbekannt"}, {"path", target}},
       "Query returned no rows"},
      {"export_member_list_pdf",
       {{"clubId", club}, {"path", missing}},
       "Datei oder Ordner nicht gefunden"},
      {"export_member_list_pdf",
       {{"clubId", club}},
       "invalid args `path` for command `export_member_list_pdf`"},
  };
  for (const Case& c : cases) {
    std::string error = call_error(c.command, c.args);
    // Only the prefix is compared, so the message may carry more detail after it.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.command << " " << c.args.dump();
    // No failing export leaves the target file behind, whichever step failed.
    EXPECT_FALSE(std::filesystem::exists(target)) << c.command;
  }
  // The failed export must not create the missing folder either.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "fehlt"));
}

TEST_F(ReportsTest, AnExistingFileIsReplaced) {
  std::string club = make_club();
  // Another file already sits at the output path; the export must replace it with a readable
  // one-page PDF.
  std::ofstream(out()) << "alter Inhalt";
  PdfDoc pdf = member_list(club);
  EXPECT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.page_text(1).rfind("Mitgliederliste", 0), 0u);
}

}  // namespace
}  // namespace talmora

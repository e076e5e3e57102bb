/*
 * Tests the paged fee list and the paged cashbook list through the app's command calls.
 * FeePageTest seeds two clubs, members whose names need folding, and five fee items written
 * straight into member_fees, then checks sorting, filters, search, paging, sums and refusals of
 * list_member_fees_page against list_member_fee_ids. A further case writes through a plain
 * connection to show that each item is listed under its member's current club. CashbookPageTest
 * creates entries through create_cashbook_entry and checks that list_cashbook_page reports sums
 * and an invalid-entry count for the whole year, whatever the page, filter or search. Each
 * fixture's page helper adds the club id before every call, and the cashbook one also adds a
 * default year.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/list_pages.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// Every expected list below follows from this data: club holds f1 to f4 and other holds only f5,
// so an f5 in any result would mean the club filter failed.
class FeePageTest : public testing::AppTest {
 protected:
  void SetUp() override {
    club = make_club();
    other = make_club("Anderer Verein");
    // Member number 7 is what lets the search "7" find Mia's items. The stranger in the other club
    // shares Mia's name, so only the club, not the name, keeps f5 out.
    std::string mia = make_member(club, "Mia", "Meier", {{"member_number", "7"}});
    // Ärmel and the lower-case obermeier test name folding: sorted as aermel and obermeier, Ute
    // comes first and Karl after Meier.
    std::string ute = make_member(club, "Ute", "Ärmel");
    std::string karl = make_member(club, "Karl", "obermeier");
    std::string stranger = make_member(other, "Mia", "Meier");
    adult = category(club, "Erwachsene");
    youth = category(club, "Jugend");
    std::string foreign = category(other, "Erwachsene");
    // member, category, amount, period start, due date, status
    fee("f1", mia, adult, 6000, "2025-01-01", "2025-01-31", "paid");
    fee("f2", mia, adult, 6000, "2026-01-01", "2026-01-31", "open");
    fee("f3", ute, youth, 3000, "2026-01-01", "2026-02-28", "open");
    // Karl's due date, 2026-01-15, is the earliest in 2026, so ascending due date gives the
    // default order f1, f4, f2, f3.
    fee("f4", karl, adult, 6000, "2026-01-01", "2026-01-15", "overdue");
    fee("f5", stranger, foreign, 6000, "2026-01-01", "2026-01-31", "open");
  }

  std::string category(const std::string& c, const std::string& name) {
    return call("create_fee_category",
                {{"category", {{"club_id", c}, {"name", name}, {"amount", 1000}}}})["id"];
  }
  // Writes to the table directly so that any status can be set. period_end is the start's year
  // plus -12-31, e.g. 2025-01-01 gives 2025-12-31. The bound values fill ?5 start, ?6 status and
  // ?7 due, which is not the column order.
  void fee(const std::string& id, const std::string& member, const std::string& cat, int64_t amount,
           const std::string& start, const std::string& due, const std::string& status) {
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, status, due_date) VALUES (?1, ?2, ?3, ?4, ?5, substr(?5, 1, 4) || '-12-31', "
        "?6, ?7)",
        {id, member, cat, amount, start, status, due});
  }
  // Takes args by value, so adding the club id leaves the case's own object untouched.
  Json page(Json args) {
    args["clubId"] = club;
    return call("list_member_fees_page", args);
  }
  static std::vector<std::string> ids_of(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["id"]);
    return out;
  }

  std::string club, other, adult, youth;
};

TEST_F(FeePageTest, SortsFiltersAndSearches) {
  struct Case {
    Json args;
    std::vector<std::string> ids;
  };
  // Where the sort key ties, as with the three 6000 amounts or the three Erwachsene rows, the
  // expected lists order the tied rows by id, reversed when descending. Search words are matched
  // case-insensitively against folded names and the member number, and every word must match.
  const Case cases[] = {
      {Json::object(), {"f1", "f4", "f2", "f3"}},
      {{{"sort", "due_date"}, {"descending", true}}, {"f3", "f2", "f4", "f1"}},
      // Names folded: "Ärmel" as "aermel" first, lower-case "obermeier" after "Meier".
      {{{"sort", "member_name"}}, {"f3", "f1", "f2", "f4"}},
      {{{"sort", "amount"}}, {"f3", "f1", "f2", "f4"}},
      {{{"sort", "category_name"}, {"descending", true}}, {"f3", "f4", "f2", "f1"}},
      // By the German word: Bezahlt, Offen, Überfällig (not the stored "overdue" < "paid").
      {{{"sort", "status"}}, {"f1", "f2", "f3", "f4"}},
      {{{"statusFilter", "open"}}, {"f2", "f3"}},
      {{{"categoryId", youth}}, {"f3"}},
      {{{"year", 2025}}, {"f1"}},
      {{{"search", "MEIER"}}, {"f1", "f4", "f2"}},
      {{{"search", "meier mia"}}, {"f1", "f2"}},
      {{{"search", "aermel"}}, {"f3"}},
      {{{"search", "7"}}, {"f1", "f2"}},
      {{{"search", "x' OR '1'='1"}}, {}},
      {{{"search", "mei"}, {"statusFilter", "overdue"}}, {"f4"}},
  };
  // Each case checks three things: the rows, the total, and that list_member_fee_ids with the same
  // args returns the same ids in the same order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Json reply = page(c.args);
    EXPECT_EQ(ids_of(reply["rows"]), c.ids);
    EXPECT_EQ(reply["total"], c.ids.size());
    // list_member_fee_ids is called without page(), so the club id is added here by hand.
    Json args = c.args;
    args["clubId"] = club;
    EXPECT_EQ(call("list_member_fee_ids", args), Json(c.ids));
  }
  // Rows as the detailed list gives them.
  Json first = page({{"sort", "member_name"}})["rows"][0];
  // Under the member_name sort, Ute's f3 comes first. Its row shows first and last name joined,
  // and the category's name rather than its id.
  EXPECT_EQ(first["member_name"], "Ute Ärmel");
  EXPECT_EQ(first["category_name"], "Jugend");
  EXPECT_EQ(first["amount"], 3000);
}

TEST_F(FeePageTest, PagesLimitsAndRefusals) {
  Json walked = Json::array();
  // Limit 3 from offsets 0 and 3 yields three rows, then one. Joined, they must equal the unpaged
  // default order, and total stays 4 on both pages.
  for (int offset : {0, 3}) {
    Json reply = page({{"offset", offset}, {"limit", 3}});
    EXPECT_EQ(reply["total"], 4);
    for (const auto& r : reply["rows"]) walked.push_back(r["id"]);
  }
  EXPECT_EQ(walked, Json({"f1", "f4", "f2", "f3"}));
  // An offset equal to the total gives an empty page, not an error.
  EXPECT_EQ(page({{"offset", 4}})["rows"], Json::array());
  // The sums are those of every match, whatever the page shows; overdue counts in neither.
  struct SumCase {
    Json args;
    int64_t open, paid;
  };
  // Worked example: open is f2 6000 + f3 3000 = 9000 and paid is f1 6000. Year 2026 drops f1, so
  // paid is 0. The overdue filter leaves only f4, which counts in neither sum.
  const SumCase sums[] = {
      {{{"limit", 1}}, 9000, 6000},   {{{"offset", 4}}, 9000, 6000},
      {{{"year", 2026}}, 9000, 0},    {{{"statusFilter", "overdue"}}, 0, 0},
      {{{"search", "nobody"}}, 0, 0},
  };
  for (const auto& c : sums) {
    SCOPED_TRACE(c.args.dump());
    Json reply = page(c.args);
    EXPECT_EQ(reply["open_sum"], c.open);
    EXPECT_EQ(reply["paid_sum"], c.paid);
  }
  EXPECT_EQ(call_error("list_member_fees_page", {{"clubId", club}, {"limit", 0}}),
            "Eine Seite muss mindestens eine Zeile zeigen.");
  // Sort keys outside the accepted names are refused, including a qualified column, upper case and
  // the empty string. The error repeats the key as given.
  for (const char* sort : {"mf.amount", "amount; DELETE FROM member_fees", "AMOUNT", ""}) {
    SCOPED_TRACE(sort);
    EXPECT_EQ(call_error("list_member_fees_page", {{"clubId", club}, {"sort", sort}}),
              "Nach „" + std::string(sort) + "“ kann die Beitragsliste nicht sortieren.");
  }
  // All five rows remain, so the sort text containing DELETE ran no statement.
  EXPECT_EQ(count("member_fees"), 5);
}

// Another program (sqlite3, a script) writes fee items and members without knowing that each
// item carries its member's club: the database keeps it, so the page, its count and its sums
// agree with the whole list (which joins the members) for both clubs.
TEST_F(FeePageTest, ItemsFollowTheirMembersClubWhoeverWrites) {
  // Ute is the only member with that first name, so the dereferenced optional holds her id.
  const std::string ute =
      *db().query_opt_text("SELECT id FROM club_members WHERE first_name = 'Ute'");
  {
    // This connection is separate from the app's, and per the comment below it runs with foreign
    // keys off. The block closes it before the app reads again.
    testing::PlainConnection plain(data_dir / "fennick.db");
    Db other_program = plain.db();
    auto insert = [&](const std::string& id, const std::string& member, const std::string& cat,
                      int64_t amount, const std::string& due) {
      other_program.execute(
          "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
          "period_end, due_date) VALUES (?1, ?2, ?3, ?4, '2026-01-01', '2026-12-31', ?5)",
          {id, member, cat, amount, due});
    };
    // f6 is written without a status; the open sum below counts its 1000.
    insert("f6", ute, adult, 1000, "2026-03-31");
    // With a club of its own that is not the member's.
    other_program.execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date, member_club_id) VALUES ('f7', ?1, ?2, 500, '2026-01-01', "
        "'2026-12-31', '2026-04-30', ?3)",
        {ute, adult, other});
    // An item moved to a member of the other club, a member moved there with its item.
    other_program.execute(
        "UPDATE member_fees SET member_id = (SELECT id FROM club_members WHERE club_id = ?1) "
        "WHERE id = 'f3'",
        {other});
    // At this point the other club's only member is the stranger, so f3 now belongs to him. Moving
    // Karl takes f4 along, and both appear in the other club's list.
    other_program.execute("UPDATE club_members SET club_id = ?1 WHERE first_name = 'Karl'",
                          {other});
    // The club column written directly.
    other_program.execute("UPDATE member_fees SET member_club_id = ?1 WHERE id = 'f2'", {other});
    // Foreign keys are off here: a member deleted without its item, an item written before its
    // member, a category deleted without its item.
    other_program.execute(
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date) "
        "VALUES ('weg', ?1, 'Wim', 'Weg', '2020-01-01')",
        {club});
    // f8's member is deleted next, and f9's category further down. Neither item appears in either
    // club's list or in the detailed list.
    insert("f8", "weg", adult, 800, "2026-05-31");
    other_program.execute("DELETE FROM club_members WHERE id = 'weg'");
    // f10 names a member that does not exist yet. Once spaet is inserted, f10 is listed under
    // club.
    insert("f10", "spaet", adult, 200, "2026-06-30");
    other_program.execute(
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date) "
        "VALUES ('spaet', ?1, 'Sina', 'Spät', '2020-01-01')",
        {club});
    other_program.execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('foerder', ?1, 'Förder', "
        "100)",
        {club});
    insert("f9", ute, "foerder", 100, "2026-07-31");
    other_program.execute("DELETE FROM fee_categories WHERE id = 'foerder'");
  }
  struct Case {
    std::string club;
    std::vector<std::string> ids;
    int64_t open, paid;
  };
  // Worked example: club's open sum is f2 6000 + f6 1000 + f7 500 + f10 200 = 7700, and its paid
  // sum is f1 6000. f2 and f7 stay in club even though other was written into their club column.
  // Other's open sum is f5 6000 + f3 3000, and the overdue f4 counts in neither.
  const Case cases[] = {
      {club, {"f1", "f2", "f6", "f7", "f10"}, 6000 + 1000 + 500 + 200, 6000},
      {other, {"f4", "f5", "f3"}, 6000 + 3000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.club == club ? "club" : "other");
    Json reply = call("list_member_fees_page", {{"clubId", c.club}});
    EXPECT_EQ(ids_of(reply["rows"]), c.ids);
    EXPECT_EQ(reply["total"], c.ids.size());
    EXPECT_EQ(reply["open_sum"], c.open);
    EXPECT_EQ(reply["paid_sum"], c.paid);
    EXPECT_EQ(call("list_member_fee_ids", {{"clubId", c.club}}), Json(c.ids));
    // The detailed list, with its status filter cleared, must hold exactly the paged ids. The ids
    // are compared as sets, since the detailed list's order is not checked.
    std::set<std::string> whole, paged(c.ids.begin(), c.ids.end());
    for (const auto& f :
         call("list_member_fees_detailed", {{"clubId", c.club}, {"statusFilter", nullptr}})) {
      whole.insert(f["id"].get<std::string>());
    }
    EXPECT_EQ(paged, whole);
  }
}

class CashbookPageTest : public testing::AppTest {
 protected:
  void entry(const std::string& date, const std::string& type, int64_t amount,
             const std::string& description, const std::string& category) {
    // fiscal_year is the date's first four characters, e.g. 2025-12-31 gives 2025, so Vorjahr only
    // shows for year 2025.
    call("create_cashbook_entry", {{"entry",
                                    {{"club_id", club},
                                     {"date", date},
                                     {"description", description},
                                     {"category", category},
                                     {"amount", amount},
                                     {"entry_type", type},
                                     {"fiscal_year", std::stoi(date.substr(0, 4))}}}});
  }
  Json page(Json args) {
    args["clubId"] = club;
    // The year defaults to 2026 only when a case gives none, so the year cases override it.
    if (!args.contains("year")) args["year"] = 2026;
    return call("list_cashbook_page", args);
  }
  static std::vector<std::string> texts_of(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["description"]);
    return out;
  }
  // Each test starts with a fresh club from this initializer before its body runs.
  std::string club = make_club();
};

TEST_F(CashbookPageTest, SortsFiltersSearchesAndSumsTheYear) {
  entry("2026-03-01", "income", 5000, "Beiträge März", "Mitgliedsbeiträge");
  entry("2026-01-10", "expense", 1200, "Übungsbälle", "Sportbetrieb");
  entry("2026-02-01", "income", 20000, "Spende Müller", "Spenden");
  entry("2026-02-15", "expense", 800, "Porto", "Verwaltung");
  entry("2025-12-31", "income", 999, "Vorjahr", "Spenden");
  struct Case {
    Json args;
    std::vector<std::string> texts;
  };
  // Search also matches the category: "spenden" finds Spende Müller through its category. Vorjahr
  // has the same category but is outside 2026.
  const Case cases[] = {
      // Numbered in the order they were entered.
      {Json::object(), {"Beiträge März", "Übungsbälle", "Spende Müller", "Porto"}},
      {{{"sort", "date"}}, {"Übungsbälle", "Spende Müller", "Porto", "Beiträge März"}},
      {{{"sort", "amount"}, {"descending", true}},
       {"Spende Müller", "Beiträge März", "Übungsbälle", "Porto"}},
      // Folded: "Übungsbälle" as "uebungsbaelle", after "Spende".
      {{{"sort", "description"}}, {"Beiträge März", "Porto", "Spende Müller", "Übungsbälle"}},
      {{{"entryType", "expense"}}, {"Übungsbälle", "Porto"}},
      {{{"search", "mueller"}}, {"Spende Müller"}},
      {{{"search", "UEBUNG"}}, {"Übungsbälle"}},
      {{{"search", "spenden"}}, {"Spende Müller"}},
      {{{"year", 2025}}, {"Vorjahr"}},
      {{{"year", 2024}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Json reply = page(c.args);
    EXPECT_EQ(texts_of(reply["rows"]), c.texts);
    EXPECT_EQ(reply["total"], c.texts.size());
  }
  // The sums are the whole year's, whatever the page shows, and agree with get_cashbook.
  Json small = page({{"limit", 1}, {"entryType", "expense"}});
  Json whole = call("get_cashbook", {{"clubId", club}, {"year", 2026}});
  // Worked example: income is 5000 + 20000 = 25000, expense is 1200 + 800 = 2000, and the balance
  // is 23000. The expense filter and limit shrink the rows and total but not these sums, and
  // 2025's 999 stays out.
  EXPECT_EQ(small["rows"].size(), 1u);
  EXPECT_EQ(small["total"], 2);
  EXPECT_EQ(small["total_income"], 25000);
  EXPECT_EQ(small["total_expense"], 2000);
  EXPECT_EQ(small["balance"], 23000);
  EXPECT_EQ(small["balance"], whole["balance"]);
  EXPECT_EQ(call_error("list_cashbook_page", {{"clubId", club}, {"year", 2026}, {"sort", "e.id"}}),
            "Nach „e.id“ kann das Kassenbuch nicht sortieren.");
}

TEST_F(CashbookPageTest, AnAmountOfNoWholeCentsIsMarkedAndLeftOutOfTheSums) {
  entry("2026-01-10", "income", 5000, "Beiträge", "Mitgliedsbeiträge");
  entry("2026-01-11", "income", 700, "Kaputt", "Spenden");
  // Stores text where an integer amount is expected, writing past the command.
  db().execute("UPDATE cashbook_entries SET amount = '12,50' WHERE description = 'Kaputt'");
  Json reply = page(Json::object());
  ASSERT_EQ(reply["rows"].size(), 2u);
  // The bad entry, second in entry order, reports amount 0 with the stored text beside it. Only
  // such rows carry amount_invalid.
  EXPECT_EQ(reply["rows"][1]["amount"], 0);
  EXPECT_EQ(reply["rows"][1]["amount_invalid"], true);
  EXPECT_EQ(reply["rows"][1]["stored_amount"], "12,50");
  EXPECT_FALSE(reply["rows"][0].contains("amount_invalid"));
  EXPECT_EQ(reply["total_income"], 5000);
  EXPECT_EQ(reply["balance"], 5000);
  // The count of such entries is the year's, also for a page or a search that leaves them out.
  struct Case {
    Json args;
    int64_t invalid;
  };
  // The count stays 1 even when limit 1 or the Beiträge search leaves Kaputt off the page. Only a
  // different year drops it.
  const Case cases[] = {
      {Json::object(), 1},
      {{{"limit", 1}}, 1},
      {{{"search", "Beiträge"}}, 1},
      {{{"year", 2025}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(page(c.args)["invalid_count"], c.invalid);
  }
  // Once the amount is stored as the integer 1250, the entry counts as valid again.
  db().execute("UPDATE cashbook_entries SET amount = 1250 WHERE description = 'Kaputt'");
  EXPECT_EQ(page(Json::object())["invalid_count"], 0);
}

}  // namespace
}  // namespace talmora

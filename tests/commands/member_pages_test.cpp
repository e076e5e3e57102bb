#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commands/list_pages.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// "Last First" of every row, in the order given.
std::vector<std::string> names_of(const Json& rows) {
  std::vector<std::string> out;
  for (const auto& m : rows) {
    out.push_back(m["last_name"].get<std::string>() + " " + m["first_name"].get<std::string>());
  }
  return out;
}

class MemberPageTest : public testing::AppTest {
 protected:
  void SetUp() override {
    club = make_club();
    other = make_club("Anderer Verein");
    // Case and umlauts chosen so that binary order differs from the folded one.
    make_member(club, "Mia", "Meier",
                {{"role", "board"}, {"email", "mia@example.org"}, {"member_number", "7"}});
    make_member(club, "Karl", "obermeier", {{"status", "inactive"}, {"member_number", "3"}});
    make_member(club, "Zoe", "Zander",
                {{"email", "zoe.meise@example.org"}, {"join_date", "2019-05-01"}});
    make_member(club, "Anna", "Zander", {{"status", "exited"}, {"join_date", "2021-01-01"}});
    make_member(club, "Ute", "Ärmel", {{"member_number", "12"}});
    make_member(club, "Udo", "Adler", {{"email", "O'Brien@x.de"}});
    make_member(club, "Max", "Mai_er", {{"status", "pending"}});
    make_member(other, "Mia", "Meier");
    group = call("create_group", {{"group", {{"club_id", club}, {"name", "Vorstand"}}}})["id"];
    for (const auto& m :
         call("list_members", {{"clubId", club}, {"filters", {{"search", "zander"}}}})) {
      call("add_member_to_group", {{"groupId", group}, {"memberId", m["id"]}});
    }
  }

  Json page(Json args) {
    args["clubId"] = club;
    if (!args.contains("filters")) args["filters"] = Json::object();
    return call("list_members_page", args);
  }
  void expect_sorts_filters_and_searches();
  // Members whose folded search text or sort keys are not stored.
  int64_t unfolded() {
    return db().query_int(
        "SELECT COUNT(*) FROM club_members WHERE search_text IS NULL OR sort_last_name IS NULL "
        "OR sort_first_name IS NULL");
  }

  std::string club, other, group;
};

// The whole table of sorts, filters and searches, checked against the stored members.
void MemberPageTest::expect_sorts_filters_and_searches() {
  struct Case {
    Json args;
    std::vector<std::string> names;
    int64_t total;
  };
  // Names sort folded: lower-case "obermeier" among the O, "Ärmel" as "aermel" (binary order
  // would put both after "Zander").
  const std::vector<std::string> all = {"Adler Udo",      "Ärmel Ute",   "Mai_er Max", "Meier Mia",
                                        "obermeier Karl", "Zander Anna", "Zander Zoe"};
  const Case cases[] = {
      {Json::object(), all, 7},
      {{{"sort", "last_name"}, {"descending", false}}, all, 7},
      {{{"sort", "last_name"}, {"descending", true}},
       {"Zander Zoe", "Zander Anna", "obermeier Karl", "Meier Mia", "Mai_er Max", "Ärmel Ute",
        "Adler Udo"},
       7},
      {{{"sort", "first_name"}},
       {"Zander Anna", "obermeier Karl", "Mai_er Max", "Meier Mia", "Adler Udo", "Ärmel Ute",
        "Zander Zoe"},
       7},
      // Missing numbers first, then the numbers as stored text.
      {{{"sort", "member_number"}},
       {"Adler Udo", "Mai_er Max", "Zander Anna", "Zander Zoe", "Ärmel Ute", "obermeier Karl",
        "Meier Mia"},
       7},
      // By the stored status code, names within each.
      {{{"sort", "status"}},
       {"Adler Udo", "Ärmel Ute", "Meier Mia", "Zander Zoe", "Zander Anna", "obermeier Karl",
        "Mai_er Max"},
       7},
      {{{"sort", "join_date"}},
       {"Zander Zoe", "Adler Udo", "Ärmel Ute", "Mai_er Max", "Meier Mia", "obermeier Karl",
        "Zander Anna"},
       7},
      {{{"filters", {{"status", "active"}}}},
       {"Adler Udo", "Ärmel Ute", "Meier Mia", "Zander Zoe"},
       4},
      {{{"filters", {{"status", ""}}}}, {}, 0},
      {{{"filters", {{"role", "board"}}}}, {"Meier Mia"}, 1},
      {{{"filters", {{"group_id", group}}}}, {"Zander Anna", "Zander Zoe"}, 2},
      {{{"filters", {{"group_id", group}}}, {"sort", "first_name"}, {"descending", true}},
       {"Zander Zoe", "Zander Anna"},
       2},
      // Every word, in any order, case and umlauts folded, in name, number or e-mail.
      {{{"filters", {{"search", "MEI"}}}}, {"Meier Mia", "obermeier Karl", "Zander Zoe"}, 3},
      {{{"filters", {{"search", "Zander, Zoe"}}}}, {"Zander Zoe"}, 1},
      {{{"filters", {{"search", "zoe zander"}}}}, {"Zander Zoe"}, 1},
      {{{"filters", {{"search", "aermel"}}}}, {"Ärmel Ute"}, 1},
      {{{"filters", {{"search", "ÄRMEL"}}}}, {"Ärmel Ute"}, 1},
      {{{"filters", {{"search", "12"}}}}, {"Ärmel Ute"}, 1},
      {{{"filters", {{"search", "o'brien"}}}}, {"Adler Udo"}, 1},
      {{{"filters", {{"search", "miameier"}}}}, {}, 0},
      {{{"filters", {{"search", "%"}}}}, {}, 0},
      {{{"filters", {{"search", "x' OR '1'='1"}}}}, {}, 0},
      {{{"filters", {{"search", " , "}}}}, all, 7},
      {{{"filters", {{"search", "zander"}, {"status", "active"}}}}, {"Zander Zoe"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Json reply = page(c.args);
    EXPECT_EQ(names_of(reply["rows"]), c.names);
    EXPECT_EQ(reply["total"], c.total);
    for (const auto& m : reply["rows"]) EXPECT_EQ(m["club_id"], club);
  }
}

TEST_F(MemberPageTest, SortsFiltersAndSearchesInTheDatabase) {
  expect_sorts_filters_and_searches();
  // Whole member records, as get_member reads them.
  Json first = page(Json::object())["rows"][0];
  EXPECT_EQ(first, call("get_member", {{"id", first["id"]}}));
}

// A page finds exactly the members the whole list finds for the same filters.
TEST_F(MemberPageTest, AgreesWithTheWholeList) {
  const Json filters[] = {Json::object(),
                          {{"search", "mei"}},
                          {{"search", "Ä"}},
                          {{"search", "zander a"}},
                          {{"search", "_"}},
                          {{"status", "pending"}},
                          {{"group_id", group}, {"search", "z"}}};
  for (const auto& f : filters) {
    SCOPED_TRACE(f.dump());
    std::set<std::string> whole, paged, ids;
    for (const auto& m : call("list_members", {{"clubId", club}, {"filters", f}})) {
      whole.insert(m["id"].get<std::string>());
    }
    Json reply = page({{"filters", f}});
    for (const auto& m : reply["rows"]) paged.insert(m["id"].get<std::string>());
    for (const auto& id : call("list_member_ids", {{"clubId", club}, {"filters", f}})) {
      ids.insert(id.get<std::string>());
    }
    EXPECT_EQ(paged, whole);
    EXPECT_EQ(ids, whole);
  }
  EXPECT_EQ(call("list_member_ids", {{"clubId", "unbekannt"}, {"filters", Json::object()}}),
            Json::array());
}

// Walking the pages gives every member once, in the order of one long page.
TEST_F(MemberPageTest, PagesMeetWithoutGapOrOverlap) {
  for (bool descending : {false, true}) {
    for (const char* sort : {"last_name", "status", "member_number"}) {
      SCOPED_TRACE(std::string(sort) + (descending ? " desc" : " asc"));
      Json whole = page({{"sort", sort}, {"descending", descending}, {"limit", 100}})["rows"];
      ASSERT_EQ(whole.size(), 7u);
      Json walked = Json::array();
      for (int offset = 0; offset < 9; offset += 3) {
        Json reply =
            page({{"sort", sort}, {"descending", descending}, {"offset", offset}, {"limit", 3}});
        EXPECT_EQ(reply["total"], 7);
        EXPECT_LE(reply["rows"].size(), 3u);
        for (const auto& m : reply["rows"]) walked.push_back(m);
      }
      EXPECT_EQ(walked, whole);
      // "Alle auswählen" and "export what I see" take the ids in the same order.
      Json ids = Json::array();
      for (const auto& m : whole) ids.push_back(m["id"]);
      EXPECT_EQ(call("list_member_ids", {{"clubId", club},
                                         {"filters", Json::object()},
                                         {"sort", sort},
                                         {"descending", descending}}),
                ids);
    }
  }
  struct Edge {
    int offset;
    int limit;
    std::vector<std::string> names;
  };
  const Edge edges[] = {
      {0, 1, {"Adler Udo"}}, {6, 1, {"Zander Zoe"}}, {6, 50, {"Zander Zoe"}},
      {7, 50, {}},           {1000, 50, {}},
  };
  for (const auto& e : edges) {
    SCOPED_TRACE(std::to_string(e.offset) + "+" + std::to_string(e.limit));
    Json reply = page({{"offset", e.offset}, {"limit", e.limit}});
    EXPECT_EQ(names_of(reply["rows"]), e.names);
    EXPECT_EQ(reply["total"], 7);
  }
}

// Another program (sqlite3, a script) writes names, numbers and e-mails without folding them, and
// may even write stale folded values: the database marks such rows, the list finds each member by
// what is stored now, and the folded values are filled in when the list is read.
TEST_F(MemberPageTest, FindsRowsChangedByAnotherProgramByTheirNewValues) {
  // Members the program wrote were folded as each command returned.
  ASSERT_EQ(unfolded(), 0);
  {
    testing::PlainConnection plain(data_dir / "fennick.db");
    Db other_program = plain.db();
    other_program.execute(
        "UPDATE club_members SET last_name = 'Neumann' WHERE last_name = 'Adler'");
    other_program.execute("UPDATE club_members SET member_number = '99' WHERE first_name = 'Ute'");
    other_program.execute(
        "UPDATE club_members SET email = 'zoe@example.org' WHERE email = 'zoe.meise@example.org'");
    // Folded values of its own that match neither its name nor the sort order.
    other_program.execute(
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date, search_text, "
        "sort_last_name, sort_first_name) VALUES ('fremd', ?1, 'Lea', 'Lorenz', '2020-01-01', "
        "'ganz anders', 'aaa', 'aaa')",
        {club});
  }
  EXPECT_EQ(unfolded(), 4);
  struct Case {
    const char* search;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"",
       {"Ärmel Ute", "Lorenz Lea", "Mai_er Max", "Meier Mia", "Neumann Udo", "obermeier Karl",
        "Zander Anna", "Zander Zoe"}},
      {"neumann", {"Neumann Udo"}},
      {"adler", {}},
      {"99", {"Ärmel Ute"}},
      {"12", {}},
      {"meise", {}},
      {"zoe@example", {"Zander Zoe"}},
      {"lorenz", {"Lorenz Lea"}},
      {"ganz", {}},
  };
  // The whole list finds the same members while their folded texts are still missing: by the
  // stored text where there is one, folding the others as it reads. (Its order is its own.)
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("list_members ") + c.search);
    std::vector<std::string> names =
        names_of(call("list_members", {{"clubId", club}, {"filters", {{"search", c.search}}}}));
    std::vector<std::string> expected = c.names;
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
  EXPECT_EQ(unfolded(), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    Json reply = page({{"filters", {{"search", c.search}}}});
    EXPECT_EQ(names_of(reply["rows"]), c.names);
    EXPECT_EQ(reply["total"], c.names.size());
  }
  // The list filled in what the other program left out, folded as the program folds.
  EXPECT_EQ(unfolded(), 0);
  EXPECT_EQ(db().query_opt_text("SELECT search_text FROM club_members WHERE last_name = 'Neumann'"),
            "udo\nneumann\n\no'brien@x.de");
  EXPECT_EQ(db().query_opt_text("SELECT sort_last_name FROM club_members WHERE id = 'fremd'"),
            "lorenz");
}

// While another program holds the database for writing, the list cannot store the folded values;
// it folds the rows without them as it reads, with the same results and order.
TEST_F(MemberPageTest, FoldsAsItReadsWhenTheFoldedValuesCannotBeStored) {
  ASSERT_EQ(unfolded(), 0);
  testing::PlainConnection plain(data_dir / "fennick.db");
  Db other_program = plain.db();
  other_program.execute(
      "UPDATE club_members SET search_text = NULL, sort_last_name = NULL, sort_first_name = NULL "
      "WHERE club_id = ?1 AND first_name IN ('Ute', 'Karl', 'Zoe')",
      {club});
  other_program.exec("BEGIN IMMEDIATE");
  expect_sorts_filters_and_searches();
  EXPECT_EQ(unfolded(), 3);
  other_program.exec("COMMIT");
  expect_sorts_filters_and_searches();
  EXPECT_EQ(unfolded(), 0);
}

TEST_F(MemberPageTest, LimitIsCappedAndNonsenseRefused) {
  // 600 more members in one statement, so that the cap can be seen.
  db().execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "INSERT INTO club_members (id, club_id, first_name, last_name, join_date) "
      "SELECT 'bulk-' || i, ?1, 'Vorname', printf('Name%04d', i), '2020-01-01' FROM n",
      {club});
  struct Case {
    Json limit;
    size_t rows;
  };
  const Case cases[] = {
      {nullptr, static_cast<size_t>(kDefaultPageRows)},
      {1, 1},
      {kMaxPageRows - 1, static_cast<size_t>(kMaxPageRows - 1)},
      {kMaxPageRows, static_cast<size_t>(kMaxPageRows)},
      {kMaxPageRows + 1, static_cast<size_t>(kMaxPageRows)},
      {1000000, static_cast<size_t>(kMaxPageRows)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit.dump());
    Json reply = page({{"limit", c.limit}});
    EXPECT_EQ(reply["rows"].size(), c.rows);
    EXPECT_EQ(reply["total"], 607);
  }
  EXPECT_EQ(call("list_member_ids", {{"clubId", club}, {"filters", Json::object()}}).size(), 607u);

  EXPECT_EQ(call_error("list_members_page",
                       {{"clubId", club}, {"filters", Json::object()}, {"limit", 0}}),
            "Eine Seite muss mindestens eine Zeile zeigen.");
  EXPECT_EQ(call_error("list_members_page",
                       {{"clubId", club}, {"filters", Json::object()}, {"offset", -1}}),
            "Der Anfang der Seite darf nicht negativ sein.");
  EXPECT_EQ(call_error("list_members_page",
                       {{"clubId", club}, {"filters", Json::object()}, {"limit", "10"}})
                .rfind("invalid args `limit`", 0),
            0u);
}

TEST_F(MemberPageTest, RefusesSortNamesItDoesNotKnow) {
  const char* hostile[] = {
      "last_name; DROP TABLE club_members", "last_name DESC", "LAST_NAME", "id", "1", "",
      "(SELECT iban FROM club_members)"};
  for (const char* sort : hostile) {
    SCOPED_TRACE(sort);
    std::string error = call_error("list_members_page",
                                   {{"clubId", club}, {"filters", Json::object()}, {"sort", sort}});
    EXPECT_EQ(error, "Nach „" + std::string(sort) + "“ kann die Mitgliederliste nicht sortieren.");
  }
  EXPECT_EQ(count("club_members"), 8);
}

}  // namespace
}  // namespace talmora

/*
 * Tests for the member list filters and order, bulk status and group changes with their undo data,
 * member statistics and upcoming birthdays. Each test builds its own clubs and members through the
 * AppTest helpers, calls commands by name with Json arguments, and checks the reply or the stored
 * rows. Where timestamps matter, set_now is called before the writes whose updated_at is checked,
 * so creation and change times can be told apart. A second club holding a same-named member shows
 * in several tests that results stay within the requested club.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "test_app.hpp"

namespace talmora {
namespace {

// Collects one named field from each row, in reply order, so whole lists of ids or last names can
// be compared with one EXPECT_EQ.
std::vector<std::string> field_of(const Json& list, const char* field) {
  std::vector<std::string> out;
  for (auto& r : list) out.push_back(r[field]);
  return out;
}

using MemberListTest = testing::AppTest;

// The second club's "Meier Mia" must never appear: every case also checks that each returned row
// carries the first club's id.
TEST_F(MemberListTest, FiltersAndOrder) {
  std::string club = make_club();
  std::string other_club = make_club("Anderer");
  // last names chosen so binary order differs from dictionary order
  make_member(club, "Mia", "Meier", {{"role", "board"}, {"email", "mia@example.org"}});
  make_member(club, "Karl", "Obermeier", {{"status", "inactive"}});
  make_member(club, "Zoe", "Zander", {{"email", "zoe.meise@example.org"}});
  make_member(club, "Anna", "Zander", {{"status", "exited"}, {"role", "board"}});
  make_member(club, "Ute", "ärmel");
  make_member(club, "Udo", "Ärger", {{"email", "O'Brien@x.de"}});
  make_member(club, "Ida", "zu Wied");
  make_member(club, "Max", "Mai_er", {{"status", "pending"}});
  make_member(other_club, "Mia", "Meier");
  std::string group = call("create_group", {{"group", {{"club_id", club}, {"name", "G"}}}})["id"];
  // The group ends up with both Zanders and, from the next call, Meier Mia. The "Mia" search finds
  // only her in this club, because no other member's name or e-mail contains "mia".
  for (auto& m : call("list_members", {{"clubId", club}, {"filters", {{"search", "Zander"}}}}))
    call("add_member_to_group", {{"groupId", group}, {"memberId", m["id"]}});
  call("add_member_to_group",
       {{"groupId", group},
        {"memberId",
         call("list_members", {{"clubId", club}, {"filters", {{"search", "Mia"}}}})[0]["id"]}});

  struct Case {
    Json filters;
    std::vector<std::string> last_first;  // "Last First"
  };
  // Expected order is byte order of last name, then first name. "zu Wied" comes after "Zander"
  // because lower-case sorts after upper-case, and the names starting with Ä or ä come last
  // because their UTF-8 bytes lie above ASCII.
  const std::vector<std::string> all = {"Mai_er Max",  "Meier Mia",  "Obermeier Karl",
                                        "Zander Anna", "Zander Zoe", "zu Wied Ida",
                                        "Ärger Udo",   "ärmel Ute"};
  // Null filters behave as absent ones, but an empty string is a real value that no member
  // matches, so it yields an empty list rather than everyone.
  const Case cases[] = {
      {Json::object(), all},
      {{{"status", nullptr}, {"role", nullptr}, {"search", nullptr}, {"group_id", nullptr}}, all},
      {{{"status", ""}}, {}},
      {{{"role", ""}}, {}},
      {{{"status", "inactive"}}, {"Obermeier Karl"}},
      {{{"role", "board"}}, {"Meier Mia", "Zander Anna"}},
      {{{"role", "board"}, {"status", "active"}}, {"Meier Mia"}},
      // start, middle, e-mail alike, case folded
      {{{"search", "mei"}}, {"Meier Mia", "Obermeier Karl", "Zander Zoe"}},
      {{{"search", "MEI"}}, {"Meier Mia", "Obermeier Karl", "Zander Zoe"}},
      // every word, in any order, as the list shows names ("Meier, Mia") or as people say them
      {{{"search", "Meier, Mia"}}, {"Meier Mia"}},
      {{{"search", "mia meier"}}, {"Meier Mia"}},
      {{{"search", "zoe zander"}}, {"Zander Zoe"}},
      {{{"search", "zander a"}}, {"Zander Anna", "Zander Zoe"}},
      {{{"search", "zander anna"}}, {"Zander Anna"}},
      {{{"search", "mia karl"}}, {}},
      // a word never matches across two fields ("Mia" + "Meier")
      {{{"search", "miameier"}}, {}},
      // % and _ are plain characters
      {{{"search", "%"}}, {}},
      {{{"search", "_"}}, {"Mai_er Max"}},
      {{{"search", "Ma_"}}, {}},
      {{{"search", "i_e"}}, {"Mai_er Max"}},
      {{{"search", ""}}, all},
      {{{"search", " , "}}, all},
      // umlauts and case folded, ä and ae alike
      {{{"search", "Ä"}}, {"Ärger Udo", "ärmel Ute"}},
      {{{"search", "ÄRMEL"}}, {"ärmel Ute"}},
      {{{"search", "aermel"}}, {"ärmel Ute"}},
      // quotes are data, not SQL
      {{{"search", "O'Brien"}}, {"Ärger Udo"}},
      {{{"search", "x' OR '1'='1"}}, {}},
      {{{"group_id", group}}, {"Meier Mia", "Zander Anna", "Zander Zoe"}},
      {{{"group_id", ""}}, {}},
      {{{"group_id", group}, {"status", "active"}, {"search", "z"}}, {"Zander Zoe"}},
      {{{"group_id", group}, {"role", "board"}, {"search", "mei"}}, {"Meier Mia"}},
  };
  // Comparing the full vector checks both which members are returned and their exact order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filters.dump());
    std::vector<std::string> got;
    Json list = call("list_members", {{"clubId", club}, {"filters", c.filters}});
    for (auto& m : list) {
      EXPECT_EQ(m["club_id"], club);
      got.push_back(m["last_name"].get<std::string>() + " " + m["first_name"].get<std::string>());
    }
    EXPECT_EQ(got, c.last_first);
  }

  // Whole member records, same as get_member.
  Json first = call("list_members", {{"clubId", club}, {"filters", Json::object()}})[0];
  // The list rows must carry the same fields and values as a single get_member read.
  EXPECT_EQ(first, call("get_member", {{"id", first["id"]}}));

  // An unknown club is not an error; it just has no members.
  EXPECT_EQ(call("list_members", {{"clubId", "unbekannt"}, {"filters", Json::object()}}),
            Json::array());
  // "filters" is required. Leaving it out gives this exact message, and passing null fails
  // decoding with the same prefix.
  EXPECT_EQ(call_error("list_members", {{"clubId", club}}),
            "invalid args `filters` for command `list_members`: command list_members missing "
            "required key filters");
  EXPECT_EQ(call_error("list_members", {{"clubId", club}, {"filters", nullptr}})
                .rfind("invalid args `filters` for command `list_members`", 0),
            0u);
}

using BulkTest = testing::AppTest;

// The members are created at 03-01 and the clock then moves to 03-02, so updated_at shows which
// rows the bulk call actually wrote.
TEST_F(BulkTest, UpdateStatusCountsChangedRows) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B");
  std::string c = make_member(club, "C", "C");
  set_now("2026-03-02T10:00:00Z");

  // An empty id list writes nothing and reports 0.
  EXPECT_EQ(call("bulk_update_member_status", {{"memberIds", Json::array()}, {"status", "exited"}}),
            0);
  // duplicates count twice, unknown ids count nothing; the status text is not checked
  EXPECT_EQ(call("bulk_update_member_status",
                 {{"memberIds", {a, a, "unbekannt", b}}, {"status", "ruhend"}}),
            3);
  // a and b are stamped with the new time and c keeps its creation time. exit_date stays null even
  // though the status changed.
  for (auto [id, status, updated] :
       {std::tuple<std::string, std::string, std::string>{a, "ruhend", "2026-03-02T10:00:00+00:00"},
        {b, "ruhend", "2026-03-02T10:00:00+00:00"},
        {c, "active", "2026-03-01T10:00:00+00:00"}}) {
    Json m = call("get_member", {{"id", id}});
    EXPECT_EQ(m["status"], status);
    EXPECT_EQ(m["updated_at"], updated);
    EXPECT_TRUE(m["exit_date"].is_null());
  }
  // The ids are decoded before anything is written.
  EXPECT_EQ(call_error("bulk_update_member_status", {{"memberIds", {a, 5}}, {"status", "x"}})
                .rfind("invalid args `memberIds`", 0),
            0u);
  // The batch holding the non-string id 5 failed while decoding, so a keeps "ruhend" instead of
  // becoming "x".
  EXPECT_EQ(call("get_member", {{"id", a}})["status"], "ruhend");
}

// The trigger aborts only the update of b, which makes the failure land in the middle of the
// batch.
TEST_F(BulkTest, UpdateStatusStopsAtFirstFailureAndKeepsEarlierRows) {
  std::string club = make_club();
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B");
  std::string c = make_member(club, "C", "C");
  // A write that fails in the middle of the batch.
  db().execute("CREATE TRIGGER refuse_b BEFORE UPDATE ON club_members WHEN NEW.id = '" + b +
               "' BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");

  // The trigger's RAISE message reaches the caller unchanged.
  EXPECT_EQ(
      call_error("bulk_update_member_status", {{"memberIds", {a, b, c}}, {"status", "inactive"}}),
      "gesperrt");
  // a was written before b failed, c was never reached, and no transaction is left open.
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(call("get_member", {{"id", a}})["status"], "inactive");
  EXPECT_EQ(call("get_member", {{"id", b}})["status"], "active");
  EXPECT_EQ(call("get_member", {{"id", c}})["status"], "active");
  // The connection is usable afterwards.
  EXPECT_EQ(call("bulk_update_member_status", {{"memberIds", {c}}, {"status", "inactive"}}), 1);
}

// a is already in the group before the bulk calls, so it tests how existing memberships are
// counted.
TEST_F(BulkTest, AddToGroup) {
  std::string club = make_club();
  std::string group = call("create_group", {{"group", {{"club_id", club}, {"name", "G"}}}})["id"];
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B");
  std::string c = make_member(club, "C", "C");
  std::string d = make_member(club, "D", "D");
  call("add_member_to_group", {{"groupId", group}, {"memberId", a}});

  // An empty list adds nothing and returns 0.
  EXPECT_EQ(call("bulk_add_to_group", {{"memberIds", Json::array()}, {"groupId", group}}), 0);
  // Only b and c are new, so 2 are reported. The table then holds 3 memberships: a, b and c.
  EXPECT_EQ(call("bulk_add_to_group", {{"memberIds", {a, b, c}}, {"groupId", group}}), 2);
  EXPECT_EQ(count("group_memberships"), 3);
  // Both entries are the existing member a, so nothing is added and 0 is returned.
  EXPECT_EQ(call("bulk_add_to_group", {{"memberIds", {a, a}}, {"groupId", group}}), 0);

  // An unknown member in the middle: the one before it stays added, the one after is not written.
  std::string other = call("create_group", {{"group", {{"club_id", club}, {"name", "H"}}}})["id"];
  // d is written before "niemand" fails the foreign key, and a after it is never tried. The group
  // "other" therefore holds only d.
  EXPECT_EQ(call_error("bulk_add_to_group", {{"memberIds", {d, "niemand", a}}, {"groupId", other}}),
            "FOREIGN KEY constraint failed");
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(field_of(call("get_group_members", {{"groupId", other}}), "id"),
            (std::vector<std::string>{d}));

  // An unknown group also fails the foreign key. The total of 4 is the 3 in "group" plus d in
  // "other".
  EXPECT_EQ(call_error("bulk_add_to_group", {{"memberIds", {b}}, {"groupId", "keine"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("group_memberships"), 4);
}

// A confirmed bulk change hands back what it replaced; "Rückgängig" restores exactly that, in one
// transaction, unless a member was changed in between.
TEST_F(BulkTest, BulkChangeAndUndo) {
  // Creation at 03-01 and the bulk change at 03-02 give the undo records a distinct updated_at to
  // compare against later.
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B", {{"status", "inactive"}});
  std::string c = make_member(club, "C", "C");
  // b gets a non-null exit_date so the undo must restore a real value, not just clear one.
  call("update_member", {{"id", b}, {"data", {{"exit_date", "2020-01-01"}}}});
  set_now("2026-03-02T10:00:00Z");

  // The duplicate b and the unknown id produce no extra undo records. Only a and b were changed.
  Json r =
      call("bulk_update_members", {{"memberIds", {a, b, b, "unbekannt"}},
                                   {"data", {{"status", "exited"}, {"exit_date", "2026-03-31"}}}});
  // changed counts distinct existing members: a and b give 2.
  EXPECT_EQ(r["changed"], 2);
  ASSERT_EQ(r["undo"].size(), 2u);
  // The values before, in the order of the ids; the field list in the program's own order.
  EXPECT_EQ(r["undo"][0],
            Json::parse(R"({"id":")" + a + R"(","updated_at":"2026-03-02T10:00:00+00:00",)" +
                        R"("status":"active","exit_date":null,"fields":["status","exit_date"]})"));
  EXPECT_EQ(r["undo"][1]["status"], "inactive");
  EXPECT_EQ(r["undo"][1]["exit_date"], "2020-01-01");
  for (const auto& id : {a, b}) {
    Json m = call("get_member", {{"id", id}});
    EXPECT_EQ(m["status"], "exited");
    EXPECT_EQ(m["exit_date"], "2026-03-31");
  }
  EXPECT_EQ(call("get_member", {{"id", c}})["status"], "active");

  // Undo writes the current time, 10:05, which no longer matches the updated_at stored in
  // r["undo"].
  set_now("2026-03-02T10:05:00Z");
  // Both records still match their stored updated_at, so both are restored.
  EXPECT_EQ(call("undo_member_changes", {{"undo", r["undo"]}}), 2);
  Json ma = call("get_member", {{"id", a}});
  EXPECT_EQ(ma["status"], "active");
  EXPECT_TRUE(ma["exit_date"].is_null());
  Json mb = call("get_member", {{"id", b}});
  EXPECT_EQ(mb["status"], "inactive");
  EXPECT_EQ(mb["exit_date"], "2020-01-01");
  // Undone once, the records carry a newer time: a second undo changes nothing.
  EXPECT_EQ(call_error("undo_member_changes", {{"undo", r["undo"]}}),
            "Rückgängig ist nicht mehr möglich: 2 der Mitglieder wurden inzwischen geändert oder "
            "gelöscht. Es wurde nichts zurückgesetzt.");

  // One member edited after the change: nothing is restored, not even the others.
  Json r2 =
      call("bulk_update_members", {{"memberIds", {a, c}}, {"data", {{"status", "inactive"}}}});
  // c is edited at 11:00, after r2 stamped it, so its updated_at no longer matches the undo
  // record.
  set_now("2026-03-02T11:00:00Z");
  call("update_member", {{"id", c}, {"data", {{"notes", "angerufen"}}}});
  EXPECT_EQ(call_error("undo_member_changes", {{"undo", r2["undo"]}}),
            "Rückgängig ist nicht mehr möglich: 1 der Mitglieder wurde inzwischen geändert oder "
            "gelöscht. Es wurde nichts zurückgesetzt.");
  // a was not rolled back although its own record still matched: undo is refused as a whole.
  EXPECT_EQ(call("get_member", {{"id", a}})["status"], "inactive");
  EXPECT_FALSE(db().in_transaction());

  // Refusals: nothing to change, fields outside the list, broken undo data.
  EXPECT_EQ(call_error("bulk_update_members", {{"memberIds", {a}}, {"data", {{"iban", "x"}}}}),
            "Keine Änderung angegeben.");
  // Undo data that is malformed in type or shape fails argument decoding, with the "invalid args"
  // prefix. Well-typed data naming a field outside the allowed list, or naming no fields, gets
  // this message instead.
  const std::string invalid = "Die Angaben zum Rückgängigmachen sind unvollständig.";
  struct Refusal {
    const char* undo;
    const char* error_start;
  };
  for (const Refusal& c : {
           Refusal{R"("x")", "invalid args `undo`"},
           Refusal{R"([{"id":"a"}])", "invalid args `undo`"},
           Refusal{R"([{"id":"a","updated_at":"t","fields":["status"],"status":5}])",
                   "invalid args `undo`"},
           Refusal{R"([{"id":"a","updated_at":"t","fields":["iban"],"iban":"x"}])",
                   invalid.c_str()},
           Refusal{R"([{"id":"a","updated_at":"t","fields":[]}])", invalid.c_str()},
       }) {
    SCOPED_TRACE(c.undo);
    EXPECT_EQ(
        call_error("undo_member_changes", {{"undo", Json::parse(c.undo)}}).rfind(c.error_start, 0),
        0u);
  }
  // None of the refused undo calls touched a.
  EXPECT_EQ(call("get_member", {{"id", a}})["status"], "inactive");
}

// A bulk change is all or none.
TEST_F(BulkTest, BulkChangeWritesAllOrNothing) {
  // Unlike bulk_update_member_status, this command writes a and b together, so b's failure must
  // also leave a unchanged.
  std::string club = make_club();
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B");
  db().execute("CREATE TRIGGER refuse_b BEFORE UPDATE ON club_members WHEN NEW.id = '" + b +
               "' BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  // The trigger's message is returned as the error.
  EXPECT_EQ(
      call_error("bulk_update_members", {{"memberIds", {a, b}}, {"data", {{"status", "exited"}}}}),
      "gesperrt");
  // Afterwards no transaction is open, and a still has its original status.
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(call("get_member", {{"id", a}})["status"], "active");
}

// a joins the group beforehand, so undo has to remove only the memberships this call created.
TEST_F(BulkTest, GroupAdditionsAreUndoneExactly) {
  std::string club = make_club();
  std::string group = call("create_group", {{"group", {{"club_id", club}, {"name", "G"}}}})["id"];
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B");
  std::string c = make_member(club, "C", "C");
  call("add_member_to_group", {{"groupId", group}, {"memberId", a}});

  // The reply returns the count of new memberships and their ids, and those ids are what
  // undo_group_additions takes.
  Json r = call("add_members_to_group", {{"memberIds", {a, b, c}}, {"groupId", group}});
  EXPECT_EQ(r["added"], 2);
  EXPECT_EQ(r["membershipIds"].size(), 2u);
  // Undo removes b's and c's memberships and reports 2. a's earlier membership remains.
  EXPECT_EQ(call("undo_group_additions", {{"membershipIds", r["membershipIds"]}}), 2);
  // a was in the group before and stays.
  EXPECT_EQ(field_of(call("get_group_members", {{"groupId", group}}), "id"),
            (std::vector<std::string>{a}));
  // Those memberships are gone, so a second undo removes nothing.
  EXPECT_EQ(call("undo_group_additions", {{"membershipIds", r["membershipIds"]}}), 0);

  // An unknown member: nobody is added.
  EXPECT_EQ(call_error("add_members_to_group", {{"memberIds", {b, "niemand"}}, {"groupId", group}}),
            "FOREIGN KEY constraint failed");
  // With an unknown member, b is not added either. Only a's original membership remains, in
  // contrast to bulk_add_to_group.
  EXPECT_EQ(count("group_memberships"), 1);
}

using StatisticsTest = testing::AppTest;

// Members without gender, status or role get none stored here. The expectations rely on how the
// command groups absent values.
TEST_F(StatisticsTest, CountsAndGroupings) {
  std::string club = make_club();
  make_member(club, "A", "A");
  make_member(club, "B", "B", {{"status", "inactive"}, {"role", "board"}});
  make_member(club, "C", "C", {{"gender", "female"}, {"status", "exited"}});
  make_member(club, "D", "D", {{"gender", ""}, {"status", "pending"}});
  make_member(club, "E", "E", {{"gender", "unbekannt"}, {"role", "board"}});
  make_member(make_club("Anderer"), "F", "F", {{"gender", "female"}});

  // The keys are compared in the order the reply lists them.
  Json s = call("get_member_statistics", {{"clubId", club}});
  std::vector<std::string> keys;
  for (auto& [k, v] : s.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"total", "active", "inactive", "exited", "by_gender",
                                            "by_role", "by_age_group"}));
  // total includes the pending member D, who is counted in none of the three status buckets. That
  // is why 2+1+1 falls one short of 5.
  EXPECT_EQ(s["total"], 5);  // pending counts here only
  // A and E have no status given and are counted as active.
  EXPECT_EQ(s["active"], 2);
  EXPECT_EQ(s["inactive"], 1);
  EXPECT_EQ(s["exited"], 1);
  // Group order is not requested; compare as sets of pairs. A null gender and the stored text
  // "unbekannt" are separate groups with the same label; an empty gender is its own group.
  auto sorted = [](Json list) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (auto& p : list) out.emplace_back(p[0].get<std::string>(), p[1].get<int64_t>());
    std::sort(out.begin(), out.end());
    return out;
  };
  using Pairs = std::vector<std::pair<std::string, int64_t>>;
  // A and B have no gender and form the ("unbekannt", 2) group. E stores "unbekannt" as text and
  // forms a separate group of 1. D's empty string is its own group.
  EXPECT_EQ(sorted(s["by_gender"]),
            (Pairs{{"", 1}, {"female", 1}, {"unbekannt", 1}, {"unbekannt", 2}}));
  // B and E are board members. The other three count under "member".
  EXPECT_EQ(sorted(s["by_role"]), (Pairs{{"board", 2}, {"member", 3}}));
  // No member has a date of birth, so there are no age groups.
  EXPECT_EQ(s["by_age_group"], Json::array());

  // An unknown club returns every count as zero and every grouping as an empty array, not an
  // error.
  EXPECT_EQ(call("get_member_statistics", {{"clubId", "unbekannt"}}),
            Json::parse(R"({"total":0,"active":0,"inactive":0,"exited":0,"by_gender":[],)"
                        R"("by_role":[],"by_age_group":[]})"));
}

// Birthdays depend on the local date; the tests pin the zone so the host's setting cannot matter.
class BirthdayTest : public testing::AppTest {
 protected:
  // Remembers any existing TZ, then pins Europe/Berlin. tzset makes the C library's local-time
  // functions pick up the new zone.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // Restores the saved zone, or unsets TZ if there was none, and calls tzset again so later tests
  // see the host setting.
  void TearDown() override {
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was unset at start, so TearDown can tell "unset" apart from an empty value.
  std::optional<std::string> saved_tz_;
};

// Each case sets the clock and a birth date, optionally passes a window in days, and expects
// either no entry or one entry with days_until and the age reached on that birthday. For example,
// at 2026-03-01 with a birth date of 1990-02-28, the next birthday is 2027-02-28: 364 days away at
// age 37. A window of 363 excludes it, so the window is inclusive. With no window, 1990-03-31 (30
// days) is listed but 1990-04-01 (31 days) is not. At 23:30 UTC on 31 December it is already 1
// January in Berlin, which makes 2000-01-01 a birthday today.
TEST_F(BirthdayTest, DaysUntilAndAge) {
  struct Case {
    const char* now_utc;
    const char* born;
    std::optional<int64_t> days;        // absent when nullopt
    std::optional<int64_t> days_until;  // not listed when nullopt
    int64_t age;
  };
  const Case cases[] = {
      // today, yesterday, the window's edges
      {"2026-03-01T11:00:00Z", "1990-03-01", 30, 0, 36},
      {"2026-03-01T11:00:00Z", "1990-03-01", 0, 0, 36},
      {"2026-03-01T11:00:00Z", "1990-03-02", 0, {}, 0},
      {"2026-03-01T11:00:00Z", "1990-03-01", -1, {}, 0},
      {"2026-03-01T11:00:00Z", "1990-02-28", 30, {}, 0},
      {"2026-03-01T11:00:00Z", "1990-02-28", 363, {}, 0},
      {"2026-03-01T11:00:00Z", "1990-02-28", 364, 364, 37},
      {"2026-03-01T11:00:00Z", "1990-03-31", {}, 30, 36},
      {"2026-03-01T11:00:00Z", "1990-04-01", {}, {}, 0},
      // across the year end
      {"2026-12-31T11:00:00Z", "2000-01-01", 30, 1, 27},
      {"2026-12-31T11:00:00Z", "2000-12-31", 30, 0, 26},
      // just after midnight in Berlin it is already the new year, in UTC not yet
      {"2026-12-31T23:30:00Z", "2000-01-01", 30, 0, 27},
      {"2026-12-31T23:30:00Z", "2000-12-31", 400, 364, 27},
      // 29 February in a year without it: celebrated on 28 February
      {"2026-02-27T11:00:00Z", "2000-02-29", 30, 1, 26},
      {"2026-02-28T11:00:00Z", "2000-02-29", 30, 0, 26},
      {"2026-03-01T11:00:00Z", "2000-02-29", 364, 364, 27},  // next: 28 Feb 2027
      {"2027-03-01T11:00:00Z", "2000-02-29", 365, 365, 28},  // next: 29 Feb 2028
      // and on 29 February itself in a leap year
      {"2028-02-28T11:00:00Z", "2000-02-29", 30, 1, 28},
      {"2028-02-29T11:00:00Z", "2000-02-29", 30, 0, 28},
      {"2028-03-01T11:00:00Z", "2000-02-29", 366, 364, 29},  // next: 28 Feb 2029
      // a member born on 28 February is not moved in leap years
      {"2028-02-28T11:00:00Z", "2000-02-28", 0, 0, 28},
      {"2028-02-29T11:00:00Z", "2000-02-28", 400, 365, 29},
  };
  // A fresh club per case keeps earlier cases' members out of the list. The clock is set after the
  // member is made.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.now_utc) + " born " + c.born);
    std::string club = make_club();
    std::string id = make_member(club, "Gabi", "Geburtstag", {{"date_of_birth", c.born}});
    set_now(c.now_utc);
    Json args = {{"clubId", club}};
    // The window argument is passed only when the case gives one, so the default is exercised too.
    if (c.days) args["days"] = *c.days;
    Json list = call("get_upcoming_birthdays", args);
    // No expected days_until means the member falls outside the window and the list must be empty.
    if (!c.days_until) {
      EXPECT_EQ(list, Json::array());
      continue;
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (Json{{"id", id},
                             {"first_name", "Gabi"},
                             {"last_name", "Geburtstag"},
                             {"date_of_birth", c.born},
                             {"days_until", *c.days_until},
                             {"age", c.age}}));
  }
}

// Every invalid date and every non-active member lies on 06-11, one day ahead, so any of them
// wrongly accepted would appear in second place in the list.
TEST_F(BirthdayTest, OnlyActiveMembersWithValidDatesSortedByDays) {
  set_now("2026-06-10T10:00:00Z");
  std::string club = make_club();
  make_member(club, "In", "Zwei", {{"date_of_birth", "1980-06-12"}});
  make_member(club, "In", "Null", {{"date_of_birth", "1980-06-10"}});
  make_member(club, "In", "Zwanzig", {{"date_of_birth", "1980-06-30"}});
  make_member(club, "In", "Fuenf", {{"date_of_birth", "1980-06-15"}});
  make_member(club, "Ohne", "Datum");
  for (auto status : {"inactive", "pending", "exited"})
    make_member(club, "Nicht", status, {{"date_of_birth", "1980-06-11"}, {"status", status}});
  // These dates are rejected: a missing leading zero, trailing text, another date format, 29
  // February in 1981 (not a leap year), 31 June, an empty string, month 13 and a non-digit year.
  for (auto bad : {"1980-6-11", "1980-06-11x", "11.06.1980", "1981-02-29", "1980-06-31", "",
                   "1980-13-01", "198a-06-11"})
    make_member(club, "Kaputt", bad, {{"date_of_birth", bad}});
  make_member(make_club("Anderer"), "Fremd", "F", {{"date_of_birth", "1980-06-11"}});

  // A null window behaves like an absent one. Both include the 06-30 birthday 20 days ahead, and
  // the list is sorted by days_until: 0, 2, 5, 20.
  for (Json days : {Json(nullptr), Json(30)}) {
    Json list = call("get_upcoming_birthdays", {{"clubId", club}, {"days", days}});
    EXPECT_EQ(field_of(list, "last_name"),
              (std::vector<std::string>{"Null", "Zwei", "Fuenf", "Zwanzig"}));
  }
  // An unknown club has no birthdays to report.
  EXPECT_EQ(call("get_upcoming_birthdays", {{"clubId", "unbekannt"}}), Json::array());
  // A fractional window fails while the arguments are decoded.
  EXPECT_EQ(call_error("get_upcoming_birthdays", {{"clubId", club}, {"days", 1.5}})
                .rfind("invalid args `days`", 0),
            0u);
}

}  // namespace
}  // namespace talmora

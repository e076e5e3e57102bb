/*
 * Tests the group commands: creating, reading, listing, updating and deleting groups, adding and
 * removing members, and counting members per group. GroupsTest adds two helpers: make_group merges
 * optional fields into the create_group payload, and names pulls one field from each row of a list
 * reply. Tests that compare timestamps fix the clock with set_now. Refusals are checked through
 * the database's foreign-key errors and through the row counts left afterwards.
 */
#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora {
namespace {

class GroupsTest : public testing::AppTest {
 protected:
  // extra's keys are copied over the base object, so an extra club_id or name would replace the
  // given one.
  std::string make_group(const std::string& club, const std::string& name, Json extra = {}) {
    Json g = {{"club_id", club}, {"name", name}};
    for (auto& [k, v] : extra.items()) g[k] = v;
    return call("create_group", {{"group", g}})["id"];
  }
  std::vector<std::string> names(const Json& list, const char* field = "name") {
    std::vector<std::string> out;
    for (auto& r : list) out.push_back(r[field]);
    return out;
  }
};

TEST_F(GroupsTest, CreateGetAndList) {
  // With the clock fixed, the stored time reads back as 2026-03-01T10:00:00+00:00, with the offset
  // written out.
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string leader = make_member(club, "Lea", "Leiterin");
  Json created = call("create_group", {{"group",
                                        {{"club_id", club},
                                         {"name", "Jugend"},
                                         {"description", "U18"},
                                         {"color", "#3b82f6"},
                                         {"leader_id", leader}}}});
  EXPECT_EQ(created["name"], "Jugend");
  EXPECT_EQ(created["leader_id"], leader);
  EXPECT_EQ(created["created_at"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(created["updated_at"], created["created_at"]);
  // get_group must return exactly the record that create_group returned.
  EXPECT_EQ(call("get_group", {{"groupId", created["id"]}}), created);

  // An empty name is accepted, and optional fields that were left out read back as null.
  Json bare = call("create_group", {{"group", {{"club_id", club}, {"name", ""}}}});
  for (auto k : {"description", "color", "leader_id"}) EXPECT_TRUE(bare[k].is_null()) << k;
  EXPECT_EQ(call("get_group", {{"groupId", bare["id"]}}), bare);

  // Binary order: upper case before lower case, umlauts last.
  for (auto n : {"vorstand", "Ältere", "Vorstand", "Aktive"}) make_group(club, n);
  make_group(make_club("Anderer Verein"), "Fremd");
  // The other club's Fremd is excluded, and the empty-named group sorts first.
  EXPECT_EQ(names(call("list_groups", {{"clubId", club}})),
            (std::vector<std::string>{"", "Aktive", "Jugend", "Vorstand", "vorstand", "Ältere"}));
  EXPECT_EQ(call("list_groups", {{"clubId", "unbekannt"}}), Json::array());
}

TEST_F(GroupsTest, CreateAndReadRefusals) {
  std::string club = make_club();
  // An unknown club or leader is refused by the foreign keys, and a missing name by argument
  // parsing. None of the three writes a row.
  EXPECT_EQ(call_error("create_group", {{"group", {{"club_id", "kein"}, {"name", "X"}}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call_error("create_group",
                       {{"group", {{"club_id", club}, {"name", "X"}, {"leader_id", "niemand"}}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call_error("create_group", {{"group", {{"club_id", club}}}}),
            "invalid args `group` for command `create_group`: missing field `name`");
  EXPECT_EQ(count("groups"), 0);
  // An unknown id surfaces as the database's no-row error rather than a null reply.
  EXPECT_EQ(call_error("get_group", {{"groupId", "unbekannt"}}), "Query returned no rows");
}

TEST_F(GroupsTest, UpdateAppliesOnlyGivenFields) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string lea = make_member(club, "Lea", "L");
  std::string id =
      make_group(club, "Jugend", {{"description", "U18"}, {"color", "#fff"}, {"leader_id", lea}});
  Json before = call("get_group", {{"groupId", id}});

  set_now("2026-03-02T10:00:00Z");
  // Empty data returns null and changes nothing, not even updated_at, although the clock has
  // moved.
  EXPECT_EQ(call("update_group", {{"id", id}, {"data", Json::object()}}), nullptr);
  EXPECT_EQ(call("get_group", {{"groupId", id}}), before);

  // A leader_id of null counts as not given: the leader stays, as the loop below checks, while
  // color and updated_at change.
  EXPECT_EQ(
      call("update_group", {{"id", id}, {"data", {{"color", "rot"}, {"leader_id", nullptr}}}}),
      nullptr);
  Json after = call("get_group", {{"groupId", id}});
  EXPECT_EQ(after["color"], "rot");
  EXPECT_EQ(after["updated_at"], "2026-03-02T10:00:00+00:00");
  for (auto k : {"name", "description", "leader_id", "created_at"})
    EXPECT_EQ(after[k], before[k]) << k;

  // An unknown leader is refused, and the other fields of that call are not applied either.
  set_now("2026-03-03T10:00:00Z");
  EXPECT_EQ(call_error("update_group",
                       {{"id", id}, {"data", {{"name", "Neu"}, {"leader_id", "niemand"}}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call("get_group", {{"groupId", id}}), after);

  // An unknown id is not an error: null comes back and no row changes.
  EXPECT_EQ(call("update_group", {{"id", "unbekannt"}, {"data", {{"name", "X"}}}}), nullptr);
  EXPECT_EQ(call("get_group", {{"groupId", id}}), after);
}

TEST_F(GroupsTest, Memberships) {
  std::string club = make_club();
  std::string g1 = make_group(club, "b-Gruppe", {{"color", "#111"}});
  std::string g2 = make_group(club, "A-Gruppe");
  std::string anna = make_member(club, "Anna", "Zander", {{"email", "a@x.de"}});
  std::string bert = make_member(club, "Bert", "Adler", {{"status", "exited"}, {"role", "board"}});
  std::string carl = make_member(club, "Carl", "Adler", {{"status", "pending"}});

  // Adding the same pair twice succeeds both times but stores one row.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(call("add_member_to_group", {{"groupId", g1}, {"memberId", anna}}), nullptr);
  EXPECT_EQ(count("group_memberships"), 1);
  call("add_member_to_group", {{"groupId", g2}, {"memberId", anna}});
  call("add_member_to_group", {{"groupId", g1}, {"memberId", bert}});
  call("add_member_to_group", {{"groupId", g1}, {"memberId", carl}});

  // A member's groups come as id, name and color, ordered by name in binary order, so A-Gruppe
  // precedes b-Gruppe.
  Json groups = call("get_member_groups", {{"memberId", anna}});
  EXPECT_EQ(groups, Json::parse(R"([{"id":")" + g2 + R"(","name":"A-Gruppe","color":null},)" +
                                R"({"id":")" + g1 + R"(","name":"b-Gruppe","color":"#111"}])"));
  EXPECT_EQ(call("get_member_groups", {{"memberId", make_member(club, "Ohne", "Gruppe")}}),
            Json::array());

  // Every status, ordered by last then first name, reduced record.
  Json members = call("get_group_members", {{"groupId", g1}});
  // Bert and Carl share the last name Adler, so their first names decide. Exited and pending
  // members are included.
  EXPECT_EQ(names(members, "first_name"), (std::vector<std::string>{"Bert", "Carl", "Anna"}));
  EXPECT_EQ(members[0], Json::parse(R"({"id":")" + bert +
                                    R"(","first_name":"Bert","last_name":"Adler","email":null,)"
                                    R"("status":"exited","role":"board"})"));

  // The braced second pair converts to the first pair's type, a pair of two strings.
  for (auto [group, member] : {std::pair{g1, std::string("niemand")}, {"keine", anna}})
    EXPECT_EQ(call_error("add_member_to_group", {{"groupId", group}, {"memberId", member}}),
              "FOREIGN KEY constraint failed");

  EXPECT_EQ(call("remove_member_from_group", {{"groupId", g1}, {"memberId", anna}}), nullptr);
  // Removing a membership that is already gone is a no-op that returns null.
  EXPECT_EQ(call("remove_member_from_group", {{"groupId", g1}, {"memberId", anna}}), nullptr);
  EXPECT_EQ(names(call("get_member_groups", {{"memberId", anna}})),
            (std::vector<std::string>{"A-Gruppe"}));
  // Three memberships remain: Anna in A-Gruppe, and Bert and Carl in b-Gruppe.
  EXPECT_EQ(count("group_memberships"), 3);
}

TEST_F(GroupsTest, DeleteRemovesMembershipsOrNothing) {
  std::string club = make_club();
  std::string kept = make_group(club, "Bleibt");
  std::string used = make_group(club, "Mit Termin");
  std::string gone = make_group(club, "Weg");
  std::string anna = make_member(club, "Anna", "A");
  for (auto g : {kept, used, gone})
    call("add_member_to_group", {{"groupId", g}, {"memberId", anna}});
  db().execute(
      "INSERT INTO events (id, club_id, title, start_date, group_id) VALUES ('e', ?1, 'Training', "
      "'2026-05-01', ?2)",
      {club, used});

  // An event still names the group: refused, and its memberships survive.
  EXPECT_EQ(call_error("delete_group", {{"id", used}}), "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("groups"), 3);
  EXPECT_EQ(count("group_memberships"), 3);
  // No transaction is left open after the refused delete, and its membership removal did not
  // stick.
  EXPECT_FALSE(db().in_transaction());

  // Deleting a group that no event names also removes its memberships.
  EXPECT_EQ(call("delete_group", {{"id", gone}}), nullptr);
  EXPECT_EQ(call_error("get_group", {{"groupId", gone}}), "Query returned no rows");
  EXPECT_EQ(names(call("get_member_groups", {{"memberId", anna}})),
            (std::vector<std::string>{"Bleibt", "Mit Termin"}));

  EXPECT_EQ(call("delete_group", {{"id", "unbekannt"}}), nullptr);
  EXPECT_EQ(count("groups"), 2);
  // Deleting groups removes no members.
  EXPECT_EQ(count("club_members"), 1);
}

TEST_F(GroupsTest, MemberCountsPerGroupOfTheClub) {
  std::string club = make_club();
  std::string other_club = make_club("Anderer");
  std::string a = make_member(club, "A", "A");
  std::string b = make_member(club, "B", "B");
  std::string two = make_group(club, "Zwei"), none = make_group(club, "Leer");
  std::string foreign = make_group(other_club, "X");
  call("add_member_to_group", {{"groupId", two}, {"memberId", a}});
  call("add_member_to_group", {{"groupId", two}, {"memberId", b}});
  // Keyed by group id: the keys come in no particular order.
  Json counts = call("get_group_member_counts", {{"clubId", club}});
  // Only this club's groups are keyed, including the empty one.
  ASSERT_EQ(counts.size(), 2u);
  // The default of -1 tells a missing key apart from a count of 0.
  EXPECT_EQ(counts.value(two, -1), 2);
  EXPECT_EQ(counts.value(none, -1), 0);
  EXPECT_EQ(call("get_group_member_counts", {{"clubId", other_club}}), (Json{{foreign, 0}}));
  // An unknown club gives an empty object, not an error.
  EXPECT_EQ(call("get_group_member_counts", {{"clubId", "unbekannt"}}), Json::object());
}

}  // namespace
}  // namespace talmora

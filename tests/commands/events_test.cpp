/*
 * Exercises the event commands through the app's command interface: creating, reading, listing by
 * date range, updating, cancelling and deleting events, plus members' responses, attendance marks
 * and attendance statistics. The fixture creates one club per test and offers a helper that
 * creates events in it. Each test drives commands with call and call_error and checks stored rows
 * directly through db() and count. Start dates are compared as text, so several cases pin how a
 * bare date sorts against a date-time. set_now fixes the timestamps the commands write, while
 * get_upcoming_events is checked against SQLite's real clock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_app.hpp"

namespace talmora {
namespace {

// Fixture whose constructor creates a club, so `club` holds a valid id before any test body runs.
class EventsTest : public testing::AppTest {
 protected:
  EventsTest() { club = make_club(); }

  // Fills the three fields create_event requires and uses the fixture's club when club_id is
  // empty. It then copies each key of `extra` over that object, so extra can add optional fields
  // or override title and start. The result is whatever create_event returns, which the tests use
  // as the stored record with its id.
  Json make_event(const std::string& title, const std::string& start, Json extra = Json::object(),
                  const std::string& club_id = "") {
    Json e = {
        {"club_id", club_id.empty() ? club : club_id}, {"title", title}, {"start_date", start}};
    // Plain assignment, so a key in extra replaces the default built above rather than being
    // skipped.
    for (auto& [k, v] : extra.items()) e[k] = v;
    return call("create_event", {{"event", e}});
  }

  // Collects one field of each list element in list order, so comparing the vector checks both
  // which events came back and their ordering.
  std::vector<std::string> titles(const Json& list, const char* field = "title") {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e[field]);
    return out;
  }

  std::string club;
};

TEST_F(EventsTest, CreateFillsDefaultsAndGetReadsTheSameRecord) {
  // The clock is fixed before creating, so created_at and updated_at can be compared against a
  // known value.
  set_now("2026-03-01T10:00:00Z");
  Json created = make_event("Training", "2026-03-05T18:00:00");
  EXPECT_EQ(created["event_type"], "general");
  EXPECT_EQ(created["all_day"], 0);
  EXPECT_EQ(created["cancelled"], 0);
  EXPECT_TRUE(created["cancel_reason"].is_null());
  EXPECT_TRUE(created["end_date"].is_null());
  // set_now is given with a "Z" suffix, but the stored timestamp carries an explicit "+00:00"
  // offset.
  EXPECT_EQ(created["created_at"], "2026-03-01T10:00:00+00:00");
  // A fresh record has matching created and updated stamps; later tests rely on this to detect
  // whether an update really wrote.
  EXPECT_EQ(created["updated_at"], created["created_at"]);
  // create_event returns the full row including all defaults, since it equals what get_event reads
  // back.
  EXPECT_EQ(call("get_event", {{"eventId", created["id"]}}), created);

  // Every given field is stored unchanged, the group via its foreign key only.
  db().execute("INSERT INTO groups (id, club_id, name) VALUES ('g1', ?1, 'Jugend')", {club});
  // A real member is needed because created_by is a foreign key; the "unknown creator" case below
  // shows a made-up id is refused.
  std::string author = make_member(club, "Eva", "Ernst");
  Json full = make_event("Fest", "2026-07-01",
                         {{"description", "Sommerfest"},
                          {"event_type", "social"},
                          {"location", "Vereinsheim"},
                          {"end_date", "2026-07-02"},
                          {"all_day", 1},
                          {"recurrence_rule", "FREQ=YEARLY"},
                          {"group_id", "g1"},
                          {"created_by", author}});
  Json stored = call("get_event", {{"eventId", full["id"]}});
  EXPECT_EQ(stored, full);
  EXPECT_EQ(stored["end_date"], "2026-07-02");
  EXPECT_EQ(stored["group_id"], "g1");
  // An unknown id surfaces the database layer's no-rows message unchanged instead of a null
  // result.
  EXPECT_EQ(call_error("get_event", {{"eventId", "unbekannt"}}), "Query returned no rows");
}

TEST_F(EventsTest, CreateRefusesWhatCannotBeStored) {
  // Prefix of every argument-decoding error; it names the argument and the command.
  const std::string frame = "invalid args `event` for command `create_event`: ";
  struct Case {
    const char* what;
    Json event;
    std::string error;
    bool whole_text;  // false: only the start is ours, the rest is the decoder's wording
  };
  // The first three cases are refused by the database's foreign keys, the missing title by
  // argument decoding. A boolean all_day is refused too, so all_day must be sent as an integer, as
  // the other tests do.
  std::vector<Case> cases = {
      {"unknown club",
       {{"club_id", "kein-verein"}, {"title", "T"}, {"start_date", "2026-01-01"}},
       "FOREIGN KEY constraint failed",
       true},
      {"unknown group",
       {{"club_id", club}, {"title", "T"}, {"start_date", "2026-01-01"}, {"group_id", "g"}},
       "FOREIGN KEY constraint failed",
       true},
      {"unknown creator",
       {{"club_id", club}, {"title", "T"}, {"start_date", "2026-01-01"}, {"created_by", "m"}},
       "FOREIGN KEY constraint failed",
       true},
      {"no title",
       {{"club_id", club}, {"start_date", "2026-01-01"}},
       frame + "missing field `title`",
       true},
      {"all_day as boolean",
       {{"club_id", club}, {"title", "T"}, {"start_date", "2026-01-01"}, {"all_day", true}},
       frame,
       false},
  };
  for (const auto& c : cases) {
    std::string err = call_error("create_event", {{"event", c.event}});
    if (c.whole_text) {
      EXPECT_EQ(err, c.error) << c.what;
    } else {
      // rfind with position 0 returns 0 only when err starts with the expected prefix, so this is
      // a starts-with check.
      EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.what << ": " << err;
    }
  }
  // None of the refused creates left a row behind.
  EXPECT_EQ(count("events"), 0);
}

TEST_F(EventsTest, ListComparesStartDatesAsText) {
  make_event("Monatsanfang", "2025-03-01");
  make_event("Abendtermin", "2025-03-31T18:00:00");
  make_event("Wöchentlich", "2025-03-05T19:00:00", {{"recurrence_rule", "FREQ=WEEKLY"}});
  make_event("April", "2025-04-01T10:00:00");
  make_event("Februar", "2025-02-28T23:59:59");
  // The cancelled event lies inside March, so the cases below show that list_events does not
  // filter out cancelled events.
  Json cancelled = make_event("Abgesagt", "2025-03-15T10:00:00");
  call("cancel_event", {{"id", cancelled["id"]}, {"reason", "Regen"}});
  // Lies inside every March range, so its absence from all results shows the list is limited to
  // the requested club.
  make_event("Fremd", "2025-03-10", {}, make_club("Anderer Verein"));

  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> want;
  };
  // Expected titles are in ascending start order. In the first case "2025-03-31T18:00:00" is
  // included because it is not greater than "2025-03-31T23:59:59" as text, while in the second it
  // sorts after the bare "2025-03-31" and drops out.
  std::vector<Case> cases = {
      {"2025-03-01",
       "2025-03-31T23:59:59",
       {"Monatsanfang", "Wöchentlich", "Abgesagt", "Abendtermin"}},
      // A bare end date sorts before every time of that day.
      {"2025-03-01", "2025-03-31", {"Monatsanfang", "Wöchentlich", "Abgesagt"}},
      // The rule is not expanded: later weeks see nothing of the weekly event.
      {"2025-03-06", "2025-03-14T23:59:59", {}},
      {"2025-04-01T00:00:00", "2025-04-30T23:59:59", {"April"}},
      // Inclusive bounds.
      {"2025-02-28T23:59:59", "2025-03-01", {"Februar", "Monatsanfang"}},
  };
  for (const auto& c : cases) {
    Json list =
        call("list_events", {{"clubId", club}, {"range", {{"from", c.from}, {"to", c.to}}}});
    EXPECT_EQ(titles(list), c.want) << c.from << " .. " << c.to;
  }

  // A one-day window around the cancelled event shows the list carries cancelled and cancel_reason
  // for each event.
  Json march = call("list_events",
                    {{"clubId", club}, {"range", {{"from", "2025-03-15"}, {"to", "2025-03-16"}}}});
  ASSERT_EQ(march.size(), 1u);
  EXPECT_EQ(march[0]["cancelled"], 1);
  EXPECT_EQ(march[0]["cancel_reason"], "Regen");

  // The range must have both bounds; leaving out `to` is a decoding error, not an open range.
  EXPECT_EQ(call_error("list_events", {{"clubId", club}, {"range", {{"from", "2025-01-01"}}}}),
            "invalid args `range` for command `list_events`: missing field `to`");
}

TEST_F(EventsTest, UpdateChangesOnlyGivenFields) {
  set_now("2026-03-01T10:00:00Z");
  Json original = make_event("Sitzung", "2026-04-01T19:00:00",
                             {{"description", "Vorstand"}, {"location", "Raum 1"}});
  std::string id = original["id"];
  // Moving the clock makes any real write visible as a changed updated_at.
  set_now("2026-03-02T10:00:00Z");

  // Nothing given: no statement, updated_at stays.
  EXPECT_EQ(call("update_event", {{"id", id}, {"data", Json::object()}}), original);
  // Null counts as not given.
  EXPECT_EQ(call("update_event", {{"id", id}, {"data", {{"description", nullptr}}}}), original);

  db().execute("INSERT INTO groups (id, club_id, name) VALUES ('g1', ?1, 'Vorstand')", {club});
  // An empty string for location counts as given and is stored, unlike null. The club_id and
  // cancelled entries are accepted in the data but not applied, as the checks below show.
  Json changed = call("update_event", {{"id", id},
                                       {"data",
                                        {{"title", "Vorstandssitzung"},
                                         {"location", ""},
                                         {"all_day", 1},
                                         {"group_id", "g1"},
                                         {"club_id", "ignoriert"},
                                         {"cancelled", 1}}}});
  EXPECT_EQ(changed["title"], "Vorstandssitzung");
  EXPECT_EQ(changed["location"], "");
  EXPECT_EQ(changed["description"], "Vorstand");
  EXPECT_EQ(changed["all_day"], 1);
  EXPECT_EQ(changed["group_id"], "g1");
  // An update cannot move an event to another club.
  EXPECT_EQ(changed["club_id"], club);
  // An update cannot cancel; cancel_event is the only way shown to set this flag.
  EXPECT_EQ(changed["cancelled"], 0);
  EXPECT_EQ(changed["created_at"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(changed["updated_at"], "2026-03-02T10:00:00+00:00");

  // A failing update leaves the stored group, as the read-back on the next line proves.
  EXPECT_EQ(call_error("update_event", {{"id", id}, {"data", {{"group_id", "gibt-es-nicht"}}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call("get_event", {{"eventId", id}})["group_id"], "g1");
  // Unlike cancel_event and delete_event, update_event treats an unknown id as an error.
  EXPECT_EQ(call_error("update_event", {{"id", "unbekannt"}, {"data", {{"title", "X"}}}}),
            "Query returned no rows");
}

TEST_F(EventsTest, CancelKeepsTheEventAndItsAnswers) {
  set_now("2026-03-01T10:00:00Z");
  Json event = make_event("Spiel", "2026-05-01T15:00:00", {{"location", "Platz"}});
  std::string id = event["id"];
  std::string member = make_member(club, "Max", "Muster");
  // An answer recorded before cancelling lets the test check that cancelling keeps it.
  call("respond_to_event", {{"eventId", id}, {"memberId", member}, {"response", "accepted"}});

  set_now("2026-03-02T10:00:00Z");
  // cancel_event returns null on success, not the updated record.
  EXPECT_TRUE(call("cancel_event", {{"id", id}, {"reason", "Platz gesperrt"}}).is_null());
  Json stored = call("get_event", {{"eventId", id}});
  EXPECT_EQ(stored["cancelled"], 1);
  EXPECT_EQ(stored["cancel_reason"], "Platz gesperrt");
  EXPECT_EQ(stored["updated_at"], "2026-03-02T10:00:00+00:00");

  // A second cancellation with a null reason clears the reason; title and dates stay.
  set_now("2026-03-03T10:00:00Z");
  // A reason of null is stored as null, replacing the earlier reason, while the event stays
  // cancelled.
  call("cancel_event", {{"id", id}, {"reason", nullptr}});
  stored = call("get_event", {{"eventId", id}});
  EXPECT_EQ(stored["cancelled"], 1);
  EXPECT_TRUE(stored["cancel_reason"].is_null());
  EXPECT_EQ(stored["title"], "Spiel");
  EXPECT_EQ(stored["start_date"], "2026-05-01T15:00:00");
  EXPECT_EQ(stored["updated_at"], "2026-03-03T10:00:00+00:00");
  // The response from before the cancellation is still there.
  EXPECT_EQ(call("get_event_responses", {{"eventId", id}}).size(), 1u);

  // Unknown identifiers are not an error.
  EXPECT_TRUE(call("cancel_event", {{"id", "unbekannt"}}).is_null());
  EXPECT_TRUE(call("delete_event", {{"id", "unbekannt"}}).is_null());
  // Cancelling does not delete, and the unknown-id calls above created nothing.
  EXPECT_EQ(count("events"), 1);
}

TEST_F(EventsTest, DeleteRemovesResponsesAndAttendanceOfThatEventOnly) {
  std::string a = make_member(club, "Anna", "Arndt");
  std::string b = make_member(club, "Ben", "Bauer");
  std::string gone = make_event("Weg", "2026-01-01")["id"];
  std::string kept = make_event("Bleibt", "2026-01-02")["id"];
  // Both events get the same answer and marks, so the counts after deleting show only the deleted
  // event's rows went. Each event has one response and two attendance rows.
  for (const auto& ev : {gone, kept}) {
    call("respond_to_event", {{"eventId", ev}, {"memberId", a}, {"response", "tentative"}});
    call("record_attendance",
         {{"eventId", ev},
          {"records",
           {{{"member_id", a}, {"present", true}}, {{"member_id", b}, {"present", false}}}}});
  }
  EXPECT_TRUE(call("delete_event", {{"id", gone}}).is_null());

  EXPECT_EQ(call_error("get_event", {{"eventId", gone}}), "Query returned no rows");
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM attendance WHERE event_id = ?1", {gone}), 0);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM event_responses WHERE event_id = ?1", {gone}), 0);
  // The kept event still has its two marks and its single answer.
  EXPECT_EQ(count("attendance"), 2);
  EXPECT_EQ(count("event_responses"), 1);
  EXPECT_EQ(count("events"), 1);
}

TEST_F(EventsTest, RepeatedResponseReplacesValueAndKeepsFirstId) {
  std::string event = make_event("Versammlung", "2026-06-01")["id"];
  std::string a = make_member(club, "Anna", "Arndt");
  std::string b = make_member(club, "Ben", "Bauer");

  set_now("2026-03-01T10:00:00Z");
  call("respond_to_event", {{"eventId", event}, {"memberId", a}, {"response", "accepted"}});
  // Id of the first answer, later used to show that replacing an answer keeps its row id.
  std::string first_id = call("get_event_responses", {{"eventId", event}})[0]["id"];
  set_now("2026-03-02T10:00:00Z");
  call("respond_to_event", {{"eventId", event}, {"memberId", b}, {"response", "tentative"}});
  set_now("2026-03-03T10:00:00Z");
  // The same member answers again; this replaces the earlier answer instead of adding a row.
  call("respond_to_event", {{"eventId", event}, {"memberId", a}, {"response", "declined"}});

  Json list = call("get_event_responses", {{"eventId", event}});
  // Three calls but only two rows: one per member.
  ASSERT_EQ(list.size(), 2u);
  // Latest answer first.
  EXPECT_EQ(list[0], (Json{{"id", first_id},
                           {"event_id", event},
                           {"member_id", a},
                           {"member_name", "Anna Arndt"},
                           {"response", "declined"},
                           {"responded_at", "2026-03-03T10:00:00+00:00"}}));
  // member_name joins first and last name with a space.
  EXPECT_EQ(list[1]["member_name"], "Ben Bauer");
  EXPECT_EQ(list[1]["response"], "tentative");

  // Refusals store nothing and leave the earlier answer alone.
  EXPECT_EQ(call_error("respond_to_event",
                       {{"eventId", event}, {"memberId", a}, {"response", "vielleicht"}})
                .rfind("CHECK constraint failed", 0),
            0u);
  EXPECT_EQ(call_error("respond_to_event",
                       {{"eventId", event}, {"memberId", "niemand"}, {"response", "accepted"}}),
            "FOREIGN KEY constraint failed");
  // The event id is checked by a foreign key as well.
  EXPECT_EQ(call_error("respond_to_event",
                       {{"eventId", "kein-termin"}, {"memberId", a}, {"response", "accepted"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("event_responses"), 2);
  EXPECT_EQ(call("get_event_responses", {{"eventId", event}})[0]["response"], "declined");
  // An unknown event yields an empty list, not an error.
  EXPECT_EQ(call("get_event_responses", {{"eventId", "kein-termin"}}), Json::array());
}

TEST_F(EventsTest, AttendanceReplacesMarksAndKeepsFirstIds) {
  std::string event = make_event("Training", "2026-03-10T18:00:00")["id"];
  // Last names are chosen so that member b sorts before member a, which the expected order below
  // relies on.
  std::string a = make_member(club, "Anna", "Zander");
  std::string b = make_member(club, "Ben", "Albers");

  set_now("2026-03-10T20:00:00Z");
  call("record_attendance",
       {{"eventId", event},
        {"records",
         {{{"member_id", a}, {"present", true}}, {{"member_id", b}, {"present", false}}}}});
  Json first = call("get_event_attendance", {{"eventId", event}});
  ASSERT_EQ(first.size(), 2u);
  // The list is ordered by last name, so index 0 is member b.
  std::string b_id = first[0]["id"];

  set_now("2026-03-11T08:00:00Z");
  // Only member b is sent; member a's mark stays, so a second call replaces marks per member and
  // keeps the others.
  call("record_attendance",
       {{"eventId", event}, {"records", {{{"member_id", b}, {"present", true}}}}});
  // An empty list writes nothing.
  call("record_attendance", {{"eventId", event}, {"records", Json::array()}});

  Json list = call("get_event_attendance", {{"eventId", event}});
  // By last name; present travels as a boolean.
  EXPECT_EQ(list, (Json::array({Json{{"id", b_id},
                                     {"event_id", event},
                                     {"member_id", b},
                                     {"member_name", "Ben Albers"},
                                     {"present", true},
                                     {"checked_at", "2026-03-11T08:00:00+00:00"}},
                                first[1]})));
  // Member a's mark keeps the value and time of the first call.
  EXPECT_EQ(first[1]["present"], true);
  EXPECT_EQ(first[1]["checked_at"], "2026-03-10T20:00:00+00:00");
  EXPECT_EQ(first[0]["present"], false);
}

TEST_F(EventsTest, AttendanceStopsAtTheFirstFailingRecord) {
  std::string event = make_event("Training", "2026-03-10")["id"];
  std::string a = make_member(club, "Anna", "Arndt");
  std::string c = make_member(club, "Carl", "Cramer");

  // The middle record references no member. The first record is written before the failure and
  // stays, so records are stored one by one and the third is never reached.
  EXPECT_EQ(call_error("record_attendance", {{"eventId", event},
                                             {"records",
                                              {{{"member_id", a}, {"present", true}},
                                               {{"member_id", "niemand"}, {"present", true}},
                                               {{"member_id", c}, {"present", true}}}}}),
            "FOREIGN KEY constraint failed");
  Json list = call("get_event_attendance", {{"eventId", event}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["member_id"], a);
  // The connection is usable again after the failure.
  call("record_attendance",
       {{"eventId", event}, {"records", {{{"member_id", c}, {"present", false}}}}});
  EXPECT_EQ(count("attendance"), 2);

  // Decoding refusals come before any write.
  Json before = call("get_event_attendance", {{"eventId", event}});
  struct Case {
    const char* what;
    Json records;
  };
  // Each list starts with a valid record. None is stored because decoding the whole records
  // argument fails before anything is written.
  std::vector<Case> cases = {
      {"present as number",
       {{{"member_id", a}, {"present", false}}, {{"member_id", c}, {"present", 1}}}},
      {"present missing", {{{"member_id", a}, {"present", false}}, {{"member_id", c}}}},
      {"member missing", {{{"member_id", a}, {"present", false}}, {{"present", true}}}},
      {"not a list", {{"member_id", a}, {"present", false}}},
  };
  for (const auto& cs : cases) {
    std::string err =
        call_error("record_attendance", {{"eventId", event}, {"records", cs.records}});
    EXPECT_EQ(err.rfind("invalid args `records` for command `record_attendance`: ", 0), 0u)
        << cs.what << ": " << err;
  }
  // The refusals changed no marks.
  EXPECT_EQ(call("get_event_attendance", {{"eventId", event}}), before);
}

TEST_F(EventsTest, AttendanceStatistics) {
  // A club without events reports zero events, an average of 0.0 rather than null, and an empty
  // breakdown.
  Json empty = call("get_attendance_statistics", {{"clubId", club}});
  EXPECT_EQ(empty["total_events"], 0);
  EXPECT_EQ(empty["avg_attendance"].get<double>(), 0.0);
  EXPECT_EQ(empty["by_event"], Json::array());

  std::vector<std::string> m;
  for (auto n : {"A", "B", "C"}) m.push_back(make_member(club, "Vorname", n));
  // Sends marks for the first present.size() club members in creation order. The cast turns the
  // vector<bool> element proxy into a plain bool for the JSON value.
  auto mark = [&](const std::string& ev, std::vector<bool> present) {
    Json recs = Json::array();
    for (size_t i = 0; i < present.size(); ++i) {
      recs.push_back({{"member_id", m[i]}, {"present", static_cast<bool>(present[i])}});
    }
    call("record_attendance", {{"eventId", ev}, {"records", recs}});
  };
  std::string one = make_event("Eins von eins", "2025-05-01")["id"];
  std::string third = make_event("Eins von drei", "2025-05-02T10:00:00")["id"];
  mark(one, {true});
  mark(third, {false, true, false});
  // Neither of these counts: cancelled with marks, and answers without marks.
  std::string cancelled = make_event("Abgesagt", "2025-05-03")["id"];
  mark(cancelled, {false, false});
  // The cancellation is sent without a reason key.
  call("cancel_event", {{"id", cancelled}});
  std::string answered = make_event("Nur Zusagen", "2025-05-04")["id"];
  call("respond_to_event", {{"eventId", answered}, {"memberId", m[0]}, {"response", "accepted"}});
  // Another club's marks stay out.
  std::string other_club = make_club("Anderer");
  std::string stranger = make_member(other_club, "Olga", "Ohne");
  std::string foreign = make_event("Fremd", "2025-05-05", {}, other_club)["id"];
  call("record_attendance",
       {{"eventId", foreign}, {"records", {{{"member_id", stranger}, {"present", false}}}}});

  Json stats = call("get_attendance_statistics", {{"clubId", club}});
  // Only the two events with marks that are not cancelled count.
  EXPECT_EQ(stats["total_events"], 2);
  // The mean of the per-event rates (1 and 1/3), not the pooled 2 of 4.
  EXPECT_EQ(stats["avg_attendance"].dump(), "66.66666666666666");
  // The breakdown lists the latest start first. total_members counts marks, not club members: the
  // first event had one mark and shows 1, although the club has three members.
  EXPECT_EQ(stats["by_event"], (Json::array({Json{{"event_id", third},
                                                  {"event_title", "Eins von drei"},
                                                  {"event_date", "2025-05-02T10:00:00"},
                                                  {"total_members", 3},
                                                  {"present_count", 1}},
                                             Json{{"event_id", one},
                                                  {"event_title", "Eins von eins"},
                                                  {"event_date", "2025-05-01"},
                                                  {"total_members", 1},
                                                  {"present_count", 1}}})));
}

TEST_F(EventsTest, AttendanceStatisticsTakeTheTwentyLatestEvents) {
  std::string a = make_member(club, "Anna", "Arndt");
  // Events 1..25 on consecutive days; only the five earliest have their member present, so
  // any of them entering the figures would lift the average above 0.
  for (int day = 1; day <= 25; ++day) {
    char date[32];
    // Zero-padded days keep text order equal to day order.
    std::snprintf(date, sizeof date, "2024-01-%02d", day);
    std::string ev = make_event("Termin", date)["id"];
    call("record_attendance",
         {{"eventId", ev}, {"records", {{{"member_id", a}, {"present", day <= 5}}}}});
  }
  Json stats = call("get_attendance_statistics", {{"clubId", club}});
  // Only the 20 latest starts, days 25 down to 6, are used, so the average stays 0 although days 1
  // to 5 had the member present.
  EXPECT_EQ(stats["total_events"], 20);
  ASSERT_EQ(stats["by_event"].size(), 20u);
  EXPECT_EQ(stats["by_event"][0]["event_date"], "2024-01-25");
  EXPECT_EQ(stats["by_event"][19]["event_date"], "2024-01-06");
  EXPECT_EQ(stats["avg_attendance"].get<double>(), 0.0);
}

TEST_F(EventsTest, UpcomingEventsCompareWithTheRealClockAsText) {
  // SQL's current time is the real clock: far past and far future dates, and today's date built
  // by SQLite itself.
  Db d = db();
  // Writes rows directly and splices start_sql into the statement as an SQL expression, so SQLite
  // computes today's date. The id is also used as the title.
  auto insert = [&](const char* id, const std::string& start_sql, int cancelled,
                    const std::string& club_id) {
    d.execute(
        "INSERT INTO events (id, club_id, title, start_date, cancelled, event_type) "
        "VALUES (?1, ?2, ?1, (" +
            start_sql + "), ?3, 'training')",
        {std::string(id), club_id, int64_t{cancelled}});
  };
  // Today with a midnight time counts as upcoming; today's bare date does not, as the loop below
  // checks.
  insert("heute-mit-T", "date('now') || 'T00:00:00'", 0, club);
  insert("heute-ohne-Zeit", "date('now')", 0, club);
  insert("vergangen", "'2000-01-01T10:00:00'", 0, club);
  insert("abgesagt-morgen", "date('now', '+1 day') || 'T10:00:00'", 1, club);
  insert("fremd", "'2999-01-01'", 0, make_club("Anderer"));
  // Six events in the years 2991 to 2996, so ascending start order is zukunft-1 to zukunft-6. With
  // heute-mit-T there are seven upcoming events in all.
  for (int i = 1; i <= 6; ++i) {
    insert(("zukunft-" + std::to_string(i)).c_str(), "'299" + std::to_string(i) + "-06-01'", 0,
           club);
  }

  Json two = call("get_upcoming_events", {{"clubId", club}, {"limit", 2}});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]["id"], "heute-mit-T");
  EXPECT_EQ(two[0]["event_type"], "training");
  EXPECT_TRUE(two[0]["location"].is_null());
  // Upcoming rows carry exactly five fields; location is included and null here.
  EXPECT_EQ(two[0].size(), 5u);

  struct Case {
    bool send;  // false: the key is left out
    Json limit;
    size_t want;
  };
  // A missing or null limit gives 5, zero gives none, and a negative limit or one above the count
  // returns all seven.
  std::vector<Case> cases = {
      {false, nullptr, 5}, {true, nullptr, 5}, {true, 2, 2},
      {true, 0, 0},        {true, -1, 7},      {true, 100, 7},
  };
  for (const auto& c : cases) {
    Json args = {{"clubId", club}};
    if (c.send) args["limit"] = c.limit;
    Json list = call("get_upcoming_events", args);
    EXPECT_EQ(list.size(), c.want) << "limit " << c.limit.dump();
    // Earliest first; never today's bare date, past, cancelled or foreign events.
    for (size_t i = 0; i < list.size(); ++i) {
      std::string id = list[i]["id"];
      EXPECT_EQ(id, i == 0 ? std::string("heute-mit-T") : "zukunft-" + std::to_string(i));
    }
  }
  // The dashboard counts all seven upcoming events, not limited to five.
  EXPECT_EQ(call("get_dashboard_stats", {{"clubId", club}})["upcoming_events"], 7)
      << "the start page counts the same events";
  EXPECT_EQ(call("get_upcoming_events", {{"clubId", "kein-verein"}}), Json::array());
  // A limit sent as a string is refused while decoding.
  EXPECT_EQ(call_error("get_upcoming_events", {{"clubId", club}, {"limit", "5"}})
                .rfind("invalid args `limit` for command `get_upcoming_events`: ", 0),
            0u);
}

TEST_F(EventsTest, AnEndBeforeTheStartIsRefusedOnCreateAndUpdate) {
  const std::string refused =
      "Das Ende des Termins liegt vor seinem Beginn. Bitte prüfen Sie Datum und Uhrzeit.";
  struct Case {
    const char* start;
    const char* end;
    bool ok;
  };
  const Case cases[] = {
      {"2026-12-18T18:00:00", "2026-12-18T20:00:00", true},
      {"2026-12-18T18:00:00", "2026-12-18T18:00:00", true},   // no length: allowed
      {"2026-12-18T18:00:00", "2026-12-18T17:59:59", false},  // one second before
      {"2026-12-18T18:00:00", "2026-12-18", true},            // a bare date: the whole day
      {"2026-12-18T18:00:00", "2026-12-17", false},
      {"2026-12-18", "2026-12-17T23:59:00", false},
      {"2026-12-18", "2026-12-18T00:00:00", true},
      {"2026-12-18T18:00:00", "", true},  // no end given
  };
  // Counts accepted cases so the row count can be checked against them afterwards.
  int stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
    // An empty end string is sent as end_date in the last case; it is accepted as having no end.
    Json e = {{"club_id", club}, {"title", "T"}, {"start_date", c.start}, {"end_date", c.end}};
    if (c.ok) {
      call("create_event", {{"event", e}});
      ++stored;
    } else {
      EXPECT_EQ(call_error("create_event", {{"event", e}}), refused);
    }
  }
  EXPECT_EQ(count("events"), stored);

  std::string id =
      make_event("Sitzung", "2026-12-18T18:00:00", {{"end_date", "2026-12-18T20:00:00"}})["id"];
  // Each side against the stored other one.
  EXPECT_EQ(
      call_error("update_event", {{"id", id}, {"data", {{"start_date", "2026-12-18T21:00:00"}}}}),
      refused);
  // Moving only the end before the stored start is refused as well.
  EXPECT_EQ(
      call_error("update_event", {{"id", id}, {"data", {{"end_date", "2026-12-18T17:00:00"}}}}),
      refused);
  // Neither refused update changed the stored dates.
  Json unchanged = call("get_event", {{"eventId", id}});
  EXPECT_EQ(unchanged["start_date"], "2026-12-18T18:00:00");
  EXPECT_EQ(unchanged["end_date"], "2026-12-18T20:00:00");
  // Both moved together is fine.
  Json moved = call(
      "update_event",
      {{"id", id},
       {"data", {{"start_date", "2026-12-19T21:00:00"}, {"end_date", "2026-12-19T22:00:00"}}}});
  EXPECT_EQ(moved["start_date"], "2026-12-19T21:00:00");
}

TEST_F(EventsTest, RepeatingEventsAreListedUpToTheirLastPossibleStart) {
  // The weekly and monthly events begin on different dates; the one-off event, the empty rule and
  // the other club's event must never appear.
  make_event("Training", "2026-10-06T18:00:00", {{"recurrence_rule", "FREQ=WEEKLY"}});
  make_event("Stammtisch", "2026-12-01T20:00:00", {{"recurrence_rule", "FREQ=MONTHLY"}});
  make_event("Einmalig", "2026-10-07T18:00:00");
  make_event("Leere Regel", "2026-10-08T18:00:00", {{"recurrence_rule", ""}});
  std::string other = make_club("Anderer Verein");
  make_event("Fremd", "2026-10-06T18:00:00", {{"recurrence_rule", "FREQ=WEEKLY"}}, other);

  auto list = [&](const std::string& until) {
    return titles(call("list_repeating_events", {{"clubId", club}, {"until", until}}));
  };
  // An until date before the monthly event's first start excludes it; the one-off and empty-rule
  // events are left out even though they start earlier.
  EXPECT_EQ(list("2026-11-30T23:59:59"), std::vector<std::string>{"Training"});
  // An until equal to the monthly event's first start includes it, so the bound is inclusive.
  EXPECT_EQ(list("2026-12-01T20:00:00"), (std::vector<std::string>{"Training", "Stammtisch"}));
  // An until before every first start gives an empty list.
  EXPECT_EQ(list("2026-10-05"), std::vector<std::string>{});
}

}  // namespace
}  // namespace talmora

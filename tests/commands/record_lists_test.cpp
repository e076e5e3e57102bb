// Record lists are written as JSON text straight from the statement. These tests hold every such
// command to the bytes the object path gives for the same rows: the statement a command ran is
// caught with SQLite's trace hook and run again through query_records, repaired and dumped.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include "core/utf8.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

class RecordListTest : public testing::AppTest {
 protected:
  RecordListTest() { sqlite3_trace_v2(app->conn, SQLITE_TRACE_STMT, &RecordListTest::trace, this); }
  ~RecordListTest() override { sqlite3_trace_v2(app->conn, 0, nullptr, nullptr); }

  static int trace(unsigned, void* self, void* stmt, void*) {
    // The statement with its parameters written in, as SQLite would run it.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql != nullptr && std::string_view(sql).starts_with("SELECT"))
      static_cast<RecordListTest*>(self)->last_select = sql;
    sqlite3_free(sql);
    return 0;
  }

  // The command's text and the object path's text for its last statement.
  std::pair<std::string, std::string> both(const std::string& name, const Json& args) {
    last_select.clear();
    EncodedResult r = dispatch_encoded(*app, name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.text;
    std::string statement = last_select;
    if (!r.ok || statement.empty()) return {r.text, "(no statement)"};
    Json parsed = Json::parse(r.text);
    // The field names in their order, from the first record.
    std::vector<std::string> names;
    for (auto it = parsed.at(0).begin(); it != parsed.at(0).end(); ++it) names.push_back(it.key());
    std::vector<std::string_view> fields(names.begin(), names.end());
    Json list = db().query_records(statement, fields);
    repair_json_text(list);
    return {r.text, list.dump(-1, ' ', false, Json::error_handler_t::replace)};
  }

  std::string one(const std::string& sql) {
    auto value = db().query_opt_text(sql);
    EXPECT_TRUE(value) << sql;
    return value.value_or("");
  }

  std::string last_select;
};

TEST_F(RecordListTest, SampleClubWithHostileTextGivesTheBytesOfTheObjectPath) {
  call("seed_test_data");
  std::string club = one("SELECT id FROM clubs");
  std::string member = one("SELECT id FROM club_members ORDER BY last_name LIMIT 1");
  std::string fee = one("SELECT id FROM member_fees LIMIT 1");
  // Text no interface would send, written as an older version or another tool might have left it.
  const std::string hostile[] = {
      "O\"Brien \\ \"Zitat\"",
      std::string("Tab\tNeue\nZeile\r\x01\x1F\x7F"),
      "M\xFC"
      "ller",  // Latin-1, not UTF-8
      "Stra\xC3\x9F"
      "e \xE2\x82",                          // valid, then cut short
      "\xED\xA0\x80 \xC0\xAF \xEF\xBF\xBD",  // surrogate, overlong, a real U+FFFD
  };
  Db d = db();
  auto members = d.query_records("SELECT id FROM club_members ORDER BY id LIMIT 5",
                                 std::array<std::string_view, 1>{"id"});
  for (size_t i = 0; i < std::size(hostile); ++i) {
    d.execute(
        "UPDATE club_members SET last_name = ?1, notes = CAST(?1 AS BLOB), phone = NULL, "
        "email = ?1 WHERE id = ?2",
        {hostile[i], members[i]["id"].get<std::string>()});
  }
  d.execute("UPDATE member_fees SET amount = ?1, paid_amount = ?2, status = 'paid' WHERE id = ?3",
            {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), fee});
  d.execute("UPDATE fee_categories SET name = ?1", {hostile[1]});
  d.execute("UPDATE groups SET name = ?1, description = ?2", {hostile[0], hostile[2]});
  // One member past the erasure period, so that list has a record too.
  d.execute("UPDATE club_members SET status = 'exited', exit_date = '2001-01-01' WHERE id = ?1",
            {members[3]["id"].get<std::string>()});

  // The sample club has no answers, comments or documents; add one of each.
  std::string group = one("SELECT id FROM groups LIMIT 1");
  std::string event = one("SELECT id FROM events LIMIT 1");
  std::string message = one("SELECT id FROM messages LIMIT 1");
  d.execute(
      "INSERT INTO event_responses (id, event_id, member_id, response, comment) "
      "VALUES ('r1', ?1, ?2, 'accepted', ?3)",
      {event, member, hostile[3]});
  d.execute(
      "INSERT INTO message_comments (id, message_id, author_id, content) "
      "VALUES ('c1', ?1, ?2, ?3)",
      {message, member, hostile[4]});
  d.execute(
      "INSERT INTO documents (id, club_id, title, file_path, file_name, file_size, tags) "
      "VALUES ('d1', ?1, ?2, 'documents/x.pdf', ?3, ?4, NULL)",
      {club, hostile[0], hostile[2], std::numeric_limits<int64_t>::max()});
  struct Case {
    std::string name;
    Json args;
  };
  const Case cases[] = {
      {"list_members", {{"clubId", club}, {"filters", Json::object()}}},
      {"list_members", {{"clubId", club}, {"filters", {{"search", "\""}}}}},
      {"list_member_fees_detailed", {{"clubId", club}}},
      {"list_member_fees_detailed", {{"clubId", club}, {"statusFilter", "paid"}}},
      {"list_member_fees", {{"clubId", club}}},
      {"list_fee_categories", {{"clubId", club}}},
      {"list_groups", {{"clubId", club}}},
      {"get_group_members", {{"groupId", group}}},
      {"get_member_groups", {{"memberId", member}}},
      {"list_events",
       {{"clubId", club}, {"range", {{"from", "2000-01-01"}, {"to", "2100-01-01"}}}}},
      {"get_event_responses", {{"eventId", event}}},
      {"get_upcoming_events", {{"clubId", club}, {"limit", 50}}},
      {"list_messages", {{"clubId", club}}},
      {"get_recent_messages", {{"clubId", club}}},
      {"list_comments", {{"messageId", message}}},
      // list_members_due_for_erasure is not one statement any more: it reads exit dates in ISO
      // and German form and notes unreadable ones, so it is tested in its own suite.
      {"list_documents", {{"clubId", club}}},
  };
  for (const auto& c : cases) {
    auto [written, reference] = both(c.name, c.args);
    EXPECT_EQ(written, reference) << c.name << " " << c.args.dump();
    EXPECT_TRUE(is_valid_utf8(written)) << c.name;
  }
  // The hostile rows really are in the lists compared above.
  std::string members_text =
      both("list_members", {{"clubId", club}, {"filters", Json::object()}}).first;
  EXPECT_NE(members_text.find(R"(O\"Brien \\ \"Zitat\")"), std::string::npos);
  EXPECT_NE(members_text.find(R"(Tab\tNeue\nZeile\r\u0001\u001f)"), std::string::npos);
  EXPECT_NE(members_text.find("M\xEF\xBF\xBDller"), std::string::npos);
  std::string fees_text = both("list_member_fees_detailed", {{"clubId", club}}).first;
  EXPECT_NE(fees_text.find("9223372036854775807"), std::string::npos);
  EXPECT_NE(fees_text.find("-9223372036854775808"), std::string::npos);
}

TEST_F(RecordListTest, EveryFrontEndGetsTheSameList) {
  call("seed_test_data");
  std::string club = one("SELECT id FROM clubs");
  Json args = {{"clubId", club}, {"filters", Json::object()}};
  EncodedResult text = dispatch_encoded(*app, "list_members", args);
  ASSERT_TRUE(text.ok);
  // The parsed form in-process callers get, and the failure text of a text command.
  EXPECT_EQ(call("list_members", args), Json::parse(text.text));
  EncodedResult missing = dispatch_encoded(*app, "list_members", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, call_error("list_members", Json::object()));
}

}  // namespace
}  // namespace talmora

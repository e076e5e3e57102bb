/*
 * Exercises the message commands through a fixture that creates one club and one author member
 * before each test, so the helpers have a valid club and author by default. make_message builds a
 * minimal message, merges in overriding fields and creates it through the command; titles reduces
 * a list to its titles for order checks; attached counts the rows hanging off one message in the
 * poll, comment and read tables. The tests cover defaults, lookups, list order and limits, read
 * marks, cascading deletes, comments, polls, the checked publish path and the choice of mail
 * recipients. set_now is called before each create whose timestamp or position in a list is
 * checked.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "test_app.hpp"

namespace talmora {
namespace {

class MessagesTest : public testing::AppTest {
 protected:
  // Runs before each test body, so club and author exist everywhere; further clubs and members are
  // made inside the tests that need them.
  MessagesTest() {
    club = make_club();
    author = make_member(club, "Vera", "Vorstand");
  }

  // Keys of extra overwrite the defaults, so a test can swap club_id or author_id as well as add
  // optional fields; the result is the object create_message returned.
  Json make_message(const std::string& title, Json extra = Json::object()) {
    Json m = {{"club_id", club}, {"author_id", author}, {"title", title}, {"content", "Text"}};
    for (auto& [k, v] : extra.items()) m[k] = v;
    return call("create_message", {{"message", m}});
  }

  std::vector<std::string> titles(const Json& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m["title"]);
    return out;
  }

  // Rows attached to one message, by table.
  std::map<std::string, int64_t> attached(const std::string& message_id) {
    // Options and votes have no message column, so their counts join back through poll_options and
    // polls to the message id.
    Db d = db();
    return {
        {"polls", d.query_int("SELECT COUNT(*) FROM polls WHERE message_id = ?1", {message_id})},
        {"poll_options",
         d.query_int("SELECT COUNT(*) FROM poll_options po JOIN polls p ON po.poll_id = p.id "
                     "WHERE p.message_id = ?1",
                     {message_id})},
        {"poll_votes", d.query_int("SELECT COUNT(*) FROM poll_votes pv JOIN poll_options po ON "
                                   "pv.poll_option_id = po.id JOIN polls p ON po.poll_id = p.id "
                                   "WHERE p.message_id = ?1",
                                   {message_id})},
        {"message_comments",
         d.query_int("SELECT COUNT(*) FROM message_comments WHERE message_id = ?1", {message_id})},
        {"message_reads",
         d.query_int("SELECT COUNT(*) FROM message_reads WHERE message_id = ?1", {message_id})},
    };
  }

  // The fixture's default club and author, set in the constructor and used by make_message.
  std::string club;
  std::string author;
};

TEST_F(MessagesTest, CreateFillsDefaults) {
  set_now("2026-03-01T10:00:00Z");
  Json m = make_message("Hallo");
  EXPECT_EQ(m["message_type"], "announcement");
  EXPECT_EQ(m["priority"], "normal");
  EXPECT_EQ(m["target_type"], "all");
  EXPECT_TRUE(m["target_id"].is_null());
  // pinned is stored and returned as the integer 0, not as false.
  EXPECT_EQ(m["pinned"], 0);
  EXPECT_EQ(m["created_at"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(m["updated_at"], m["created_at"]);
  // A club with one message lists exactly the object create_message returned.
  EXPECT_EQ(call("list_messages", {{"clubId", club}}), Json::array({m}));

  Json given = make_message("Dringend", {{"message_type", "urgent"},
                                         {"priority", "high"},
                                         {"target_type", "group"},
                                         {"target_id", "g-1"}});
  Json stored = call("list_messages", {{"clubId", club}});
  ASSERT_EQ(stored.size(), 2u);
  // Both messages were created at the same fixed now, so their order in the list is not fixed and
  // either slot is accepted.
  EXPECT_TRUE(stored[0] == given || stored[1] == given);
  EXPECT_EQ(given["target_id"], "g-1");
  EXPECT_EQ(given["priority"], "high");
}

TEST_F(MessagesTest, CreateNeedsAnExistingAuthorAndClub) {
  struct Case {
    const char* what;
    const char* club_id;
    const char* author_id;
  };
  // A null pointer keeps the fixture's club or author; each case swaps only one of them, and the
  // word system is refused like any other unknown author id.
  std::vector<Case> cases = {
      {"unknown author", nullptr, "niemand"},
      {"a word standing for the system", nullptr, "system"},
      {"unknown club", "kein-verein", nullptr},
  };
  for (const auto& c : cases) {
    Json m = {{"club_id", c.club_id ? std::string(c.club_id) : club},
              {"author_id", c.author_id ? std::string(c.author_id) : author},
              {"title", "T"},
              {"content", "C"}};
    EXPECT_EQ(call_error("create_message", {{"message", m}}), "FOREIGN KEY constraint failed")
        << c.what;
  }
  // None of the refused creates stored a message.
  EXPECT_EQ(count("messages"), 0);
}

TEST_F(MessagesTest, GetReadsOneMessageAsStoredAndRefusesUnknownIds) {
  set_now("2026-03-01T10:00:00Z");
  Json first = make_message("Erste", {{"target_type", "group"}, {"target_id", "g-1"}});
  std::string other = make_club("Anderer");
  // A message of another club is written by one of its own members.
  Json second = make_message(
      "Zweite", {{"club_id", other}, {"author_id", make_member(other, "Otto", "Anders")}});
  set_now("2026-03-02T10:00:00Z");
  // Pinning a day later sets pinned to 1 and moves updated_at, which the expected object below
  // reproduces from first.
  call("pin_message", {{"messageId", first["id"]}, {"pinned", true}});

  Json pinned = first;
  pinned["pinned"] = 1;
  pinned["updated_at"] = "2026-03-02T10:00:00+00:00";
  struct Case {
    std::string id;
    Json want;
  };
  // The other club's message is found by its id too, so get_message does not filter by club.
  std::vector<Case> found = {{first["id"], pinned}, {second["id"], second}};
  for (const auto& c : found) EXPECT_EQ(call("get_message", {{"messageId", c.id}}), c.want);

  std::string deleted = make_message("Weg")["id"];
  call("delete_message", {{"messageId", deleted}});
  // A deleted id, an unknown id and an empty id all give the same no-rows error.
  for (const std::string& id : {deleted, std::string("unbekannt"), std::string("")}) {
    EXPECT_EQ(call_error("get_message", {{"messageId", id}}), "Query returned no rows") << id;
  }
  // Leaving out messageId fails in argument parsing, checked as a prefix of the error.
  EXPECT_EQ(call_error("get_message", Json::object()).rfind("invalid args `messageId`", 0), 0u);
}

TEST_F(MessagesTest, PinnedFirstThenNewestAndPinningDoesNotReorder) {
  // Three messages a day apart, and the oldest is the one pinned later, so pinning has to outrank
  // age in the list.
  set_now("2026-01-01T10:00:00Z");
  std::string pinned = make_message("Alt angeheftet")["id"];
  set_now("2026-01-02T10:00:00Z");
  std::string older = make_message("Älter")["id"];
  set_now("2026-01-03T10:00:00Z");
  make_message("Neuer");
  std::string other = make_club("Anderer");
  // The other club's message must appear in neither of this club's lists.
  make_message("Anderer Verein",
               {{"club_id", other}, {"author_id", make_member(other, "Otto", "Anders")}});

  set_now("2026-01-04T10:00:00Z");
  call("pin_message", {{"messageId", pinned}, {"pinned", true}});
  // Pinned messages first, then the rest newest first by created_at.
  EXPECT_EQ(titles(call("list_messages", {{"clubId", club}})),
            (std::vector<std::string>{"Alt angeheftet", "Neuer", "Älter"}));
  // The dashboard's list ignores pinning.
  EXPECT_EQ(titles(call("get_recent_messages", {{"clubId", club}})),
            (std::vector<std::string>{"Neuer", "Älter", "Alt angeheftet"}));

  // Pinning moves updated_at only, so the order inside each group stays by created_at.
  call("pin_message", {{"messageId", older}, {"pinned", true}});
  // Pinning and unpinning leaves this message where it was, although its updated_at is now the
  // latest of the three.
  call("pin_message", {{"messageId", older}, {"pinned", false}});
  Json list = call("list_messages", {{"clubId", club}});
  EXPECT_EQ(titles(list), (std::vector<std::string>{"Alt angeheftet", "Neuer", "Älter"}));
  EXPECT_EQ(list[0]["pinned"], 1);
  EXPECT_EQ(list[2]["pinned"], 0);
  EXPECT_EQ(list[2]["created_at"], "2026-01-02T10:00:00+00:00");
  EXPECT_EQ(list[2]["updated_at"], "2026-01-04T10:00:00+00:00");

  // Pinning an unknown id is not an error; the command returns null.
  EXPECT_TRUE(call("pin_message", {{"messageId", "unbekannt"}, {"pinned", true}}).is_null());
  // pinned must be a JSON boolean; 1 fails argument parsing and the stored flag stays as it was.
  EXPECT_EQ(call_error("pin_message", {{"messageId", pinned}, {"pinned", 1}})
                .rfind("invalid args `pinned` for command `pin_message`: ", 0),
            0u);
  EXPECT_EQ(call("list_messages", {{"clubId", club}})[0]["pinned"], 1);
}

TEST_F(MessagesTest, RecentMessagesLimit) {
  // Seven messages a day apart, so M7 is the newest.
  for (int i = 1; i <= 7; ++i) {
    set_now("2026-01-0" + std::to_string(i) + "T10:00:00Z");
    make_message("M" + std::to_string(i));
  }
  struct Case {
    bool send;
    Json limit;
    std::vector<std::string> want;
  };
  // A missing limit and an explicit null both give the default of five; 2 gives two, 0 gives an
  // empty list and -1 gives every message, seven here.
  std::vector<Case> cases = {
      {false, nullptr, {"M7", "M6", "M5", "M4", "M3"}},
      {true, nullptr, {"M7", "M6", "M5", "M4", "M3"}},
      {true, 2, {"M7", "M6"}},
      {true, 0, {}},
      {true, -1, {"M7", "M6", "M5", "M4", "M3", "M2", "M1"}},
  };
  for (const auto& c : cases) {
    Json args = {{"clubId", club}};
    if (c.send) args["limit"] = c.limit;
    Json list = call("get_recent_messages", args);
    EXPECT_EQ(titles(list), c.want) << c.limit.dump();
    // The recent list carries exactly these four fields, not the full message record.
    if (!list.empty()) {
      EXPECT_EQ(list[0], (Json{{"id", list[0]["id"]},
                               {"title", "M7"},
                               {"message_type", "announcement"},
                               {"created_at", "2026-01-07T10:00:00+00:00"}}));
    }
  }
}

TEST_F(MessagesTest, ReadMarksCountEachMemberOnce) {
  std::string message = make_message("Bitte lesen")["id"];
  std::string other = make_member(club, "Otto", "Ober");
  auto read_count = [&] { return call("get_message_read_count", {{"messageId", message}}); };

  EXPECT_EQ(read_count(), 0);
  call("mark_message_read", {{"messageId", message}, {"memberId", author}});
  // The first mark stays as it was written (same row, same read_at).
  auto mark_row = [&] {
    // Reads the id and read_at of the author's mark, so a replaced row would show up as a changed
    // id or time.
    return db().query_record("SELECT id, read_at FROM message_reads WHERE member_id = ?1",
                             std::array<std::string_view, 2>{"id", "read_at"}, {author});
  };
  Json first_read = mark_row();
  // The repeat is ignored rather than inserted again, so the count stays 1.
  call("mark_message_read", {{"messageId", message}, {"memberId", author}});
  EXPECT_EQ(read_count(), 1);
  call("mark_message_read", {{"messageId", message}, {"memberId", other}});
  EXPECT_EQ(read_count(), 2);
  // Same id and read_at as before the repeat, so the first mark was not overwritten.
  EXPECT_EQ(mark_row(), first_read);

  // The ignore rule covers repeats only, not unknown rows.
  EXPECT_EQ(call_error("mark_message_read", {{"messageId", message}, {"memberId", "niemand"}}),
            "FOREIGN KEY constraint failed");
  // An unknown message is refused by the foreign key in the same way as an unknown member.
  EXPECT_EQ(call_error("mark_message_read", {{"messageId", "keine"}, {"memberId", author}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(read_count(), 2);
  // Counting reads of an unknown message returns 0 rather than an error.
  EXPECT_EQ(call("get_message_read_count", {{"messageId", "keine"}}), 0);
}

TEST_F(MessagesTest, DeleteRemovesEverythingAttachedToThatMessageOnly) {
  std::string reader = make_member(club, "Rita", "Leser");
  std::map<std::string, std::string> ids;
  // Both messages get the same attachments, one poll with two options and one vote, two comments
  // and one read mark, so the kept one can show the delete stayed on its target.
  for (auto title : {"Weg", "Bleibt"}) {
    std::string id = make_message(title)["id"];
    ids[title] = id;
    Json poll =
        call("create_poll",
             {{"poll", {{"message_id", id}, {"question", "?"}, {"options", {"Ja", "Nein"}}}}});
    call("vote_on_poll", {{"pollOptionId", poll["options"][0]["id"]}, {"memberId", reader}});
    call("create_comment", {{"messageId", id}, {"authorId", author}, {"content", "Eins"}});
    call("create_comment", {{"messageId", id}, {"authorId", reader}, {"content", "Zwei"}});
    call("mark_message_read", {{"messageId", id}, {"memberId", reader}});
  }
  std::map<std::string, int64_t> full = {{"polls", 1},
                                         {"poll_options", 2},
                                         {"poll_votes", 1},
                                         {"message_comments", 2},
                                         {"message_reads", 1}};
  // ASSERT stops the test if the setup itself did not produce the expected rows.
  ASSERT_EQ(attached(ids["Weg"]), full);

  EXPECT_TRUE(call("delete_message", {{"messageId", ids["Weg"]}}).is_null());
  std::map<std::string, int64_t> none = {{"polls", 0},
                                         {"poll_options", 0},
                                         {"poll_votes", 0},
                                         {"message_comments", 0},
                                         {"message_reads", 0}};
  // Every row attached to the deleted message is gone, votes and options included.
  EXPECT_EQ(attached(ids["Weg"]), none);
  EXPECT_EQ(attached(ids["Bleibt"]), full);
  // The one remaining vote is on the kept message's poll.
  EXPECT_EQ(count("poll_votes"), 1);
  EXPECT_EQ(call("get_message_read_count", {{"messageId", ids["Weg"]}}), 0);
  EXPECT_EQ(titles(call("list_messages", {{"clubId", club}})), std::vector<std::string>{"Bleibt"});
  // Deleting an unknown id returns null and removes nothing.
  EXPECT_TRUE(call("delete_message", {{"messageId", "unbekannt"}}).is_null());
  EXPECT_EQ(count("messages"), 1);
}

TEST_F(MessagesTest, CommentsOldestFirstWithAuthorNames) {
  std::string message = make_message("Diskussion")["id"];
  std::string other = make_member(club, "Otto", "Ober");

  // The later comment is written first, so the list order must come from created_at and not from
  // insertion order.
  set_now("2026-02-02T10:00:00Z");
  Json later =
      call("create_comment", {{"messageId", message}, {"authorId", other}, {"content", ""}});
  set_now("2026-02-01T10:00:00Z");
  Json earlier =
      call("create_comment", {{"messageId", message}, {"authorId", author}, {"content", "Erster"}});
  // The comment comes back with author_name built from the member's first and last name joined by
  // a space.
  EXPECT_EQ(earlier, (Json{{"id", earlier["id"]},
                           {"message_id", message},
                           {"author_id", author},
                           {"author_name", "Vera Vorstand"},
                           {"content", "Erster"},
                           {"created_at", "2026-02-01T10:00:00+00:00"}}));
  EXPECT_EQ(later["author_name"], "Otto Ober");
  // Oldest first, although the earlier comment was inserted second.
  EXPECT_EQ(call("list_comments", {{"messageId", message}}), Json::array({earlier, later}));

  EXPECT_EQ(call_error("create_comment",
                       {{"messageId", message}, {"authorId", "niemand"}, {"content", "x"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call_error("create_comment",
                       {{"messageId", "keine"}, {"authorId", author}, {"content", "x"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("message_comments"), 2);
  // An unknown message gives an empty list, not an error.
  EXPECT_EQ(call("list_comments", {{"messageId", "keine"}}), Json::array());
}

TEST_F(MessagesTest, PollsKeepOptionOrderAndCountVotesPerOption) {
  std::string message = make_message("Sommerfest")["id"];
  std::string a = make_member(club, "Anna", "Arndt");
  std::string b = make_member(club, "Ben", "Bauer");

  // closes_at lies in the past, and votes are still accepted below.
  Json poll = call("create_poll", {{"poll",
                                    {{"message_id", message},
                                     {"question", "Kommst du?"},
                                     {"options", {"Ja", "Nein", "Vielleicht"}},
                                     {"closes_at", "2000-01-01T00:00:00"}}}});
  EXPECT_EQ(poll["question"], "Kommst du?");
  // multiple_choice was not sent and defaults to false.
  EXPECT_EQ(poll["multiple_choice"], false);
  EXPECT_EQ(poll["closes_at"], "2000-01-01T00:00:00");
  ASSERT_EQ(poll["options"].size(), 3u);
  std::vector<std::string> option_ids;
  for (size_t i = 0; i < 3; ++i) {
    option_ids.push_back(poll["options"][i]["id"]);
    EXPECT_EQ(poll["options"][i]["vote_count"], 0);
    // sort_order follows the position in the options array, starting at 0.
    EXPECT_EQ(db().query_int("SELECT sort_order FROM poll_options WHERE id = ?1", {option_ids[i]}),
              static_cast<int64_t>(i));
  }
  EXPECT_EQ(poll["options"][2]["label"], "Vielleicht");
  EXPECT_EQ(call("get_polls_for_message", {{"messageId", message}}), Json::array({poll}));

  // A repeat is ignored; on this single-choice poll a second option replaces the member's first
  // vote, so one member never counts twice; votes after closes_at count.
  auto vote = [&](size_t option, const std::string& member) {
    call("vote_on_poll", {{"pollOptionId", option_ids[option]}, {"memberId", member}});
  };
  vote(0, a);
  auto first_vote = [&] {
    // Dereferences the optional text directly, since the member's vote row must exist at this
    // point.
    return *db().query_opt_text("SELECT id FROM poll_votes WHERE member_id = ?1", {a});
  };
  std::string first_vote_id = first_vote();
  // The repeat on the same option is ignored, so the row and its id stay.
  vote(0, a);
  EXPECT_EQ(first_vote(), first_vote_id) << "a repeated vote must keep the first one";
  vote(0, b);
  // On this single-choice poll the vote on the second option replaces the member's vote on the
  // first.
  vote(1, b);
  Json counted = call("get_polls_for_message", {{"messageId", message}});
  ASSERT_EQ(counted.size(), 1u);
  std::vector<std::pair<std::string, int64_t>> got;
  for (const auto& o : counted[0]["options"]) got.emplace_back(o["label"], o["vote_count"]);
  // Ja keeps only the first member's vote, since the second member's Ja was replaced by Nein.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int64_t>>{
                     {"Ja", 1}, {"Nein", 1}, {"Vielleicht", 0}}));

  EXPECT_EQ(call_error("vote_on_poll", {{"pollOptionId", "keine"}, {"memberId", a}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call_error("vote_on_poll", {{"pollOptionId", option_ids[2]}, {"memberId", "niemand"}}),
            "FOREIGN KEY constraint failed");
  // A refused vote leaves the earlier one in place.
  EXPECT_EQ(count("poll_votes"), 2);
}

TEST_F(MessagesTest, PollVariantsAndRefusals) {
  std::string message = make_message("Wahl")["id"];
  // create_poll accepts an empty options array, unlike publish_message, which needs at least two
  // answers.
  Json multi = call("create_poll", {{"poll",
                                     {{"message_id", message},
                                      {"question", "Welche Tage?"},
                                      {"options", Json::array()},
                                      {"multiple_choice", true}}}});
  EXPECT_EQ(multi["multiple_choice"], true);
  // closes_at was not sent and is stored as null.
  EXPECT_TRUE(multi["closes_at"].is_null());
  EXPECT_EQ(multi["options"], Json::array());
  Json stored = call("get_polls_for_message", {{"messageId", message}});
  EXPECT_EQ(stored, Json::array({multi}));
  EXPECT_EQ(call("get_polls_for_message", {{"messageId", "keine"}}), Json::array());

  struct Case {
    const char* what;
    Json poll;
    std::string error_start;
  };
  // Each case is refused either by the foreign key or by argument parsing; only the start of the
  // error is compared.
  std::vector<Case> cases = {
      {"unknown message",
       {{"message_id", "keine"}, {"question", "?"}, {"options", {"A"}}},
       "FOREIGN KEY constraint failed"},
      {"multiple_choice as number",
       {{"message_id", message}, {"question", "?"}, {"options", {"A"}}, {"multiple_choice", 1}},
       "invalid args `poll` for command `create_poll`: "},
      {"no options",
       {{"message_id", message}, {"question", "?"}},
       "invalid args `poll` for command `create_poll`: missing field `options`"},
      {"option not a string",
       {{"message_id", message}, {"question", "?"}, {"options", {"A", 2}}},
       "invalid args `poll` for command `create_poll`: "},
  };
  for (const auto& c : cases) {
    std::string err = call_error("create_poll", {{"poll", c.poll}});
    EXPECT_EQ(err.rfind(c.error_start, 0), 0u) << c.what << ": " << err;
  }
  // Only the first poll exists and it has no options, so no refused case stored anything.
  EXPECT_EQ(count("polls"), 1);
  EXPECT_EQ(count("poll_options"), 0);
}

TEST_F(MessagesTest, AMultipleChoicePollKeepsEveryOptionAMemberChose) {
  std::string message = make_message("Termine")["id"];
  std::string a = make_member(club, "Anna", "Arndt");
  Json poll = call("create_poll", {{"poll",
                                    {{"message_id", message},
                                     {"question", "Welche Tage?"},
                                     {"options", {"Mo", "Di", "Mi"}},
                                     {"multiple_choice", true}}}});
  // Votes on options 0, 2 and 0 again: the repeat on 0 is ignored and both distinct choices are
  // kept.
  for (size_t i : {0u, 2u, 0u}) {
    call("vote_on_poll", {{"pollOptionId", poll["options"][i]["id"]}, {"memberId", a}});
  }
  Json counted = call("get_polls_for_message", {{"messageId", message}});
  std::vector<int64_t> votes;
  for (const auto& o : counted[0]["options"]) votes.push_back(o["vote_count"]);
  EXPECT_EQ(votes, (std::vector<int64_t>{1, 0, 1}));
}

TEST_F(MessagesTest, PublishStoresTheMessageWithItsCheckedPollOrNothing) {
  Json message = {{"club_id", club}, {"author_id", author}, {"title", "Fest"}, {"content", "?"}};
  // Merges the poll fields and the message into one argument object; message is captured by
  // reference, so changing it later affects every later call.
  auto with = [&](Json poll) {
    Json args = std::move(poll);
    args["message"] = message;
    return args;
  };
  // The smallest poll that passes: two answers, blanks trimmed, a real date.
  Json published = call("publish_message", with({{"pollQuestion", " Wann? "},
                                                 {"pollOptions", {" Samstag ", "Sonntag"}},
                                                 {"pollMultipleChoice", true},
                                                 {"pollClosesAt", "2028-02-29"}}));
  std::string id = published["message"]["id"];
  EXPECT_EQ(published["message"]["title"], "Fest");
  ASSERT_TRUE(published["poll"].is_object());
  // Question and answers are trimmed of surrounding blanks before they are stored.
  EXPECT_EQ(published["poll"]["question"], "Wann?");
  // A leap day in a leap year passes the date check and is stored as typed.
  EXPECT_EQ(published["poll"]["closes_at"], "2028-02-29");
  EXPECT_EQ(published["poll"]["multiple_choice"], true);
  // The poll stored for the message is exactly the one publish_message returned.
  EXPECT_EQ(call("get_polls_for_message", {{"messageId", id}}), Json::array({published["poll"]}));
  EXPECT_EQ(published["poll"]["options"][0]["label"], "Samstag");

  // Without a question there is no poll; an empty closing date stores none.
  Json plain = call("publish_message", with({{"pollQuestion", nullptr}}));
  EXPECT_TRUE(plain["poll"].is_null());
  EXPECT_EQ(call("get_polls_for_message", {{"messageId", plain["message"]["id"]}}), Json::array());
  Json undated =
      call("publish_message",
           with({{"pollQuestion", "Q"}, {"pollOptions", {"A", "B"}}, {"pollClosesAt", ""}}));
  // An empty closing date is stored as null, and multiple_choice defaults to false here too.
  EXPECT_TRUE(undated["poll"]["closes_at"].is_null());
  EXPECT_EQ(undated["poll"]["multiple_choice"], false);

  struct Case {
    const char* what;
    Json poll;
    std::string error;
  };
  // Answers are compared after trimming and without regard to case, umlauts included, and the
  // error quotes the later of the two duplicates as trimmed; a blank answer is named by its
  // position counting from 1.
  const std::vector<Case> refused = {
      {"blank question",
       {{"pollQuestion", "  "}, {"pollOptions", {"A", "B"}}},
       "Die Umfrage braucht eine Frage."},
      {"one answer",
       {{"pollQuestion", "Q"}, {"pollOptions", {"A"}}},
       "Eine Umfrage braucht mindestens zwei Antworten."},
      {"no answers",
       {{"pollQuestion", "Q"}, {"pollOptions", Json::array()}},
       "Eine Umfrage braucht mindestens zwei Antworten."},
      {"blank answer",
       {{"pollQuestion", "Q"}, {"pollOptions", {"A", "B", " "}}},
       "Antwort 3 der Umfrage ist leer. Bitte füllen oder entfernen Sie sie."},
      {"same answer twice",
       {{"pollQuestion", "Q"}, {"pollOptions", {"Ja", "Nein", " JA"}}},
       "Die Antwort „JA“ steht zweimal in der Umfrage."},
      {"same umlaut answer twice",
       {{"pollQuestion", "Q"}, {"pollOptions", {"Übermorgen", "übermorgen"}}},
       "Die Antwort „übermorgen“ steht zweimal in der Umfrage."},
      {"no such day",
       {{"pollQuestion", "Q"}, {"pollOptions", {"A", "B"}}, {"pollClosesAt", "2027-02-29"}},
       "Das Enddatum der Umfrage ist kein gültiges Datum (JJJJ-MM-TT)."},
      {"words for a date",
       {{"pollQuestion", "Q"}, {"pollOptions", {"A", "B"}}, {"pollClosesAt", "morgen"}},
       "Das Enddatum der Umfrage ist kein gültiges Datum (JJJJ-MM-TT)."},
  };
  int64_t messages_before = count("messages");
  int64_t polls_before = count("polls");
  for (const Case& c : refused) {
    // Each refusal comes back as its exact message text.
    EXPECT_EQ(call_error("publish_message", with(c.poll)), c.error) << c.what;
  }
  // A refused message stores no poll either.
  message["author_id"] = "niemand";
  EXPECT_EQ(
      call_error("publish_message", with({{"pollQuestion", "Q"}, {"pollOptions", {"A", "B"}}})),
      "FOREIGN KEY constraint failed");
  // Neither the refusals nor the failed insert left a message or a poll.
  EXPECT_EQ(count("messages"), messages_before);
  EXPECT_EQ(count("polls"), polls_before);
}

TEST_F(MessagesTest, MailRecipientsAreTheActiveMembersWithAnAddressAmongTheRecipients) {
  std::string other_club = make_club("Anderer Verein");
  // A member of another club with an address, who must never be counted.
  make_member(other_club, "Fremd", "Anders", {{"email", "fremd@example.org"}});
  // The author gets an address and the board role.
  db().execute("UPDATE club_members SET email = 'vera@example.org', role = 'board' WHERE id = ?1",
               {author});
  // The padded address must come back trimmed.
  std::string anna = make_member(club, "Anna", "Arndt", {{"email", " anna@example.org "}});
  make_member(club, "Bert", "Bauer");                                     // no address
  make_member(club, "Carla", "Chor", {{"email", "   "}});                 // blank address
  make_member(club, "Dora", "Doppelt", {{"email", "ANNA@example.org"}});  // same address
  // An inactive member is left out even with an address.
  make_member(club, "Emil", "Ehemalig", {{"email", "emil@example.org"}, {"status", "inactive"}});
  std::string erased = make_member(club, "Fritz", "Fort", {{"email", "fritz@example.org"}});
  // erased_at marks a member as erased; that member is left out of every target, its group
  // included.
  db().execute("UPDATE club_members SET erased_at = '2026-01-01' WHERE id = ?1", {erased});
  make_member(club, "Gerd", "Geld", {{"email", "kasse@example.org"}, {"role", "treasurer"}});
  make_member(club, "Hanna", "Haupt", {{"email", "admin@example.org"}, {"role", "admin"}});
  std::string group =
      call("create_group", {{"group", {{"club_id", club}, {"name", "Jugend"}}}})["id"];
  call("add_member_to_group", {{"groupId", group}, {"memberId", anna}});
  call("add_member_to_group", {{"groupId", group}, {"memberId", erased}});

  // Each case creates a fresh message with the given target fields and asks for its recipients.
  auto recipients = [&](Json extra) {
    std::string id = make_message("Rundbrief", std::move(extra))["id"];
    return call("get_message_mail_recipients", {{"messageId", id}});
  };
  struct Case {
    const char* what;
    Json extra;
    Json addresses;
    int64_t members;
    int64_t without;
  };
  // All members counts seven: the author and six others, without the inactive and the erased
  // member; two have no usable address, one missing and one blank, and the duplicate collapses
  // into one, so four addresses remain; the board target takes treasurer and board roles but not
  // admin, and the group counts only its non-erased member.
  const std::vector<Case> cases = {
      {"all members",
       Json::object(),
       {"anna@example.org", "kasse@example.org", "admin@example.org", "vera@example.org"},
       7,
       2},
      {"a group", {{"target_type", "group"}, {"target_id", group}}, {"anna@example.org"}, 1, 0},
      {"the board",
       {{"target_type", "role_board"}},
       {"kasse@example.org", "vera@example.org"},
       2,
       0},
      {"the administrators", {{"target_type", "role_admin"}}, {"admin@example.org"}, 1, 0},
  };
  for (const Case& c : cases) {
    Json got = recipients(c.extra);
    // addresses is compared as an ordered array, so the order the command returns is part of what
    // is checked.
    EXPECT_EQ(got["addresses"], c.addresses) << c.what;
    EXPECT_EQ(got["member_count"], c.members) << c.what;
    EXPECT_EQ(got["without_address"], c.without) << c.what;
  }
  // An unknown message gives the command's own message text rather than the no-rows error.
  EXPECT_EQ(call_error("get_message_mail_recipients", {{"messageId", "keine"}}),
            "Nachricht nicht gefunden.");
}

}  // namespace
}  // namespace talmora

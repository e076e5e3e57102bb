/*
 * Tests the command table and its dispatcher inside the test process, through the AppTest
 * fixture's call, call_error and dispatch_text helpers, together with the version string, the
 * timestamp formatting and the identifier generation the commands use. Argument errors are
 * compared word for word: first the key and command, then the decoding reason, and refused calls
 * must write nothing. Unknown names, non-object and unparsable arguments, field order of results
 * and transactions left open by a failed call are checked as well. One test reads files from the
 * source tree, found through TALMORA_SOURCE_DIR.
 */
#include "command_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "core/ids.hpp"
#include "test_app.hpp"
#include "version.hpp"

namespace talmora {
namespace {

using testing::AppTest;

using FrameTest = AppTest;

// Each case gives a command, its argument object and the exact error text; all of them must be
// refused before anything is written.
TEST_F(FrameTest, ArgumentDecodingErrors) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // Integers are told apart by range: "1900" and 1900.5 have the wrong type for i32, while
  // 3000000000 is an integer but above 2147483647 and is refused as an invalid value.
  const Case cases[] = {
      {"get_dashboard_stats", Json::object(),
       "invalid args `clubId` for command `get_dashboard_stats`: command get_dashboard_stats "
       "missing required key clubId"},
      {"get_club", Json::object(),
       "invalid args `id` for command `get_club`: command get_club missing required key id"},
      {"get_club",
       {{"id", 5}},
       "invalid args `id` for command `get_club`: invalid type: integer `5`, expected a string"},
      {"get_club",
       {{"id", nullptr}},
       "invalid args `id` for command `get_club`: invalid type: null, expected a string"},
      // A required list given as null is refused like any other non-list.
      {"undo_member_changes",
       {{"undo", nullptr}},
       "invalid args `undo` for command `undo_member_changes`: invalid type: null, expected a "
       "sequence"},
      {"undo_member_changes",
       {{"undo", {1}}},
       "invalid args `undo` for command `undo_member_changes`: invalid type: integer `1`, "
       "expected a map"},
      {"create_club",
       {{"club", {{"club_type", "x"}}}},
       "invalid args `club` for command `create_club`: missing field `name`"},
      {"create_club",
       {{"club", "Verein"}},
       "invalid args `club` for command `create_club`: invalid type: string \"Verein\", expected "
       "a map"},
      {"create_club",
       {{"club", {{"name", "V"}, {"club_type", "x"}, {"founded_year", "1900"}}}},
       "invalid args `club` for command `create_club`: invalid type: string \"1900\", expected "
       "i32"},
      {"create_club",
       {{"club", {{"name", "V"}, {"club_type", "x"}, {"founded_year", 1900.5}}}},
       "invalid args `club` for command `create_club`: invalid type: floating point `1900.5`, "
       "expected i32"},
      {"create_club",
       {{"club", {{"name", "V"}, {"club_type", "x"}, {"founded_year", 3000000000LL}}}},
       "invalid args `club` for command `create_club`: invalid value: integer `3000000000`, "
       "expected i32"},
  };
  // The dumped arguments in the failure message identify which case did not match.
  for (const auto& c : cases) {
    EXPECT_EQ(call_error(c.command, c.args), c.error) << c.command << " " << c.args.dump();
  }
  // Nothing was written by any of the refused calls.
  EXPECT_EQ(count("clubs"), 0);
}

TEST_F(FrameTest, UnknownNamesAndNonObjectArgumentsAreRefused) {
  // A near miss to a known name earns a suggestion; names are case-sensitive, so "LIST_CLUBS" is
  // unknown, and only its prefix is checked because a suggestion may follow.
  EXPECT_EQ(call_error("list_club"), "Unbekannter Befehl: `list_club` (meinten Sie `list_clubs`?)");
  EXPECT_EQ(call_error("LIST_CLUBS").rfind("Unbekannter Befehl: `LIST_CLUBS`", 0), 0u);
  // A name close to no command gets no suggestion at all.
  EXPECT_EQ(call_error("xyzzy_plugh_frobnicate"), "Unbekannter Befehl: `xyzzy_plugh_frobnicate`");
  // An array parses as JSON but is not an object, so it is refused before the command's own
  // decoding.
  EXPECT_EQ(call_error("list_clubs", Json::array()), "Die Argumente müssen ein JSON-Objekt sein");
  // dispatch_text takes the raw argument text; a cut-off object fails to parse, and the message
  // starts with a fixed German prefix followed by the parser's reason.
  auto bad = dispatch_text(*app, "list_clubs", "{\"a\":");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.value.get<std::string>().rfind("Ungültige JSON-Argumente: ", 0), 0u);
  EXPECT_TRUE(dispatch_text(*app, "list_clubs", "  ").ok);  // missing JSON means {}
}

TEST_F(FrameTest, ExtraKeysIgnoredAndNullOptionalFieldsEncodedAsNull) {
  Json club = call(
      "create_club",
      {{"club",
        {{"name", "V"}, {"club_type", "sportverein"}, {"email", nullptr}, {"unknown_field", 1}}},
       {"extraKey", true}});
  // Keys are collected in the order the result yields them, so the comparison checks the field
  // order as well as the set: the unknown fields inside and beside the club are dropped, and unset
  // optional fields are present as null.
  std::vector<std::string> keys;
  for (auto& [k, v] : club.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "name", "club_type", "address_street", "address_zip",
                                      "address_city", "email", "phone", "website", "founded_year",
                                      "logo_path", "created_at", "updated_at"}));
  EXPECT_TRUE(club["email"].is_null());
  EXPECT_TRUE(club["founded_year"].is_null());
  // The id must be a lower-case UUID in canonical form with version digit 4 and a variant digit of
  // 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(club["id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}")));
}

TEST_F(FrameTest, FailureInsideAnOpenTransactionLeavesTheConnectionUsable) {
  // A command that fails halfway inside a transaction must not leave it open.
  app->db().exec("BEGIN");
  // Looking up an unknown id fails with the database layer's message; afterwards no transaction is
  // open, even the one the test began outside the call, and a new club can be written and listed.
  EXPECT_EQ(call_error("get_club", {{"id", "nope"}}), "Query returned no rows");
  EXPECT_FALSE(app->db().in_transaction());
  make_club();
  EXPECT_EQ(call("list_clubs").size(), 1u);
}

TEST_F(FrameTest, AppInfoAndTableHasNoDuplicateNames) {
  EXPECT_EQ(call("get_app_info").dump(),
            std::string(R"({"name":"Talmora","version":")") + kVersion + "\"}");
  // set::insert returns false in .second for a name already seen, so any duplicate in commands()
  // fails and names itself.
  std::set<std::string_view> seen;
  for (const auto& c : commands()) EXPECT_TRUE(seen.insert(c.name).second) << c.name;
}

// The version is set once, in CMake's project(); the files that carry it beside the program
// (package, manual page, AppStream data, Windows manifest, the interface's package.json) must say
// the same.
TEST(Version, EveryFileThatCarriesItSaysTheSame) {
  // The version must be three dot-separated numbers; the Windows manifest carries a fourth
  // component ".0", as its expected text shows.
  const std::string v = kVersion;
  ASSERT_TRUE(std::regex_match(v, std::regex(R"(\d+\.\d+\.\d+)"))) << v;
  const std::pair<const char*, std::string> files[] = {
      {"ui/package.json", "\"version\": \"" + v + "\""},
      {"data/debian/changelog", "talmora (" + v + ")"},
      {"data/de.talmora.app.metainfo.xml", "<release version=\"" + v + "\""},
      {"data/talmora.1", "\"Talmora " + v + "\""},
      {"cmake/windows/talmora.manifest", "version=\"" + v + ".0\""},
      {"README.md", "talmora_" + v + "_amd64.deb"},
  };
  for (const auto& [file, expected] : files) {
    // Paths are relative to the source tree; a missing file reads as empty and fails the ASSERT
    // naming the file, instead of a less clear search miss.
    std::ifstream in(std::filesystem::path(TALMORA_SOURCE_DIR) / file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << file;
    // The first mention is the current one (changelog and releases list the newest first).
    EXPECT_NE(text.find(expected), std::string::npos) << file << " should say " << expected;
  }
}

TEST(Timestamps, ShortestFractionAndUtcOffset) {
  using namespace std::chrono;
  // Each instant is printed with a +00:00 offset and the shortest fraction in groups of three
  // digits: none for whole seconds, .5 becomes .500, and nanoseconds keep all nine digits.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-03-01T10:00:00Z", "2026-03-01T10:00:00+00:00"},
      {"2026-03-01T10:00:00.250Z", "2026-03-01T10:00:00.250+00:00"},
      {"2026-03-01T10:00:00.000250Z", "2026-03-01T10:00:00.000250+00:00"},
      {"2026-03-01T10:00:00.123456789Z", "2026-03-01T10:00:00.123456789+00:00"},
      {"1999-12-31T23:59:59.5Z", "1999-12-31T23:59:59.500+00:00"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(rfc3339_utc(testing::parse_utc(in)), want) << in;
}

TEST(Identifiers, Version4AndDistinct) {
  std::set<std::string> ids;
  // All 1000 ids must differ; each is then checked for 36 characters, the version digit 4 at index
  // 14 and a variant digit from "89ab" at index 19.
  for (int i = 0; i < 1000; ++i) ids.insert(new_uuid());
  EXPECT_EQ(ids.size(), 1000u);
  for (const auto& id : ids) {
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  }
}

}  // namespace
}  // namespace talmora

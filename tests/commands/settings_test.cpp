/*
 * Exercises the per-club `get_setting`/`set_setting` commands and the program-wide
 * `get_app_preference`/`set_app_preference` commands through the test app's `call` helpers. The
 * fixture gives every test one fresh club. `set()` goes through `set_setting` and expects a null
 * answer; `get()` returns the stored JSON value or null. The tests also read the `settings` and
 * `app_preferences` tables directly, to check that a rewrite keeps one row and its id, that clubs
 * keep separate rows, and that refused calls store nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_app.hpp"

namespace talmora {
namespace {

class SettingsTest : public testing::AppTest {
 protected:
  // Every test starts with exactly one club, whose id is held in `club`.
  SettingsTest() { club = make_club(); }

  Json get(const std::string& club_id, const std::string& key) {
    return call("get_setting", {{"clubId", club_id}, {"key", key}});
  }
  void set(const std::string& club_id, const std::string& key, const std::string& value) {
    // A successful `set_setting` answers null; any other answer is recorded as a failure without
    // stopping the test.
    EXPECT_TRUE(
        call("set_setting", {{"clubId", club_id}, {"key", key}, {"value", value}}).is_null());
  }

  std::string club;
};

TEST_F(SettingsTest, ValuesAreStoredAsGiven) {
  EXPECT_TRUE(get(club, "fiscal_year_start").is_null());
  // Reading a setting for a club that does not exist gives null, not an error.
  EXPECT_TRUE(get("kein-verein", "fiscal_year_start").is_null());

  // Values are text to the back end: no trimming, parsing or emptiness rule.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"tax_categories", "abc"},
      {"custom_fields", R"([{"name":"trikot","label":"Trikot","type":"text"}])"},
      {"leer", ""},
      {" mit Leerzeichen ", "  Wert  "},
      {"umlaute", "Vermögensverwaltung"},
  };
  // All values are written before any is read, so a later write that clobbered an earlier key
  // would show up in the loop below.
  for (const auto& [key, value] : cases) set(club, key, value);
  for (const auto& [key, value] : cases) {
    Json got = get(club, key);
    ASSERT_TRUE(got.is_string()) << key;
    EXPECT_EQ(got, value) << key;
  }
  // The key was stored with its surrounding spaces, so the trimmed form is a different key and has
  // no value.
  EXPECT_TRUE(get(club, "mit Leerzeichen").is_null());
}

TEST_F(SettingsTest, RewriteKeepsOneRowAndItsFirstIdentifier) {
  set(club, "fiscal_year_start", "3");
  // The row's id is read straight from the table; the dereference relies on the first `set` having
  // created the row.
  std::string first_id =
      *db().query_opt_text("SELECT id FROM settings WHERE key = 'fiscal_year_start'");
  set(club, "fiscal_year_start", "10");
  EXPECT_EQ(get(club, "fiscal_year_start"), "10");
  // One row means the second write updated the existing row instead of inserting another.
  EXPECT_EQ(count("settings"), 1);
  EXPECT_EQ(*db().query_opt_text("SELECT id FROM settings WHERE key = 'fiscal_year_start'"),
            first_id);
}

TEST_F(SettingsTest, EachClubHasItsOwnValues) {
  std::string other = make_club("Anderer");
  set(club, "fiscal_year_start", "7");
  set(other, "fiscal_year_start", "1");
  EXPECT_EQ(get(club, "fiscal_year_start"), "7");
  EXPECT_EQ(get(other, "fiscal_year_start"), "1");
  // The same key in two clubs gives two rows, one per club.
  EXPECT_EQ(count("settings"), 2);
}

TEST_F(SettingsTest, Refusals) {
  // Unlike the read in the first test, a write for an unknown club reaches the database and fails
  // on its foreign key.
  EXPECT_EQ(call_error("set_setting", {{"clubId", "kein-verein"}, {"key", "k"}, {"value", "v"}}),
            "FOREIGN KEY constraint failed");
  struct Case {
    Json args;
    std::string error;
  };
  std::vector<Case> cases = {
      // A null value is refused like a missing one; the reason's wording is the decoder's.
      {{{"clubId", club}, {"key", "k"}, {"value", nullptr}},
       "invalid args `value` for command `set_setting`: "},
      {{{"clubId", club}, {"value", "v"}},
       "invalid args `key` for command `set_setting`: command set_setting missing required key "
       "key"},
      {{{"clubId", club}, {"key", "k"}, {"value", 3}},
       "invalid args `value` for command `set_setting`: "},
  };
  // Only the first `c.error.size()` characters are compared, so a case whose expectation ends in
  // ": " matches whatever reason follows.
  for (const auto& c : cases) {
    std::string err = call_error("set_setting", c.args);
    EXPECT_EQ(err.substr(0, c.error.size()), c.error) << c.args.dump();
  }
  // None of the refused calls, the foreign-key one included, left a row behind.
  EXPECT_EQ(count("settings"), 0);
}

TEST_F(SettingsTest, ProgramPreferencesAreKeptRemovedAndLimitedToKnownKeys) {
  // App preferences take no club id; they belong to the program, not to a club.
  EXPECT_TRUE(call("get_app_preference", {{"key", "theme"}}).is_null());
  call("set_app_preference", {{"key", "theme"}, {"value", "dark"}});
  call("set_app_preference", {{"key", "current_club_id"}, {"value", club}});
  EXPECT_EQ(call("get_app_preference", {{"key", "theme"}}), "dark");
  EXPECT_EQ(call("get_app_preference", {{"key", "current_club_id"}}), club);
  call("set_app_preference", {{"key", "theme"}, {"value", "light"}});
  EXPECT_EQ(call("get_app_preference", {{"key", "theme"}}), "light");
  // Two rows, `theme` and `current_club_id`: setting `theme` a second time replaced its row.
  EXPECT_EQ(count("app_preferences"), 2);
  // A null value removes it.
  call("set_app_preference", {{"key", "theme"}, {"value", nullptr}});
  EXPECT_TRUE(call("get_app_preference", {{"key", "theme"}}).is_null());
  // The table is no store for anything else.
  for (const char* key : {"Theme", "", "fiscal_year_start"}) {
    // Keys must match exactly: "Theme" differs from "theme" only in case and is still refused, for
    // writes and for reads alike.
    EXPECT_EQ(call_error("set_app_preference", {{"key", key}, {"value", "x"}}),
              std::string("Unbekannte Programmeinstellung: ") + key);
    EXPECT_EQ(call_error("get_app_preference", {{"key", key}}),
              std::string("Unbekannte Programmeinstellung: ") + key);
  }
  // Only `current_club_id` remains: the null value removed `theme`, and none of the refused keys
  // was stored.
  EXPECT_EQ(count("app_preferences"), 1);
}

}  // namespace
}  // namespace talmora

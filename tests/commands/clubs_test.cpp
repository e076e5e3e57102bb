/*
 * Exercises the club commands through the AppTest helpers: creating a club and reading it back,
 * partial updates, and the order of the club list. set_now pins the clock so timestamps can be
 * compared as exact strings. count checks which tables gained rows.
 */
#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora {
namespace {

using ClubsTest = testing::AppTest;

TEST_F(ClubsTest, CreateReturnsWrittenValuesAndGetReadsThemBack) {
  set_now("2026-03-01T10:00:00.250Z");
  Json created = call("create_club", {{"club",
                                       {{"name", "TSV Grünwald"},
                                        {"club_type", "sportverein"},
                                        {"address_city", "Grünwald"},
                                        {"founded_year", 1921}}}});
  // The pinned clock's milliseconds are kept and the trailing Z is written back as +00:00, so the
  // timestamp can be compared as a literal.
  EXPECT_EQ(created["created_at"], "2026-03-01T10:00:00.250+00:00");
  EXPECT_EQ(created["updated_at"], created["created_at"]);
  EXPECT_EQ(created["founded_year"], 1921);
  EXPECT_TRUE(created["logo_path"].is_null());
  // get_club must return exactly the object create_club returned, field for field, including the
  // null logo_path.
  EXPECT_EQ(call("get_club", {{"id", created["id"]}}), created);
  // Nothing besides the club row is created.
  for (auto t : {"club_members", "groups", "fee_categories", "settings"}) EXPECT_EQ(count(t), 0);
  // An unknown id yields the database's no-rows message unchanged as the error text.
  EXPECT_EQ(call_error("get_club", {{"id", "unbekannt"}}), "Query returned no rows");
}

TEST_F(ClubsTest, PartialUpdate) {
  set_now("2026-03-01T10:00:00Z");
  std::string id = make_club("Alt");
  set_now("2026-03-02T10:00:00Z");

  // Empty data: unchanged, updated_at stays.
  Json same = call("update_club", {{"id", id}, {"data", Json::object()}});
  // The clock moved a day after creation, so an unchanged updated_at proves an empty update writes
  // nothing.
  EXPECT_EQ(same["updated_at"], "2026-03-01T10:00:00+00:00");

  // Null and absent fields are left alone; an empty string is stored as such.
  Json changed =
      call("update_club",
           {{"id", id}, {"data", {{"founded_year", 1950}, {"name", nullptr}, {"email", ""}}}});
  EXPECT_EQ(changed["name"], "Alt");
  EXPECT_EQ(changed["founded_year"], 1950);
  EXPECT_EQ(changed["email"], "");
  EXPECT_EQ(changed["updated_at"], "2026-03-02T10:00:00+00:00");
  EXPECT_EQ(changed["created_at"], "2026-03-01T10:00:00+00:00");

  // Updating an unknown id fails with the no-rows message rather than silently succeeding.
  EXPECT_EQ(call_error("update_club", {{"id", "nope"}, {"data", {{"name", "X"}}}}),
            "Query returned no rows");
}

TEST_F(ClubsTest, ListIsOrderedByBinaryCollation) {
  EXPECT_EQ(call("list_clubs"), Json::array());
  for (auto n : {"zeta", "Ähren", "Alpha", "Zeta", "Alpha"}) make_club(n);
  std::vector<std::string> names;
  for (auto& c : call("list_clubs")) names.push_back(c["name"]);
  // Plain byte order: uppercase ASCII sorts before lowercase, UTF-8 "Ä" (lead byte above 0x7F)
  // sorts after all ASCII, and duplicate names both appear.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Alpha", "Zeta", "zeta", "Ähren"}));
}

}  // namespace
}  // namespace talmora

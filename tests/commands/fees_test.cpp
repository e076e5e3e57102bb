/*
 * Tests the fee commands through the app test harness: categories (create, list, update, retire),
 * the yearly fee run, the plain, detailed and paged fee lists, part and full payments with
 * optional cash-book booking, status resets, reminders and item deletion. The fixture's helpers
 * wrap command calls, and `club_` is shared state that `fee_row` reads, so a test must set it
 * before using that helper. Tests that compare timestamps fix the clock with `set_now` before
 * writing. Each test builds its own clubs, members and categories, runs a fee run, then checks
 * both the command replies and the stored rows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "core/money.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// Fixture whose helpers build categories, run fee runs and look up single fee items by member and
// category or by id.
class FeesTest : public testing::AppTest {
 protected:
  // Creates a category from the three required fields plus any `extra` keys and returns the new
  // category's id.
  std::string make_category(const std::string& club, const std::string& name, int64_t amount,
                            Json extra = Json::object()) {
    Json c = {{"club_id", club}, {"name", name}, {"amount", amount}};
    // Extra keys are written after the base fields, so they can override `name` or `amount`, and
    // they can add optional fields such as `interval` or `age_from`.
    for (auto& [k, v] : extra.items()) c[k] = v;
    return call("create_fee_category", {{"category", c}})["id"];
  }

  Json run(const std::string& club, int year) {
    // Runs the fee run for one club and one calendar year and returns the reply, which holds
    // `count`, `total_amount` and `preview_id`.
    return call("generate_fee_run", {{"clubId", club}, {"year", year}});
  }

  // The club's fee item of one member and category (null when there is none).
  Json fee_of(const std::string& club, const std::string& member, const std::string& category) {
    // Scans the detailed list, which carries `category_name`, and returns the first item that
    // matches both member and category.
    for (auto& f : call("list_member_fees_detailed", {{"clubId", club}})) {
      if (f["member_id"] == member && f["category_name"] == category) return f;
    }
    return nullptr;
  }

  // Looks an item up in the plain list of `club_`, so this only finds items after a test has
  // assigned `club_`; otherwise it returns null.
  Json fee_row(const std::string& id) {
    for (auto& f : call("list_member_fees", {{"clubId", club_}})) {
      if (f["id"] == id) return f;
    }
    return nullptr;
  }

  // Club that `fee_row` searches; empty until a test assigns it.
  std::string club_;
};

TEST_F(FeesTest, CreateCategoryDefaultsAndStoresAsGiven) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  struct Case {
    Json extra;
    Json interval;
  };
  // A null interval is expected to fall back to "yearly" just as an absent one does, and any other
  // text is kept exactly as given.
  const Case cases[] = {
      {Json::object(), "yearly"},
      {{{"interval", nullptr}}, "yearly"},
      {{{"interval", "monthly"}}, "monthly"},
      {{{"interval", "alle zwei Jahre"}}, "alle zwei Jahre"},  // stored unchecked
  };
  for (const auto& c : cases) {
    Json cat = {{"club_id", club}, {"name", "Erwachsene"}, {"amount", 12000}};
    for (auto& [k, v] : c.extra.items()) cat[k] = v;
    Json created = call("create_fee_category", {{"category", cat}});
    EXPECT_EQ(created["interval"], c.interval) << c.extra.dump();
    // Also reads the stored column, so the reply and the row must agree, not only the reply.
    EXPECT_EQ(db().query_opt_text("SELECT interval FROM fee_categories WHERE id = ?1",
                                  {created["id"].get<std::string>()}),
              c.interval.get<std::string>());
  }

  Json youth = call("create_fee_category", {{"category",
                                             {{"club_id", club},
                                              {"name", "Jugend"},
                                              {"amount", 6000},
                                              {"age_from", 18},
                                              {"unknown_key", "ignored"}}}});
  // The key order is compared exactly as returned, so reordering the reply's fields breaks this
  // check.
  std::vector<std::string> keys;
  for (auto& [k, v] : youth.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "club_id", "name", "amount", "interval",
                                            "age_from", "age_to", "description", "is_active",
                                            "created_at", "updated_at"}));
  EXPECT_EQ(youth["age_from"], 18);
  EXPECT_TRUE(youth["age_to"].is_null());
  // `is_active` must be the integer 1, not a JSON boolean.
  EXPECT_TRUE(youth["is_active"].is_number_integer());
  EXPECT_EQ(youth["is_active"], 1);
  // The timestamp comes from the clock set above and is written with an explicit "+00:00" offset
  // instead of "Z".
  EXPECT_EQ(youth["created_at"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(youth["updated_at"], youth["created_at"]);
  // The listed row equals what create returned.
  for (auto& c : call("list_fee_categories", {{"clubId", club}})) {
    if (c["id"] == youth["id"]) {
      EXPECT_EQ(c, youth);
    }
  }

  // An unknown club fails on the foreign key, and the database message is passed through
  // unchanged.
  EXPECT_EQ(call_error("create_fee_category",
                       {{"category", {{"club_id", "kein-verein"}, {"name", "X"}, {"amount", 1}}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call_error("create_fee_category", {{"category", {{"club_id", club}, {"amount", 1}}}}),
            "invalid args `category` for command `create_fee_category`: missing field `name`");
  // Five rows: four from the loop plus "Jugend"; neither failed create left a row behind.
  EXPECT_EQ(count("fee_categories"), 5);
}

TEST_F(FeesTest, ListIsActiveOnlyInBinaryNameOrder) {
  std::string club = make_club();
  std::string other = make_club("Anderer Verein");
  // These names test byte order: uppercase ASCII sorts before lowercase, and the UTF-8 bytes of
  // "Ä" sort after all ASCII.
  for (auto n : {"jugend", "Ährenfest", "Zeta", "Erwachsene"}) make_category(club, n, 100);
  make_category(other, "Fremd", 100);
  std::string retired = make_category(club, "Alt", 100);
  // A retired category must drop out of the list even though it belongs to this club.
  call("delete_fee_category", {{"id", retired}});

  std::vector<std::string> names;
  for (auto& c : call("list_fee_categories", {{"clubId", club}})) names.push_back(c["name"]);
  // Expected binary order: "Erwachsene" < "Zeta" < "jugend" < "Ährenfest". "Alt" and the other
  // club's "Fremd" are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"Erwachsene", "Zeta", "jugend", "Ährenfest"}));
  // An unknown club gives an empty array, not an error.
  EXPECT_EQ(call("list_fee_categories", {{"clubId", "unbekannt"}}), Json::array());
}

TEST_F(FeesTest, UpdateCategoryChangesOnlyGivenFields) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string id =
      make_category(club, "Erwachsene", 12000, {{"description", "Grundbeitrag"}, {"age_from", 18}});
  // Index 0 works because the club has only this one category.
  auto stored = [&] { return call("list_fee_categories", {{"clubId", club}})[0]; };

  set_now("2026-03-02T10:00:00Z");
  // Empty data returns null, and `updated_at` keeps the first clock value, so a no-op update does
  // not touch the timestamp.
  EXPECT_TRUE(call("update_fee_category", {{"id", id}, {"data", Json::object()}}).is_null());
  EXPECT_EQ(stored()["updated_at"], "2026-03-01T10:00:00+00:00");

  // A null `description` counts as "not given", so the old description stays while the other
  // fields change.
  call("update_fee_category",
       {{"id", id},
        {"data", {{"amount", 15000}, {"description", nullptr}, {"age_to", 65}, {"name", "Voll"}}}});
  Json after = stored();
  EXPECT_EQ(after["name"], "Voll");
  EXPECT_EQ(after["amount"], 15000);
  EXPECT_EQ(after["description"], "Grundbeitrag");
  EXPECT_EQ(after["age_from"], 18);
  EXPECT_EQ(after["age_to"], 65);
  EXPECT_EQ(after["interval"], "yearly");
  EXPECT_EQ(after["updated_at"], "2026-03-02T10:00:00+00:00");

  // A mistyped field is refused before anything is written.
  EXPECT_NE(call_error("update_fee_category",
                       {{"id", id}, {"data", {{"name", "Neu"}, {"amount", "viel"}}}}),
            "");
  // The valid `name` sent with the bad `amount` was not applied either.
  EXPECT_EQ(stored()["name"], "Voll");

  // An unknown id returns null without an error.
  EXPECT_TRUE(
      call("update_fee_category", {{"id", "unbekannt"}, {"data", {{"name", "X"}}}}).is_null());
}

TEST_F(FeesTest, RetiredCategoryIsNotBilledButKeepsItsNameInListings) {
  club_ = make_club();
  std::string member = make_member(club_, "Anna", "Muster");
  std::string cat = make_category(club_, "Erwachsene", 12000);
  // The 2025 run creates one item before the category is retired.
  run(club_, 2025);

  EXPECT_TRUE(call("delete_fee_category", {{"id", cat}}).is_null());
  // Retiring twice, or retiring an unknown id, returns null and raises no error.
  EXPECT_TRUE(call("delete_fee_category", {{"id", cat}}).is_null());  // again: no error
  EXPECT_TRUE(call("delete_fee_category", {{"id", "unbekannt"}}).is_null());
  EXPECT_EQ(call("list_fee_categories", {{"clubId", club_}}), Json::array());
  // Retiring is a soft delete: the row stays with `is_active` 0, so older items still point at it.
  EXPECT_EQ(count("fee_categories"), 1);
  EXPECT_EQ(db().query_int("SELECT is_active FROM fee_categories"), 0);

  // The 2026 run skips the inactive category, so it bills nothing.
  Json next = run(club_, 2026);
  EXPECT_EQ(next["count"], 0);
  Json listed = call("list_member_fees_detailed", {{"clubId", club_}});
  ASSERT_EQ(listed.size(), 1u);
  // The 2025 item still shows the retired category's name in the detailed listing.
  EXPECT_EQ(listed[0]["category_name"], "Erwachsene");
  EXPECT_EQ(listed[0]["member_id"], member);
}

// One category without an age range: every active member of the club is billed once.
TEST_F(FeesTest, FeeRunBillsEveryActiveMemberOnceWithTheOnlyCategory) {
  set_now("2026-01-15T08:30:00Z");
  club_ = make_club();
  std::string other = make_club("Anderer Verein");
  std::vector<std::string> active = {make_member(club_, "Anna", "A"),
                                     make_member(club_, "Ben", "B"),
                                     make_member(club_, "Clara", "C")};
  // Members with status inactive, pending or exited must not be billed.
  for (auto status : {"inactive", "pending", "exited"}) {
    make_member(club_, "Nicht", status, {{"status", status}});
  }
  make_member(other, "Fremd", "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  make_category(other, "Fremd", 999);

  Json first = run(club_, 2025);
  EXPECT_EQ(first["count"], 3);
  // 3 active members × 12000 = 36000; the other club's member and category are left out.
  EXPECT_EQ(first["total_amount"], 36000);
  // The preview id must have the random UUID version 4 text form.
  EXPECT_TRUE(std::regex_match(first["preview_id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}")));
  EXPECT_EQ(count("member_fees"), 3);
  // A yearly item for 2025 spans 2025-01-01 to 2025-12-31 and is due 2025-03-01. It starts open
  // with no reminders or payment, and both timestamps come from the clock.
  EXPECT_EQ(count("member_fees WHERE status = 'open' AND period_start = '2025-01-01' AND "
                  "period_end = '2025-12-31' AND due_date = '2025-03-01' AND reminder_count = 0 "
                  "AND paid_date IS NULL AND created_at = '2026-01-15T08:30:00+00:00' AND "
                  "updated_at = created_at"),
            3);
  for (const auto& m : active) EXPECT_EQ(fee_of(club_, m, "Erwachsene")["amount"], 12000);

  // Running the same year again finds every member already billed, so it creates nothing, yet it
  // still returns a new preview id.
  Json second = run(club_, 2025);
  EXPECT_EQ(second["count"], 0);
  EXPECT_EQ(second["total_amount"], 0);
  EXPECT_NE(second["preview_id"], first["preview_id"]);
  EXPECT_EQ(count("member_fees"), 3);

  // A different year counts as new billing, and its due date moves to 2026-03-01.
  EXPECT_EQ(run(club_, 2026)["count"], 3);
  EXPECT_EQ(count("member_fees WHERE due_date = '2026-03-01'"), 3);

  // An unknown club yields zero counts rather than an error.
  Json unknown = run("unbekannt", 2025);
  EXPECT_EQ(unknown["count"], 0);
  EXPECT_EQ(unknown["total_amount"], 0);
}

TEST_F(FeesTest, RerunSkipsPaidAndWaivedButRebillsDeletedItems) {
  club_ = make_club();
  std::string paid = make_member(club_, "Paula", "Bezahlt");
  std::string waived = make_member(club_, "Werner", "Erlassen");
  std::string deleted = make_member(club_, "Doris", "Gelöscht");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);

  // One item is settled by payment and one by waiving, and the third item is deleted outright.
  call("record_payment",
       {{"feeId", fee_of(club_, paid, "Erwachsene")["id"]}, {"amount", 12000}, {"method", "bank"}});
  call("update_fee_status",
       {{"feeId", fee_of(club_, waived, "Erwachsene")["id"]}, {"status", "waived"}});
  call("delete_member_fee", {{"feeId", fee_of(club_, deleted, "Erwachsene")["id"]}});
  // A category amount change only reaches items created afterwards.
  call("update_fee_category", {{"id", call("list_fee_categories", {{"clubId", club_}})[0]["id"]},
                               {"data", {{"amount", 13000}}}});

  // Only the deleted item is billed again. It takes the new amount of 13000, while the paid item
  // keeps its original 12000.
  Json again = run(club_, 2025);
  EXPECT_EQ(again["count"], 1);
  EXPECT_EQ(again["total_amount"], 13000);
  EXPECT_EQ(fee_of(club_, deleted, "Erwachsene")["status"], "open");
  EXPECT_EQ(fee_of(club_, paid, "Erwachsene")["amount"], 12000);
  // Three rows: paid, waived and the rebilled one.
  EXPECT_EQ(count("member_fees"), 3);
}

TEST_F(FeesTest, FeeRunTotalThatWouldOverflowWritesNothing) {
  club_ = make_club();
  for (auto n : {"A", "B"}) make_member(club_, n, "Mitglied");
  // Two members at the largest int64 amount make the total overflow: 2 × 9223372036854775807 does
  // not fit in int64.
  make_category(club_, "Riesig", std::numeric_limits<int64_t>::max());
  EXPECT_EQ(call_error("generate_fee_run", {{"clubId", club_}, {"year", 2025}}), kSumTooLarge);
  // The run is refused as a whole, so no item is written even though each single amount fits.
  EXPECT_EQ(count("member_fees"), 0);
}

TEST_F(FeesTest, FeeRunArgumentErrors) {
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {{{"year", 2025}},
       "invalid args `clubId` for command `generate_fee_run`: command generate_fee_run missing "
       "required key clubId"},
      {{{"clubId", "x"}, {"year", 4294967296LL}},
       "invalid args `year` for command `generate_fee_run`: invalid value: integer `4294967296`, "
       "expected i32"},
      {{{"clubId", "x"}, {"year", "2025"}},
       "invalid args `year` for command `generate_fee_run`: invalid type: string \"2025\", "
       "expected i32"},
  };
  // Each error string is compared in full, including the argument name and the expected type.
  for (const auto& c : cases) EXPECT_EQ(call_error("generate_fee_run", c.args), c.error);
}

TEST_F(FeesTest, ListsAreTheClubsItemsLatestDueDateFirst) {
  club_ = make_club();
  std::string other = make_club("Anderer Verein");
  std::string anna = make_member(club_, "Anna", "Muster");
  make_member(other, "Fremd", "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  make_category(other, "Fremd", 500);
  // Two years for this club and one for the other club; the other club's item must not appear in
  // this club's lists.
  run(club_, 2024);
  run(club_, 2025);
  run(other, 2025);

  Json plain = call("list_member_fees", {{"clubId", club_}});
  ASSERT_EQ(plain.size(), 2u);
  // Items are ordered by due date, latest first.
  EXPECT_EQ(plain[0]["due_date"], "2025-03-01");
  EXPECT_EQ(plain[1]["due_date"], "2024-03-01");
  std::vector<std::string> keys;
  for (auto& [k, v] : plain[0].items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "id", "member_id", "fee_category_id", "amount", "period_start", "period_end",
                "status", "due_date", "paid_date", "paid_amount", "payment_method",
                "reminder_count", "last_reminder_date", "notes", "created_at", "updated_at"}));

  Json detailed = call("list_member_fees_detailed", {{"clubId", club_}});
  ASSERT_EQ(detailed.size(), 2u);
  EXPECT_EQ(detailed[0]["due_date"], "2025-03-01");
  keys.clear();
  for (auto& [k, v] : detailed[0].items()) keys.push_back(k);
  // The detailed list adds member and category names, `member_number` and `fee_run_id`, in an
  // order different from the plain list's.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "member_id", "member_name", "fee_category_id",
                                            "category_name", "amount", "period_start", "period_end",
                                            "status", "due_date", "paid_date", "paid_amount",
                                            "reminder_count", "last_reminder_date", "member_number",
                                            "payment_method", "notes", "fee_run_id"}));
  EXPECT_EQ(detailed[0]["member_name"], "Anna Muster");
  EXPECT_EQ(detailed[0]["member_id"], anna);
  // Both lists put the same item first.
  EXPECT_EQ(detailed[0]["id"], plain[0]["id"]);

  EXPECT_EQ(call("list_member_fees", {{"clubId", "unbekannt"}}), Json::array());
}

TEST_F(FeesTest, DetailedListStatusFilter) {
  club_ = make_club();
  for (auto n : {"A", "B", "C"}) make_member(club_, n, "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);
  Json all = call("list_member_fees", {{"clubId", club_}});
  // The run gives one item each to A, B and C: all[0] is paid, all[1] is waived and all[2] stays
  // open.
  call("record_payment", {{"feeId", all[0]["id"]}, {"amount", 12000}, {"method", "bank"}});
  call("update_fee_status", {{"feeId", all[1]["id"]}, {"status", "waived"}});

  struct Case {
    Json filter;
    size_t expected;
    std::string only_status;
  };
  // Null returns all three items. Matching is exact and case-sensitive, so "Paid" finds nothing.
  // The quoted variant is expected to find the one paid item, and the SQL-like text finds none.
  const Case cases[] = {
      {nullptr, 3, ""},        {"paid", 1, "paid"}, {"p'a'id'", 1, "paid"}, {"Paid", 0, ""},
      {"waived", 1, "waived"}, {"open", 1, "open"}, {"' OR 1=1 --", 0, ""},
  };
  for (const auto& c : cases) {
    Json args = {{"clubId", club_}, {"statusFilter", c.filter}};
    Json got = call("list_member_fees_detailed", args);
    EXPECT_EQ(got.size(), c.expected) << c.filter.dump();
    for (auto& f : got) {
      // An empty `only_status` means the case does not limit which statuses may appear.
      if (!c.only_status.empty()) {
        EXPECT_EQ(f["status"], c.only_status) << c.filter.dump();
      }
    }
  }
  // Absent behaves as null.
  EXPECT_EQ(call("list_member_fees_detailed", {{"clubId", club_}}).size(), 3u);
}

TEST_F(FeesTest, DetailedListSearchFiltersAndSortInTheDatabase) {
  club_ = make_club();
  std::string anna = make_member(club_, "Anna", "Adler", {{"member_number", "A-17"}});
  make_member(club_, "Bert", "Berg_mann", {{"member_number", "B-2"}});
  make_member(club_, "Carla", "Conrad");
  // A quarterly category makes four items per member per year: 3 members × 2 years × 4 quarters =
  // 24.
  std::string cat = make_category(club_, "Monat", 1000, {{"interval", "quarterly"}});
  run(club_, 2025);
  run(club_, 2026);
  // Renders each returned row as "member name period start", so a case can check the count and how
  // the first row begins.
  auto names = [&](Json args) {
    args["clubId"] = club_;
    std::vector<std::string> out;
    for (auto& f : call("list_member_fees_detailed", args)) {
      out.push_back(f["member_name"].get<std::string>() + " " +
                    f["period_start"].get<std::string>());
    }
    return out;
  };
  struct Case {
    Json args;
    size_t count;
    std::string first;  // how the first row begins
  };
  // "_" and "%" are matched literally: only "Berg_mann" contains "_", and no name contains "%".
  // The 2025 filter gives 3 × 4 = 12 rows, and one quarter start gives 3. The default order puts
  // the latest quarter, 2026-10-01, first.
  const Case cases[] = {
      {Json::object(), 24, ""},
      {{{"search", "adler"}}, 8, "Anna Adler 2026-10-01"},
      {{{"search", "Adler, An"}}, 8, "Anna Adler 2026-10-01"},
      {{{"search", "a-17"}}, 8, "Anna Adler 2026-10-01"},
      {{{"search", "_"}}, 8, "Bert Berg_mann 2026-10-01"},  // taken literally
      {{{"search", "%"}}, 0, ""},
      {{{"search", "' OR 1=1 --"}}, 0, ""},
      {{{"year", 2025}}, 12, ""},
      {{{"periodStart", "2026-04-01"}}, 3, ""},
      {{{"categoryId", cat}, {"memberId", anna}}, 8, "Anna Adler 2026-10-01"},
      {{{"categoryId", "unbekannt"}}, 0, ""},
      {{{"sort", "member_name"}, {"descending", true}, {"year", 2026}},
       4 * 3,
       "Carla Conrad 2026-"},
      {{{"sort", "period_start"}, {"memberId", anna}}, 8, "Anna Adler 2025-01-01"},
  };
  for (const auto& c : cases) {
    auto got = names(c.args);
    EXPECT_EQ(got.size(), c.count) << c.args.dump();
    if (!got.empty()) {
      EXPECT_EQ(got.front().substr(0, c.first.size()), c.first) << c.args.dump();
    }
  }
  // An unknown sort key is refused with a message that names it.
  EXPECT_EQ(call_error("list_member_fees_detailed",
                       {{"clubId", club_}, {"sort", "mf.amount; DROP TABLE member_fees"}}),
            "Nach „mf.amount; DROP TABLE member_fees“ kann die Beitragsliste nicht sortieren.");
  // All 24 items are still there after the refused sort.
  EXPECT_EQ(count("member_fees"), 24);
}

// The full list searches as the paged list does: every word, case and umlauts folded.
TEST_F(FeesTest, DetailedListSearchFoldsLikeThePagedList) {
  club_ = make_club();
  make_member(club_, "Jörg", "Müller");
  make_member(club_, "Anna", "Adler");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2026);
  // Each spelling must find Jörg Müller in both the detailed and the paged list. Case is folded,
  // and "ue"/"oe" count the same as "ü"/"ö".
  for (const char* search : {"mueller", "MÜLLER", "müller jörg", "joerg"}) {
    Json detailed = call("list_member_fees_detailed", {{"clubId", club_}, {"search", search}});
    Json page = call("list_member_fees_page", {{"clubId", club_}, {"search", search}});
    ASSERT_EQ(detailed.size(), 1u) << search;
    EXPECT_EQ(detailed[0]["member_name"], "Jörg Müller") << search;
    EXPECT_EQ(page["total"], 1) << search;
  }
  // Every search word must match the same member, so words taken from two different members find
  // nothing.
  EXPECT_EQ(call("list_member_fees_detailed", {{"clubId", club_}, {"search", "mül ad"}}).size(),
            0u);
}

TEST_F(FeesTest, MemberFeeCategoriesMapsToTheLatestItem) {
  club_ = make_club();
  std::string anna = make_member(club_, "Anna", "Muster");
  std::string ben = make_member(club_, "Ben", "Ohnebeitrag");
  std::string old_cat = make_category(club_, "Jugend", 6000);
  run(club_, 2024);
  call("delete_fee_category", {{"id", old_cat}});
  make_category(club_, "Erwachsene", 12000);
  // Ben is made inactive, so the 2025 run skips him.
  call("update_member", {{"id", ben}, {"data", {{"status", "inactive"}}}});
  // Ben got his 2024 item; drop it so he has none.
  call("delete_member_fee", {{"feeId", fee_of(club_, ben, "Jugend")["id"]}});
  // After this run Anna's latest item is in "Erwachsene"; Ben has no item at all.
  run(club_, 2025);

  Json map = call("get_member_fee_categories", {{"clubId", club_}});
  // Only members that have an item appear, each mapped to the category of their latest item, not
  // the retired "Jugend".
  EXPECT_EQ(map, Json({{anna, "Erwachsene"}}));
  EXPECT_EQ(call("get_member_fee_categories", {{"clubId", "unbekannt"}}), Json::object());
}

TEST_F(FeesTest, PartPaymentsLeaveTheRestOpenUntilTheSumIsReached) {
  set_now("2026-03-01T10:00:00Z");
  club_ = make_club();
  make_member(club_, "Anna", "Muster");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);
  // The only item, Anna's 2025 fee.
  std::string id = call("list_member_fees", {{"clubId", club_}})[0]["id"];

  set_now("2026-03-05T09:00:00Z");
  // A smaller amount is a part payment: still open, 70,00 EUR visibly owed.
  EXPECT_TRUE(
      call("record_payment",
           {{"feeId", id}, {"amount", 5000}, {"method", "transfer"}, {"date", "2026-02-27"}})
          .is_null());
  Json part = fee_row(id);
  EXPECT_EQ(part["status"], "open");
  EXPECT_EQ(part["paid_amount"], 5000);
  EXPECT_EQ(part["amount"], 12000);
  // The given payment date is stored, not the clock date of 2026-03-05.
  EXPECT_EQ(part["paid_date"], "2026-02-27");  // the day the money came, not the click
  EXPECT_EQ(part["updated_at"], "2026-03-05T09:00:00+00:00");
  // Without a date: today. The rest completes the item.
  call("record_payment", {{"feeId", id}, {"amount", 7000}, {"method", "cash"}});
  Json paid = fee_row(id);
  EXPECT_EQ(paid["status"], "paid");
  // 5000 + 7000 reaches the 12000 amount, so the status turns to paid and `paid_date` becomes the
  // clock's date.
  EXPECT_EQ(paid["paid_amount"], 12000);
  EXPECT_EQ(paid["paid_date"], "2026-03-05");
  EXPECT_EQ(paid["payment_method"], "cash");
  // Each payment is kept as its own row.
  EXPECT_EQ(count("fee_payments WHERE member_fee_id = '" + id + "'"), 2);
  EXPECT_EQ(count("cashbook_entries"), 0);  // booked only when asked

  // A paid item takes no further payment until it is reset.
  EXPECT_EQ(call_error("record_payment", {{"feeId", id}, {"amount", 1}, {"method", "cash"}}),
            "Dieser Beitrag ist schon bezahlt. Um die Zahlung zu ändern, zuerst „Zurücksetzen“.");

  struct Bad {
    Json args;
    std::string error;
  };
  // A zero or negative amount, an impossible month and a missing method are each refused with a
  // specific message.
  const Bad bad[] = {
      {{{"feeId", id}, {"amount", 0}, {"method", "cash"}},
       "Der gezahlte Betrag muss größer als 0,00 € sein."},
      {{{"feeId", id}, {"amount", -5}, {"method", "cash"}},
       "Der gezahlte Betrag muss größer als 0,00 € sein."},
      {{{"feeId", id}, {"amount", 1}, {"method", "cash"}, {"date", "2026-13-01"}},
       "Das Zahlungsdatum „2026-13-01“ ist kein gültiges Datum (JJJJ-MM-TT)."},
      {{{"feeId", id}, {"amount", 1}},
       "invalid args `method` for command `record_payment`: command record_payment missing "
       "required key method"},
  };
  for (const auto& b : bad) EXPECT_EQ(call_error("record_payment", b.args), b.error);
  // None of the refused calls changed the stored row.
  EXPECT_EQ(fee_row(id), paid);
  // Unknown ids change nothing and are no error.
  EXPECT_TRUE(call("record_payment", {{"feeId", "unbekannt"}, {"amount", 1}, {"method", "bank"}})
                  .is_null());
}

TEST_F(FeesTest, ResetReturnsPaidOrWaivedItemsToOpenWithANote) {
  set_now("2026-03-01T10:00:00Z");
  club_ = make_club();
  for (auto n : {"A", "B", "C"}) make_member(club_, n, "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);
  Json all = call("list_member_fees", {{"clubId", club_}});
  // list_member_fees rows taken as three separate items: one to pay, one to waive, one left open.
  std::string paid = all[0]["id"], waived = all[1]["id"], open = all[2]["id"];
  call("record_payment",
       {{"feeId", paid}, {"amount", 12000}, {"method", "transfer"}, {"date", "2026-02-20"}});
  call("update_fee_status", {{"feeId", waived}, {"status", "waived"}});

  set_now("2026-03-10T10:00:00Z");
  // The clock has moved, and the reset note records that new date.
  Json r = call("reset_fee_status", {{"feeId", paid}, {"note", "Falsches Mitglied"}});
  EXPECT_EQ(r["message"], "Beitrag ist wieder offen.");
  Json back = fee_row(paid);
  EXPECT_EQ(back["status"], "open");
  // Paid amount and date are cleared, and the note records the old status, the amount in EUR, the
  // payment date, the method and the reason.
  EXPECT_TRUE(back["paid_amount"].is_null());
  EXPECT_TRUE(back["paid_date"].is_null());
  EXPECT_EQ(back["notes"],
            "2026-03-10 zurückgesetzt: war „Bezahlt“, gezahlt 120,00 EUR am 2026-02-20 "
            "(Überweisung). Grund: Falsches Mitglied");
  // Resetting also removes the item's payment rows.
  EXPECT_EQ(count("fee_payments"), 0);

  // Without a note, the entry ends after the old status and has no "Grund" part.
  call("reset_fee_status", {{"feeId", waived}});
  EXPECT_EQ(fee_row(waived)["status"], "open");
  EXPECT_EQ(fee_row(waived)["notes"], "2026-03-10 zurückgesetzt: war „Erlassen“");

  // Resetting an open item is an error, and so is an unknown id.
  EXPECT_EQ(call_error("reset_fee_status", {{"feeId", open}}),
            "Dieser Beitrag ist schon offen; es gibt nichts zurückzusetzen.");
  EXPECT_EQ(call_error("reset_fee_status", {{"feeId", "unbekannt"}}),
            "Der Beitrag wurde nicht gefunden.");
}

TEST_F(FeesTest, PaymentBookedInTheCashBookInTheSameTransaction) {
  set_now("2026-03-01T10:00:00Z");
  club_ = make_club();
  make_member(club_, "Anna", "Muster");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2026);
  std::string id = call("list_member_fees", {{"clubId", club_}})[0]["id"];
  Json pay = {{"feeId", id},
              {"amount", 4000},
              {"method", "cash"},
              {"date", "2026-02-27"},
              {"bookInCashbook", true}};

  // When the booking fails, the payment is not recorded either.
  db().exec(
      "CREATE TRIGGER no_books BEFORE INSERT ON cashbook_entries BEGIN "
      "SELECT RAISE(ABORT, 'Kassenbuch gesperrt'); END");
  // The trigger aborts the cash-book insert. Because the payment and the booking share one
  // transaction, no payment row and no paid amount are left behind.
  EXPECT_EQ(call_error("record_payment", pay), "Kassenbuch gesperrt");
  EXPECT_EQ(count("fee_payments"), 0);
  EXPECT_TRUE(fee_row(id)["paid_amount"].is_null());
  db().exec("DROP TRIGGER no_books");

  // After the trigger is dropped, the same request succeeds.
  call("record_payment", pay);
  Json entries = call("get_cashbook", {{"clubId", club_}, {"year", 2026}})["entries"];
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["amount"], 4000);
  EXPECT_EQ(entries[0]["entry_type"], "income");
  EXPECT_EQ(entries[0]["date"], "2026-02-27");
  // The club's first booking gets entry number 1. The description joins category, member name and
  // the item's period.
  EXPECT_EQ(entries[0]["entry_number"], 1);
  EXPECT_EQ(entries[0]["description"],
            "Mitgliedsbeitrag Erwachsene Anna Muster (2026-01-01 bis 2026-12-31)");
  EXPECT_EQ(count("cashbook_entries WHERE member_fee_id = '" + id + "'"), 1);

  // Resetting keeps the booking and says so.
  Json r = call("reset_fee_status", {{"feeId", id}});
  // The reset reply warns that the cash-book booking stays and a counter entry is needed.
  EXPECT_EQ(r["message"],
            "Beitrag ist wieder offen. Die Buchung im Kassenbuch bleibt stehen; bitte dort eine "
            "Gegenbuchung erfassen.");
  EXPECT_EQ(count("cashbook_entries"), 1);
}

TEST_F(FeesTest, RemindersCountOnlyOpenItemsAndRepeatedIdsTwice) {
  set_now("2026-03-01T10:00:00Z");
  club_ = make_club();
  for (auto n : {"A", "B", "C", "D"}) make_member(club_, n, "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);
  Json all = call("list_member_fees", {{"clubId", club_}});
  std::string open1 = all[0]["id"], open2 = all[1]["id"], paid = all[2]["id"],
              waived = all[3]["id"];
  call("record_payment", {{"feeId", paid}, {"amount", 12000}, {"method", "bank"}});
  call("update_fee_status", {{"feeId", waived}, {"status", "waived"}});

  set_now("2026-04-01T10:00:00Z");
  // Only open items are reminded: the paid id is skipped, so the call returns 2.
  EXPECT_EQ(call("send_fee_reminder", {{"feeIds", {open1, paid, open2}}}), 2);
  EXPECT_EQ(fee_row(paid)["reminder_count"], 0);
  EXPECT_TRUE(fee_row(paid)["last_reminder_date"].is_null());

  set_now("2026-05-01T10:00:00Z");
  // The repeated open1 counts twice, while the waived and unknown ids count nothing; the call
  // returns 2.
  EXPECT_EQ(call("send_fee_reminder", {{"feeIds", {open1, open1, waived, "unbekannt"}}}), 2);
  Json twice = fee_row(open1);
  // open1 goes 1 + 2 = 3, and its reminder date is the latest clock value.
  EXPECT_EQ(twice["reminder_count"], 3);
  EXPECT_EQ(twice["last_reminder_date"], "2026-05-01T10:00:00+00:00");
  EXPECT_EQ(twice["status"], "open");
  EXPECT_EQ(fee_row(open2)["reminder_count"], 1);
  EXPECT_EQ(fee_row(open2)["last_reminder_date"], "2026-04-01T10:00:00+00:00");
  EXPECT_EQ(fee_row(waived)["reminder_count"], 0);

  // An empty id list returns 0.
  EXPECT_EQ(call("send_fee_reminder", {{"feeIds", Json::array()}}), 0);
  // A non-string id fails argument decoding, so no reminder is written.
  EXPECT_NE(call_error("send_fee_reminder", {{"feeIds", {open1, 5}}}), "");
  EXPECT_EQ(fee_row(open1)["reminder_count"], 3);  // refused before anything was written
}

TEST_F(FeesTest, FailedReminderKeepsTheEarlierOnes) {
  club_ = make_club();
  for (auto n : {"A", "B"}) make_member(club_, n, "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);
  Json all = call("list_member_fees", {{"clubId", club_}});
  std::string first = all[0]["id"], second = all[1]["id"];
  // The trigger aborts any update of the second item only.
  db().execute("CREATE TRIGGER refuse BEFORE UPDATE ON member_fees WHEN NEW.id = '" + second +
               "' BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  // The first item's update stays in place. The repeat of the first id after the failure is not
  // applied, so its count ends at 1.
  EXPECT_EQ(call_error("send_fee_reminder", {{"feeIds", {first, second, first}}}), "gesperrt");
  EXPECT_EQ(fee_row(first)["reminder_count"], 1);
  EXPECT_EQ(fee_row(second)["reminder_count"], 0);
}

TEST_F(FeesTest, DeleteFeeRemovesPaymentRowsOrNothing) {
  club_ = make_club();
  for (auto n : {"A", "B"}) make_member(club_, n, "Mitglied");
  make_category(club_, "Erwachsene", 12000);
  run(club_, 2025);
  Json all = call("list_member_fees", {{"clubId", club_}});
  std::string free_fee = all[0]["id"], booked_fee = all[1]["id"];
  // Each item gets one payment row written directly, so deleting must deal with them.
  for (const auto& fee : {free_fee, booked_fee}) {
    db().execute(
        "INSERT INTO fee_payments (id, member_fee_id, amount, payment_date) "
        "VALUES (?1, ?2, 12000, '2025-03-01')",
        {"p-" + fee, fee});
  }
  // Data written from elsewhere: a booking that points at the second item.
  db().execute(
      "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
      "amount, entry_type, fiscal_year, member_fee_id) VALUES ('b1', ?1, 1, '2025-03-01', "
      "'Beitrag', 'Mitgliedsbeiträge', 12000, 'income', 2025, ?2)",
      {club_, booked_fee});

  // An item with no booking is deleted together with its payment rows.
  EXPECT_TRUE(call("delete_member_fee", {{"feeId", free_fee}}).is_null());
  EXPECT_TRUE(fee_row(free_fee).is_null());
  EXPECT_EQ(count("fee_payments WHERE member_fee_id = '" + free_fee + "'"), 0);

  // The booking that points at the second item blocks its delete through the foreign key.
  EXPECT_EQ(call_error("delete_member_fee", {{"feeId", booked_fee}}),
            "FOREIGN KEY constraint failed");
  EXPECT_FALSE(fee_row(booked_fee).is_null());
  // The refused delete must not have taken the item's payment rows with it.
  EXPECT_EQ(count("fee_payments WHERE member_fee_id = '" + booked_fee + "'"), 1);

  // An unknown id returns null and raises no error.
  EXPECT_TRUE(call("delete_member_fee", {{"feeId", "unbekannt"}}).is_null());
}

}  // namespace
}  // namespace talmora

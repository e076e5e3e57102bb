/*
 * Tests fee runs: previewing and generating a club's fee items for one year from its fee
 * categories, and undoing a run. The fixture fixes the clock at 1 March 2026, creates a club, and
 * offers helpers for categories and run arguments. items_of reads a member's items straight from
 * member_fees as one-line strings. Cases cover category choice by age on 1 January, own categories
 * and exemption, interval periods and due dates, join and exit limits, refused options,
 * all-or-nothing runs and undo, reminder letters as PDF, and items from an older fixture database
 * that have no run id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "services/pdf_reader.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// Fixture whose state is the club created in SetUp.
class FeeRunsTest : public testing::AppTest {
 protected:
  void SetUp() override {
    // The clock is set first, so the default run year and the yearly due date in the cases below
    // follow from 1 March 2026.
    set_now("2026-03-01T10:00:00Z");
    club_ = make_club();
  }

  // Creates a fee category of the fixture's club with extra fields merged over name and amount,
  // and returns its id.
  std::string category(const std::string& name, int64_t amount, Json extra = Json::object()) {
    Json c = {{"club_id", club_}, {"name", name}, {"amount", amount}};
    for (auto& [k, v] : extra.items()) c[k] = v;
    return call("create_fee_category", {{"category", c}})["id"];
  }

  // Builds the run arguments for one year; keys in extra are added or replace clubId and year.
  Json args(int year, Json extra = Json::object()) {
    Json a = {{"clubId", club_}, {"year", year}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
  }

  // Items of one member as "category:period_start..period_end@due" in period order.
  std::vector<std::string> items_of(const std::string& member) {
    std::vector<std::string> out;
    // Joins the category for its name and orders by period start. Each row becomes
    // "name:start..end@due=amount", with the amount in cents.
    Stmt q = db().prepare(
        "SELECT fc.name, mf.period_start, mf.period_end, mf.due_date, mf.amount FROM member_fees "
        "mf JOIN fee_categories fc ON fc.id = mf.fee_category_id WHERE mf.member_id = ?1 "
        "ORDER BY mf.period_start");
    q.bind(1, member);
    while (q.step()) {
      out.push_back(q.text(0) + ":" + q.text(1) + ".." + q.text(2) + "@" + q.text(3) + "=" +
                    std::to_string(q.int64(4)));
    }
    return out;
  }

  std::string club_;
};

// Adults from 18 and youths up to 17 (half-yearly); age counts on 1 January of the run's year.
TEST_F(FeeRunsTest, CategoryByAgeOnFirstOfJanuaryOwnCategoryAndExemption) {
  // Without an interval the category is yearly; the youth category is half-yearly and ends at 17.
  std::string adult = category("Erwachsene", 12000, {{"age_from", 18}});
  std::string youth = category("Jugend", 3000, {{"age_to", 17}, {"interval", "half-yearly"}});
  struct Case {
    const char* name;
    Json extra;
    std::vector<std::string> items;
    const char* unclear_reason;  // nullptr: billed (or deliberately not)
  };
  // A yearly item is due on 1 March by default, while each half-year item is due on the first day
  // of its half.
  const std::string y1 = "Erwachsene:2026-01-01..2026-12-31@2026-03-01=12000";
  const std::string h1 = "Jugend:2026-01-01..2026-06-30@2026-01-01=3000";
  const std::string h2 = "Jugend:2026-07-01..2026-12-31@2026-07-01=3000";
  // Age counts on 1 January 2026. Born 2008-01-01 is exactly 18 and billed as an adult; born
  // 2008-01-02 or on the leap day 2008 is still 17 and billed as a youth. Missing, malformed or
  // later-than-1-January birth dates give no items and an unclear reason.
  const Case cases[] = {
      {"Geburtstag am 1. Januar", {{"date_of_birth", "2008-01-01"}}, {y1}, nullptr},
      {"Einen Tag danach", {{"date_of_birth", "2008-01-02"}}, {h1, h2}, nullptr},
      {"Einen Tag davor", {{"date_of_birth", "2007-12-31"}}, {y1}, nullptr},
      {"Schaltjahr", {{"date_of_birth", "2008-02-29"}}, {h1, h2}, nullptr},
      {"Kind", {{"date_of_birth", "2020-06-15"}}, {h1, h2}, nullptr},
      {"Ohne Geburtsdatum", Json::object(), {}, "Kein gültiges Geburtsdatum"},
      {"Ungültiges Datum", {{"date_of_birth", "15.06.1990"}}, {}, "Kein gültiges Geburtsdatum"},
      {"Geboren nach dem Stichtag", {{"date_of_birth", "2026-02-01"}}, {}, "Kein gültiges"},
  };
  std::map<std::string, std::string> ids;
  // The case name serves as first name, so each case gets its own member.
  for (const auto& c : cases) ids[c.name] = make_member(club_, c.name, "Test", c.extra);
  // Own category beats the age; exempt members are never billed.
  std::string own = make_member(club_, "Eigene", "Kategorie", {{"date_of_birth", "1980-05-05"}});
  std::string free = make_member(club_, "Frei", "Gestellt", {{"date_of_birth", "1980-05-05"}});
  // The command returns the number of members changed; the member's own category beats the age,
  // which would make them an adult.
  EXPECT_EQ(call("set_member_fee_category", {{"memberIds", {own}}, {"categoryId", youth}}), 1);
  // Marking a member exempt leaves no own category, as the read-back shows.
  EXPECT_EQ(call("set_member_fee_category", {{"memberIds", {free}}, {"exempt", true}}), 1);
  EXPECT_EQ(call("get_member_fee_category", {{"memberId", free}}),
            Json({{"fee_category_id", nullptr}, {"fee_exempt", 1}}));

  Json preview = call("preview_fee_run", args(2026));
  Json run = call("generate_fee_run", args(2026));
  // The preview reports the same count and total that the real run then writes.
  EXPECT_EQ(run["count"], preview["count"]);
  EXPECT_EQ(run["total_amount"], preview["total_amount"]);
  EXPECT_EQ(preview["exempt"], 1);

  std::map<std::string, std::string> reasons;
  // Maps member id to reason so each case can look up whether it was reported.
  for (auto& u : preview["unclear"]) reasons[u["member_id"]] = u["reason"];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(items_of(ids[c.name]), c.items);
    if (c.unclear_reason) {
      // Matched as a substring, because the full reason may carry more text than the expected
      // words.
      EXPECT_NE(reasons[ids[c.name]].find(c.unclear_reason), std::string::npos)
          << reasons[ids[c.name]];
    } else {
      EXPECT_EQ(reasons.count(ids[c.name]), 0u);
    }
  }
  EXPECT_EQ(items_of(own), (std::vector<std::string>{h1, h2}));
  EXPECT_TRUE(items_of(free).empty());
  // Exactly the three members without a usable birth date are unclear; the own-category and exempt
  // members are not.
  EXPECT_EQ(reasons.size(), 3u);
  (void)adult;
}

TEST_F(FeeRunsTest, IntervalsGiveTheirPeriodsWithDueDates) {
  struct Case {
    const char* interval;
    Json options;
    size_t count;
    const char* first;
    const char* last;
  };
  // yearlyDueDate sets the yearly due date and dueDay the day of each shorter period; by default
  // those are due on day 1. An unknown interval value is billed like yearly.
  const Case cases[] = {
      {"yearly", Json::object(), 1, "2028-01-01..2028-12-31@2028-03-01",
       "2028-01-01..2028-12-31@2028-03-01"},
      {"yearly",
       {{"yearlyDueDate", "2028-01-31"}},
       1,
       "2028-01-01..2028-12-31@2028-01-31",
       "2028-01-01..2028-12-31@2028-01-31"},
      {"half-yearly", Json::object(), 2, "2028-01-01..2028-06-30@2028-01-01",
       "2028-07-01..2028-12-31@2028-07-01"},
      {"quarterly",
       {{"dueDay", 15}},
       4,
       "2028-01-01..2028-03-31@2028-01-15",
       "2028-10-01..2028-12-31@2028-10-15"},
      {"monthly", Json::object(), 12, "2028-01-01..2028-01-31@2028-01-01",
       "2028-12-01..2028-12-31@2028-12-01"},
      {"alle zwei Jahre", Json::object(), 1, "2028-01-01..2028-12-31@2028-03-01",
       "2028-01-01..2028-12-31@2028-03-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.interval) + " " + c.options.dump());
    // Clears every table the run depends on, so each case starts with one category and one member.
    db().exec(
        "DELETE FROM member_fees; DELETE FROM fee_runs; DELETE FROM club_members; "
        "DELETE FROM fee_categories");
    category("Beitrag", 1000, {{"interval", c.interval}});
    std::string m = make_member(club_, "Anna", "Muster");
    Json run = call("generate_fee_run", args(2028, c.options));
    EXPECT_EQ(run["count"], c.count);
    // The total equals count × 1000 cents, one item per period.
    EXPECT_EQ(run["total_amount"], static_cast<int64_t>(c.count) * 1000);
    auto items = items_of(m);
    ASSERT_EQ(items.size(), c.count);
    EXPECT_EQ(items.front(), std::string("Beitrag:") + c.first + "=1000");
    EXPECT_EQ(items.back(), std::string("Beitrag:") + c.last + "=1000");
  }
  // February of a leap year ends on the 29th.
  db().exec("DELETE FROM member_fees; DELETE FROM club_members; DELETE FROM fee_categories");
  category("Monat", 500, {{"interval", "monthly"}});
  std::string m = make_member(club_, "Leo", "Schalt");
  call("generate_fee_run", args(2028));
  EXPECT_EQ(items_of(m)[1], "Monat:2028-02-01..2028-02-29@2028-02-01=500");
}

TEST_F(FeeRunsTest, JoinAndExitWithinTheYear) {
  category("Monat", 1000, {{"interval", "monthly"}});
  struct Case {
    const char* join;
    Json exit;
    size_t count;
    const char* first_start;
  };
  // A member is billed from the month of joining; joining on 2026-02-28 gives February to
  // December, 11 items. An exit bills up to and including its month: an exit on 2026-06-01 gives
  // six items, one on 2026-05-31 five.
  const Case cases[] = {
      {"2020-01-01", nullptr, 12, "2026-01-01"},
      {"2026-03-15", nullptr, 10, "2026-03-01"},  // billed from the month of joining
      {"2026-03-01", nullptr, 10, "2026-03-01"},
      {"2026-02-28", nullptr, 11, "2026-02-01"},
      {"2026-12-31", nullptr, 1, "2026-12-01"},
      {"2027-01-01", nullptr, 0, ""},                 // joins next year
      {"2020-01-01", "2026-06-30", 6, "2026-01-01"},  // exit ends billing after its month
      {"2020-01-01", "2026-06-01", 6, "2026-01-01"},
      {"2020-01-01", "2026-05-31", 5, "2026-01-01"},
      {"2020-01-01", "2025-12-31", 0, ""},
      {"2026-03-15", "2026-05-02", 3, "2026-03-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.join) + " / " + c.exit.dump());
    // The join date doubles as last name so members of different cases stay distinct.
    std::string m = make_member(club_, "Neu", c.join, {{"join_date", c.join}});
    // create_member takes no exit date; the member form sets it through update_member.
    if (!c.exit.is_null()) {
      call("update_member", {{"id", m}, {"data", {{"exit_date", c.exit}}}});
    }
    call("generate_fee_run", args(2026));
    auto items = items_of(m);
    ASSERT_EQ(items.size(), c.count);
    if (c.count) {
      // Skips the six characters of "Monat:" and takes the ten-character period start of the first
      // item.
      EXPECT_EQ(items.front().substr(6, 10), c.first_start);
    }
  }
}

TEST_F(FeeRunsTest, CategoryChoiceWhenNoneOrSeveralApply) {
  std::string m = make_member(club_, "Anna", "Muster", {{"date_of_birth", "1990-01-01"}});
  // No category at all.
  Json none = call("preview_fee_run", args(2026));
  ASSERT_EQ(none["unclear"].size(), 1u);
  // Without any active category the member is reported as unclear rather than skipped silently.
  EXPECT_EQ(none["unclear"][0]["reason"], "Der Verein hat keine aktive Beitragskategorie.");

  // One category without age range: every active member is billed, as always.
  std::string voll = category("Vollbeitrag", 9000);
  EXPECT_EQ(call("preview_fee_run", args(2026))["count"], 1);
  // A second one without range makes the choice ambiguous: nobody is billed twice.
  category("Förderer", 2000);
  Json two = call("preview_fee_run", args(2026));
  EXPECT_EQ(two["count"], 0);
  ASSERT_EQ(two["unclear"].size(), 1u);
  EXPECT_EQ(two["unclear"][0]["reason"], "Mehrere Kategorien passen: Förderer, Vollbeitrag.");
  // The member's own category settles it; a run limited to the other category leaves them out.
  call("set_member_fee_category", {{"memberIds", {m}}, {"categoryId", voll}});
  EXPECT_EQ(call("preview_fee_run", args(2026))["count"], 1);
  // Index 0 is the second category created, which relies on the list coming back in name order.
  std::string foerder = call("list_fee_categories", {{"clubId", club_}})[0]["id"];
  Json limited = call("preview_fee_run", args(2026, {{"categoryIds", {foerder}}}));
  EXPECT_EQ(limited["count"], 0);
  // A run limited to other categories counts the member in other_category instead of billing or
  // reporting them.
  EXPECT_EQ(limited["other_category"], 1);
  ASSERT_EQ(limited["categories"].size(), 1u);
  // A retired own category is reported, not silently replaced.
  call("delete_fee_category", {{"id", voll}});
  Json retired = call("preview_fee_run", args(2026));
  ASSERT_EQ(retired["unclear"].size(), 1u);
  EXPECT_EQ(retired["unclear"][0]["reason"], "Die eigene Beitragskategorie ist nicht mehr aktiv.");
}

TEST_F(FeeRunsTest, ClubOfTwoThousandGetsOneSetEachPreviewEqualsRunSecondRunNothing) {
  category("Erwachsene", 12000, {{"age_from", 18}});
  category("Jugend", 3000, {{"age_to", 17}, {"interval", "half-yearly"}});
  // Ages 0..99 on 1 January 2026, twenty members each, birthdays spread over the year.
  db().exec("BEGIN");
  int adults = 0, youths = 0;
  for (int i = 0; i < 2000; ++i) {
    // Ages run 0 to 99 and birth months change every 100 members. Someone born on 1 January has
    // their age on 1 January 2026 in that year; other months are one year earlier. Example: i =
    // 105 gives age 5, month 2, birth date 2020-02-01, still 5 on 1 January 2026.
    int age = i % 100;
    int month = 1 + (i / 100) % 12;
    int birth_year = 2026 - age - (month == 1 ? 0 : 1);
    char dob[32];
    std::snprintf(dob, sizeof dob, "%04d-%02d-01", birth_year, month);
    db().execute(
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date, "
        "date_of_birth) VALUES (?1, ?2, 'M', ?3, '2020-01-01', ?4)",
        {"m" + std::to_string(i), club_, std::to_string(i), std::string(dob)});
    (age >= 18 ? adults : youths)++;
  }
  db().exec("COMMIT");
  Json preview = call("preview_fee_run", args(2026));
  EXPECT_EQ(preview["unclear"].size(), 0u);
  // Adults get one yearly item of 12000, youths two half-yearly items of 3000.
  int64_t expected_total = adults * 12000LL + youths * 2 * 3000LL;
  EXPECT_EQ(preview["count"], adults + 2 * youths);
  EXPECT_EQ(preview["total_amount"], expected_total);
  EXPECT_EQ(count("member_fees"), 0);  // the preview writes nothing

  Json run = call("generate_fee_run", args(2026));
  EXPECT_EQ(run["count"], preview["count"]);
  EXPECT_EQ(run["total_amount"], preview["total_amount"]);
  EXPECT_EQ(db().query_int("SELECT SUM(amount) FROM member_fees"), expected_total);
  // The run's preview_id is the fee_run_id stored on each of its items.
  EXPECT_EQ(count("member_fees WHERE fee_run_id = '" + run["preview_id"].get<std::string>() + "'"),
            adults + 2 * youths);
  // Nobody holds two categories.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM (SELECT member_id FROM member_fees GROUP BY "
                           "member_id HAVING COUNT(DISTINCT fee_category_id) > 1)"),
            0);

  // A second preview and run write nothing and report every existing item as skipped.
  Json again_preview = call("preview_fee_run", args(2026));
  EXPECT_EQ(again_preview["count"], 0);
  EXPECT_EQ(again_preview["skipped_existing"], adults + 2 * youths);
  Json again = call("generate_fee_run", args(2026));
  EXPECT_EQ(again["count"], 0);
  EXPECT_EQ(again["skipped_existing"], adults + 2 * youths);
}

TEST_F(FeeRunsTest, YearlyItemCoversTheYearWhenTheIntervalChanges) {
  std::string cat = category("Beitrag", 12000);
  std::string m = make_member(club_, "Anna", "Muster");
  call("generate_fee_run", args(2026));
  // Switching to half-yearly after the yearly item exists.
  call("update_fee_category", {{"id", cat}, {"data", {{"interval", "half-yearly"}}}});
  // The yearly item overlaps both halves: neither is billed again.
  Json again = call("generate_fee_run", args(2026));
  EXPECT_EQ(again["count"], 0);
  // Both half-year periods count as skipped, and the member keeps the single yearly item.
  EXPECT_EQ(again["skipped_existing"], 2);
  EXPECT_EQ(items_of(m).size(), 1u);
}

TEST_F(FeeRunsTest, YearDefaultsToTheNextFromFirstOfOctober) {
  category("Beitrag", 100);
  make_member(club_, "Anna", "Muster");
  // Without a year argument the run is for the current year until 30 September and for the next
  // year from 1 October.
  const std::pair<const char*, int> cases[] = {
      {"2026-01-01T12:00:00Z", 2026},
      {"2026-09-30T12:00:00Z", 2026},
      {"2026-10-01T12:00:00Z", 2027},
      {"2026-12-31T12:00:00Z", 2027},
  };
  for (const auto& [now, year] : cases) {
    set_now(now);
    EXPECT_EQ(call("preview_fee_run", {{"clubId", club_}})["year"], year) << now;
  }
  // The old call with only clubId and year still works and bills that year.
  EXPECT_EQ(call("generate_fee_run", args(2025))["count"], 1);
  // The run for 2025 uses the default yearly due date of 1 March.
  EXPECT_EQ(count("member_fees WHERE period_start = '2025-01-01' AND due_date = '2025-03-01'"), 1);
}

TEST_F(FeeRunsTest, OptionsThatARunCannotUseAreRefused) {
  category("Beitrag", 100);
  struct Case {
    Json extra;
    std::string error;
  };
  // dueDay must be 1 to 28, yearlyDueDate must be a real date, categoryIds must be non-empty and
  // of this club, and the year must be 1900 to 9999.
  const Case cases[] = {
      {{{"dueDay", 0}}, "Der Fälligkeitstag muss zwischen 1 und 28 liegen."},
      {{{"dueDay", 29}}, "Der Fälligkeitstag muss zwischen 1 und 28 liegen."},
      {{{"yearlyDueDate", "2026-02-30"}},
       "Das Fälligkeitsdatum „2026-02-30“ ist kein gültiges Datum (JJJJ-MM-TT)."},
      {{{"categoryIds", Json::array()}},
       "Bitte mindestens eine Beitragskategorie für den Beitragslauf wählen."},
      {{{"categoryIds", {"unbekannt"}}},
       "Eine gewählte Beitragskategorie gibt es in diesem Verein nicht (mehr). Bitte die Liste "
       "neu laden."},
      {{{"year", 1899}}, "Das Jahr des Beitragslaufs muss zwischen 1900 und 9999 liegen."},
  };
  for (const auto& c : cases) {
    // Preview and generate refuse the same options with the same message.
    EXPECT_EQ(call_error("preview_fee_run", args(2026, c.extra)), c.error) << c.extra.dump();
    EXPECT_EQ(call_error("generate_fee_run", args(2026, c.extra)), c.error) << c.extra.dump();
  }
  // Day 28 and day 1 are the limits that hold.
  EXPECT_NO_THROW(call("preview_fee_run", args(2026, {{"dueDay", 28}})));
  EXPECT_NO_THROW(call("preview_fee_run", args(2026, {{"dueDay", 1}})));
  // The years 1900 and 9999 hold; one past either is refused.
  for (int year : {1900, 9999}) {
    EXPECT_EQ(call("preview_fee_run", args(year, {}))["year"], year);
  }
  for (int year : {1899, 10000}) {
    EXPECT_EQ(call_error("preview_fee_run", args(year, {})),
              "Das Jahr des Beitragslaufs muss zwischen 1900 und 9999 liegen.")
        << year;
  }
  // No refused call wrote a run.
  EXPECT_EQ(count("fee_runs"), 0);
}

TEST_F(FeeRunsTest, FailedRunWritesNothing) {
  category("Beitrag", 100);
  for (auto n : {"A", "B", "C", "D"}) make_member(club_, n, "Mitglied");
  // The trigger aborts the third insert into member_fees, so the run fails partway through its
  // four items.
  db().exec(
      "CREATE TRIGGER stop_third BEFORE INSERT ON member_fees "
      "WHEN (SELECT COUNT(*) FROM member_fees) >= 2 BEGIN SELECT RAISE(ABORT, 'Platte voll'); "
      "END");
  EXPECT_EQ(call_error("generate_fee_run", args(2026)), "Platte voll");
  // The two items written before the failure are gone too, and no run row remains: the run is all
  // or nothing.
  EXPECT_EQ(count("member_fees"), 0);
  EXPECT_EQ(count("fee_runs"), 0);
  // The failed run leaves no transaction open on the connection.
  EXPECT_FALSE(db().in_transaction());
  db().exec("DROP TRIGGER stop_third");
  // Once the trigger is dropped, the same run bills all four members.
  EXPECT_EQ(call("generate_fee_run", args(2026))["count"], 4);
}

TEST_F(FeeRunsTest, UndoRemovesOnlyUntouchedItemsAndSaysWhy) {
  category("Beitrag", 1000);
  std::vector<std::string> members;
  for (auto n : {"A", "B", "C", "D", "E", "F"}) members.push_back(make_member(club_, n, "M"));
  Json run = call("generate_fee_run", args(2026));
  std::string run_id = run["preview_id"];
  auto fee = [&](int i) {
    return db()
        .query_opt_text("SELECT id FROM member_fees WHERE member_id = ?1", {members[i]})
        .value();
  };
  // Members 0 to 3 are touched in different ways: full payment, partial payment, reminder and
  // waiver. Members 4 and 5 stay untouched.
  call("record_payment", {{"feeId", fee(0)}, {"amount", 1000}, {"method", "transfer"}});
  call("record_payment", {{"feeId", fee(1)}, {"amount", 400}, {"method", "cash"}});
  call("send_fee_reminder", {{"feeIds", {fee(2)}}});
  call("update_fee_status", {{"feeId", fee(3)}, {"status", "waived"}});
  Json runs = call("list_fee_runs", {{"clubId", club_}});
  ASSERT_EQ(runs.size(), 1u);
  // remaining counts the run's items still in the table, all six here.
  EXPECT_EQ(runs[0]["remaining"], 6);

  // All or nothing: a failing delete keeps every item.
  db().exec("CREATE TRIGGER keep BEFORE DELETE ON member_fees WHEN OLD.member_id = '" + members[5] +
            "' BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
  EXPECT_EQ(call_error("delete_fee_run", {{"runId", run_id}}), "gesperrt");
  // The block on one item makes the whole undo fail; every item stays.
  EXPECT_EQ(count("member_fees"), 6);
  db().exec("DROP TRIGGER keep");

  Json undo = call("delete_fee_run", {{"runId", run_id}});
  EXPECT_EQ(undo["deleted"], 2);
  EXPECT_EQ(undo["kept"], 4);
  // The two untouched items are deleted. The kept items are broken down into one reminded, one
  // with a partial payment, and two no longer open: paid and waived.
  EXPECT_EQ(undo["message"],
            "2 Beitrag/Beiträge des Laufs gelöscht. 4 behalten, weil schon bearbeitet: 1 gemahnt, "
            "1 mit Zahlung, 2 nicht mehr offen (bezahlt, erlassen …).");
  EXPECT_EQ(count("member_fees"), 4);
  // The run stays listed while it has items; undoing again deletes nothing more.
  EXPECT_EQ(call("list_fee_runs", {{"clubId", club_}})[0]["remaining"], 4);
  // Undoing again deletes nothing, because only touched items remain.
  EXPECT_EQ(call("delete_fee_run", {{"runId", run_id}})["deleted"], 0);
  // An unknown run id is an error, unlike an undo that deletes nothing.
  EXPECT_EQ(call_error("delete_fee_run", {{"runId", "unbekannt"}}),
            "Dieser Beitragslauf wurde nicht gefunden; vielleicht ist er schon rückgängig "
            "gemacht.");

  // A run with nothing touched disappears entirely, and the next run bills those items again.
  Json second = call("generate_fee_run", args(2026));
  EXPECT_EQ(second["count"], 2);
  Json clean = call("delete_fee_run", {{"runId", second["preview_id"]}});
  EXPECT_EQ(clean["kept"], 0);
  EXPECT_EQ(clean["message"], "2 Beitrag/Beiträge des Laufs gelöscht.");
  // The second run disappears once its items are gone; the first stays because it still has kept
  // items.
  EXPECT_EQ(count("fee_runs"), 1);
}

TEST_F(FeeRunsTest, MemberCategoryOnlyFromTheMembersClub) {
  std::string cat = category("Beitrag", 100);
  std::string other_club = make_club("Anderer Verein");
  std::string a = make_member(club_, "A", "M");
  std::string b = make_member(other_club, "B", "M");
  // One member of another club makes the whole call fail, and the valid member is left unchanged
  // too.
  EXPECT_EQ(call_error("set_member_fee_category", {{"memberIds", {a, b}}, {"categoryId", cat}}),
            "Die Beitragskategorie gehört nicht zum Verein des Mitglieds oder ist nicht mehr "
            "aktiv. Es wurde nichts geändert.");
  EXPECT_EQ(call("get_member_fee_category", {{"memberId", a}})["fee_category_id"], nullptr);
  // An own category and exemption together are refused.
  EXPECT_EQ(call_error("set_member_fee_category",
                       {{"memberIds", {a}}, {"categoryId", cat}, {"exempt", true}}),
            "Ein beitragsfreies Mitglied hat keine eigene Beitragskategorie.");
  EXPECT_EQ(call("set_member_fee_category", {{"memberIds", {a}}, {"categoryId", cat}}), 1);
  // Back to "by age": null category.
  EXPECT_EQ(call("set_member_fee_category", {{"memberIds", {a}}, {"categoryId", nullptr}}), 1);
  EXPECT_EQ(call("get_member_fee_category", {{"memberId", a}}),
            Json({{"fee_category_id", nullptr}, {"fee_exempt", 0}}));
}

// One PDF, a page per member with the club's letterhead and only the open items with what is
// still owed on each.
TEST_F(FeeRunsTest, ReminderLettersOnePagePerMemberWithTheOpenItems) {
  // Quarterly items of 2500 cents.
  category("Quartal", 2500, {{"interval", "quarterly"}});
  std::string anna = make_member(club_, "Anna", "Adler",
                                 {{"address_street", "Hauptstraße 1"},
                                  {"address_zip", "12345"},
                                  {"address_city", "Musterstadt"}});
  std::string bert = make_member(club_, "Bert", "Berg");
  call("generate_fee_run", args(2026));
  std::vector<std::string> ids;
  // Collects every item's id with the member's first name and period start.
  Stmt q = db().prepare(
      "SELECT mf.id, cm.first_name, mf.period_start FROM member_fees mf JOIN club_members cm ON "
      "cm.id = mf.member_id ORDER BY cm.last_name, mf.period_start");
  std::map<std::string, std::string> by;
  while (q.step()) by[q.text(1) + q.text(2)] = q.text(0);
  // Anna: Q1 part-paid (10 of 25 left 15), Q2 open, Q3 paid (left out); Bert: Q4 open.
  call("record_payment", {{"feeId", by["Anna2026-01-01"]}, {"amount", 1000}, {"method", "cash"}});
  call("record_payment", {{"feeId", by["Anna2026-07-01"]}, {"amount", 2500}, {"method", "cash"}});
  // The chosen ids include the paid third-quarter item, which the letter must leave out.
  ids = {by["Anna2026-01-01"], by["Anna2026-04-01"], by["Anna2026-07-01"], by["Bert2026-10-01"]};

  testing::TempDir dir;
  auto path = dir.path() / "mahnung.pdf";
  Json r = call("export_fee_reminder_pdf",
                {{"clubId", club_}, {"feeIds", ids}, {"path", path.string()}});
  // Two members have open items, so two letters, one page each.
  EXPECT_EQ(r["letters"], 2);
  testing::PdfDoc pdf(path);
  ASSERT_EQ(pdf.pages(), 2);
  std::string first = pdf.page_text(1), second = pdf.page_text(2);
  for (const char* expected :
       {"Testverein e.V.", "Zahlungserinnerung", "Anna Adler", "Hauptstraße 1", "12345 Musterstadt",
        "01.01.2026 - 31.03.2026", "15,00 EUR", "01.04.2026 - 30.06.2026", "25,00 EUR",
        "Summe: 40,00 EUR", "01.03.2026"}) {
    EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
  }
  // The fully paid item does not appear in the first letter.
  EXPECT_EQ(first.find("01.07.2026 - 30.09.2026"), std::string::npos) << first;  // paid
  EXPECT_EQ(first.find("Bert"), std::string::npos);
  EXPECT_NE(second.find("Bert Berg"), std::string::npos) << second;
  EXPECT_NE(second.find("Summe: 25,00 EUR"), std::string::npos) << second;

  // Nothing open among the chosen items: no file, a reason.
  auto none = dir.path() / "leer.pdf";
  // With only a paid item chosen the export is refused and no file is written.
  EXPECT_EQ(
      call_error("export_fee_reminder_pdf",
                 {{"clubId", club_}, {"feeIds", {by["Anna2026-07-01"]}}, {"path", none.string()}}),
      "Unter den gewählten Beiträgen ist keiner mehr offen; es wurde kein Mahnschreiben "
      "erstellt.");
  EXPECT_FALSE(std::filesystem::exists(none));
  (void)anna;
  (void)bert;
}

// A file written by version 1 keeps its fee items and members; they count as billed for the next
// run, and undoing that run leaves them alone.
TEST_F(FeeRunsTest, VersionOneItemsSurviveTheMigrationAndAreNeverBilledTwice) {
  namespace fs = std::filesystem;
  // Closes the app so its database files can be replaced on disk.
  app.reset();
  // Removes the write-ahead and shared-memory files, so only the copied file forms the database.
  for (const char* f : {"fennick.db", "fennick.db-wal", "fennick.db-shm"}) {
    fs::remove(data_dir / f);
  }
  fs::copy_file(testing::own_fixture("v1/fennick.db"), data_dir / "fennick.db");
  // Reopening the app on the copied file.
  app = open_app_db(data_dir);
  set_now("2026-03-01T10:00:00Z");

  int64_t items = count("member_fees");
  ASSERT_GT(items, 0);
  // Every old item has no run id, and every old member is billed by age without exemption.
  EXPECT_EQ(count("member_fees WHERE fee_run_id IS NULL"), items);
  EXPECT_EQ(count("club_members WHERE fee_exempt = 0 AND fee_category_id IS NULL"),
            count("club_members"));
  std::string club = db().query_opt_text(
                             "SELECT cm.club_id FROM member_fees mf JOIN "
                             "club_members cm ON cm.id = mf.member_id LIMIT 1")
                         .value();
  // The year of the latest period start among the old items, used as the run year.
  int year = static_cast<int>(
      db().query_int("SELECT CAST(substr(MAX(period_start), 1, 4) AS INTEGER) FROM member_fees"));
  // Snapshot of the old items, compared after the undo.
  std::string before = call("list_member_fees", {{"clubId", club}}).dump();
  // Version 1 had no age ranges; with them, each member has one category again.
  for (auto& c : call("list_fee_categories", {{"clubId", club}})) {
    // Gives the categories age ranges so each member matches exactly one.
    Json range =
        c["name"] == "Mitgliedsbeitrag Jugend" ? Json{{"age_to", 17}} : Json{{"age_from", 18}};
    call("update_fee_category", {{"id", c["id"]}, {"data", range}});
  }

  Json preview = call("preview_fee_run", {{"clubId", club}, {"year", year}});
  // Old items count as already billed for their periods.
  EXPECT_GT(preview["skipped_existing"], 0);
  Json run = call("generate_fee_run", {{"clubId", club}, {"year", year}});
  EXPECT_EQ(run["count"], preview["count"]);
  // Nobody who had an item of that year got a second one.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM (SELECT 1 FROM member_fees WHERE period_start "
                           "LIKE ?1 GROUP BY member_id HAVING COUNT(*) > 1)",
                           {std::to_string(year) + "-%"}),
            0);
  // Undoing the new run leaves the old items exactly as they were, since they carry no run id.
  call("delete_fee_run", {{"runId", run["preview_id"]}});
  EXPECT_EQ(call("list_member_fees", {{"clubId", club}}).dump(), before);
}

}  // namespace
}  // namespace talmora

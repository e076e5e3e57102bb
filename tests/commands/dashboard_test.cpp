/*
 * Checks the six figures of get_dashboard_stats. One test shows that an empty or unknown club
 * yields zeros rather than an error. The other seeds a club with members, events, fees and cash
 * book entries, partly through make_member and partly with direct SQL via db(), and expects each
 * figure to count only the rows that fit it.
 */
#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora {
namespace {

using DashboardTest = testing::AppTest;

TEST_F(DashboardTest, EmptyOrUnknownClubGivesZeros) {
  Json want = {{"total_members", 0},   {"active_members", 0}, {"upcoming_events", 0},
               {"unread_messages", 0}, {"open_fees", 0},      {"balance", 0}};
  EXPECT_EQ(call("get_dashboard_stats", {{"clubId", make_club()}}), want);
  // An unknown club id is not an error; every figure is simply 0.
  EXPECT_EQ(call("get_dashboard_stats", {{"clubId", "unbekannt"}}), want);
}

TEST_F(DashboardTest, CountsOnlyWhatBelongsToTheFigure) {
  std::string club = make_club("A");
  std::string other = make_club("B");
  std::string active = make_member(club, "Anna", "Aktiv");
  // These three statuses count toward total_members but not active_members: with Anna that gives
  // total 4 and active 1, while Otto belongs to club B and is not counted.
  for (auto status : {"inactive", "pending", "exited"}) {
    make_member(club, "X", status, {{"status", status}});
  }
  std::string foreign = make_member(other, "Otto", "Anders");

  // Direct SQL sets columns the test needs, such as cancelled and raw start_date strings, to
  // specific values.
  Db d = db();
  // Events: a future one counts; cancelled, past and bare-date-today ones do not; a "T" form of
  // today counts whatever its hour.
  d.exec(
      "INSERT INTO events (id, club_id, title, start_date) VALUES "
      "('e1', '" +
      club +
      "', 'Zukunft', '2999-01-01 10:00:00'),"
      "('e3', '" +
      club +
      "', 'Vergangen', '2000-01-01 10:00:00'),"
      "('e4', '" +
      club +
      "', 'Heute ohne Zeit', date('now')),"
      "('e5', '" +
      club +
      "', 'Heute mit T', date('now') || 'T00:00:00');"
      "INSERT INTO events (id, club_id, title, start_date, cancelled) VALUES "
      "('e2', '" +
      club + "', 'Abgesagt', '2999-01-01 10:00:00', 1);");
  d.exec("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('fc', '" + club +
         "', 'Beitrag', 1000);");
  // Every fee shares category fc and amount 1000; only the id, the member and the status vary,
  // bound as ?1 to ?3.
  auto fee = [&](const std::string& id, const std::string& member, const char* status) {
    d.execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date, status) VALUES (?1, ?2, 'fc', 1000, '2026-01-01', "
        "'2026-12-31', '2026-03-01', ?3)",
        {id, member, std::string(status)});
  };
  // Only f1 is counted as open: f2 and f3 have other statuses, and f4 belongs to a member of the
  // other club.
  fee("f1", active, "open");
  fee("f2", active, "paid");
  fee("f3", active, "waived");
  fee("f4", foreign, "open");
  auto booking = [&](const std::string& id, int64_t amount, const char* type, int64_t year) {
    d.execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, "
        "category, amount, entry_type, fiscal_year) VALUES (?1, ?2, 1, '2026-01-01', 'd', "
        "'c', ?3, ?4, ?5)",
        {id, club, amount, std::string(type), year});
  };
  // The two bookings fall in different fiscal years and still net together: 10000 - 2500 = 7500,
  // so the balance is not limited to one year.
  booking("b1", 10000, "income", 2025);
  booking("b2", 2500, "expense", 2026);

  // The two upcoming events are e1 (far future) and e5 (today in the "T" form).
  Json want = {{"total_members", 4},   {"active_members", 1}, {"upcoming_events", 2},
               {"unread_messages", 0}, {"open_fees", 1},      {"balance", 7500}};
  EXPECT_EQ(call("get_dashboard_stats", {{"clubId", club}}), want);
}

}  // namespace
}  // namespace talmora

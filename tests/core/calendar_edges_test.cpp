// Calendar edges, one table for every place that turns text or spreadsheet numbers into dates:
// the century rule of leap years (1900 and 2100 have no 29 February, 2000 and 2024 do), the
// 29 February 1900 that the 1900 date system of spreadsheets counts (serial 60), the first and
// last day of a year, and the same days in both spreadsheet date systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "commands/fee_plan.hpp"
#include "core/dates.hpp"
#include "services/sepa/pain008.hpp"
#include "services/spreadsheet/cell_text.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

using spreadsheet::german_date_to_iso;
using spreadsheet::serial_date_text;

struct CalendarCase {
  const char* iso;
  bool exists;
  std::optional<double> serial_1900;  // as spreadsheet programs count (with 29.02.1900)
  std::optional<double> serial_1904;
};

const CalendarCase kCalendar[] = {
    {"1900-01-01", true, 1, std::nullopt},
    {"1900-02-28", true, 59, std::nullopt},
    {"1900-02-29", false, std::nullopt, std::nullopt},  // not a leap year: divisible by 100
    {"1900-03-01", true, 61, std::nullopt},
    {"1903-12-31", true, 1461, std::nullopt},
    {"1904-01-01", true, 1462, 0},
    {"1904-02-29", true, 1521, 59},
    {"1961-04-12", true, 22383, 20921},
    {"1999-12-31", true, 36525, 35063},
    {"2000-01-01", true, 36526, 35064},
    {"2000-02-29", true, 36585, 35123},  // a leap year: divisible by 400
    {"2000-02-30", false, std::nullopt, std::nullopt},
    {"2023-02-29", false, std::nullopt, std::nullopt},
    {"2024-02-29", true, 45351, 43889},
    {"2024-12-31", true, 45657, 44195},
    {"2025-01-01", true, 45658, 44196},
    {"2100-02-28", true, 73109, 71647},
    {"2100-02-29", false, std::nullopt, std::nullopt},  // divisible by 100, not by 400
    {"2100-03-01", true, 73110, 71648},
    {"2024-04-30", true, 45412, 43950},
    {"2024-04-31", false, std::nullopt, std::nullopt},
    {"2024-00-10", false, std::nullopt, std::nullopt},
    {"2024-13-01", false, std::nullopt, std::nullopt},
    {"2024-01-00", false, std::nullopt, std::nullopt},
    {"2024-01-32", false, std::nullopt, std::nullopt},
};

std::string german_of(const std::string& iso) {
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

TEST(CalendarEdges, EveryDateCheckKnowsWhichDaysExist) {
  for (const auto& c : kCalendar) {
    SCOPED_TRACE(c.iso);
    // Dates of SEPA files and mandates.
    EXPECT_EQ(sepa::valid_iso_date(c.iso), c.exists);
    // Birth dates for fee categories by age, payment dates.
    EXPECT_EQ(age_on(c.iso, c.iso).has_value(), c.exists);
    // Dates typed the German way in imported lists.
    EXPECT_EQ(german_date_to_iso(german_of(c.iso)),
              c.exists ? std::optional<std::string>(c.iso) : std::nullopt);
    // Shown and exported the German way, whatever the day.
    EXPECT_EQ(german_date(c.iso), german_of(c.iso));
  }
}

TEST(CalendarEdges, SpreadsheetSerialsInBothDateSystems) {
  for (const auto& c : kCalendar) {
    SCOPED_TRACE(c.iso);
    if (c.serial_1900) {
      EXPECT_EQ(serial_date_text(*c.serial_1900, 1899, 12, 30), c.iso);
    }
    if (c.serial_1904) {
      EXPECT_EQ(serial_date_text(*c.serial_1904, 1904, 1, 1), c.iso);
    }
    // The same day lies 1462 days apart in the two systems (from 1904 on).
    if (c.serial_1900 && c.serial_1904) {
      EXPECT_EQ(*c.serial_1900 - *c.serial_1904, 1462);
    }
  }
  // Serial 60 of the 1900 system is the 29 February 1900 spreadsheets show but that never was:
  // it stays that text, which no date check takes for a day.
  auto sixty = serial_date_text(60, 1899, 12, 30);
  ASSERT_TRUE(sixty.has_value());
  EXPECT_EQ(*sixty, "29.02.1900");
  EXPECT_FALSE(german_date_to_iso(*sixty).has_value());
  EXPECT_FALSE(sepa::valid_iso_date(*sixty));
  EXPECT_EQ(serial_date_text(60.5, 1899, 12, 30), "29.02.1900");
  // In the 1904 system the same number is an ordinary day.
  EXPECT_EQ(serial_date_text(60, 1904, 1, 1), "1904-03-01");
}

// Seconds of a spreadsheet time are rounded to the nearest second, never cut: a time stored as
// 0.49999 seconds after 12:00:00 is 12:00:00, one stored as 0.6 seconds after is 12:00:01.
TEST(CalendarEdges, SpreadsheetTimesRoundTheirSeconds) {
  struct Case {
    double seconds_of_day;
    const char* time;
    const char* with_date;  // on 2024-02-29 (serial 45351 in the 1900 system)
  } cases[] = {
      {0.0, "00:00:00", "2024-02-29"},
      {0.4, "00:00:00", "2024-02-29"},
      {0.6, "00:00:01", "2024-02-29 00:00:01"},
      {43199.5, "12:00:00", "2024-02-29 12:00:00"},
      {43200.4, "12:00:00", "2024-02-29 12:00:00"},
      {43200.6, "12:00:01", "2024-02-29 12:00:01"},
      {45296.999, "12:34:57", "2024-02-29 12:34:57"},  // 12:34:56.999
      {86398.6, "23:59:59", "2024-02-29 23:59:59"},
      // Rounding never carries into the next day.
      {86399.7, "23:59:59", "2024-02-29 23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds_of_day);
    double fraction = c.seconds_of_day / 86400.0;
    EXPECT_EQ(spreadsheet::serial_time_text(fraction), c.time);
    EXPECT_EQ(serial_date_text(45351 + fraction, 1899, 12, 30), c.with_date);
    EXPECT_EQ(serial_date_text(43889 + fraction, 1904, 1, 1), c.with_date);
  }
}

// Today's date is the local one: around New Year the local and the UTC day differ.
TEST(CalendarEdges, FirstAndLastDayOfTheYearInLocalTimeAndUtc) {
  std::optional<std::string> saved;
  if (const char* tz = std::getenv("TZ")) saved = tz;
  struct Case {
    const char* utc;
    const char* in_utc;
    const char* in_berlin;  // UTC+1 in winter
  } cases[] = {
      {"2024-12-31T00:00:00Z", "2024-12-31", "2024-12-31"},
      {"2024-12-31T22:59:59Z", "2024-12-31", "2024-12-31"},
      {"2024-12-31T23:00:00Z", "2024-12-31", "2025-01-01"},
      {"2024-12-31T23:59:59Z", "2024-12-31", "2025-01-01"},
      {"2025-01-01T00:00:00Z", "2025-01-01", "2025-01-01"},
      {"2023-12-31T23:30:00Z", "2023-12-31", "2024-01-01"},
      {"2024-02-28T23:30:00Z", "2024-02-28", "2024-02-29"},
      {"2024-02-29T23:30:00Z", "2024-02-29", "2024-03-01"},
      {"2100-02-28T23:30:00Z", "2100-02-28", "2100-03-01"},
  };
  for (const char* zone : {"UTC", "Europe/Berlin"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(zone) + " " + c.utc);
      EXPECT_EQ(local_iso_date(parse_utc(c.utc)),
                std::string(zone) == "UTC" ? c.in_utc : c.in_berlin);
    }
  }
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Ages on a given day, at the edge of the birthday; born on 29 February a member is a year older
// on 1 March of a year without that day.
TEST(CalendarEdges, AgeChangesOnTheBirthdayItself) {
  struct Case {
    const char* birth;
    const char* on;
    std::optional<int> age;
  } cases[] = {
      {"2000-01-01", "2017-12-31", 17},
      {"2000-01-01", "2018-01-01", 18},
      {"1999-12-31", "2017-12-30", 17},
      {"1999-12-31", "2017-12-31", 18},
      {"2000-02-29", "2001-02-28", 0},
      {"2000-02-29", "2001-03-01", 1},
      {"2000-02-29", "2004-02-28", 3},
      {"2000-02-29", "2004-02-29", 4},
      {"2024-06-01", "2024-06-01", 0},
      {"2024-06-02", "2024-06-01", std::nullopt},  // born after the day
      {"2100-02-29", "2101-01-01", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.birth) + " " + c.on);
    EXPECT_EQ(age_on(c.birth, c.on), c.age);
  }
}

}  // namespace
}  // namespace talmora::testing

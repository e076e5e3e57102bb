/*
 * Parses YYYY-MM-DD text into a chrono date. reason() then tells whether the day is a weekend or
 * one of the fixed or Easter-based holidays. The stepping functions move forward a day at a time
 * until reason() finds nothing. Text that is no valid calendar date comes back unchanged from the
 * stepping functions and is reported as "kein gültiges Datum" by why_no_business_day().
 */
#include "core/business_days.hpp"

#include <chrono>
#include <cstdio>

#include "core/dates.hpp"

namespace talmora {

namespace {

using namespace std::chrono;

// A failed parse returns a default year_month_day, which is not ok(), so callers treat it as
// invalid; a parsed month 13 or an April 31 also fails ok().
year_month_day parse(std::string_view date) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  std::string text(date);
  if (std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return year_month_day{};
  return year{y} / month{m} / day{d};
}

std::string format(const year_month_day& ymd) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// Easter Sunday of year `y` (Gregorian; the anonymous algorithm, "Meeus/Jones/Butcher").
sys_days easter_sunday(int y) {
  int a = y % 19;
  int b = y / 100;
  int c = y % 100;
  int d = b / 4;
  int e = b % 4;
  int f = (b + 8) / 25;
  int g = (b - f + 1) / 3;
  int h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4;
  int k = c % 4;
  int l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  // Example for 2024: h = 4, l = 5, m = 0, so the sum is 123, giving month 123 / 31 = 3 and day
  // 123 % 31 + 1 = 31, i.e. 31 March.
  int month_no = (h + l - 7 * m + 114) / 31;
  int day_no = (h + l - 7 * m + 114) % 31 + 1;
  return sys_days{year{y} / month{static_cast<unsigned>(month_no)} /
                  day{static_cast<unsigned>(day_no)}};
}

std::optional<std::string> reason(const year_month_day& ymd) {
  sys_days sd{ymd};
  weekday wd{sd};
  if (wd == Saturday) return "Samstag";
  if (wd == Sunday) return "Sonntag";
  unsigned m = static_cast<unsigned>(ymd.month());
  unsigned d = static_cast<unsigned>(ymd.day());
  if (m == 1 && d == 1) return "Neujahr";
  if (m == 5 && d == 1) return "1. Mai";
  if (m == 12 && d == 25) return "1. Weihnachtstag";
  if (m == 12 && d == 26) return "2. Weihnachtstag";
  sys_days easter = easter_sunday(static_cast<int>(ymd.year()));
  // Good Friday is two days before and Easter Monday one day after Easter Sunday of the same year;
  // Easter is computed only after the cheaper checks.
  if (sd == easter - days{2}) return "Karfreitag";
  if (sd == easter + days{1}) return "Ostermontag";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> why_no_business_day(std::string_view date) {
  year_month_day ymd = parse(date);
  if (!ymd.ok()) return "kein gültiges Datum";
  return reason(ymd);
}

std::string business_day_on_or_after(std::string_view date) {
  year_month_day ymd = parse(date);
  if (!ymd.ok()) return std::string(date);
  sys_days sd{ymd};
  while (reason(year_month_day{sd})) sd += days{1};
  return format(year_month_day{sd});
}

std::string next_business_day(std::string_view date) {
  year_month_day ymd = parse(date);
  if (!ymd.ok()) return std::string(date);
  // Example: from Good Friday 2025-04-18 the search starts on Saturday, steps past Sunday and
  // Easter Monday, and returns 2025-04-22.
  return business_day_on_or_after(format(year_month_day{sys_days{ymd} + days{1}}));
}

// The result is always after today, even when today is itself a business day.
std::string earliest_collection_date(const LocalDate& today) {
  return next_business_day(iso_date(today));
}

}  // namespace talmora

#include "core/business_days.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/sepa_register.hpp"

namespace talmora {
namespace {

// Both sides of every TARGET holiday and of the weekend, in years where the holiday falls on a
// weekday, Easter in March and in April.
TEST(BusinessDays, WeekendsAndTargetHolidays) {
  struct Case {
    std::string date;
    std::string why;  // empty: a business day
  };
  const Case cases[] = {
      {"2026-12-31", ""},
      {"2027-01-01", "Neujahr"},
      {"2027-01-04", ""},
      {"2026-04-02", ""},
      {"2026-04-03", "Karfreitag"},
      {"2026-04-04", "Samstag"},
      {"2026-04-05", "Sonntag"},
      {"2026-04-06", "Ostermontag"},
      {"2026-04-07", ""},
      {"2024-03-28", ""},
      {"2024-03-29", "Karfreitag"},
      {"2024-04-01", "Ostermontag"},
      {"2024-04-02", ""},
      {"2025-04-17", ""},
      {"2025-04-18", "Karfreitag"},
      {"2025-04-21", "Ostermontag"},
      {"2025-04-22", ""},
      {"2026-04-30", ""},
      {"2026-05-01", "1. Mai"},
      {"2026-05-04", ""},
      {"2025-12-24", ""},
      {"2025-12-25", "1. Weihnachtstag"},
      {"2025-12-26", "2. Weihnachtstag"},
      {"2025-12-29", ""},
      {"2026-03-13", ""},
      {"2026-03-14", "Samstag"},
      {"2026-03-15", "Sonntag"},
      {"2026-03-16", ""},
      // Holidays of a single country are business days for TARGET2.
      {"2026-10-03", "Samstag"},
      {"2025-10-03", ""},
      {"2026-05-14", ""},  // Ascension Day
  };
  for (const auto& c : cases) {
    EXPECT_EQ(why_no_business_day(c.date).value_or(""), c.why) << c.date;
  }
  EXPECT_EQ(why_no_business_day("2026-02-30").value_or(""), "kein gültiges Datum");
}

// The collection date is at least one business day after the day the file is made.
TEST(BusinessDays, EarliestCollectionDate) {
  struct Case {
    LocalDate today;
    std::string earliest;
  };
  const Case cases[] = {
      {{2026, 3, 11}, "2026-03-12"},  // Wednesday: Thursday
      {{2026, 3, 13}, "2026-03-16"},  // Friday: Monday
      {{2026, 3, 14}, "2026-03-16"},  // Saturday: Monday
      {{2026, 4, 2}, "2026-04-07"},   // before Easter: Tuesday after Easter Monday
      {{2025, 12, 23}, "2025-12-24"}, {{2025, 12, 24}, "2025-12-29"},
      {{2026, 12, 31}, "2027-01-04"},  // New Year on a Friday
      {{2026, 4, 30}, "2026-05-04"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(earliest_collection_date(c.today), c.earliest) << iso_date(c.today);
  }
  // Either side of the one-day lead, through the check the export uses.
  LocalDate friday{2026, 3, 13};
  EXPECT_EQ(collection_date_problem("2026-03-16", friday), std::nullopt);
  EXPECT_EQ(collection_date_problem("2026-03-13", friday),
            "Das Einzugsdatum 13.03.2026 ist zu früh: Es muss mindestens einen "
            "TARGET2-Geschäftstag nach heute liegen. Frühestmöglicher Termin: 16.03.2026.");
  LocalDate wednesday{2026, 3, 11};
  EXPECT_EQ(collection_date_problem("2026-03-12", wednesday), std::nullopt);
  EXPECT_NE(collection_date_problem("2026-03-11", wednesday), std::nullopt);
  EXPECT_EQ(collection_date_problem("2026-04-06", wednesday),
            "Das Einzugsdatum 06.04.2026 ist kein TARGET2-Geschäftstag (Ostermontag). Nächster "
            "Geschäftstag: 07.04.2026.");
}

TEST(BusinessDays, GermanDate) {
  EXPECT_EQ(german_date("2026-03-27"), "27.03.2026");
  EXPECT_EQ(german_date("27.03.2026"), "27.03.2026");
}

}  // namespace
}  // namespace talmora

// TARGET2 business days: the days on which the euro payment system settles, and so the only days a
// SEPA direct debit can be collected.
//
// Every day is a business day except Saturdays, Sundays and the TARGET holidays: 1 January, Good
// Friday, Easter Monday, 1 May, 25 and 26 December (Easter after the Gregorian calendar). A
// collection date must be a business day and at least one business day after the day the file is
// made: made on a Friday, the earliest date is the Monday after.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dates.hpp"
#include "core/ids.hpp"

namespace talmora {

// Why `date` (YYYY-MM-DD, a calendar date) is no business day ("Samstag", "Karfreitag", ...), or
// nullopt when it is one.
std::optional<std::string> why_no_business_day(std::string_view date);
// The first business day after `date` (YYYY-MM-DD).
std::string next_business_day(std::string_view date);
// The first business day on or after `date`.
std::string business_day_on_or_after(std::string_view date);
// The earliest collection date for a file made on `today`.
std::string earliest_collection_date(const LocalDate& today);

}  // namespace talmora

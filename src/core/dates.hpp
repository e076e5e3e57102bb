// Calendar dates as text: stored as "YYYY-MM-DD", shown and exported as German "TT.MM.JJJJ".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/ids.hpp"

namespace talmora {

// "YYYY-MM-DD".
std::string iso_date(LocalDate d);

// The local calendar date of `t` as "YYYY-MM-DD": the day a user means by "today". A join date
// filled in at 00:30 in Berlin is that day, not the UTC day before. Pass AppDb::clock().
std::string local_iso_date(std::chrono::system_clock::time_point t);

// "2019-04-01" → "01.04.2019"; any other text (empty, already German, broken) comes back as it is.
std::string german_date(std::string_view iso);

}  // namespace talmora

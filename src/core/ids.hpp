// Identifiers and timestamps written by commands.
//
// Identifiers: random UUID version 4, hyphenated lower-case, from the kernel's CSPRNG.
// Timestamps: RFC 3339 in UTC with the offset "+00:00" and the shortest fraction of 0, 3, 6 or 9
// digits that represents the value exactly ("2026-03-01T10:00:00+00:00", "...:00.250+00:00").
#pragma once

#include <chrono>
#include <string>

namespace talmora {

std::string new_uuid();

std::string rfc3339_utc(std::chrono::system_clock::time_point t);

// A local calendar date.
struct LocalDate {
  int year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// The calendar date of `t` in the computer's local time zone.
LocalDate local_date(std::chrono::system_clock::time_point t);

}  // namespace talmora

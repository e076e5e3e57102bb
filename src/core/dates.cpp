/*
 * Formats LocalDate values as zero-padded YYYY-MM-DD text and reorders such text into German
 * day.month.year form, leaving anything that does not have that exact shape untouched.
 */
#include "core/dates.hpp"

#include <cstdio>

namespace talmora {

std::string iso_date(LocalDate d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
  return buf;
}

std::string local_iso_date(std::chrono::system_clock::time_point t) {
  return iso_date(local_date(t));
}

std::string german_date(std::string_view iso) {
  auto digits = [&](size_t from, size_t len) {
    for (size_t i = from; i < from + len; ++i)
      if (iso[i] < '0' || iso[i] > '9') return false;
    return true;
  };
  // The length test comes first, so the digit checks never index past the end of a short text;
  // "2024-2-05" has 9 characters and comes back as it is.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-' || !digits(0, 4) || !digits(5, 2) ||
      !digits(8, 2))
    return std::string(iso);
  std::string out;
  out.reserve(10);
  out.append(iso.substr(8, 2))
      .append(".")
      .append(iso.substr(5, 2))
      .append(".")
      .append(iso.substr(0, 4));
  return out;
}

}  // namespace talmora

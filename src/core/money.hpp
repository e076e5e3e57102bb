// Sums of money (integer cents) that never wrap around.
//
// A total that does not fit into 64 bits is reported, never printed or written as a wrong,
// wrapped number: a cash report or a direct-debit file with a false sum is worse than none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.hpp"

namespace talmora {

inline constexpr const char* kSumTooLarge =
    "Die Summe der Beträge ist zu groß und kann nicht berechnet werden";

inline int64_t checked_add(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) throw CommandError(kSumTooLarge);
  return out;
}

inline int64_t checked_sub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) throw CommandError(kSumTooLarge);
  return out;
}

// Runs `sums` (a query with SQL SUMs) and says an overflow as the sums above do: SQLite's SUM
// stops at one with its own English text.
template <typename Sums>
decltype(auto) summed_in_sql(Sums&& sums) {
  try {
    return sums();
  } catch (const CommandError& e) {
    if (std::string_view(e.what()) == "integer overflow") throw CommandError(kSumTooLarge);
    throw;
  }
}

// A decimal amount as bank files write it ("1234.5", "12,00", "7,") in cents: digits, at most
// one `separator` with up to two digits after it, no sign, no blanks, no thousands separators,
// at most 15 digits before the separator. Anything else is nullopt, never a guess.
inline std::optional<int64_t> parse_decimal_cents(std::string_view text, char separator) {
  int64_t units = 0;
  size_t i = 0;
  size_t whole_digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (++whole_digits > 15) return std::nullopt;
    units = units * 10 + (text[i] - '0');
  }
  int64_t cents = 0;
  size_t fraction_digits = 0;
  if (i < text.size() && text[i] == separator) {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (++fraction_digits > 2) return std::nullopt;
      cents = cents * 10 + (text[i] - '0');
    }
    if (fraction_digits == 1) cents *= 10;
  }
  if (i != text.size() || (whole_digits == 0 && fraction_digits == 0)) return std::nullopt;
  return units * 100 + cents;
}

}  // namespace talmora

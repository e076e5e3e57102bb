// Sums of money (integer cents) that never wrap around.
//
// A total that does not fit into 64 bits is reported, never printed or written as a wrong,
// wrapped number: a cash report or a direct-debit file with a false sum is worse than none.
#pragma once

#include <cstdint>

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

}  // namespace talmora

/*
 * Produces random version-4 UUID text, RFC 3339 timestamps in UTC with only as many fraction
 * digits as are needed, and the local calendar date of a time point through the C time library.
 */
#include "core/ids.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "core/error.hpp"
#include "platform/random.hpp"

namespace talmora {

std::string new_uuid() {
  std::array<unsigned char, 16> b{};
  if (!platform::fill_random(b.data(), b.size()))
    throw CommandError("Zufallszahlen nicht verfügbar");
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  char out[37];
  std::snprintf(out, sizeof out,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  int64_t secs = ns_total / 1'000'000'000;
  int64_t ns = ns_total % 1'000'000'000;
  // Division truncates toward zero, so times before the epoch need a borrow: -1.5 s first gives
  // secs -1 and ns -500000000, corrected here to secs -2 and ns 500000000.
  if (ns < 0) {
    ns += 1'000'000'000;
    secs -= 1;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  if (ns != 0) {
    char frac[16];
    // Uses the shortest of 3, 6 or 9 digits that loses nothing: 500000000 ns becomes ".500", and
    // 1500 ns becomes ".000001500".
    if (ns % 1'000'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(ns / 1'000'000));
    } else if (ns % 1'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(ns / 1'000));
    } else {
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(ns));
    }
    out += frac;
  }
  out += "+00:00";
  return out;
}

LocalDate local_date(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return LocalDate{tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                   static_cast<unsigned>(tm.tm_mday)};
}

}  // namespace talmora

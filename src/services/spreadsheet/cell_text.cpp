#include "services/spreadsheet/cell_text.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace talmora::spreadsheet {

std::string number_text(double value) {
  if (!std::isfinite(value)) return {};
  if (value == 0) return "0";  // also -0
  // Integers up to 2^53 are exact in a double; larger ones have no meaningful decimal part.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) {
    r = std::to_chars(buf, buf + sizeof buf, value);
  }
  return std::string(buf, r.ptr);
}

namespace {

// Seconds rounded to whole seconds, carried into minutes and hours (never past 23:59:59).
struct Clock {
  int h, m, s;
};
Clock round_clock(int hour, int minute, double second) {
  long total = hour * 3600L + minute * 60L + std::lround(second);
  if (total >= 86400) total = 86399;
  if (total < 0) total = 0;
  return {static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60),
          static_cast<int>(total % 60)};
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string ymd_text(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

}  // namespace

std::string time_text(int hour, int minute, double second) {
  Clock c = round_clock(hour, minute, second);
  return two(c.h) + ":" + two(c.m) + ":" + two(c.s);
}

std::string date_time_text(int year, int month, int day, int hour, int minute, double second) {
  std::string date = ymd_text(year, month, day);
  Clock c = round_clock(hour, minute, second);
  if (c.h == 0 && c.m == 0 && c.s == 0) return date;
  return date + " " + time_text(c.h, c.m, c.s);
}

std::optional<std::string> serial_date_text(double serial, int origin_year, int origin_month,
                                            int origin_day) {
  using namespace std::chrono;
  if (!std::isfinite(serial) || serial < -1e7 || serial > 1e7) return std::nullopt;
  double whole = std::floor(serial);
  double fraction = serial - whole;
  // The 1900 date system counts a 29 February 1900 that never was: serial 60. Days before it
  // are one off from the usual origin of 30 December 1899.
  sys_days origin = year_month_day{year{origin_year}, month{static_cast<unsigned>(origin_month)},
                                   day{static_cast<unsigned>(origin_day)}};
  if (origin_year == 1899 && origin_month == 12 && origin_day == 30 && whole < 61) {
    // Shown by spreadsheet programs as 29.02.1900. No real day is meant, so the cell keeps the
    // text they show, which no date check accepts, instead of becoming a neighbouring day.
    if (whole == 60) return "29.02.1900";
    whole += 1;
  }
  year_month_day ymd{origin + days{static_cast<long>(whole)}};
  int y = static_cast<int>(ymd.year());
  if (y < 1 || y > 9999) return std::nullopt;
  double secs = fraction * 86400.0;
  return date_time_text(y, static_cast<int>(static_cast<unsigned>(ymd.month())),
                        static_cast<int>(static_cast<unsigned>(ymd.day())), 0, 0, secs);
}

std::optional<std::string> serial_time_text(double serial) {
  if (!std::isfinite(serial) || serial < 0 || serial >= 1) return std::nullopt;
  return time_text(0, 0, serial * 86400.0);
}

FormatKind builtin_format_kind(size_t id) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
      (id >= 50 && id <= 58)) {
    return FormatKind::date;
  }
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33) {
    return FormatKind::time;
  }
  return FormatKind::number;
}

FormatKind format_code_kind(std::string_view code) {
  // Only the first section (positive numbers) decides.
  bool date = false, time = false, month_or_minute = false;
  bool in_quotes = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (in_quotes) {
      if (c == '"') in_quotes = false;
      continue;
    }
    if (c == '"') {
      in_quotes = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal (or padding)
    } else if (c == '[') {
      size_t end = code.find(']', i);
      if (end == std::string_view::npos) break;
      std::string_view inner = code.substr(i + 1, end - i - 1);
      // Elapsed time [h], [mm], [ss]; colours, conditions and locales are ignored.
      if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' ||
                             inner[0] == 'M' || inner[0] == 's' || inner[0] == 'S')) {
        time = true;
      }
      i = end;
    } else if (c == ';') {
      break;
    } else {
      switch (c) {
        case 'y':
        case 'Y':
        case 'd':
        case 'D':
          date = true;
          break;
        case 'h':
        case 'H':
        case 's':
        case 'S':
          time = true;
          break;
        case 'm':
        case 'M':
          month_or_minute = true;
          break;
        default:
          break;
      }
    }
  }
  std::string lower;
  for (char c : code) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("general") != std::string::npos || lower.find("standard") != std::string::npos) {
    return FormatKind::number;
  }
  if (date || (month_or_minute && !time)) return FormatKind::date;
  if (time) return FormatKind::time;
  return FormatKind::number;
}

std::optional<std::string> german_date_to_iso(std::string_view text) {
  // D.M.YYYY with one or two digits for day and month and exactly four for the year.
  int parts[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : text) {
    if (c == '.') {
      if (++part > 2) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + (c - '0');
      if (++digits[part] > 4) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
      digits[2] != 4) {
    return std::nullopt;
  }
  using namespace std::chrono;
  year_month_day ymd{year{parts[2]}, month{static_cast<unsigned>(parts[1])},
                     day{static_cast<unsigned>(parts[0])}};
  if (!ymd.ok() || parts[2] < 1) return std::nullopt;
  return ymd_text(parts[2], parts[1], parts[0]);
}

namespace {

// Length of a Unicode white-space character starting at s[i], 0 if there is none.
size_t space_len(std::string_view s, size_t i) {
  auto u = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = u(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c == 0xc2 && i + 1 < s.size() && (u(i + 1) == 0x85 || u(i + 1) == 0xa0)) return 2;
  if (i + 2 < s.size()) {
    unsigned b1 = u(i + 1), b2 = u(i + 2);
    if (c == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;  // U+1680
    if (c == 0xe2 && b1 == 0x80 &&
        ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf)) {
      return 3;  // U+2000..200A etc.
    }
    if (c == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;  // U+205F
    if (c == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

}  // namespace

std::string trim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t n = space_len(text, begin);
    if (n == 0) break;
    begin += n;
  }
  // From the back: find the end of the last non-space character by scanning forward.
  size_t end = begin, i = begin;
  while (i < text.size()) {
    size_t n = space_len(text, i);
    if (n == 0) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
      end = i;
    } else {
      i += n;
    }
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace talmora::spreadsheet

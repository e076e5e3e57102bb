/*
 * Normalises IBAN text by skipping blanks and putting ASCII letters in upper case, then checks
 * length, the two-letter two-digit head, the character set and the mod-97 remainder. check_iban()
 * and iban_check_digits_ok() both start from normalize_iban(). They differ only in the length
 * range they accept and in whether the empty case is told apart. iban_with_check_digits() runs the
 * same remainder on a probe that has 00 as its check digits.
 */
#include "core/iban.hpp"

#include <array>

namespace talmora {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

// The UTF-8 form of every blank the reader drops besides the ASCII ones.
constexpr std::array<std::string_view, 19> kWideBlanks = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\x8B",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F"};
constexpr std::array<std::string_view, 2> kMoreWideBlanks = {"\xE3\x80\x80", "\xEF\xBB\xBF"};

// The length of the blank at the start of `rest`, 0 when there is none.
size_t blank_length(std::string_view rest) {
  // Reads rest[0] without a length check: normalize_iban() passes only non-empty tails. The range
  // covers tab, line feed, vertical tab, form feed and carriage return.
  char c = rest[0];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // Any other ASCII byte cannot start a multi-byte blank, so the tables are searched only for
  // bytes of 0x80 and above.
  if (static_cast<unsigned char>(c) < 0x80) return 0;
  for (std::string_view b : kWideBlanks) {
    if (rest.starts_with(b)) return b.size();
  }
  for (std::string_view b : kMoreWideBlanks) {
    if (rest.starts_with(b)) return b.size();
  }
  return 0;
}

// The mod-97 remainder of the rearranged IBAN, digit by digit so 34 characters never need more
// than an int. Letters count A = 10 ... Z = 35.
int mod97(std::string_view iban) {
  int rest = 0;
  auto add = [&](char c) {
    if (is_digit(c)) {
      // Letters add two decimal digits, hence the factor 100; e.g. rest 5 followed by 'B' (11)
      // gives 511 % 97 = 26.
      rest = (rest * 10 + (c - '0')) % 97;
    } else {
      rest = (rest * 100 + (c - 'A' + 10)) % 97;
    }
  };
  // The country code and check digits are fed last, as the rearranged form requires; every caller
  // makes sure there are at least four characters.
  for (char c : iban.substr(4)) add(c);
  for (char c : iban.substr(0, 4)) add(c);
  return rest;
}

bool letters_and_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c) && !is_upper(c)) return false;
  }
  return true;
}

bool check_digits_hold(std::string_view iban) {
  // head_ok() has already made both characters digits, so check lies in 0..99; 00, 01 and 99 are
  // refused before the remainder is computed.
  int check = (iban[2] - '0') * 10 + (iban[3] - '0');
  if (check < 2 || check > 98) return false;
  return mod97(iban) == 1;
}

bool head_ok(std::string_view iban) {
  return is_upper(iban[0]) && is_upper(iban[1]) && is_digit(iban[2]) && is_digit(iban[3]);
}

}  // namespace

std::string normalize_iban(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (size_t n = blank_length(text.substr(i))) {
      i += n;
      continue;
    }
    char c = text[i++];
    // Bytes other than a to z pass through unchanged, including those of non-blank UTF-8
    // characters, so letters_and_digits() refuses them later.
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::string format_iban(std::string_view text) {
  std::string iban = normalize_iban(text);
  std::string out;
  for (size_t i = 0; i < iban.size(); ++i) {
    // A blank goes before every fourth character except the first: 22 characters give five groups
    // of four and one of two.
    if (i > 0 && i % 4 == 0) out += ' ';
    out += iban[i];
  }
  return out;
}

IbanCheck check_iban(std::string_view text) {
  std::string iban = normalize_iban(text);
  if (iban.empty()) return IbanCheck::kEmpty;
  // Length is tested before head_ok(), so that indexes 0 to 3 exist.
  if (iban.size() < 15 || iban.size() > 34 || !head_ok(iban) || !letters_and_digits(iban)) {
    return IbanCheck::kBadFormat;
  }
  return check_digits_hold(iban) ? IbanCheck::kOk : IbanCheck::kBadCheckDigits;
}

bool iban_check_digits_ok(std::string_view text) {
  std::string iban = normalize_iban(text);
  // The lower bound of 5 still guarantees the four head characters plus at least one more.
  if (iban.size() < 5 || iban.size() > 34 || !head_ok(iban) || !letters_and_digits(iban)) {
    return false;
  }
  return check_digits_hold(iban);
}

std::string iban_with_check_digits(std::string_view country, std::string_view bban) {
  std::string probe = std::string(country) + "00" + std::string(bban);
  // With 00 in place, a remainder r gives check digits 98 - r, which makes the full remainder 1; r
  // = 96 gives 2, padded to "02".
  int check = 98 - mod97(probe);
  std::string digits = std::to_string(check);
  if (digits.size() < 2) digits = "0" + digits;
  return std::string(country) + digits + std::string(bban);
}

}  // namespace talmora

#include "core/iban.hpp"

#include <string>

namespace talmora {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A = 10 ... Z = 35, case ignored.
int letter_value(char c) {
  return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

}  // namespace

bool iban_check_digits_ok(std::string_view text) {
  std::string iban;
  for (char c : text) {
    if (is_blank(c)) continue;
    if (!is_digit(c) && !is_letter(c)) return false;
    iban += c;
  }
  if (iban.size() < 5 || iban.size() > 34) return false;
  if (!is_letter(iban[0]) || !is_letter(iban[1]) || !is_digit(iban[2]) || !is_digit(iban[3])) {
    return false;
  }
  int check = (iban[2] - '0') * 10 + (iban[3] - '0');
  if (check < 2 || check > 98) return false;

  // Digit by digit, so that 34 characters never need more than an int.
  int rest = 0;
  std::string rotated = iban.substr(4) + iban.substr(0, 4);
  for (char c : rotated) {
    if (is_digit(c)) {
      rest = (rest * 10 + (c - '0')) % 97;
    } else {
      rest = (rest * 100 + letter_value(c)) % 97;
    }
  }
  return rest == 1;
}

}  // namespace talmora

// IBANs (ISO 13616): the one rule for reading, checking and writing them.
//
// Reading: people type or paste IBANs in groups of four, often from a PDF or a web page, so every
// Unicode blank is dropped (ASCII blanks and control blanks, U+0085, U+00A0 no-break space,
// U+1680, U+2000..U+200B, U+2028, U+2029, U+202F narrow no-break space, U+205F, U+3000, U+FEFF)
// and ASCII letters are put in upper case; any other character is kept, so that the check below
// fails on it. The interface (ui/src/lib/iban.ts) applies the same rule; both run the cases in
// tests/fixtures/iban_cases.json.
//
// Checking: an IBAN is two letters, two digits and 11 to 30 letters or digits (15 to 34
// characters: the shortest country format is Norway's), and the mod-97 rule holds: move the
// country code and check digits to the end, write every letter as a number (A = 10 ... Z = 35),
// and the number must leave 1 when divided by 97. Check digits 00, 01 and 99 are never issued and
// count as wrong even where the rule holds.
//
// Writing: stored and sent to the bank without blanks; shown in groups of four.
#pragma once

#include <string>
#include <string_view>

namespace talmora {

enum class IbanCheck {
  kEmpty,           // nothing but blanks
  kBadFormat,       // not two letters, two digits and 11 to 30 letters or digits
  kBadCheckDigits,  // the format holds, the mod-97 rule does not (a typing error)
  kOk,
};

// Blanks removed, ASCII letters in upper case.
std::string normalize_iban(std::string_view text);
// The normalised IBAN in groups of four, separated by one blank.
std::string format_iban(std::string_view text);
IbanCheck check_iban(std::string_view text);
// The mod-97 rule alone on the normalised text (5 to 34 letters or digits).
bool iban_check_digits_ok(std::string_view text);
// The IBAN of `country` (two capitals) and the national account `bban`, with its check digits.
std::string iban_with_check_digits(std::string_view country, std::string_view bban);

}  // namespace talmora

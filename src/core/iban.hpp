// IBAN check digits (ISO 13616).
//
// The check is the mod-97 rule: move the country code and check digits to the end, write every
// letter as a number (A = 10 ... Z = 35), and the resulting number must leave 1 when divided by
// 97. Check digits 00, 01 and 99 are never issued and count as wrong even where the rule holds.
// Blanks (as people type IBANs in groups of four) are ignored and letters may be lower case; any
// other character, or a length outside 5..34, makes the IBAN wrong.
#pragma once

#include <string_view>

namespace talmora {

bool iban_check_digits_ok(std::string_view text);

}  // namespace talmora

// Text helpers shared by the printed reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talmora::pdf {

// Cents as "123,45 EUR": euro part truncated toward zero, two cent digits, one leading minus sign
// for any negative amount (also "-0,50 EUR"), no thousands separator.
std::string format_amount_eur(int64_t cents);

// A text of at least `limit` bytes becomes its first `keep` bytes plus "..."; the cut moves back
// to the start of a multi-byte UTF-8 character rather than split it. Shorter texts are unchanged.
std::string truncate_cell(std::string_view text, std::size_t limit, std::size_t keep);

// German number words without blanks or capitals ("eintausendzweihundertvierunddreißig");
// from one million on, the plain decimal digits.
std::string number_to_german_words(uint64_t n);

// UTF-8 to Windows-1252, the single-byte encoding of the report fonts. Characters the encoding
// cannot hold, malformed UTF-8 and NUL (which would end the text early) are left out.
std::string utf8_to_cp1252(std::string_view utf8);

}  // namespace talmora::pdf

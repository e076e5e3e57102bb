// UTF-8 text: the one place that decides what becomes of bytes that are not valid UTF-8.
//
// Policy: valid text is kept exactly; every maximal ill-formed subsequence (a stray continuation
// byte, a lead byte that cannot start a character, a sequence cut short, an overlong form, an
// encoded surrogate, a value beyond U+10FFFF) is replaced by one U+FFFD, as Unicode recommends.
// Everything the program hands on as text (command results, error texts, exported files, names
// of archive entries) goes through these functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace talmora {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The character starting at text[pos], and advances `pos` past it: a valid character, or
// U+FFFD for an ill-formed subsequence (then `pos` moves past that subsequence only).
char32_t next_utf8_char(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// The text with every ill-formed subsequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);

// Appends the UTF-8 form of a code point (which must be a Unicode scalar value).
void append_utf8(std::string& out, char32_t cp);

// The text in lower case, for comparing names as people type them ("MÜLLER" and "müller"):
// ASCII, the Latin-1 and Latin Extended-A letters, basic Greek and Cyrillic, and the capital
// sharp s. Other characters stay as they are; ill-formed bytes become U+FFFD.
std::string fold_case(std::string_view text);

// Repairs every string and object key inside a JSON value, in place.
template <typename J>
void repair_json_text(J& value) {
  if (value.is_string()) {
    auto& s = value.template get_ref<std::string&>();
    if (!is_valid_utf8(s)) s = repair_utf8(s);
  } else if (value.is_array()) {
    for (auto& item : value) repair_json_text(item);
  } else if (value.is_object()) {
    bool keys_valid = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      keys_valid = keys_valid && is_valid_utf8(it.key());
      repair_json_text(it.value());
    }
    if (!keys_valid) {
      J repaired = J::object();
      for (auto it = value.begin(); it != value.end(); ++it) {
        repaired[repair_utf8(it.key())] = std::move(it.value());
      }
      value = std::move(repaired);
    }
  }
}

}  // namespace talmora

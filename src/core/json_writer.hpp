// JSON text written straight into one output buffer: the record lists commands return.
//
// The bytes are exactly those nlohmann::json's dump(-1, ' ', false) gives for the same values
// after repair_json_text(): text is written as UTF-8 (ensure_ascii off), every ill-formed
// subsequence replaced by one U+FFFD under utf8.hpp's policy; '"', '\\' and the control
// characters are escaped (\b \f \n \r \t, otherwise \u00xx in lower-case hex); numbers as nlohmann
// writes them (integers in full, doubles in their shortest round-trip form with ".0" when
// integral, NaN and infinities as null). A test holds the two paths byte for byte together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace talmora {

// A command result already written as JSON text. Record lists are written this way so that a
// list of 100,000 members is never held as JSON objects and as their text at the same time.
struct JsonText {
  std::string text;
};

// Appends `text` as a JSON string (quotes included), repairing invalid UTF-8.
void append_json_string(std::string& out, std::string_view text);
void append_json_int(std::string& out, int64_t value);
void append_json_double(std::string& out, double value);

}  // namespace talmora

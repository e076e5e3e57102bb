// Limits on JSON that arrives from outside (the command line, browser mode, the window).
//
// The parser builds every level of nesting and the encoder walks it again recursively, so a text
// of a few hundred kilobytes nested 100,000 deep would exhaust the stack. Texts are therefore
// measured before they are parsed, without recursion. The limits are far above what any real call
// needs: the deepest call (a list of records inside the request message) nests 4 levels, and the
// largest (the ids of every member of a very large club) stays below 5 MiB.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace talmora {

inline constexpr size_t kMaxJsonDepth = 64;
inline constexpr size_t kMaxArgumentBytes = 16 * 1024 * 1024;  // 16 MiB

// The German reason why `text` must not be parsed, or nullopt when it is within the limits.
std::optional<std::string> json_text_limit_error(std::string_view text);

// The same for a value that is already parsed (built in the program, or by the window's engine).
std::optional<std::string> json_value_limit_error(const Json& value);

// At most `max_bytes` of `text`, cut at a character boundary, with "…" when something was cut:
// for echoing caller-supplied text in messages.
std::string cut_for_message(std::string_view text, size_t max_bytes = 64);

}  // namespace talmora

/*
 * Checks JSON from outside against the size and nesting limits, and shortens caller text for
 * messages. json_text_limit_error scans raw text in one pass with a depth counter.
 * json_value_limit_error walks a parsed value with an explicit stack. Both give the same German
 * message when nesting passes kMaxJsonDepth.
 */
#include "core/json_limits.hpp"

#include <vector>

namespace talmora {

namespace {

std::string too_large_text() {
  return "Die Argumente sind zu groß (höchstens " +
         std::to_string(kMaxArgumentBytes / (1024 * 1024)) + " MiB)";
}

std::string too_deep_text() {
  return "Die Argumente sind zu tief verschachtelt (höchstens " + std::to_string(kMaxJsonDepth) +
         " Ebenen)";
}

}  // namespace

std::optional<std::string> json_text_limit_error(std::string_view text) {
  if (text.size() > kMaxArgumentBytes) return too_large_text();
  size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  // Brackets inside strings do not count, and a backslash escapes exactly the one character after
  // it, so a quoted text holding an escaped quote and a bracket adds no depth.
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // The first opener makes depth 1, so 64 nested levels pass and the 65th opener fails,
        // matching the parsed check where the root counts as 1.
        if (++depth > kMaxJsonDepth) return too_deep_text();
        break;
      case ']':
      case '}':
        // Unbalanced closers are the parser's to report.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> json_value_limit_error(const Json& value) {
  // Depth-first without recursion: each entry is a container and its depth.
  std::vector<std::pair<const Json*, size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth > kMaxJsonDepth) return too_deep_text();
    for (const Json& child : *v) {
      if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
  }
  return std::nullopt;
}

std::string cut_for_message(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // text[max_bytes] exists because the text is longer; when it is a continuation byte the cut
  // moves back to that character's first byte, so a two-byte ü straddling the limit is dropped
  // whole.
  size_t end = max_bytes;
  // Step back over continuation bytes so no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "…";
}

}  // namespace talmora

/*
 * Writes strings, integers and doubles as JSON text into a caller's buffer, in the form nlohmann's
 * dump gives. Strings are copied in runs of unchanged bytes, broken only where a byte must be
 * escaped or an ill-formed UTF-8 sequence replaced.
 */
#include "core/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "core/utf8.hpp"

namespace talmora {

namespace {

bool needs_escape(unsigned char c) {
  return c < 0x20 || c == '"' || c == '\\';
}

void append_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  size_t pos = 0;
  size_t run = 0;  // start of the bytes not yet copied; they need no change
  // Example: for a, newline, b the loop writes a, then \n, sets run to 2, and the final append
  // copies b.
  while (pos < text.size()) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      if (needs_escape(c)) {
        out.append(text.substr(run, pos - run));
        append_escape(out, c);
        run = pos + 1;
      }
      ++pos;
      continue;
    }
    size_t start = pos;
    // next_utf8_char advances pos past the sequence. A U+FFFD result from bytes that are not
    // themselves the encoded U+FFFD marks ill-formed input, which becomes one U+FFFD; a genuine
    // U+FFFD is copied with the run.
    if (next_utf8_char(text, pos) == kReplacementChar &&
        text.substr(start, pos - start) != kReplacementUtf8) {
      out.append(text.substr(run, start - run));
      out += kReplacementUtf8;
      run = pos;
    }
  }
  out.append(text.substr(run));
  out += '"';
}

void append_json_int(std::string& out, int64_t value) {
  // 24 bytes hold the longest int64, which is 20 characters with its minus sign.
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, static_cast<size_t>(end - buf));
}

void append_json_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // nlohmann's own shortest form, so the text matches what dump() writes.
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, static_cast<size_t>(end - buf));
}

}  // namespace talmora

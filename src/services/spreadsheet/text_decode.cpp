/*
 * Turns cell-text bytes of unknown encoding into UTF-8. decode_text returns valid UTF-8 unchanged;
 * otherwise a leading byte-order mark selects repaired UTF-8 or UTF-16 in either byte order, and
 * anything else is read as Windows-1252. Unpaired surrogates, an odd trailing byte and undefined
 * Windows-1252 bytes become the replacement character.
 */
#include "services/spreadsheet/text_decode.hpp"

#include <cstdint>

#include "core/utf8.hpp"

namespace talmora::spreadsheet {

namespace {

constexpr std::string_view kReplacement = kReplacementUtf8;

std::string decode_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> uint32_t {
    auto lo = static_cast<unsigned char>(bytes[little_endian ? i : i + 1]);
    auto hi = static_cast<unsigned char>(bytes[little_endian ? i + 1 : i]);
    return (static_cast<uint32_t>(hi) << 8) | lo;
  };
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    uint32_t u = unit(i);
    i += 2;
    // A high surrogate joins a following low one, e.g. D83D DE00: (0x3D << 10) + 0x200 + 0x10000 =
    // 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        uint32_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          i += 2;
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          continue;
        }
      }
      // The unit after a lone high surrogate is not consumed, so the loop decodes it on its own.
      out += kReplacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      append_utf8(out, u);
    }
  }
  if (i < bytes.size()) out += kReplacement;  // an odd trailing byte
  return out;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined positions.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string decode_cp1252(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 up grow to two or three UTF-8 bytes; the extra eighth is only a guess.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c < 0xA0) {
      uint16_t cp = kCp1252High[c - 0x80];
      if (cp == 0) {
        out += kReplacement;
      } else {
        append_utf8(out, cp);
      }
    } else {
      // Bytes 0xA0..0xFF equal their code points, e.g. 0xE4 becomes U+00E4.
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  return talmora::is_valid_utf8(bytes);
}

std::string sanitize_utf8(std::string_view bytes) {
  return repair_utf8(bytes);
}

std::string decode_text(std::string_view bytes) {
  // Validity is checked first, so a valid UTF-8 text keeps a leading mark.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  if (bytes.starts_with("\xEF\xBB\xBF")) return sanitize_utf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);
  return decode_cp1252(bytes);
}

}  // namespace talmora::spreadsheet

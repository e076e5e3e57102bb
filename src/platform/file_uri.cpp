/*
 * Builds the path part of a file: URI by percent-encoding the path's UTF-8 byte by byte, keeping
 * only ASCII letters, digits and the characters "/-_.~" as they are.
 */
#include "platform/file_uri.hpp"

namespace talmora::platform {

std::string percent_encode_path(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one, so a space (byte 0x20) becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace talmora::platform

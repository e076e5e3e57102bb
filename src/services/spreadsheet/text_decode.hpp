// Turning the bytes of a text file into UTF-8, whatever program wrote it.
//
// Valid UTF-8 is kept as it is. Otherwise a byte-order mark decides (UTF-8, UTF-16 LE or BE);
// without one the bytes are Windows-1252, the encoding German spreadsheet programs use for CSV.
// Sequences that cannot be decoded become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace talmora::spreadsheet {

bool is_valid_utf8(std::string_view bytes);

std::string decode_text(std::string_view bytes);

// Invalid UTF-8 sequences replaced by U+FFFD; valid text unchanged.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace talmora::spreadsheet

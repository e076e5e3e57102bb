/*
 * Folds text so that case, German umlauts and common Latin-1 accents do not matter, and splits
 * queries into words. It also registers the fold as the SQL function fold_search, so stored
 * columns and query words can be compared in the same folded form.
 */
#include "core/search.hpp"

#include <new>

#include "core/utf8.hpp"

namespace talmora {

namespace {

// The base letter of an accented small Latin-1 letter; 0 when it has none to drop.
char base_letter(char32_t c) {
  if (c >= 0xE0 && c <= 0xE5) return 'a';  // à..å (ä is written out before)
  if (c == 0xE7) return 'c';
  if (c >= 0xE8 && c <= 0xEB) return 'e';
  if (c >= 0xEC && c <= 0xEF) return 'i';
  if (c == 0xF1) return 'n';
  if (c >= 0xF2 && c <= 0xF6) return 'o';
  if (c >= 0xF9 && c <= 0xFC) return 'u';
  if (c == 0xFD || c == 0xFF) return 'y';
  return 0;
}

void fold_search_sql(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const unsigned char* text = sqlite3_value_text(argv[0]);
  int bytes = sqlite3_value_bytes(argv[0]);
  try {
    std::string folded = fold_for_search(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
    // SQLITE_TRANSIENT makes SQLite copy the text before folded is destroyed. An allocation
    // failure is reported to SQLite as out of memory instead of letting the exception leave the
    // callback.
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

}  // namespace

std::string fold_for_search(std::string_view text) {
  std::string lower = fold_case(text);
  std::string out;
  out.reserve(lower.size());
  for (std::size_t pos = 0; pos < lower.size();) {
    char32_t c = next_utf8_char(lower, pos);
    // ä, ö, ü and ß become two letters here. The continue skips base_letter, whose ranges would
    // otherwise turn ä into a, ö into o and ü into u.
    switch (c) {
      case 0xE4:
        out += "ae";
        continue;
      case 0xF6:
        out += "oe";
        continue;
      case 0xFC:
        out += "ue";
        continue;
      case 0xDF:
        out += "ss";
        continue;
      default:
        break;
    }
    if (char base = base_letter(c)) {
      out += base;
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::vector<std::string> search_words(std::string_view query) {
  std::vector<std::string> words;
  std::string word;
  // Splitting runs on the folded text. The separators are ASCII bytes, which never occur inside a
  // multi-byte UTF-8 character, so no word is cut. An empty or all-separator query gives no words.
  for (char c : fold_for_search(query)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

void register_search_functions(sqlite3* conn) {
  sqlite3_create_function_v2(conn, "fold_search", 1,
                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             fold_search_sql, nullptr, nullptr, nullptr);
}

}  // namespace talmora

#include "services/bank_directory.hpp"

#include <ktoblzcheck.h>

#include <utility>

#include "core/iban.hpp"

namespace talmora {

namespace {

// The library's texts are ISO 8859-15, which differs from Latin-1 in these eight code points:
// €, Š, š, Ž, ž, Œ, œ, Ÿ.
constexpr std::pair<unsigned char, char32_t> kLatin9[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

std::string latin9_to_utf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    char32_t cp = c;
    for (auto [byte, code_point] : kLatin9) {
      if (c == byte) cp = code_point;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string trim_right(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// Loaded once: the data file holds a few thousand banks and never changes while we run.
const AccountNumberCheck& directory() {
  static const AccountNumberCheck check;
  return check;
}

}  // namespace

std::optional<BankInfo> german_bank_for_iban(std::string_view iban) {
  std::string compact = normalize_iban(iban);
  // A German IBAN is DE, two check digits, the bank code (8 digits) and the account (10 digits).
  if (compact.size() != 22 || compact.compare(0, 2, "DE") != 0) return std::nullopt;
  if (check_iban(compact) != IbanCheck::kOk) return std::nullopt;
  std::string code = compact.substr(4, 8);

  const AccountNumberCheck& dir = directory();
  if (dir.bankCount() == 0) return std::nullopt;
  try {
    const AccountNumberCheck::Record& rec = dir.findBank(code);
    return BankInfo{code, trim_right(latin9_to_utf8(rec.bankName)),
                    trim_right(latin9_to_utf8(rec.location))};
  } catch (int) {
    // The library reports an unknown bank code by throwing an int.
    return std::nullopt;
  }
}

}  // namespace talmora

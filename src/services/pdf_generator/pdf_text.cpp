#include "services/pdf_generator/pdf_text.hpp"

#include <array>

#include "core/utf8.hpp"

namespace talmora::pdf {

std::string format_amount_eur(int64_t cents) {
  // Work on the magnitude as unsigned so that the most negative value has one too.
  bool negative = cents < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  uint64_t rest = magnitude % 100;
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 100);
  out += ',';
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  out += " EUR";
  return out;
}

std::string truncate_cell(std::string_view text, std::size_t limit, std::size_t keep) {
  if (text.size() < limit) return std::string(text);
  std::size_t cut = keep < text.size() ? keep : text.size();
  // Continuation bytes are 10xxxxxx: a cut before one would split its character.
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return std::string(text.substr(0, cut)) + "...";
}

namespace {

constexpr std::array<std::string_view, 20> kUnits = {
    "",         "ein",      "zwei",     "drei",     "vier",     "fünf",    "sechs",
    "sieben",   "acht",     "neun",     "zehn",     "elf",      "zwölf",   "dreizehn",
    "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};

constexpr std::array<std::string_view, 10> kTens = {
    "", "", "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};

}  // namespace

std::string number_to_german_words(uint64_t n) {
  if (n == 0) return "null";
  if (n < 20) return std::string(kUnits[n]);
  if (n < 100) {
    uint64_t units = n % 10;
    if (units == 0) return std::string(kTens[n / 10]);
    return std::string(kUnits[units]) + "und" + std::string(kTens[n / 10]);
  }
  if (n < 1000) {
    std::string out = std::string(kUnits[n / 100]) + "hundert";
    if (n % 100 != 0) out += number_to_german_words(n % 100);
    return out;
  }
  if (n < 1000000) {
    std::string out = number_to_german_words(n / 1000) + "tausend";
    if (n % 1000 != 0) out += number_to_german_words(n % 1000);
    return out;
  }
  return std::to_string(n);
}

namespace {

// Windows-1252 bytes 0x80..0x9F and the code points they stand for; 0 marks an unused byte.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a code point, or -1 when it has none.
int cp1252_byte(char32_t cp) {
  if (cp == 0) return -1;
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace

std::string utf8_to_cp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Ill-formed UTF-8 arrives as U+FFFD, which the encoding cannot hold either.
    int byte = cp1252_byte(next_utf8_char(utf8, pos));
    if (byte >= 0) out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace talmora::pdf

#include "services/pdf_generator/layout.hpp"

namespace talmora::pdf {

namespace {

std::string without_soft_hyphens(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s.find(kSoftHyphen, pos);
    out.append(s.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos));
    if (hit == std::string_view::npos) return out;
    pos = hit + kSoftHyphen.size();
  }
}

// Length of the UTF-8 character starting at `pos` (1 for a stray continuation byte).
std::size_t char_length(std::string_view s, std::size_t pos) {
  auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return pos + n <= s.size() ? n : s.size() - pos;
}

// Splits one word that is wider than `width` into lines; the last piece is returned, still open
// for the words that follow.
std::string break_word(std::string_view word, double width, const Measure& measure,
                       std::vector<std::string>& lines) {
  while (!word.empty() && measure(without_soft_hyphens(word)) > width) {
    // The last soft hyphen whose head, with its hyphen, still fits.
    std::size_t cut = std::string_view::npos;
    for (std::size_t hit = word.find(kSoftHyphen); hit != std::string_view::npos;
         hit = word.find(kSoftHyphen, hit + 1)) {
      if (hit == 0) continue;
      if (measure(without_soft_hyphens(word.substr(0, hit)) + "-") > width) break;
      cut = hit;
    }
    if (cut != std::string_view::npos) {
      lines.push_back(without_soft_hyphens(word.substr(0, cut)) + "-");
      word.remove_prefix(cut + kSoftHyphen.size());
      continue;
    }
    // No soft hyphen fits: as many whole characters as fit, at least one.
    std::size_t end = char_length(word, 0);
    while (end < word.size()) {
      std::size_t next = end + char_length(word, end);
      if (measure(without_soft_hyphens(word.substr(0, next))) > width) break;
      end = next;
    }
    lines.push_back(without_soft_hyphens(word.substr(0, end)));
    word.remove_prefix(end);
  }
  return without_soft_hyphens(word);
}

void wrap_paragraph(std::string_view text, double width, const Measure& measure,
                    std::vector<std::string>& lines) {
  const std::size_t before = lines.size();
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(pos, end - pos);
    pos = end;

    std::string visible = without_soft_hyphens(word);
    if (!line.empty() && measure(line + " " + visible) <= width) {
      line += " " + visible;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line = measure(visible) <= width ? visible : break_word(word, width, measure, lines);
  }
  if (!line.empty() || lines.size() == before) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view utf8, double width, const Measure& measure) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = utf8.find('\n', start);
    wrap_paragraph(utf8.substr(start, end == std::string_view::npos ? end : end - start), width,
                   measure, lines);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

}  // namespace talmora::pdf

/*
 * Reads a saved PDF back through poppler's command-line tools and its raw bytes. The constructor
 * does all parsing up front: page sizes and words come from pdftotext, bold runs from pdftohtml,
 * the title from pdfinfo, and layers and stroked segments from the file's decompressed streams.
 * The pdftotext pass must run first, because word baselines and pdftohtml's scale are derived from
 * its page sizes. The query methods only scan the stored vectors. Words use millimetres from the
 * bottom-left corner, and runs use points from the top-left corner.
 */
#include "pdf_reader.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace talmora::testing {

namespace {

// Points per millimetre, 72/25.4.
constexpr double kPtPerMm = 2.834646;
// poppler boxes a Helvetica word from ascent 0.718 to descent 0.207 of the font size.
constexpr double kAscent = 0.718;
constexpr double kDescent = 0.207;

// Decodes the five predefined XML entities poppler writes; any other entity is copied back
// unchanged.
std::string xml_unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    std::size_t end = s.find(';', i);
    std::string entity = s.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else
      out += "&" + entity + ";";
    i = end;
  }
  return out;
}

// Decompresses one stream with zlib, draining output in 16 KiB chunks until inflate stops
// returning Z_OK; only a complete stream counts, so uncompressed or damaged streams yield an empty
// string and are skipped by the content check below.
std::string inflate(const std::string& in) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace

// Each embedded quote closes the quoting, adds an escaped quote and reopens it, e.g. a'b becomes
// 'a'\''b'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A non-zero exit is recorded as a test failure, but whatever output was read is still returned.
std::string run_output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

PdfDoc::PdfDoc(const std::filesystem::path& path) {
  // The later pdfinfo check redirects stderr into the pipe and stdout to /dev/null, in that order,
  // so only error messages are captured and an empty result means no damage.
  const std::string quoted = shell_quote(path.string());

  // A reader must open the file without repairing it: poppler reports any damage on stderr.
  EXPECT_EQ(run_output("pdfinfo " + quoted + " 2>&1 >/dev/null"), "") << path;

  // Words and page sizes.
  std::string xml = run_output("pdftotext -bbox " + quoted + " -");
  static const std::regex kPage(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  static const std::regex kWord(
      R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">(.*)</word>)re");
  std::istringstream lines(xml);
  std::string line;
  std::smatch m;
  // poppler prints each page line before its words, so page_sizes_.back() is the current page and
  // pages() its 1-based number.
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, kPage)) {
      page_sizes_.emplace_back(std::stod(m[1]), std::stod(m[2]));
    } else if (std::regex_search(line, m, kWord)) {
      double x0 = std::stod(m[1]), y0 = std::stod(m[2]), x1 = std::stod(m[3]), y1 = std::stod(m[4]);
      // The box spans ascent plus descent, 0.925 of the font size: a 12 pt word is 11.1 pt high,
      // giving 12 back. The baseline lies 0.718 of the size below the box top.
      double size = (y1 - y0) / (kAscent + kDescent);
      double baseline_from_top = y0 + kAscent * size;
      double height = page_sizes_.back().second;
      words_.push_back({pages(), x0 / kPtPerMm, (height - baseline_from_top) / kPtPerMm, size,
                        x1 / kPtPerMm, xml_unescape(m[5])});
    }
  }

  // Text runs with their face. pdftohtml scales the page and rounds to whole units.
  std::string html = run_output("pdftohtml -xml -i -q -stdout " + quoted);
  static const std::regex kHtmlPage(R"re(<page number="(\d+)"[^>]* width="(\d+)")re");
  static const std::regex kText(
      R"re(<text top="(-?\d+)" left="(-?\d+)" width="\d+" height="(\d+)"[^>]*>(.*)</text>)re");
  static const std::regex kTag("<[^>]*>");
  std::istringstream hlines(html);
  int html_page = 0;
  // The ratio of pdftohtml's rounded page width to the real one; dividing its values by it turns
  // them back into points, e.g. a reported width of 893 on a 595.28 pt page gives 1.5.
  double scale = 1;
  while (std::getline(hlines, line)) {
    if (std::regex_search(line, m, kHtmlPage)) {
      html_page = std::stoi(m[1]);
      scale = std::stod(m[2]) / page_sizes_.at(html_page - 1).first;
    } else if (std::regex_search(line, m, kText)) {
      // A run is bold when its markup contains <b>; all tags are removed from the stored text.
      std::string inner = m[4];
      double top = std::stod(m[1]) / scale;
      runs_.push_back({html_page, std::stod(m[2]) / scale, top, top + std::stod(m[3]) / scale,
                       xml_unescape(std::regex_replace(inner, kTag, "")),
                       inner.find("<b>") != std::string::npos});
    }
  }

  title_ = run_output("pdfinfo " + quoted + " | sed -n 's/^Title: *//p'");
  if (!title_.empty() && title_.back() == '\n') title_.pop_back();

  // The raw file: layers and page content.
  std::ifstream in(path, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each optional content group's /Name gives one layer name, in file order.
  static const std::regex kOcg(R"re(/Type /OCG\s*/Name \(([^)]*)\))re");
  for (std::sregex_iterator it(raw.begin(), raw.end(), kOcg), end; it != end; ++it) {
    layers_.push_back((*it)[1]);
  }
  int content_page = 0;
  std::size_t pos = 0;
  // Finds stream bodies whose dictionary ends right before the keyword; 9 is the length of
  // ">>\nstream", and the end-of-line after the keyword, CRLF or LF, is skipped.
  while ((pos = raw.find(">>\nstream", pos)) != std::string::npos) {
    std::size_t start = pos + 9;
    if (raw.compare(start, 2, "\r\n") == 0)
      start += 2;
    else if (raw.compare(start, 1, "\n") == 0)
      start += 1;
    std::size_t stop = raw.find("endstream", start);
    if (stop == std::string::npos) break;
    std::string body = inflate(raw.substr(start, stop - start));
    pos = stop + 9;
    // Only streams that select a font or draw a line count as page content; counting them numbers
    // pages in the order the streams appear in the file.
    if (body.find(" Tf") == std::string::npos && body.find(" l\n") == std::string::npos) {
      continue;  // not page content
    }
    ++content_page;
    // A stream counts as layered only when it starts with the marked-content opener for /L1 and
    // ends with "EMC".
    if (body.rfind("/OC /L1 BDC\n", 0) == 0 && body.size() >= 4 &&
        body.compare(body.size() - 4, 4, "EMC\n") == 0) {
      ++layered_streams_;
    }
    static const std::regex kSegment(R"re(([\d.-]+) ([\d.-]+) m\n([\d.-]+) ([\d.-]+) l\nS)re");
    for (std::sregex_iterator it(body.begin(), body.end(), kSegment), end; it != end; ++it) {
      segments_.push_back({content_page, std::stod((*it)[1]), std::stod((*it)[2]),
                           std::stod((*it)[3]), std::stod((*it)[4])});
    }
  }
}

// Words are matched within 0.1 mm of the baseline and returned left to right.
std::vector<PdfWord> PdfDoc::words_on_line(int page, double y_mm) const {
  std::vector<PdfWord> out;
  for (const PdfWord& w : words_) {
    if (w.page == page && std::abs(w.y_mm - y_mm) < 0.1) out.push_back(w);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.x_mm < b.x_mm; });
  return out;
}

std::optional<PdfCell> PdfDoc::cell_at(int page, double x_mm, double y_mm) const {
  std::vector<PdfWord> line = words_on_line(page, y_mm);
  auto it = std::find_if(line.begin(), line.end(),
                         [&](const PdfWord& w) { return std::abs(w.x_mm - x_mm) < 0.1; });
  if (it == line.end()) return std::nullopt;
  PdfCell cell{it->text, it->size_pt};
  // A blank is 0.278 of the font size wide; a wider gap starts the next column.
  for (auto next = it + 1; next != line.end(); ++next) {
    // The gap runs from the previous word's right edge to this word's left edge. At 12 pt a blank
    // is about 3.3 pt and the limit is 4.8 pt, so a wider gap starts another cell.
    double gap_pt = (next->x_mm - (next - 1)->right_mm) * kPtPerMm;
    if (gap_pt > 0.4 * next->size_pt) break;
    cell.text += " " + next->text;
  }
  return cell;
}

std::string PdfDoc::page_text(int page) const {
  std::vector<PdfWord> ws;
  for (const PdfWord& w : words_) {
    if (w.page == page) ws.push_back(w);
  }
  // Higher baselines come first, since y grows upward; words on the same line go left to right,
  // and stable_sort keeps poppler's order for ties.
  std::stable_sort(ws.begin(), ws.end(), [](const auto& a, const auto& b) {
    if (std::abs(a.y_mm - b.y_mm) >= 0.1) return a.y_mm > b.y_mm;
    return a.x_mm < b.x_mm;
  });
  std::string out;
  for (const PdfWord& w : ws) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

std::optional<bool> PdfDoc::is_bold(int page, double x_mm, double y_mm,
                                    const std::string& text) const {
  // Converts the millimetre baseline to points from the top edge, the frame pdftohtml's runs use.
  double height = page_sizes_.at(page - 1).second;
  double baseline = height - y_mm * kPtPerMm;
  for (const Run& r : runs_) {
    // The left edge may be off by 1.5 pt and the bottom by 1 pt, which absorbs pdftohtml's
    // rounding to whole units; the first matching run decides.
    if (r.page == page && std::abs(r.left_pt - x_mm * kPtPerMm) < 1.5 && r.top_pt <= baseline &&
        baseline <= r.bottom_pt + 1 && r.text.rfind(text, 0) == 0) {
      return r.bold;
    }
  }
  return std::nullopt;
}

}  // namespace talmora::testing

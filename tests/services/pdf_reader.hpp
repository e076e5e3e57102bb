// Reads a written PDF back the way a user's reader would, through poppler's command-line tools,
// and exposes what was placed where: words with their baseline position in millimetres from the
// lower-left corner, bold runs, stroked line segments and the pages' layer names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talmora::testing {

struct PdfWord {
  int page = 0;  // 1-based
  double x_mm = 0;
  double y_mm = 0;     // baseline, from the bottom edge
  double size_pt = 0;  // font size derived from the word's box
  double right_mm = 0;
  std::string text;
};

struct PdfSegment {
  int page = 0;
  double x1_pt, y1_pt, x2_pt, y2_pt;
};

struct PdfCell {
  std::string text;
  double size_pt = 0;
};

class PdfDoc {
 public:
  explicit PdfDoc(const std::filesystem::path& path);

  int pages() const { return static_cast<int>(page_sizes_.size()); }
  // Page width and height in points.
  std::pair<double, double> page_size(int page) const { return page_sizes_.at(page - 1); }
  const std::vector<PdfWord>& words() const { return words_; }

  // The text that starts at (x, y) mm on `page` (within 0.1 mm): the word there and the words
  // that follow it on the same baseline at the distance of a blank. nullopt when nothing starts
  // there.
  std::optional<PdfCell> cell_at(int page, double x_mm, double y_mm) const;
  // Every word on `page` whose baseline lies within 0.1 mm of y.
  std::vector<PdfWord> words_on_line(int page, double y_mm) const;
  // All text of one page, words joined by blanks in reading order.
  std::string page_text(int page) const;

  // Whether poppler reads the text run that starts at (x, y) mm on `page` and begins with `text`
  // as bold (nullopt: no such run).
  std::optional<bool> is_bold(int page, double x_mm, double y_mm, const std::string& text) const;

  // Stroked segments from the page content ("x y m x y l S").
  const std::vector<PdfSegment>& segments() const { return segments_; }
  // Layer (optional content group) names in the order the file lists them.
  const std::vector<std::string>& layers() const { return layers_; }
  // How many page content streams are wholly wrapped in one layer's marked content.
  int layered_streams() const { return layered_streams_; }
  const std::string& title() const { return title_; }

 private:
  std::vector<std::pair<double, double>> page_sizes_;
  std::vector<PdfWord> words_;
  struct Run {
    int page;
    double left_pt, top_pt, bottom_pt;  // from the top-left corner
    std::string text;
    bool bold;
  };
  std::vector<Run> runs_;  // pdftohtml's text runs
  std::vector<PdfSegment> segments_;
  std::vector<std::string> layers_;
  int layered_streams_ = 0;
  std::string title_;
};

// Runs a shell command and returns its standard output; fails the test on a non-zero exit.
std::string run_output(const std::string& command);

// A path in single quotes for the shell.
std::string shell_quote(const std::string& s);

}  // namespace talmora::testing

// The page writer the printed reports draw with.
//
// Pages are A4 portrait. Text positions are millimetres from the lower-left corner (the left end
// of the baseline); line end points are points. Text is printed in the standard Helvetica faces
// (not embedded) with the Windows-1252 encoding; characters it cannot hold are left out. Every
// page carries one named layer (an optional content group), "Seite 1" for the first.
//
// The whole document is composed in memory; save() writes it only once it is complete. Every
// failure, of the PDF library or of the file system, is thrown as CommandError.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace talmora::pdf {

inline constexpr double kPtPerMm = 2.834646;
inline constexpr double kPageWidthMm = 210.0;
inline constexpr double kPageHeightMm = 297.0;

enum class BaseFont { Helvetica, HelveticaBold };

// A font registered with one document; valid while that document lives.
struct Font {
  void* handle = nullptr;
};

class Document {
 public:
  // A new document with one page and its layer "Seite 1"; `title` goes into the metadata.
  explicit Document(std::string_view title);
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Font add_font(BaseFont face);

  // One line of black text on the current page, neither wrapped nor clipped.
  void write_text(std::string_view utf8, double size_pt, double x_mm, double y_mm, Font font);
  // The printed width of one line in points: what write_text would cover at that size.
  double text_width_pt(std::string_view utf8, double size_pt, Font font) const;
  // One stroked segment on the current page in the default width and colour.
  void draw_line(double x1_pt, double y1_pt, double x2_pt, double y2_pt);
  // A further page with one layer of that name; later drawing goes to it.
  void add_page(std::string_view layer_name);

  int page_count() const;

  // The complete PDF file. Ends the document: nothing can be drawn afterwards.
  std::string serialise();
  // Writes the complete file to `path`, replacing an existing file whole or not at all
  // (write_file_bytes).
  void save(const std::filesystem::path& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talmora::pdf

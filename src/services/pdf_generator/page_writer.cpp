#include "services/pdf_generator/page_writer.hpp"

// libharu's document and page records are used directly for the layers (optional content),
// which its public interface does not offer; the headers expose them when HPDF_SHARED is unset.
#include <hpdf.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/utf8.hpp"
#include "services/file_io.hpp"
#include "services/pdf_generator/pdf_text.hpp"

namespace talmora::pdf {

namespace {

struct PdfError {
  HPDF_STATUS code = HPDF_OK;
  HPDF_STATUS detail = 0;
};

// Called by libharu instead of its default handling; the failure is turned into a CommandError
// by the caller once control is back in C++ (exceptions must not cross the C library).
void record_error(HPDF_STATUS code, HPDF_STATUS detail, void* user_data) {
  auto* error = static_cast<PdfError*>(user_data);
  if (error->code == HPDF_OK) *error = {code, detail};
}

std::string error_text(PdfError e) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "PDF konnte nicht erstellt werden (libharu-Fehler 0x%04X/%u)",
                static_cast<unsigned>(e.code), static_cast<unsigned>(e.detail));
  return buf;
}

// A number for a content stream: `ticks` ten-thousandths, as few digits as that takes.
void append_ticks(std::string& out, int64_t ticks) {
  if (ticks < 0) {
    out += '-';
    ticks = -ticks;
  }
  out += std::to_string(ticks / 10000);
  int64_t fraction = ticks % 10000;
  if (fraction == 0) return;
  char digits[5] = {
      '.', static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
      static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
  size_t n = 5;
  while (digits[n - 1] == '0') --n;
  out.append(digits, n);
}

// A PDF literal string: the brackets and the backslash escaped, and line ends, which a reader
// would otherwise turn into a plain line feed.
void append_literal(std::string& out, std::string_view bytes) {
  out += '(';
  for (char c : bytes) {
    switch (c) {
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  out += ')';
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
  }
  return true;
}

}  // namespace

struct Document::Impl {
  PdfError error;
  HPDF_Doc pdf = nullptr;
  HPDF_Page page = nullptr;
  HPDF_Array ocgs = nullptr;   // every layer, in page order
  HPDF_Array order = nullptr;  // the order a reader lists them in
  int pages = 0;
  bool layer_open = false;
  bool finished = false;
  // Consecutive texts of a page share one text object, and the font is set only when it
  // changes: a page of a long list is then one BT ... ET with a move and a string per cell
  // rather than five operators each, which is about half the bytes to write and to compress.
  bool text_open = false;
  HPDF_Font text_font = nullptr;  // the font and size last set on this page
  double text_size = 0;
  // The start of the current line in the open text object as a reader computes it: the sum of
  // the moves written so far, in ten-thousandths of a point, so that rounding never adds up.
  int64_t line_x = 0;
  int64_t line_y = 0;
  std::string text_ops;  // reused for each text's operators

  ~Impl() {
    if (pdf) HPDF_Free(pdf);
  }

  // Throws the first recorded failure of the library, if any.
  void check() {
    PdfError e = error;
    if (e.code == HPDF_OK && pdf) {
      e = {HPDF_GetError(pdf), HPDF_GetErrorDetail(pdf)};
    }
    if (e.code != HPDF_OK) throw CommandError(error_text(e));
  }
  void check(HPDF_STATUS status) {
    check();
    if (status != HPDF_OK) throw CommandError(error_text({status, 0}));
  }
  template <typename T>
  T* require(T* object) {
    check();
    if (object == nullptr) throw CommandError(error_text({HPDF_FAILD_TO_ALLOC_MEM, 0}));
    return object;
  }

  // A PDF text string: literal for plain ASCII, otherwise UTF-16BE with its byte-order mark.
  void* text_string(std::string_view utf8) {
    if (is_ascii(utf8)) {
      return require(HPDF_String_New(pdf->mmgr, std::string(utf8).c_str(), nullptr));
    }
    std::vector<HPDF_BYTE> bytes = {0xFE, 0xFF};
    std::size_t pos = 0;
    while (pos < utf8.size()) {
      char32_t cp = next_utf8_char(utf8, pos);
      auto unit = [&](char32_t u) {
        bytes.push_back(static_cast<HPDF_BYTE>(u >> 8));
        bytes.push_back(static_cast<HPDF_BYTE>(u & 0xFF));
      };
      if (cp >= 0x10000) {
        cp -= 0x10000;
        unit(0xD800 + (cp >> 10));
        unit(0xDC00 + (cp & 0x3FF));
      } else {
        unit(cp);
      }
    }
    return require(HPDF_Binary_New(pdf->mmgr, bytes.data(), static_cast<HPDF_UINT>(bytes.size())));
  }

  // Marks everything drawn on the current page as content of one optional content group.
  void open_layer(std::string_view name) {
    HPDF_Dict ocg = require(HPDF_Dict_New(pdf->mmgr));
    check(HPDF_Xref_Add(pdf->xref, ocg));
    check(HPDF_Dict_AddName(ocg, "Type", "OCG"));
    check(HPDF_Dict_Add(ocg, "Name", text_string(name)));
    check(HPDF_Array_Add(ocgs, ocg));
    check(HPDF_Array_Add(order, ocg));

    HPDF_Dict resources = require(
        static_cast<HPDF_Dict>(HPDF_Page_GetInheritableItem(page, "Resources", HPDF_OCLASS_DICT)));
    HPDF_Dict properties = require(HPDF_Dict_New(pdf->mmgr));
    check(HPDF_Dict_Add(resources, "Properties", properties));
    check(HPDF_Dict_Add(properties, "L1", ocg));

    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    check(HPDF_Stream_WriteStr(attr->stream, "/OC /L1 BDC\n"));
    layer_open = true;
  }

  void end_text() {
    if (!text_open) return;
    text_open = false;
    check(HPDF_Page_EndText(page));
  }

  void close_layer() {
    end_text();
    if (!layer_open) return;
    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    check(HPDF_Stream_WriteStr(attr->stream, "EMC\n"));
    layer_open = false;
  }

  void new_page(std::string_view layer_name) {
    close_layer();
    page = require(HPDF_AddPage(pdf));
    text_font = nullptr;
    check(HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(kPageWidthMm * kPtPerMm)));
    check(HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(kPageHeightMm * kPtPerMm)));
    ++pages;
    open_layer(layer_name);
  }

  void require_open() const {
    if (finished) throw CommandError("PDF-Dokument ist bereits abgeschlossen");
  }
};

Document::Document(std::string_view title) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  // No memory pool: the library's pool hands out its small objects without aligning them,
  // which the structures it then places there do not allow.
  d.pdf = HPDF_New(record_error, &d.error);
  if (d.pdf == nullptr) throw CommandError(error_text({HPDF_FAILD_TO_ALLOC_MEM, 0}));
  d.check(HPDF_SetCompressionMode(d.pdf, HPDF_COMP_ALL));
  // Optional content needs PDF 1.5.
  d.pdf->pdf_version = HPDF_VER_15;

  d.check(HPDF_SetInfoAttr(d.pdf, HPDF_INFO_TITLE, "-"));  // creates the info dictionary
  d.check(HPDF_Dict_Add(d.pdf->info, "Title", d.text_string(title)));

  d.ocgs = d.require(HPDF_Array_New(d.pdf->mmgr));
  d.order = d.require(HPDF_Array_New(d.pdf->mmgr));
  HPDF_Dict properties = d.require(HPDF_Dict_New(d.pdf->mmgr));
  HPDF_Dict config = d.require(HPDF_Dict_New(d.pdf->mmgr));
  d.check(HPDF_Dict_Add(d.pdf->catalog, "OCProperties", properties));
  d.check(HPDF_Dict_Add(properties, "OCGs", d.ocgs));
  d.check(HPDF_Dict_Add(properties, "D", config));
  d.check(HPDF_Dict_Add(config, "Order", d.order));

  d.new_page("Seite 1");
}

Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Font Document::add_font(BaseFont face) {
  impl_->require_open();
  const char* name = face == BaseFont::Helvetica ? "Helvetica" : "Helvetica-Bold";
  HPDF_Font font = HPDF_GetFont(impl_->pdf, name, "WinAnsiEncoding");
  return Font{impl_->require(font)};
}

void Document::write_text(std::string_view utf8, double size_pt, double x_mm, double y_mm,
                          Font font) {
  Impl& d = *impl_;
  d.require_open();
  std::string bytes = utf8_to_cp1252(utf8);
  if (bytes.empty()) return;
  if (!d.text_open) {
    d.check(HPDF_Page_BeginText(d.page));
    d.text_open = true;
    d.line_x = d.line_y = 0;
  }
  auto face = static_cast<HPDF_Font>(font.handle);
  if (face != d.text_font || size_pt != d.text_size) {
    d.check(HPDF_Page_SetFontAndSize(d.page, face, static_cast<HPDF_REAL>(size_pt)));
    d.text_font = face;
    d.text_size = size_pt;
  }
  // The move and the string are written here rather than through the library's text call,
  // which clears a scratch buffer byte by byte for every number and string it writes.
  auto x = static_cast<int64_t>(std::llround(x_mm * kPtPerMm * 10000));
  auto y = static_cast<int64_t>(std::llround(y_mm * kPtPerMm * 10000));
  std::string& ops = d.text_ops;
  ops.clear();
  append_ticks(ops, x - d.line_x);
  ops += ' ';
  append_ticks(ops, y - d.line_y);
  ops += " Td\n";
  append_literal(ops, bytes);
  ops += " Tj\n";
  d.line_x = x;
  d.line_y = y;
  auto* attr = static_cast<HPDF_PageAttr>(d.page->attr);
  d.check(HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(ops.data()),
                            static_cast<HPDF_UINT>(ops.size())));
}

double Document::text_width_pt(std::string_view utf8, double size_pt, Font font) const {
  std::string bytes = utf8_to_cp1252(utf8);
  if (bytes.empty()) return 0;
  HPDF_TextWidth width = HPDF_Font_TextWidth(static_cast<HPDF_Font>(font.handle),
                                             reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                             static_cast<HPDF_UINT>(bytes.size()));
  impl_->check();
  // The width comes in thousandths of the font size.
  return static_cast<double>(width.width) * size_pt / 1000.0;
}

void Document::draw_line(double x1_pt, double y1_pt, double x2_pt, double y2_pt) {
  Impl& d = *impl_;
  d.require_open();
  d.end_text();
  d.check(HPDF_Page_MoveTo(d.page, static_cast<HPDF_REAL>(x1_pt), static_cast<HPDF_REAL>(y1_pt)));
  d.check(HPDF_Page_LineTo(d.page, static_cast<HPDF_REAL>(x2_pt), static_cast<HPDF_REAL>(y2_pt)));
  d.check(HPDF_Page_Stroke(d.page));
}

void Document::add_page(std::string_view layer_name) {
  impl_->require_open();
  impl_->new_page(layer_name);
}

int Document::page_count() const {
  return impl_->pages;
}

std::string Document::serialise() {
  Impl& d = *impl_;
  d.require_open();
  d.close_layer();
  d.finished = true;
  d.check(HPDF_SaveToStream(d.pdf));
  HPDF_UINT32 size = HPDF_GetStreamSize(d.pdf);
  d.check();
  std::string bytes(size, '\0');
  d.check(HPDF_GetContents(d.pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size));
  bytes.resize(size);
  return bytes;
}

void Document::save(const std::filesystem::path& path) {
  write_file_bytes(path, serialise());
}

}  // namespace talmora::pdf

// XLSX through libzip and libxml2, without liborcus: the Windows build's XLSX reader (liborcus
// needs Boost), and on Linux a second reader the tests hold against liborcus on every fixture.
//
// The package: xl/workbook.xml names the sheets in order; the first one's relationship id leads
// through xl/_rels/workbook.xml.rels to its part (targets relative to xl/ or absolute, as
// openpyxl writes them). Shared strings, the cell formats (styles.xml: cellXfs and numFmts) and
// the 1904 date system (workbookPr date1904) come from the parts the workbook's relationships
// name. Cells become texts as the liborcus reader makes them: shared, inline and formula strings
// as they are (rich-text runs joined, phonetic runs left out), numbers with a date or time
// format as dates or times, other numbers as number_text, booleans "WAHR"/"FALSCH", error
// values empty; rows that hold no text are left out. Cells and rows without a reference follow
// the one before them.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "services/spreadsheet/xlsx_package.hpp"

namespace talmora::spreadsheet::detail {

namespace {

// kRelNs qualifies the r:id of a sheet element, and the three relationship types find the
// workbook, its shared strings and its styles.
constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kSharedStringsType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr const char* kStylesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
// SpreadsheetML's limits: 16,384 columns (A to XFD) and 1,048,576 rows.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
// Parsers never reach the network, and their errors and warnings stay off the console.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Returns nullopt when the entry is absent, its size is unknown, or reading falls short. An
// oversized declared size throws before the buffer is allocated.
std::optional<std::string> read_entry(zip_t* z, const std::string& name) {
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
  if (st.size > kMaxUnpackedBytes) throw OpenError("Die Datei ist entpackt größer als 256 MB");
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen(z, name.c_str(), 0), zip_fclose);
  if (!f) return std::nullopt;
  std::string data(static_cast<size_t>(st.size), '\0');
  zip_int64_t n = zip_fread(f.get(), data.data(), st.size);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) return std::nullopt;
  // No part of a workbook has a document type; one that declares entities could expand a few
  // bytes into gigabytes.
  if (data.find("<!DOCTYPE") != std::string::npos || data.find("<!ENTITY") != std::string::npos) {
    throw SheetReadError(
        "Die Datei enthält eine Dokumenttyp-Deklaration (<!DOCTYPE>), die in XLSX-Dateien nicht "
        "vorkommt, und wird nicht gelesen");
  }
  return data;
}

// A null Doc stands for an absent or unparsable part, and every caller below accepts a null
// document.
Doc parse(const std::optional<std::string>& xml) {
  if (!xml) return Doc(nullptr, xmlFreeDoc);
  return Doc(
      xmlReadMemory(xml->data(), static_cast<int>(xml->size()), nullptr, nullptr, kXmlOptions),
      xmlFreeDoc);
}

// An absent attribute gives "". With `ns`, matching is by namespace URI, not prefix.
std::string attr(xmlNode* n, const char* name, const char* ns = nullptr) {
  xmlChar* v = ns ? xmlGetNsProp(n, BAD_CAST name, BAD_CAST ns) : xmlGetProp(n, BAD_CAST name);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

// Accepts null, so calls such as child(child(root, ...)) can be chained without checks.
bool named(xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// The first element child with this local name; null when `parent` is null or has none.
xmlNode* child(xmlNode* parent, const char* name) {
  for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
    if (named(n, name)) return n;
  }
  return nullptr;
}

std::string folder_of(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string rels_of(const std::string& part) {
  return folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
}

// A target resolved against the folder of its source part, as a package path without "/".
std::string resolve(const std::string& folder, const std::string& target) {
  // For example, folder "xl/" and "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml".
  // "/xl/styles.xml" ignores the folder, and ".." removes the previous segment, never going above
  // the root.
  std::string joined = target.starts_with("/") ? target.substr(1) : folder + target;
  std::vector<std::string> parts;
  size_t start = 0;
  // `<=` takes the segment after the last slash too. Empty and "." segments are dropped.
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// The target of the relationship with this type or this id; empty when there is none.
std::string target_of(xmlDoc* rels, const std::string& folder, const char* type,
                      const std::string& id) {
  xmlNode* root = rels ? xmlDocGetRootElement(rels) : nullptr;
  for (xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
    // External relationships point outside the package and are never followed.
    if (!named(n, "Relationship") || attr(n, "TargetMode") == "External") continue;
    // The first match wins; a null `type` or an empty `id` never matches.
    if ((type && attr(n, "Type") == type) || (!id.empty() && attr(n, "Id") == id)) {
      return resolve(folder, attr(n, "Target"));
    }
  }
  return {};
}

// The text of the <t> elements below `n`, phonetic runs (rPh) left out.
void collect_text(xmlNode* n, std::string& out) {
  // Recurses through every element except rPh, so the runs of a rich-text string, each <r><t>, are
  // joined in document order.
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
    if (named(c, "rPh")) continue;
    if (named(c, "t")) {
      xmlChar* t = xmlNodeGetContent(c);
      if (t) out += reinterpret_cast<const char*>(t);
      xmlFree(t);
    } else if (c->type == XML_ELEMENT_NODE) {
      collect_text(c, out);
    }
  }
}

// One text per <si>, empty ones included, so a cell's shared-string index is the position in the
// vector.
std::vector<std::string> shared_strings(xmlDoc* doc) {
  std::vector<std::string> out;
  xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  for (xmlNode* si = root ? root->children : nullptr; si; si = si->next) {
    if (!named(si, "si")) continue;
    std::string text;
    collect_text(si, text);
    out.push_back(std::move(text));
  }
  return out;
}

// Anything but 1 to 9 decimal digits gives `fallback`, so strtoul never overflows. "12", for
// example, gives 12, while "-1", "1.0" and "" give the fallback.
size_t to_size(const std::string& s, size_t fallback = 0) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) {
    return fallback;
  }
  return static_cast<size_t>(std::strtoul(s.c_str(), nullptr, 10));
}

// `codes` holds the workbook's own number formats by id, and `xf_format` holds the number format
// id of each cellXfs entry in order, the index a cell's "s" attribute refers to.
struct Styles {
  std::unordered_map<size_t, std::string> codes;
  std::vector<size_t> xf_format;

  // A null document leaves both tables empty, and every cell then counts as a plain number.
  explicit Styles(xmlDoc* doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    size_t position = 0;
    for (xmlNode* f = child(child(root, "numFmts"), "numFmt"); f; f = f->next) {
      if (!named(f, "numFmt")) continue;
      // Formats without their own identifier are referred to by their position.
      codes[to_size(attr(f, "numFmtId"), position)] = attr(f, "formatCode");
      ++position;
    }
    for (xmlNode* x = child(child(root, "cellXfs"), "xf"); x; x = x->next) {
      // Every <xf> is pushed, even one without numFmtId (id 0), so positions match the style
      // indices.
      if (named(x, "xf")) xf_format.push_back(to_size(attr(x, "numFmtId")));
    }
  }

  // An xf index outside cellXfs counts as a plain number. A format the workbook defines itself
  // takes precedence over the built-in meaning of the same id.
  FormatKind kind_of_xf(size_t xf) const {
    if (xf >= xf_format.size()) return FormatKind::number;
    size_t id = xf_format[xf];
    auto it = codes.find(id);
    if (it != codes.end()) return format_code_kind(it->second);
    return builtin_format_kind(id);
  }
};

// "B7" -> column 1, row 7 (1-based row; 0 when absent); false when unreadable.
bool cell_reference(const std::string& ref, int& col, int& row) {
  int c = 0, r = 0;
  size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    c = c * 26 + (ref[i] - 'A' + 1);
    if (c > kMaxColumns) return false;
  }
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
    r = r * 10 + (ref[i] - '0');
    if (r > kMaxRows) return false;
  }
  if (i != ref.size() || c == 0) return false;
  col = c - 1;
  row = r;
  return true;
}

// Turns one sheet's XML stream into a Sheet. Cells are gathered into rows keyed by row number, in
// the order each row first appears, and rows whose texts are all empty are dropped at the end. One
// instance serves one run().
class SheetReader {
 public:
  SheetReader(xmlTextReaderPtr r, const std::vector<std::string>& strings, const Styles& styles,
              bool date1904)
      : r_(r), strings_(strings), styles_(styles), date1904_(date1904) {}

  Sheet run() {
    int rc;
    // Self-closing elements produce no end event, so <row/> and <c/> are ended as soon as they
    // start.
    while ((rc = xmlTextReaderRead(r_)) == 1) {
      int type = xmlTextReaderNodeType(r_);
      const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r_));
      if (type == XML_READER_TYPE_ELEMENT) {
        bool empty = xmlTextReaderIsEmptyElement(r_);
        if (std::strcmp(name, "row") == 0) {
          start_row();
          if (empty) end_row();
        } else if (std::strcmp(name, "c") == 0) {
          start_cell();
          if (empty) end_cell();
        } else if (in_cell_ && (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0)) {
          // A <t> inside a phonetic run does not collect text; a <t> or <v> outside a cell is
          // ignored.
          if (std::strcmp(name, "t") == 0 && phonetic_ == 0) in_text_ = !empty;
          if (std::strcmp(name, "v") == 0) in_value_ = !empty;
        } else if (in_cell_ && std::strcmp(name, "rPh") == 0 && !empty) {
          ++phonetic_;
        }
      } else if (type == XML_READER_TYPE_END_ELEMENT) {
        if (std::strcmp(name, "row") == 0) {
          end_row();
        } else if (std::strcmp(name, "c") == 0) {
          end_cell();
        } else if (std::strcmp(name, "v") == 0) {
          in_value_ = false;
        } else if (std::strcmp(name, "t") == 0) {
          in_text_ = false;
        } else if (std::strcmp(name, "rPh") == 0 && phonetic_ > 0) {
          --phonetic_;
        } else if (std::strcmp(name, "sheetData") == 0) {
          // Reading stops at the end of sheetData; merge ranges, print settings and the like are
          // never parsed.
          break;
        }
      } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                 type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_CDATA) {
        const char* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(r_));
        if (v && in_value_) value_ += v;
        if (v && in_text_) inline_ += v;
      }
    }
    // A negative rc is an XML error. A break at sheetData leaves rc at 1 and is not an error.
    if (rc < 0) throw SheetReadError("Das Tabellenblatt ist beschädigt (kein gültiges XML)");
    Sheet sheet;
    for (auto& [number, cells] : rows_) {
      bool any = false;
      for (const auto& c : cells) any = any || !c.empty();
      // Each kept row takes its cells by move; rows_ is not used after this.
      if (any) sheet.rows.push_back(SheetRow{number, std::move(cells)});
    }
    return sheet;
  }

 private:
  std::string attribute(const char* name) {
    xmlChar* v = xmlTextReaderGetAttribute(r_, BAD_CAST name);
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
  }

  // A valid "r" sets the row, otherwise it follows the previous one: after r="5", a <row> without
  // "r" becomes 6. Columns start again at -1, so the first cell without a reference is column 0.
  void start_row() {
    std::string r = attribute("r");
    size_t n = to_size(r, 0);
    row_ = (n >= 1 && n <= static_cast<size_t>(kMaxRows)) ? static_cast<int>(n) : row_ + 1;
    if (row_ > kMaxRows) throw SheetReadError("Das Tabellenblatt hat zu viele Zeilen");
    col_ = -1;
    in_row_ = true;
  }
  void end_row() { in_row_ = false; }

  void start_cell() {
    // Without a reference, a cell takes the next column. Outside any <row> it starts a row after
    // the last one.
    int col = col_ + 1, row = in_row_ ? row_ : row_ + 1;
    int c = 0, r = 0;
    if (cell_reference(attribute("r"), c, r)) {
      col = c;
      // A reference without digits ("C") keeps the row just chosen, and one with digits places the
      // cell in that row, even a different one from the enclosing <row>.
      if (r > 0) row = r;
    }
    // Only a cell outside a <row> moves row_; inside a row, row_ stays the row's own number.
    if (!in_row_) row_ = row;
    if (col >= kMaxColumns) throw SheetReadError("Das Tabellenblatt hat zu viele Spalten");
    cell_row_ = row;
    col_ = col;
    type_ = attribute("t");
    // A missing or invalid "s" gives xf 0, the default cell format.
    xf_ = to_size(attribute("s"));
    value_.clear();
    inline_.clear();
    in_cell_ = true;
  }

  void end_cell() {
    // Guards against a </c> with no matching start, for example a second end after a self-closing
    // cell.
    if (!in_cell_) return;
    in_cell_ = in_value_ = in_text_ = false;
    phonetic_ = 0;
    std::string text = cell_text();
    // A cell with a value takes its place in the row even when its text is empty.
    bool has_value = type_ == "inlineStr" || (type_ != "e" && !value_.empty());
    if (text.empty() && !has_value) return;
    std::vector<std::string>& cells = row_cells(cell_row_);
    auto c = static_cast<size_t>(col_);
    if (c >= cells.size()) {
      // Padding counts toward the limit: a first cell in column C of an empty row adds 3 slots.
      cell_count_ += c + 1 - cells.size();
      if (cell_count_ > kMaxCells) {
        throw SheetReadError("Das Tabellenblatt hat mehr als 2 Millionen Zellen");
      }
      cells.resize(c + 1);
    }
    cells[c] = std::move(text);
  }

  std::vector<std::string>& row_cells(int row) {
    // Cells of the row being read land in the last entry; a cell that names an earlier row is
    // added to that row's existing entry, or starts a new one.
    if (rows_.empty() || rows_.back().first != row) {
      // Rows normally come in order; one out of order is looked up.
      for (auto& [number, cells] : rows_) {
        if (number == row) return cells;
      }
      rows_.emplace_back(row, std::vector<std::string>{});
    }
    return rows_.back().second;
  }

  std::string cell_text() const {
    if (type_ == "s") {
      // A missing or invalid index falls back to strings_.size(), which is out of range and gives
      // an empty text.
      size_t i = to_size(trim(value_), strings_.size());
      return i < strings_.size() ? sanitize_utf8(strings_[i]) : std::string();
    }
    if (type_ == "inlineStr") return sanitize_utf8(inline_);
    if (type_ == "str") return sanitize_utf8(value_);
    if (type_ == "e") return {};
    if (type_ == "b") {
      std::string v = trim(value_);
      if (v.empty()) return {};
      // Any value other than "1" or "true" reads as FALSCH, so "0" and "false" both do.
      return v == "1" || v == "true" ? "WAHR" : "FALSCH";
    }
    // An ISO date cell keeps its text as written.
    if (type_ == "d") return sanitize_utf8(value_);
    std::string v = trim(value_);
    if (v.empty()) return {};
    char* end = nullptr;
    double number = std::strtod(v.c_str(), &end);
    // A value strtod cannot read to the end, such as "12abc", is kept as sanitized text rather
    // than turned into a number.
    if (end != v.c_str() + v.size()) return sanitize_utf8(v);
    switch (styles_.kind_of_xf(xf_)) {
      case FormatKind::date: {
        // The serial number counts days from 1904-01-01 or from 1899-12-30, depending on the
        // workbook's date system. When no date text can be made, the plain number is shown
        // instead.
        auto d = date1904_ ? serial_date_text(number, 1904, 1, 1)
                           : serial_date_text(number, 1899, 12, 30);
        if (d) return *d;
        break;
      }
      case FormatKind::time:
        if (auto t = serial_time_text(number)) return *t;
        break;
      case FormatKind::number:
        break;
    }
    // Numbers without a date or time format, and date or time values that could not be converted,
    // go through number_text.
    return number_text(number);
  }

  xmlTextReaderPtr r_;
  const std::vector<std::string>& strings_;
  const Styles& styles_;
  bool date1904_;
  // Row number and its cells, in the order each row first appeared.
  std::vector<std::pair<int, std::vector<std::string>>> rows_;
  // row_ is the current row (1-based), col_ the last column used (0-based), cell_row_ the row of
  // the open cell, and phonetic_ the depth of nested rPh elements.
  int row_ = 0, col_ = -1, cell_row_ = 0, phonetic_ = 0;
  bool in_row_ = false, in_cell_ = false, in_value_ = false, in_text_ = false;
  // cell_count_ counts every slot created across all rows, padding included, against kMaxCells.
  size_t xf_ = 0, cell_count_ = 0;
  std::string type_, value_, inline_;
};

}  // namespace

Sheet read_xlsx_package(const std::filesystem::path& path) {
  int error = 0;
  // zip_discard on every way out, since the archive is only read.
  zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    throw OpenError("Die Datei ist keine gültige XLSX-Datei (kein lesbares ZIP-Archiv)");
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, zip_discard);

  // A package without root relationships, or whose relationships name no workbook, falls back to
  // the usual location.
  Doc root_rels = parse(read_entry(archive, "_rels/.rels"));
  std::string workbook = target_of(root_rels.get(), "", kOfficeDocument, "");
  if (workbook.empty()) workbook = "xl/workbook.xml";
  Doc book = parse(read_entry(archive, workbook));
  // A missing or unparsable workbook part is an open error, not an empty sheet.
  if (!book) throw OpenError("Die Datei ist keine gültige XLSX-Datei (die Arbeitsmappe fehlt)");
  Doc book_rels = parse(read_entry(archive, rels_of(workbook)));
  std::string folder = folder_of(workbook);

  xmlNode* book_root = xmlDocGetRootElement(book.get());
  std::string date1904 = attr(child(book_root, "workbookPr"), "date1904");
  // Only the first sheet is read. A workbook with no <sheet>, or whose first sheet's part cannot
  // be found or read, counts as having no sheets.
  xmlNode* first = child(child(book_root, "sheets"), "sheet");
  if (!first) throw NoSheetsError();
  std::string sheet_part = target_of(book_rels.get(), folder, nullptr, attr(first, "id", kRelNs));
  std::optional<std::string> sheet_xml =
      sheet_part.empty() ? std::nullopt : read_entry(archive, sheet_part);
  if (!sheet_xml) throw NoSheetsError();

  Doc strings_doc(nullptr, xmlFreeDoc);
  if (std::string p = target_of(book_rels.get(), folder, kSharedStringsType, ""); !p.empty()) {
    strings_doc = parse(read_entry(archive, p));
  }
  std::vector<std::string> strings = shared_strings(strings_doc.get());
  // Only the extracted strings and the format tables are kept; each parsed tree is freed before
  // the sheet is streamed.
  strings_doc.reset();
  Doc styles_doc(nullptr, xmlFreeDoc);
  if (std::string p = target_of(book_rels.get(), folder, kStylesType, ""); !p.empty()) {
    styles_doc = parse(read_entry(archive, p));
  }
  Styles styles(styles_doc.get());
  styles_doc.reset();

  xmlTextReaderPtr r = xmlReaderForMemory(sheet_xml->data(), static_cast<int>(sheet_xml->size()),
                                          sheet_part.c_str(), nullptr, kXmlOptions);
  if (r == nullptr) throw SheetReadError("Das Tabellenblatt ist nicht lesbar");
  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader(r, xmlFreeTextReader);
  // `reader` stays alive until run() returns, since SheetReader only borrows the pointer.
  return SheetReader(r, strings, styles, is_date1904(date1904)).run();
}

}  // namespace talmora::spreadsheet::detail

// ODS through libzip and libxml2: content.xml read as a stream.
//
// What an OpenDocument sheet stores and how it becomes cell texts:
// - a row or cell stored once with table:number-rows-repeated / table:number-columns-repeated
//   stands for that many rows or cells (programs write the empty rest of a sheet this way, so
//   empty rows only move the row number on);
// - text cells: the paragraphs (text:p, text:h) joined by line breaks; <text:s text:c="n"/> is n
//   spaces, <text:tab/> a tab, <text:line-break/> a line break; runs of white space in the XML
//   itself count as one space, as the format prescribes; annotations are not cell text;
// - float, percentage and currency cells: office:value as number_text; date cells:
//   office:date-value as YYYY-MM-DD (with the time when not midnight); booleans "WAHR"/"FALSCH";
//   any other type (time) as the text shown.
// Only the first table is read; parsing stops at its end.
#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files.hpp"
#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"

namespace talmora::spreadsheet::detail {

namespace {

constexpr const char* kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

std::string read_content(const std::filesystem::path& path) {
  int error = 0;
  zip_t* archive = zip_open(platform::c_path(path).c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    throw OpenError("Die Datei ist keine gültige ODS-Datei (kein lesbares ZIP-Archiv)");
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, zip_discard);
  zip_stat_t st;
  if (zip_stat(archive, "content.xml", 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    throw OpenError("Die Datei ist keine gültige ODS-Datei (content.xml fehlt)");
  }
  if (st.size > kMaxUnpackedBytes) {
    throw OpenError("Die Datei ist entpackt größer als 256 MB und wird nicht gelesen");
  }
  zip_file_t* f = zip_fopen(archive, "content.xml", 0);
  if (f == nullptr) {
    // Encrypted packages (a password in the office program) end here.
    throw OpenError(std::string("content.xml ist nicht lesbar: ") + zip_strerror(archive));
  }
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(f, zip_fclose);
  std::string data(static_cast<size_t>(st.size), '\0');
  zip_int64_t n = zip_fread(f, data.data(), st.size);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    throw OpenError("content.xml ist beschädigt");
  }
  return data;
}

struct XmlString {
  xmlChar* p;
  ~XmlString() { xmlFree(p); }
  bool has() const { return p != nullptr; }
  std::string str() const { return p ? reinterpret_cast<const char*>(p) : ""; }
};

XmlString attribute(xmlTextReaderPtr r, const char* name, const char* ns) {
  return {xmlTextReaderGetAttributeNs(r, BAD_CAST name, BAD_CAST ns)};
}

// A repeat count: 1 when absent or unreadable, at most `cap`.
int repeat(xmlTextReaderPtr r, const char* name, int cap) {
  XmlString v = attribute(r, name, kTableNs);
  if (!v.has()) return 1;
  char* end = nullptr;
  long n = std::strtol(reinterpret_cast<const char*>(v.p), &end, 10);
  if (end == reinterpret_cast<const char*>(v.p) || n < 1) return 1;
  return n > cap ? cap : static_cast<int>(n);
}

// office:date-value "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS[.fff]"; the shown text otherwise.
std::string date_value_text(const std::string& v, const std::string& shown) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  int n = std::sscanf(v.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &s);
  if (n == 3 || n == 6) return date_time_text(y, mo, d, h, mi, s);
  return shown;
}

class Reader {
 public:
  explicit Reader(xmlTextReaderPtr r) : r_(r) {}

  Sheet run() {
    int rc;
    while ((rc = xmlTextReaderRead(r_)) == 1) {
      if (!step()) break;
    }
    if (rc < 0) {
      const xmlError* e = xmlGetLastError();
      std::string text = e && e->message ? e->message : "ungültiges XML";
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      if (!seen_table_) throw OpenError("content.xml ist kein gültiges XML: " + text);
      throw SheetReadError("content.xml ist kein gültiges XML: " + text);
    }
    if (!seen_table_) throw NoSheetsError();
    return std::move(sheet_);
  }

 private:
  bool is(const char* ns, const char* name) const {
    const xmlChar* uri = xmlTextReaderConstNamespaceUri(r_);
    return uri && std::strcmp(reinterpret_cast<const char*>(uri), ns) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r_)), name) == 0;
  }

  // false once the first table has ended.
  bool step() {
    int type = xmlTextReaderNodeType(r_);
    bool empty = type == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(r_);
    if (type == XML_READER_TYPE_ELEMENT) {
      if (annotation_depth_ > 0) {
        if (!empty) ++annotation_depth_;
        return true;
      }
      if (!in_table_) {
        if (is(kTableNs, "table")) {
          seen_table_ = in_table_ = true;
          if (empty) return false;
        }
        return true;
      }
      if (in_cell_) {
        cell_element(empty);
      } else if (is(kTableNs, "table")) {
        // A table inside the table (not in a cell) is not ours to read.
        if (!empty) ++nested_tables_;
      } else if (nested_tables_ == 0 && is(kTableNs, "table-row")) {
        start_row();
        if (empty) end_row();
      } else if (nested_tables_ == 0 && in_row_ &&
                 (is(kTableNs, "table-cell") || is(kTableNs, "covered-table-cell"))) {
        start_cell();
        if (empty) end_cell();
      }
      return true;
    }
    if (type == XML_READER_TYPE_END_ELEMENT) {
      if (annotation_depth_ > 0) {
        --annotation_depth_;
        return true;
      }
      if (in_cell_) {
        if (is(kTableNs, "table-cell") || is(kTableNs, "covered-table-cell")) {
          end_cell();
        } else if (is(kTextNs, "p") || is(kTextNs, "h")) {
          in_paragraph_ = false;
        }
        return true;
      }
      if (is(kTableNs, "table")) {
        if (nested_tables_ == 0) return false;
        --nested_tables_;
      } else if (nested_tables_ == 0 && in_row_ && is(kTableNs, "table-row")) {
        end_row();
      }
      return true;
    }
    if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
         type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE) &&
        in_cell_ && in_paragraph_ && annotation_depth_ == 0) {
      const xmlChar* v = xmlTextReaderConstValue(r_);
      if (v) append_collapsed(reinterpret_cast<const char*>(v));
    }
    return true;
  }

  void cell_element(bool empty) {
    if (is(kOfficeNs, "annotation")) {
      if (!empty) annotation_depth_ = 1;
    } else if (is(kTextNs, "p") || is(kTextNs, "h")) {
      if (paragraphs_++ > 0) text_ += '\n';
      in_paragraph_ = !empty;
      last_space_ = true;  // white space at the start of a paragraph is dropped
    } else if (!in_paragraph_) {
      return;
    } else if (is(kTextNs, "s")) {
      XmlString c = attribute(r_, "c", kTextNs);
      long n = c.has() ? std::strtol(reinterpret_cast<const char*>(c.p), nullptr, 10) : 1;
      if (n < 1) n = 1;
      if (n > 1000) n = 1000;
      text_.append(static_cast<size_t>(n), ' ');
      last_space_ = true;
    } else if (is(kTextNs, "tab")) {
      text_ += '\t';
      last_space_ = true;
    } else if (is(kTextNs, "line-break")) {
      text_ += '\n';
      last_space_ = true;
    }
  }

  void append_collapsed(const char* s) {
    for (; *s; ++s) {
      char c = *s;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (!last_space_) text_ += ' ';
        last_space_ = true;
      } else {
        text_ += c;
        last_space_ = false;
      }
    }
  }

  void start_row() {
    in_row_ = true;
    row_repeat_ = repeat(r_, "number-rows-repeated", kMaxRows);
    cells_.clear();
    pending_empty_ = 0;
  }

  void end_row() {
    in_row_ = false;
    if (!cells_.empty()) {
      // Content past the last row any spreadsheet program keeps: the file is not what it seems,
      // and leaving those rows out without a word would import less than the user sees.
      if (row_number_ + row_repeat_ - 1 > kMaxRows) {
        throw SheetReadError(
            "Das Tabellenblatt hat Inhalt nach Zeile 1.048.576, der letzten "
            "Zeile, die Tabellenprogramme kennen; die Datei ist beschädigt");
      }
      size_t row_bytes = 0;
      for (const std::string& cell : cells_) row_bytes += cell.size();
      for (int i = 0; i < row_repeat_ && row_number_ + i <= kMaxRows; ++i) {
        // The first copy's cells and text were counted as its cells came.
        if (i > 0) count(cells_.size(), row_bytes);
        sheet_.rows.push_back(SheetRow{row_number_ + i, cells_});
      }
    }
    row_number_ = std::min(row_number_ + row_repeat_, kMaxRows + 1);
  }

  void start_cell() {
    in_cell_ = true;
    col_repeat_ = repeat(r_, "number-columns-repeated", kMaxColumns);
    text_.clear();
    paragraphs_ = 0;
    in_paragraph_ = false;
    type_ = attribute(r_, "value-type", kOfficeNs).str();
    if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      value_ = attribute(r_, "value", kOfficeNs).str();
    } else if (type_ == "date") {
      value_ = attribute(r_, "date-value", kOfficeNs).str();
    } else if (type_ == "boolean") {
      value_ = attribute(r_, "boolean-value", kOfficeNs).str();
    } else if (type_ == "string") {
      XmlString v = attribute(r_, "string-value", kOfficeNs);
      value_ = v.str();
      string_value_ = v.has();
    }
  }

  void end_cell() {
    in_cell_ = false;
    std::string text;
    if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      char* end = nullptr;
      double d = std::strtod(value_.c_str(), &end);
      text = end != value_.c_str() ? number_text(d) : text_;
    } else if (type_ == "date") {
      text = date_value_text(value_, text_);
    } else if (type_ == "boolean") {
      text = value_ == "true" ? "WAHR" : value_ == "false" ? "FALSCH" : text_;
    } else if (type_ == "string" && string_value_) {
      text = value_;
    } else {
      text = text_;
    }
    string_value_ = false;
    if (text.empty()) {
      pending_empty_ += col_repeat_;
      return;
    }
    text = sanitize_utf8(text);
    size_t columns = cells_.size() + pending_empty_ + static_cast<size_t>(col_repeat_);
    if (columns > kMaxColumns) return;
    count(columns - cells_.size(), text.size() * static_cast<size_t>(col_repeat_));
    cells_.resize(cells_.size() + pending_empty_);
    pending_empty_ = 0;
    for (int i = 0; i < col_repeat_; ++i) cells_.push_back(text);
  }

  // Counts cells and their text as expanded, before they are made.
  void count(size_t cells, size_t bytes) {
    cell_count_ += cells;
    if (cell_count_ > kMaxCells) {
      throw SheetReadError("Das Tabellenblatt hat mehr als 2 Millionen Zellen");
    }
    count_cell_text(text_bytes_, bytes);
  }

  xmlTextReaderPtr r_;
  Sheet sheet_;
  bool seen_table_ = false, in_table_ = false, in_row_ = false, in_cell_ = false;
  bool in_paragraph_ = false, last_space_ = true, string_value_ = false;
  int nested_tables_ = 0, annotation_depth_ = 0;
  int row_number_ = 1, row_repeat_ = 1, col_repeat_ = 1, paragraphs_ = 0;
  size_t pending_empty_ = 0, cell_count_ = 0, text_bytes_ = 0;
  std::vector<std::string> cells_;
  std::string text_, type_, value_;
};

}  // namespace

Sheet read_ods(const std::filesystem::path& path) {
  std::string content = read_content(path);
  // No network, no external entities, no entity substitution: the file is not trusted.
  xmlTextReaderPtr r =
      xmlReaderForMemory(content.data(), static_cast<int>(content.size()), "content.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (r == nullptr) throw OpenError("content.xml ist nicht lesbar");
  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> guard(r, xmlFreeTextReader);
  return Reader(r).run();
}

}  // namespace talmora::spreadsheet::detail

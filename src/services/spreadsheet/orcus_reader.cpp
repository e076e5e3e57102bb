// XLSX through liborcus. orcus parses the files and reports every cell to an import
// factory; ours keeps the cells of the first sheet and the number formats, so that numbers shown
// as dates become dates.
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <unordered_map>
#include <variant>

#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "services/spreadsheet/xlsx_package.hpp"

namespace talmora::spreadsheet::detail {

namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

// Own wrapper types keep each alternative of Value a distinct type, so a number awaiting its
// format is never taken for a boolean.
struct Number {
  double value;
};
struct Bool {
  bool value;
};
// Text, a number still to be formatted, a boolean, or nothing.
using Value = std::variant<std::monostate, std::string, Number, Bool>;

// xf is the cell format index from set_format; it stays 0 for cells that get none.
struct RawCell {
  Value value;
  size_t xf = 0;
};

// Builds the workbook's string table; the index append, add or commit_segments returns is what
// set_string later passes to take.
class SharedStrings final : public iface::import_shared_strings {
 public:
  size_t append(std::string_view s) override {
    strings_.emplace_back(s);
    return strings_.size() - 1;
  }
  size_t add(std::string_view s) override {
    // add returns the earlier index for a text seen before; append always adds a new entry.
    auto it = index_.find(std::string(s));
    if (it != index_.end()) return it->second;
    size_t i = append(s);
    index_.emplace(strings_.back(), i);
    return i;
  }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                              ss::color_elem_t) override {}
  // Rich-text segments are joined with their formatting dropped; commit_segments stores the joined
  // text as one new string and empties the buffer for the next.
  void append_segment(std::string_view s) override { segments_.append(s); }
  size_t commit_segments() override {
    size_t i = append(segments_);
    segments_.clear();
    return i;
  }

  // The text of a string cell.
  std::string take(size_t i) const { return i < strings_.size() ? strings_[i] : std::string(); }

 private:
  std::vector<std::string> strings_;
  std::unordered_map<std::string, size_t> index_;
  std::string segments_;
};

// Only number formats matter: which cell formats show a number as a date or a time.
class Styles final : public iface::import_styles {
 public:
  // A cell format index beyond those committed counts as a plain number; otherwise a format code
  // the file defined for the id wins, and only undefined ids go to the built-in table.
  FormatKind kind_of_xf(size_t xf) const {
    if (xf >= xf_number_format_.size()) return FormatKind::number;
    size_t id = xf_number_format_[xf];
    auto it = codes_.find(id);
    if (it != codes_.end()) return format_code_kind(it->second);
    return builtin_format_kind(id);
  }

  void set_font_count(size_t) override {}
  void set_font_bold(bool) override {}
  void set_font_italic(bool) override {}
  void set_font_name(std::string_view) override {}
  void set_font_size(double) override {}
  void set_font_underline(ss::underline_t) override {}
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
  void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                      ss::color_elem_t) override {}
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  size_t commit_font() override { return fonts_++; }
  void set_fill_count(size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t) override {}
  void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                         ss::color_elem_t) override {}
  void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                         ss::color_elem_t) override {}
  size_t commit_fill() override { return fills_++; }
  void set_border_count(size_t) override {}
  void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
  void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t,
                        ss::color_elem_t, ss::color_elem_t) override {}
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  size_t commit_border() override { return borders_++; }
  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool) override {}
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool) override {}
  size_t commit_cell_protection() override { return protections_++; }
  void set_number_format_count(size_t) override {}
  void set_number_format_identifier(size_t id) override { format_id_ = id; }
  void set_number_format_code(std::string_view s) override { format_code_ = s; }
  size_t commit_number_format() override {
    // Formats without their own identifier are referred to by their position.
    size_t id = format_id_.value_or(number_formats_);
    codes_[id] = format_code_;
    // Resetting the identifier keeps the next format without one from reusing this id.
    format_id_.reset();
    format_code_.clear();
    return number_formats_++;
  }
  void set_cell_xf_count(size_t) override {}
  void set_cell_style_xf_count(size_t) override {}
  void set_dxf_count(size_t) override {}
  void set_xf_font(size_t) override {}
  void set_xf_fill(size_t) override {}
  void set_xf_border(size_t) override {}
  void set_xf_protection(size_t) override {}
  void set_xf_number_format(size_t index) override { xf_format_ = index; }
  void set_xf_style_xf(size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
  void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
  // Only cell formats are recorded, in commit order, so the returned index matches the xf index
  // sheets pass to set_format.
  size_t commit_cell_xf() override {
    xf_number_format_.push_back(xf_format_);
    xf_format_ = 0;
    return xf_number_format_.size() - 1;
  }
  size_t commit_cell_style_xf() override {
    // Style and differential formats are only counted, but their number format is still reset so
    // it does not carry over into the next cell format.
    xf_format_ = 0;
    return style_xfs_++;
  }
  size_t commit_dxf() override {
    xf_format_ = 0;
    return dxfs_++;
  }
  void set_cell_style_count(size_t) override {}
  void set_cell_style_name(std::string_view) override {}
  void set_cell_style_xf(size_t) override {}
  void set_cell_style_builtin(size_t) override {}
  void set_cell_style_parent_name(std::string_view) override {}
  size_t commit_cell_style() override { return cell_styles_++; }

 private:
  std::unordered_map<size_t, std::string> codes_;
  std::vector<size_t> xf_number_format_;
  std::optional<size_t> format_id_;
  std::string format_code_;
  size_t xf_format_ = 0;
  size_t number_formats_ = 0, fonts_ = 0, fills_ = 0, borders_ = 0, protections_ = 0;
  size_t style_xfs_ = 0, dxfs_ = 0, cell_styles_ = 0;
};

class GlobalSettings final : public iface::import_global_settings {
 public:
  // Replaced by count_days_from_1904 when the package says so; until then the origin stays
  // 1899-12-30.
  void set_origin_date(int year, int month, int day) override {
    year_ = year, month_ = month, day_ = day;
  }
  void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar_ = g; }
  ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
  void set_character_set(orcus::character_set_t) override {}

  // Public so that finish and cell_text can pass the origin to serial_date_text.
  int year_ = 1899, month_ = 12, day_ = 30;

 private:
  ss::formula_grammar_t grammar_ = ss::formula_grammar_t::unknown;
};

// Cell references in A1 notation ("B7", "$A$1", "Tabelle1!A1:P7"), which the XLSX reader needs
// for the sheet's dimension and selections. Anything unreadable resolves to A1: these
// references never decide which cells we keep.
class ReferenceResolver final : public iface::import_reference_resolver {
 public:
  // Example: "Tabelle1!$B$7" drops the part up to '!' and the dollar signs; B gives column 2 and 7
  // gives row 7, stored counting from zero as column 1, row 6.
  ss::src_address_t resolve_address(std::string_view address) override {
    size_t bang = address.rfind('!');
    if (bang != std::string_view::npos) address.remove_prefix(bang + 1);
    ss::src_address_t out{0, 0, 0};
    int64_t col = 0, row = 0;
    for (char c : address) {
      if (c == '$') continue;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      // Letters count only before the first digit; a letter after digits, or any other character,
      // ends with A1.
      if (c >= 'A' && c <= 'Z' && row == 0) {
        col = col * 26 + (c - 'A' + 1);
      } else if (c >= '0' && c <= '9') {
        row = row * 10 + (c - '0');
      } else {
        return out;
      }
      // Bailing out at the first step past the sheet's size also keeps col and row from growing
      // further.
      if (col > 16384 || row > 1048576) return out;
    }
    out.column = col > 0 ? static_cast<ss::col_t>(col - 1) : 0;
    out.row = row > 0 ? static_cast<ss::row_t>(row - 1) : 0;
    return out;
  }
  // Without a colon first and last are the same cell; "A1:P7" gives columns 0 to 15 and rows 0 to
  // 6.
  ss::src_range_t resolve_range(std::string_view range) override {
    size_t colon = range.find(':');
    ss::src_range_t out;
    out.first = resolve_address(range.substr(0, colon));
    out.last =
        colon == std::string_view::npos ? out.first : resolve_address(range.substr(colon + 1));
    return out;
  }
};

// The cells of one sheet. Sheets after the first are read into one that keeps nothing.
class SheetCells final : public iface::import_sheet, private iface::import_formula {
 public:
  SheetCells(SharedStrings& strings, bool keep) : strings_(strings), keep_(keep) {}

  // The sheet is its own formula handler, so formula results land in the same cell grid.
  iface::import_formula* get_formula() override { return this; }

  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
    put(row, col, std::string(s));
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
    put(row, col, strings_.take(sindex));
  }
  void set_value(ss::row_t row, ss::col_t col, double value) override {
    put(row, col, Number{value});
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override { put(row, col, Bool{value}); }
  // Dates and times reported this way become text at once, so their cell format no longer matters.
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour,
                     int minute, double second) override {
    put(row, col, date_time_text(year, month, day, hour, minute, second));
  }
  void set_format(ss::row_t row, ss::col_t col, size_t xf_index) override {
    // Only a cell that already exists takes the format; this call never creates one.
    if (RawCell* c = cell(row, col, false)) c->xf = xf_index;
  }
  void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
  // Copies value and format of the source into the range_size rows below it: source row 4 with
  // range 3 fills rows 5, 6 and 7.
  void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override {
    RawCell* src = cell(src_row, src_col, false);
    if (!src) return;
    RawCell copy = *src;
    for (ss::row_t r = 1; r <= range_size; ++r) {
      if (RawCell* c = cell(src_row + r, src_col, true)) *c = copy;
    }
  }
  ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

  // The formula's last computed result stands for the cell.
  void set_position(ss::row_t row, ss::col_t col) override {
    // Resetting the result keeps a previous formula's value from landing in this cell.
    formula_row_ = row;
    formula_col_ = col;
    formula_result_ = std::monostate{};
  }
  void set_formula(ss::formula_grammar_t, std::string_view) override {}
  void set_shared_formula_index(size_t) override {}
  void set_result_string(std::string_view value) override { formula_result_ = std::string(value); }
  void set_result_value(double value) override { formula_result_ = Number{value}; }
  void set_result_bool(bool value) override { formula_result_ = Bool{value}; }
  void set_result_empty() override { formula_result_ = std::monostate{}; }
  // An empty result writes nothing, so a formula without a stored result leaves the cell as it
  // was.
  void commit() override {
    if (!std::holds_alternative<std::monostate>(formula_result_)) {
      put(formula_row_, formula_col_, std::move(formula_result_));
    }
    formula_result_ = std::monostate{};
  }

  // A text cell orcus did not report (see xlsx_package.hpp).
  void put_text(ss::row_t row, ss::col_t col, std::string text) { put(row, col, std::move(text)); }

  // Rows are numbered from 1 by position; a row whose cells all give empty text is dropped, while
  // empty cells inside a kept row keep their place so columns stay aligned.
  Sheet finish(const Styles& styles, const GlobalSettings& settings) const {
    Sheet sheet;
    // One shared string may stand in many cells: the texts are counted as they are copied out.
    size_t text_bytes = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
      SheetRow row;
      row.number = static_cast<int>(r) + 1;
      bool any = false;
      for (const RawCell& c : rows_[r]) {
        std::string text = cell_text(c, styles, settings);
        count_cell_text(text_bytes, text.size());
        if (!text.empty()) any = true;
        row.cells.push_back(std::move(text));
      }
      if (any) sheet.rows.push_back(std::move(row));
    }
    return sheet;
  }

 private:
  // Numbers are formatted only here, when the cell's format and the workbook's date origin are
  // both known.
  static std::string cell_text(const RawCell& c, const Styles& styles,
                               const GlobalSettings& settings) {
    if (const auto* s = std::get_if<std::string>(&c.value)) return sanitize_utf8(*s);
    if (const auto* b = std::get_if<Bool>(&c.value)) return b->value ? "WAHR" : "FALSCH";
    if (const auto* n = std::get_if<Number>(&c.value)) {
      switch (styles.kind_of_xf(c.xf)) {
        case FormatKind::date:
          // A value serial_date_text or serial_time_text cannot render falls through to the plain
          // number text.
          if (auto d = serial_date_text(n->value, settings.year_, settings.month_, settings.day_)) {
            return *d;
          }
          break;
        case FormatKind::time:
          if (auto t = serial_time_text(n->value)) return *t;
          break;
        case FormatKind::number:
          break;
      }
      return number_text(n->value);
    }
    return {};
  }

  RawCell* cell(ss::row_t row, ss::col_t col, bool create) {
    // A sheet that keeps nothing, or a position outside the sheet size, yields null, so put and
    // set_format quietly do nothing.
    if (!keep_ || row < 0 || col < 0 || row >= 1048576 || col >= 16384) return nullptr;
    auto r = static_cast<size_t>(row);
    auto c = static_cast<size_t>(col);
    if (r >= rows_.size()) {
      if (!create) return nullptr;
      rows_.resize(r + 1);
    }
    auto& cells = rows_[r];
    if (c >= cells.size()) {
      if (!create) return nullptr;
      // Example: a row holding 3 cells that is asked for column index 9 grows by 7; padding cells
      // count too, summed over all rows.
      cell_count_ += c + 1 - cells.size();
      if (cell_count_ > kMaxCells) {
        throw SheetReadError("Das Tabellenblatt hat mehr als 2 Millionen Zellen");
      }
      cells.resize(c + 1);
    }
    return &cells[c];
  }

  void put(ss::row_t row, ss::col_t col, Value value) {
    if (RawCell* c = cell(row, col, true)) c->value = std::move(value);
  }

  SharedStrings& strings_;
  bool keep_;
  std::vector<std::vector<RawCell>> rows_;
  size_t cell_count_ = 0;
  ss::row_t formula_row_ = 0;
  ss::col_t formula_col_ = 0;
  Value formula_result_;
};

class Factory final : public iface::import_factory {
 public:
  iface::import_global_settings* get_global_settings() override { return &settings_; }
  iface::import_shared_strings* get_shared_strings() override { return &strings_; }
  iface::import_styles* get_styles() override { return &styles_; }
  iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &resolver_;
  }

  iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    // Only the first sheet announced keeps cells; later ones get keep false and discard all that
    // is reported to them.
    sheets_.push_back(std::make_unique<SheetCells>(strings_, sheets_.empty()));
    names_.emplace_back(name);
    return sheets_.back().get();
  }
  // Linear search by name; an unknown name gives null.
  iface::import_sheet* get_sheet(std::string_view name) override {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return sheets_[i].get();
    }
    return nullptr;
  }
  iface::import_sheet* get_sheet(ss::sheet_t sheet_index) override {
    if (sheet_index < 0 || static_cast<size_t>(sheet_index) >= sheets_.size()) return nullptr;
    return sheets_[static_cast<size_t>(sheet_index)].get();
  }
  void finalize() override {}

  bool has_sheet() const { return !sheets_.empty(); }
  // Valid only after has_sheet() returned true.
  SheetCells& first() { return *sheets_.front(); }
  void count_days_from_1904() { settings_.set_origin_date(1904, 1, 1); }
  Sheet first_sheet() const { return sheets_.front()->finish(styles_, settings_); }

 private:
  GlobalSettings settings_;
  SharedStrings strings_;
  Styles styles_;
  ReferenceResolver resolver_;
  std::vector<std::unique_ptr<SheetCells>> sheets_;
  std::vector<std::string> names_;
};

}  // namespace

Sheet read_xlsx(const std::filesystem::path& path) {
  Factory factory;
  // When the package was rewritten, orcus reads the rewritten stream; otherwise it reads the file
  // at path itself.
  XlsxPackage package = prepare_xlsx(path);
  try {
    orcus::orcus_xlsx reader(&factory);
    if (package.rewritten) {
      reader.read_stream(*package.rewritten);
    } else {
      reader.read_file(path.string());
    }
    if (factory.has_sheet()) {
      // Inline texts are written after orcus has finished, into the first sheet only, replacing
      // whatever it stored at those positions.
      for (InlineString& c : package.inline_cells) {
        factory.first().put_text(c.row, c.column, std::move(c.text));
      }
    }
  } catch (const SheetReadError&) {
    // Caught first so it passes on unchanged and is not rewrapped by the general handler below.
    throw;
  } catch (const std::exception& e) {
    // A failure after the sheets were announced lies in their content.
    if (factory.has_sheet()) throw SheetReadError(e.what());
    // No sheet announced yet means the failure lies in opening the package itself.
    throw OpenError(e.what());
  }
  // A workbook that parsed but announced no sheet ends here.
  if (!factory.has_sheet()) throw NoSheetsError();
  // Serial numbers become dates only in first_sheet(), so the workbook's origin applies to all.
  if (package.date1904) factory.count_days_from_1904();
  return factory.first_sheet();
}

}  // namespace talmora::spreadsheet::detail

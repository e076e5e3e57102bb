// XLS (BIFF) through freexl, which already turns cells with a date format into date texts.
#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.hpp"
#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"

namespace talmora::spreadsheet::detail {

namespace {

// Maps freexl status codes to the German messages the user sees. Both signature errors share one
// text, and unlisted codes keep their number in the message.
std::string freexl_text(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "Datei nicht gefunden";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "nicht genug Arbeitsspeicher";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
      return "keine XLS-Datei (kein Excel-97-2003-Format)";
    case FREEXL_UNSUPPORTED_CHARSET:
      return "nicht unterstützter Zeichensatz";
    case FREEXL_CRAFTED_FILE:
      return "die Datei ist beschädigt oder manipuliert";
    default:
      return "die XLS-Datei ist beschädigt (freexl-Fehler " + std::to_string(code) + ")";
  }
}

// Deleter so that the freexl handle is closed on every exception thrown after freexl_open.
struct Closer {
  void operator()(const void* handle) const { freexl_close(handle); }
};

}  // namespace

Sheet read_xls(const std::filesystem::path& path) {
  // Every Excel 97-2003 workbook starts with the compound-file signature; anything else (a CSV
  // or XLSX renamed to .xls) gets a plain answer instead of a low-level read error.
  {
    // The file is opened and closed in its own block before freexl opens it. A failed open or
    // fewer than 8 bytes count as the wrong format too.
    std::unique_ptr<FILE, int (*)(FILE*)> f(platform::open_c_file(path, "rb"), std::fclose);
    unsigned char magic[8] = {};
    static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (!f || std::fread(magic, 1, 8, f.get()) != 8 || std::memcmp(magic, kSignature, 8) != 0) {
      throw OpenError(freexl_text(FREEXL_CFBF_INVALID_SIGNATURE));
    }
  }
  const void* raw = nullptr;
  int rc = freexl_open(platform::c_path(path).c_str(), &raw);
  // Guarded before rc is checked, so whatever freexl_open stored in `raw` is also closed on the
  // error path. A null `raw` is never passed to the deleter.
  std::unique_ptr<const void, Closer> handle(raw);
  if (rc != FREEXL_OK) throw OpenError(freexl_text(rc));

  unsigned int info = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    throw OpenError("die Datei ist mit einem Kennwort geschützt");
  }
  unsigned int sheets = 0;
  rc = freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets);
  if (rc != FREEXL_OK) throw OpenError(freexl_text(rc));
  if (sheets == 0) throw NoSheetsError();

  // Only the first worksheet, index 0, is read.
  rc = freexl_select_active_worksheet(raw, 0);
  if (rc != FREEXL_OK) throw SheetReadError(freexl_text(rc));
  unsigned int rows = 0;
  unsigned short columns = 0;
  rc = freexl_worksheet_dimensions(raw, &rows, &columns);
  if (rc != FREEXL_OK) throw SheetReadError(freexl_text(rc));
  // Widened to 64 bits because the product of two 32- and 16-bit counts can exceed 32 bits, for
  // example 70,000 rows × 65,535 columns is about 4.6 billion.
  if (static_cast<uint64_t>(rows) * columns > kMaxCells) {
    throw SheetReadError("Das Tabellenblatt hat mehr als 2 Millionen Zellen");
  }

  Sheet sheet;
  size_t text_bytes = 0;  // shared strings stand in many cells
  for (unsigned int r = 0; r < rows; ++r) {
    SheetRow row;
    // Row numbers are 1-based and stay those of the file even when empty rows before them are
    // dropped.
    row.number = static_cast<int>(r) + 1;
    bool any = false;
    // Every column up to the sheet's width gets an entry, empty ones as "", so each cell's index
    // is its column.
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      rc = freexl_get_cell_value(raw, r, c, &cell);
      if (rc != FREEXL_OK) throw SheetReadError(freexl_text(rc));
      std::string text;
      switch (cell.type) {
        case FREEXL_CELL_INT:
          text = std::to_string(cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = number_text(cell.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_TIME:
          // freexl hands dates, times and texts over as text. A null text leaves the cell empty,
          // and invalid UTF-8 becomes U+FFFD.
          if (cell.value.text_value) text = sanitize_utf8(cell.value.text_value);
          break;
        case FREEXL_CELL_DATETIME:
          // "YYYY-MM-DD HH:MM:SS"; a date at midnight is just the date.
          if (cell.value.text_value) {
            text = sanitize_utf8(cell.value.text_value);
            // Only a 19-character value ending in " 00:00:00" is cut to its first 10 characters,
            // the date; any other time of day keeps the full text.
            if (text.size() == 19 && text.ends_with(" 00:00:00")) text.resize(10);
          }
          break;
        // Other cell types, such as blank or null cells, stay empty.
        default:
          break;
      }
      // Every cell's text length, even zero, is added to the running total text_bytes through
      // count_cell_text.
      count_cell_text(text_bytes, text.size());
      if (!text.empty()) any = true;
      row.cells.push_back(std::move(text));
    }
    // A row whose cells are all empty is left out.
    if (any) sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

}  // namespace talmora::spreadsheet::detail

// Reading the first worksheet of an XLSX, XLS or ODS workbook as rows of cell texts.
//
// Cell texts: text as written, numbers via number_text (a date format turns them into a date),
// date cells as YYYY-MM-DD, booleans as "WAHR"/"FALSCH", formulas by their last result.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace talmora::spreadsheet {

struct SheetRow {
  int number = 0;                  // 1-based row number as the spreadsheet program shows it
  std::vector<std::string> cells;  // by column from A; missing cells are empty texts
};

struct Sheet {
  std::vector<SheetRow> rows;  // rows holding at least one non-empty cell, top to bottom
};

enum class WorkbookKind { xlsx, xls, ods };

// The stages a reading failure belongs to; what() is the reader's own text.
struct OpenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct NoSheetsError : std::runtime_error {
  NoSheetsError() : std::runtime_error("no sheets") {}
};
struct SheetReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the first worksheet. Throws OpenError, NoSheetsError or SheetReadError.
Sheet read_first_sheet(const std::filesystem::path& path, WorkbookKind kind);

// Limits that keep a hostile or broken file from exhausting memory.
inline constexpr size_t kMaxCells = 2'000'000;
inline constexpr uint64_t kMaxUnpackedBytes = 256ull * 1024 * 1024;

namespace detail {
Sheet read_orcus(const std::filesystem::path& path, WorkbookKind kind);
Sheet read_xls(const std::filesystem::path& path);
}  // namespace detail

}  // namespace talmora::spreadsheet

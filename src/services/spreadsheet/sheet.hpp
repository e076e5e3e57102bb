// Reading the first worksheet of an XLSX, XLS or ODS workbook as rows of cell texts.
//
// Cell texts: text as written, numbers via number_text (a date format turns them into a date),
// date cells as YYYY-MM-DD, booleans as "WAHR"/"FALSCH", formulas by their last result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/file_io.hpp"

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

// Reads the first worksheet in this process. Throws OpenError, NoSheetsError or SheetReadError.
// Only for files this program wrote itself: a hostile file may make a library abort or read
// outside its buffers, so files from elsewhere go through read_first_sheet_isolated.
Sheet read_first_sheet(const std::filesystem::path& path, WorkbookKind kind);

inline constexpr int kReaderTimeoutSeconds = 60;            // wall-clock time
inline constexpr int kReaderCpuSeconds = 30;                // processor time
inline constexpr uint64_t kReaderMemoryBytes = 2ull << 30;  // address space

// Reads the first worksheet of `file` in a process of its own: `reader` (the sheet-reader
// program, see sheet_reader_main) gets the file as its standard input and sends the rows back
// through a pipe. It runs with limits on memory and processor time and is killed when it takes
// longer than `timeout_seconds`; whatever it does, this process gets a result or one of the three
// errors (a crash or a kill is an OpenError).
Sheet read_first_sheet_isolated(const InputFile& file, WorkbookKind kind,
                                const std::filesystem::path& reader,
                                int timeout_seconds = kReaderTimeoutSeconds);

// The same, but each row is handed to `on_row` (its number and its cells as views, valid during
// the call) instead of every cell becoming a string of its own: the parent holds the reader's
// capped output once, and only what the caller keeps of each row besides. The whole output is
// checked before the first row is handed over; `on_count`, when set, is told the number of rows
// before the first one (so that the caller can make room for them at once).
using RowVisitor = std::function<void(int number, const std::vector<std::string_view>& cells)>;
void for_each_row_isolated(const InputFile& file, WorkbookKind kind,
                           const std::filesystem::path& reader, const RowVisitor& on_row,
                           int timeout_seconds = kReaderTimeoutSeconds,
                           const std::function<void(size_t rows)>& on_count = nullptr);

// The sheet-reader program: `talmora-sheet-reader xlsx|xls|ods` reads the workbook on its
// standard input with `read` (read_first_sheet) and writes the first sheet (or the reading error)
// to its standard output. The reading function is handed in by the reader's own entry point, so
// the main program, which only starts the reader, never links the spreadsheet libraries and does
// not load them at every start.
using SheetReadFunction = Sheet (*)(const std::filesystem::path&, WorkbookKind);
int sheet_reader_main(int argc, char** argv, SheetReadFunction read);

// Limits that keep a hostile or broken file from exhausting memory.
inline constexpr size_t kMaxCells = 2'000'000;
// The texts of all cells together, counted as expanded (a repeated row or cell counts each time):
// a small file repeating one long text could otherwise fill gigabytes.
inline constexpr size_t kMaxCellTextBytes = 64ull * 1024 * 1024;
// Adds `bytes` of cell text to the running `total`; throws SheetReadError past
// kMaxCellTextBytes.
void count_cell_text(size_t& total, size_t bytes);
inline constexpr uint64_t kMaxUnpackedBytes = kMaxListBytes;

namespace detail {
Sheet read_xlsx(const std::filesystem::path& path);
Sheet read_xls(const std::filesystem::path& path);
Sheet read_ods(const std::filesystem::path& path);
// XLSX through libzip and libxml2 alone (xlsx_xml_reader.cpp): read_xlsx where liborcus is not
// built, and the tests' second opinion where it is.
Sheet read_xlsx_package(const std::filesystem::path& path);
}  // namespace detail

}  // namespace talmora::spreadsheet

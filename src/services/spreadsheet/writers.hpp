// Writing a table of texts as CSV, XLSX or ODS. Every value is written as text, the header row
// in bold (XLSX, ODS). Failures throw CommandError with the writer's or the system's text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace talmora::spreadsheet {

struct TextTable {
  std::string sheet_name;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// UTF-8 without byte-order mark, ";" between fields, "\n" after each record.
void write_csv(const std::filesystem::path& path, const TextTable& table);
// Column widths follow the header: its byte length, at least 10 and at most 30.
void write_xlsx(const std::filesystem::path& path, const TextTable& table);
// The next data row into `row`; false after the last.
using RowSource = std::function<bool(std::vector<std::string>& row)>;
// The same file from rows handed over one at a time (`table.rows` is not read): each row goes to
// the file as it comes, so memory stays flat however many members a club has.
void write_xlsx(const std::filesystem::path& path, const TextTable& header, const RowSource& next);
// An OpenDocument spreadsheet; the header cells use the cell style "bold_header".
void write_ods(const std::filesystem::path& path, const TextTable& table);

// Width of a column with this header text in character units.
double column_width(const std::string& header);

}  // namespace talmora::spreadsheet

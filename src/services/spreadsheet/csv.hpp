// CSV as spreadsheet programs write it: fields separated by ";" (German programs) or ",",
// double quotes around fields that hold the separator, quotes or line breaks, quotes doubled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmora::spreadsheet {

struct CsvRow {
  std::vector<std::string> fields;
  std::optional<std::string> error;  // set when the row could not be read; fields are then empty
};

struct CsvTable {
  std::vector<std::string> header;  // empty when the text holds no line at all
  std::optional<std::string> header_error;
  std::vector<CsvRow> rows;  // data rows in order; blank lines are left out
  char delimiter = ';';
};

// Reads decoded text. The delimiter is ";" unless the first line gives fewer than two fields
// with it, then ",". A UTF-8 byte-order mark at the start is skipped.
CsvTable read_csv(std::string_view text);

// Appends one record (fields joined by `delimiter`, quoted where needed, ending in "\n").
void append_csv_record(std::string& out, const std::vector<std::string>& fields, char delimiter);

}  // namespace talmora::spreadsheet

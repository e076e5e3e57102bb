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

// A spreadsheet program opening a CSV file runs a field that begins with "=", "+", "-" or "@" (or
// a tab or carriage return before one) as a formula, such as =HYPERLINK(...) in a member's notes.
// Export therefore puts an apostrophe before such a field, as OWASP advises for CSV injection,
// except where "+" or "-" starts what can only be a phone number or a number: followed only by
// digits, spaces and ( ) / . , - ("+49 561 123-45", "-12,50", a lone "-"). Such a field cannot
// call a function or refer to a cell, and readers see it as they typed it. A text that already
// looks guarded ("'=x") gets one more apostrophe.
std::string guard_csv_formula(std::string_view field);
// Undoes guard_csv_formula on import: an apostrophe is removed exactly where the export put it,
// so an exported list imports unchanged.
void unguard_csv_formula(std::string& field);

// Appends one record (fields joined by `delimiter`, quoted where needed, ending in "\n").
void append_csv_record(std::string& out, const std::vector<std::string>& fields, char delimiter);

}  // namespace talmora::spreadsheet

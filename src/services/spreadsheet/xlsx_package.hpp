// What liborcus 0.17 does not read in XLSX packages as other programs write them.
//
// - Relationship targets given as absolute package paths ("/xl/worksheets/sheet1.xml", as
//   openpyxl writes them): orcus resolves them against the relationship file's folder and finds
//   no sheet. prepare_xlsx rewrites such targets relative, in a copy of the package in memory.
// - Inline strings (<c t="inlineStr"><is><t>…</t></is></c>, as many export tools write them):
//   orcus passes them over. inline_strings reads them from the first sheet.
// - The 1904 date system (<workbookPr date1904="1"/>, common in files from spreadsheet programs
//   on a Mac): orcus keeps counting days from 1899, so every date would be 4 years and 1 day
//   early. date1904 tells the reader which origin the workbook's serial numbers have.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talmora::spreadsheet::detail {

struct InlineString {
  int row;     // 0-based
  int column;  // 0-based
  std::string text;
};

struct XlsxPackage {
  std::optional<std::string> rewritten;    // the whole package, when targets were rewritten
  std::vector<InlineString> inline_cells;  // of the first sheet, in file order
  bool date1904 = false;                   // serial day 0 is 1 January 1904
};

// Whether a workbookPr date1904 value (an XML boolean) switches the 1904 date system on. Inline:
// the reader without liborcus uses it too, and is built without xlsx_package.cpp.
inline bool is_date1904(const std::string& value) {
  return value == "1" || value == "true" || value == "on";
}

// Throws OpenError when the package cannot be read.
XlsxPackage prepare_xlsx(const std::filesystem::path& path);

}  // namespace talmora::spreadsheet::detail

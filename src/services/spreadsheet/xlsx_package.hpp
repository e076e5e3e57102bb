// What liborcus 0.17 does not read in XLSX packages as other programs write them.
//
// - Relationship targets given as absolute package paths ("/xl/worksheets/sheet1.xml", as
//   openpyxl writes them): orcus resolves them against the relationship file's folder and finds
//   no sheet. prepare_xlsx rewrites such targets relative, in a copy of the package in memory.
// - Inline strings (<c t="inlineStr"><is><t>…</t></is></c>, as many export tools write them):
//   orcus passes them over. inline_strings reads them from the first sheet.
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
};

// Throws OpenError when the package cannot be read.
XlsxPackage prepare_xlsx(const std::filesystem::path& path);

}  // namespace talmora::spreadsheet::detail

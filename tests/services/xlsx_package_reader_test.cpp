// The XLSX reader without liborcus (the Windows build's) against the liborcus reader: every
// XLSX list the member tests import, and lists written here with dates, times, booleans,
// formulas, rich text and gaps, give the same rows from both.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "services/spreadsheet/sheet.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;
using spreadsheet::Sheet;

std::string dump(const Sheet& sheet) {
  std::string out;
  for (const auto& row : sheet.rows) {
    out += std::to_string(row.number) + ":";
    for (const auto& c : row.cells) out += " [" + c + "]";
    out += "\n";
  }
  return out;
}

std::string read_with(const fs::path& path, bool package) {
  try {
    return dump(package ? spreadsheet::detail::read_xlsx_package(path)
                        : spreadsheet::detail::read_xlsx(path));
  } catch (const spreadsheet::NoSheetsError&) {
    return "no sheets";
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

// A workbook with the cell kinds member lists hold, written with libxlsxwriter.
fs::path written_workbook(const fs::path& dir) {
  fs::path path = dir / "arten.xlsx";
  lxw_workbook_options options{};
  options.use_zip64 = LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(path.string().c_str(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Mitglieder");
  workbook_add_worksheet(wb, "Zweites Blatt");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  lxw_format* time = workbook_add_format(wb);
  format_set_num_format(time, "hh:mm");
  lxw_format* money = workbook_add_format(wb);
  format_set_num_format(money, "#,##0.00 \"€\"");
  lxw_format* builtin_date = workbook_add_format(wb);
  format_set_num_format_index(builtin_date, 14);
  worksheet_write_string(ws, 0, 0, "Vorname", nullptr);
  worksheet_write_string(ws, 0, 1, "Nachname", nullptr);
  worksheet_write_string(ws, 0, 3, "Geburtsdatum", nullptr);
  worksheet_write_string(ws, 1, 0, "Jürgen", nullptr);
  worksheet_write_string(ws, 1, 1, "Müller-Lüdenscheidt", nullptr);
  lxw_datetime birthday{1961, 4, 12, 0, 0, 0};
  worksheet_write_datetime(ws, 1, 3, &birthday, date);
  worksheet_write_number(ws, 1, 4, 0.75, time);
  worksheet_write_number(ws, 1, 5, 1234.5, money);
  worksheet_write_number(ws, 1, 6, 30000, builtin_date);
  worksheet_write_boolean(ws, 1, 7, 1, nullptr);
  worksheet_write_boolean(ws, 1, 8, 0, nullptr);
  worksheet_write_formula_num(ws, 1, 9, "=F2*2", nullptr, 2469);
  worksheet_write_formula_str(ws, 1, 10, "=A2", nullptr, "Jürgen");
  // An empty row between, then a row far down with a gap of columns.
  worksheet_write_string(ws, 3, 0, "  Anna ", nullptr);
  worksheet_write_number(ws, 3, 2, 101, nullptr);
  worksheet_write_string(ws, 40, 12, "weit", nullptr);
  worksheet_write_string(ws, 41, 0, "", nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_rich_string_tuple first{nullptr, const_cast<char*>("Fett")};
  lxw_rich_string_tuple second{bold, const_cast<char*>(" und dünn")};
  lxw_rich_string_tuple* rich[] = {&first, &second, nullptr};
  worksheet_write_rich_string(ws, 42, 1, rich, nullptr);
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
  return path;
}

TEST(XlsxPackageReader, ReadsEveryListAsLiborcusDoes) {
  TempDir dir;
  std::vector<fs::path> lists = {fixture("members/mitglieder.xlsx"), fixture("members/leer.xlsx"),
                                 written_workbook(dir.path())};
  for (const auto& entry : fs::directory_iterator(own_fixture("members"))) {
    if (entry.path().extension() == ".xlsx") lists.push_back(entry.path());
  }
  for (const fs::path& list : lists) {
    SCOPED_TRACE(list.filename().string());
    std::string expected = read_with(list, false);
    EXPECT_EQ(read_with(list, true), expected);
    // The lists hold rows: a comparison of two empty results would show nothing.
    if (list.filename() != "leer.xlsx") {
      EXPECT_NE(expected.find('\n'), std::string::npos);
    }
  }
}

TEST(XlsxPackageReader, DamagedPackagesAreRefusedAsTheOtherReaderRefusesThem) {
  TempDir dir;
  fs::path not_zip = dir.path() / "kein-zip.xlsx";
  write_bytes(not_zip, "Vorname;Nachname\n");
  EXPECT_THROW(spreadsheet::detail::read_xlsx_package(not_zip), spreadsheet::OpenError);
  fs::path empty_zip = dir.path() / "leer-zip.xlsx";
  // The smallest ZIP archive: only its end record.
  write_bytes(empty_zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_THROW(spreadsheet::detail::read_xlsx_package(empty_zip), spreadsheet::OpenError);
}

}  // namespace
}  // namespace talmora::testing

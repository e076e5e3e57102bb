// Where liborcus is not built (Windows), XLSX is read by the package reader alone.
#include "services/spreadsheet/sheet.hpp"

namespace talmora::spreadsheet::detail {

Sheet read_xlsx(const std::filesystem::path& path) {
  return read_xlsx_package(path);
}

}  // namespace talmora::spreadsheet::detail

/*
 * Writes a table as CSV with ';' between fields, passing every header and row field through
 * guard_csv_formula first, and derives a column width from a header's length.
 */
#include "services/file_io.hpp"
#include "services/spreadsheet/csv.hpp"
#include "services/spreadsheet/writers.hpp"

namespace talmora::spreadsheet {

void write_csv(const std::filesystem::path& path, const TextTable& table) {
  std::string out;
  auto guarded = [](const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    out.reserve(fields.size());
    for (const std::string& f : fields) out.push_back(guard_csv_formula(f));
    return out;
  };
  append_csv_record(out, guarded(table.header), ';');
  for (const auto& row : table.rows) append_csv_record(out, guarded(row), ';');
  write_file_bytes(path, out);
}

double column_width(const std::string& header) {
  size_t n = header.size();
  // Byte length clamped to 10..30: "Ort" gives 10, a 40-byte header 30.
  return static_cast<double>(n < 10 ? 10 : n > 30 ? 30 : n);
}

}  // namespace talmora::spreadsheet

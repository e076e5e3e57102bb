#include <xlsxwriter.h>

#include <cstdio>

#include "core/error.hpp"
#include "platform/files.hpp"
#include "services/file_io.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "services/spreadsheet/writers.hpp"

namespace talmora::spreadsheet {

namespace {

// libxlsxwriter reports its failures as "[ERROR]" lines on standard error as well as in its
// return value; the return value is what the user gets, so the lines are kept out of the
// program's own output while the workbook is written.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    sink_ = std::tmpfile();
    saved_ = sink_ ? platform::duplicate_descriptor(kStderr) : -1;
    if (saved_ >= 0) platform::redirect_descriptor(fileno(sink_), kStderr);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      platform::redirect_descriptor(saved_, kStderr);
      platform::close_descriptor(saved_);
    }
    if (sink_) std::fclose(sink_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  static constexpr int kStderr = 2;
  std::FILE* sink_ = nullptr;
  int saved_ = -1;
};

}  // namespace

void write_xlsx(const std::filesystem::path& path, const TextTable& table) {
  size_t next_row = 0;
  write_xlsx(path, table, [&](std::vector<std::string>& row) {
    if (next_row == table.rows.size()) return false;
    row = table.rows[next_row++];
    return true;
  });
}

void write_xlsx(const std::filesystem::path& path, const TextTable& table, const RowSource& next) {
  // libxlsxwriter writes its own file: it is given the temporary name of the safe writer.
  SafeFile file(path);
  QuietStderr quiet;
  // Constant-memory mode writes each row out when the next one starts (rows must come in order,
  // which they do) and stores text as inline strings in the cells instead of one shared-string
  // table. Its scratch files go beside the target rather than into /tmp, which may be memory.
  std::string scratch = file.temp_path().parent_path().string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = scratch.data();
  lxw_workbook* wb = workbook_new_opt(platform::c_path(file.temp_path()).c_str(), &options);
  if (wb == nullptr) throw CommandError("Die XLSX-Datei konnte nicht angelegt werden");
  // Until workbook_close takes it over, the workbook is freed on every way out.
  auto fail = [&](lxw_error err) {
    lxw_workbook_free(wb);
    throw CommandError(lxw_strerror(err));
  };
  lxw_worksheet* ws = workbook_add_worksheet(wb, table.sheet_name.c_str());
  lxw_format* bold = workbook_add_format(wb);
  if (ws == nullptr || bold == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  format_set_bold(bold);

  for (size_t c = 0; c < table.header.size(); ++c) {
    auto col = static_cast<lxw_col_t>(c);
    lxw_error err = worksheet_set_column(ws, col, col, column_width(table.header[c]), nullptr);
    if (err != LXW_NO_ERROR) fail(err);
    err = worksheet_write_string(ws, 0, col, sanitize_utf8(table.header[c]).c_str(), bold);
    if (err != LXW_NO_ERROR) fail(err);
  }
  std::vector<std::string> row;
  auto next_or_free = [&] {
    try {
      return next(row);
    } catch (...) {
      lxw_workbook_free(wb);  // a row that cannot be read ends the file unwritten
      throw;
    }
  };
  for (lxw_row_t r = 1; next_or_free(); ++r) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (row[c].empty()) continue;  // an empty text is an empty cell
      lxw_error err = worksheet_write_string(ws, r, static_cast<lxw_col_t>(c),
                                             sanitize_utf8(row[c]).c_str(), nullptr);
      if (err != LXW_NO_ERROR) fail(err);
    }
  }
  lxw_error err = workbook_close(wb);
  if (err != LXW_NO_ERROR) throw CommandError(lxw_strerror(err));
  file.commit();
}

}  // namespace talmora::spreadsheet

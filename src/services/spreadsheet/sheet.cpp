#include "services/spreadsheet/sheet.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.hpp"

namespace talmora::spreadsheet {

void count_cell_text(size_t& total, size_t bytes) {
  total += bytes;
  if (total > kMaxCellTextBytes) {
    throw SheetReadError("Das Tabellenblatt enthält mehr als " +
                         std::to_string(kMaxCellTextBytes >> 20) + " MB Text");
  }
}

namespace {

// XLSX and ODS are ZIP archives. Checking the archive first turns a wrong or truncated file into
// a clear message, and refuses archives that would unpack to more than we are willing to hold.
void check_archive(const std::filesystem::path& path, const char* format_name) {
  int error = 0;
  zip_t* archive = zip_open(platform::c_path(path).c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    throw OpenError(std::string("Die Datei ist keine gültige ") + format_name +
                    "-Datei (kein lesbares ZIP-Archiv)");
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, zip_discard);
  zip_int64_t entries = zip_get_num_entries(archive, 0);
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      throw OpenError(std::string("Die Datei ist keine gültige ") + format_name +
                      "-Datei (beschädigtes ZIP-Archiv)");
    }
    if (st.valid & ZIP_STAT_SIZE) total += st.size;
    if (total > kMaxUnpackedBytes) {
      throw OpenError("Die Datei ist entpackt größer als 256 MB und wird nicht gelesen");
    }
  }
}

}  // namespace

Sheet read_first_sheet(const std::filesystem::path& path, WorkbookKind kind) {
  // The operating system's reason when the file itself cannot be opened.
  if (FILE* f = platform::open_c_file(path, "rb")) {
    std::fclose(f);
  } else {
    throw OpenError(std::strerror(errno));
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw OpenError(std::strerror(EISDIR));
  switch (kind) {
    case WorkbookKind::xls:
      return detail::read_xls(path);
    case WorkbookKind::xlsx:
      check_archive(path, "XLSX");
      return detail::read_xlsx(path);
    case WorkbookKind::ods:
      check_archive(path, "ODS");
      return detail::read_ods(path);
  }
  throw OpenError("unbekanntes Format");
}

}  // namespace talmora::spreadsheet

# Libraries of the core beyond SQLite and JSON: spreadsheets (liborcus for XLSX/ODS, freexl for
# XLS, libxlsxwriter), ZIP archives (libzip), PDF (libharu), XML (libxml2), compression (zlib),
# German bank names by bank code (libktoblzcheck).
pkg_check_modules(CORE_LIBS REQUIRED IMPORTED_TARGET
  liborcus-0.17 freexl xlsxwriter libzip libxml-2.0 zlib)
find_library(HPDF_LIBRARY hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
target_link_libraries(talmora_core PUBLIC PkgConfig::CORE_LIBS ${HPDF_LIBRARY})
target_include_directories(talmora_core PUBLIC ${HPDF_INCLUDE_DIR})
# Debian's ktoblzcheck.pc names a wrong include folder, so the library is found directly.
find_library(KTOBLZCHECK_LIBRARY ktoblzcheck REQUIRED)
find_path(KTOBLZCHECK_INCLUDE_DIR ktoblzcheck.h REQUIRED)
target_link_libraries(talmora_core PUBLIC ${KTOBLZCHECK_LIBRARY})
target_include_directories(talmora_core PUBLIC ${KTOBLZCHECK_INCLUDE_DIR})

# The Windows build, cross-built with cmake/mingw-w64-x86_64.cmake (scripts/windows/build.sh).
# The libraries come from the prefix scripts/windows/deps.sh made (TALMORA_WINDOWS_DEPS) and
# zlib from the MinGW sysroot. Everything is linked statically, so talmora.exe,
# talmora-sheet-reader.exe and talmora_tests.exe need no DLL beyond the system's. No GTK module,
# no Debian package. liborcus (which needs Boost) is not used: XLSX is read through libzip and
# libxml2 as ODS is (src/services/spreadsheet/xlsx_xml_reader.cpp).

if(NOT TALMORA_WINDOWS_DEPS)
  message(FATAL_ERROR "TALMORA_WINDOWS_DEPS fehlt: bitte scripts/windows/build.sh verwenden")
endif()
set(DEPS "${TALMORA_WINDOWS_DEPS}")
# zlib linked statically from Debian's MinGW package (not its import library for zlib1.dll).
set(ZLIB_INCLUDE_DIR "/usr/${TALMORA_MINGW_TRIPLET}/include" CACHE PATH "")
set(ZLIB_LIBRARY "/usr/${TALMORA_MINGW_TRIPLET}/lib/libz.a" CACHE FILEPATH "")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static")

function(talmora_windows_lib name)
  find_library(${name} NAMES ${ARGN} PATHS "${DEPS}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
               REQUIRED)
endfunction()
talmora_windows_lib(SQLITE_LIBRARY sqlite3)
talmora_windows_lib(ZIP_LIBRARY zip)
talmora_windows_lib(XML2_LIBRARY xml2)
talmora_windows_lib(HPDF_LIBRARY hpdf hpdfs)
talmora_windows_lib(XLSXWRITER_LIBRARY xlsxwriter)
talmora_windows_lib(FREEXL_LIBRARY freexl)
talmora_windows_lib(ICONV_LIBRARY iconv)
# Optional: deps.sh leaves it out when Debian's mirror cannot give its source package.
find_library(KTOBLZCHECK_LIBRARY ktoblzcheck PATHS "${DEPS}/lib" NO_DEFAULT_PATH
             NO_CMAKE_FIND_ROOT_PATH)

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE "${DEPS}/include")
target_link_libraries(SQLite::SQLite3 INTERFACE "${SQLITE_LIBRARY}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${DEPS}/include")

# GoogleTest from the prefix (its CMake package).
list(PREPEND CMAKE_PREFIX_PATH "${DEPS}")
set(GTest_DIR "${DEPS}/lib/cmake/GTest")

function(talmora_windows_core)
  get_target_property(sources talmora_core SOURCES)
  list(FILTER sources EXCLUDE REGEX "/src/services/spreadsheet/orcus_reader\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/src/services/spreadsheet/xlsx_package\\.cpp$")
  if(KTOBLZCHECK_LIBRARY)
    list(FILTER sources EXCLUDE REGEX "/src/services/bank_directory_none\\.cpp$")
  else()
    message(WARNING "libktoblzcheck fehlt: dieses Programm nennt keine Banknamen zur IBAN")
    list(FILTER sources EXCLUDE REGEX "/src/services/bank_directory\\.cpp$")
    set(KTOBLZCHECK_LIBRARY "")
  endif()
  set_property(TARGET talmora_core PROPERTY SOURCES ${sources})
  target_include_directories(talmora_core PUBLIC "${DEPS}/include" "${DEPS}/include/libxml2"
                                                 "${DEPS}/include/ktoblzcheck")
  # Static libraries: their headers must not ask for DLL imports (libzip's own zipconf.h says
  # so for libzip).
  target_compile_definitions(talmora_core PUBLIC LIBXML_STATIC
                             _WIN32_WINNT=0x0A00 NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
  find_package(ZLIB REQUIRED)
  target_link_libraries(talmora_core PUBLIC "${ZIP_LIBRARY}" "${XML2_LIBRARY}" "${HPDF_LIBRARY}"
    "${XLSXWRITER_LIBRARY}" "${FREEXL_LIBRARY}" "${ICONV_LIBRARY}" "${KTOBLZCHECK_LIBRARY}"
    ZLIB::ZLIB bcrypt ws2_32 shell32 ole32 uuid user32 crypt32 advapi32)
endfunction()

# Every program: UTF-8 as its process code page (the manifest in talmora.rc), so the narrow paths
# the libraries hand to the C runtime are read as UTF-8, as on Linux.
function(talmora_windows_executable target)
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/windows/talmora.rc")
endfunction()

# talmora.exe itself: a GUI-subsystem program (no console window opens when it is started from
# Explorer or the Start menu; commands typed in a console attach to it, src/main.cpp), with its
# icon and a version resource from the one project version.
function(talmora_windows_program target)
  set(TALMORA_ICON_FILE "${CMAKE_SOURCE_DIR}/cmake/windows/talmora.ico")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/windows/talmora_app.rc.in"
                 "${CMAKE_BINARY_DIR}/generated/talmora_app.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/generated/talmora_app.rc")
  set_property(SOURCE "${CMAKE_BINARY_DIR}/generated/talmora_app.rc" APPEND PROPERTY
               OBJECT_DEPENDS "${TALMORA_ICON_FILE}")
  target_link_options(${target} PRIVATE -mwindows)
endfunction()

# Test files that are about POSIX or GTK details, each with the reason. Single tests that differ
# are listed in tests/windows/skipped_tests.txt (scripts/windows/test.sh turns it into a filter).
set(TALMORA_WINDOWS_EXCLUDED_TESTS
  # mounts, file modes, fork/waitpid of a start-up that runs as another user
  "tests/app_db_test.cpp"
  # runs the Linux program through fork/exec and waitpid
  "tests/shell/serve_process_test.cpp"
  # raw POSIX sockets against the server
  "tests/shell/browser_limits_test.cpp"
  # rlimits, device numbers, FIFOs, permission bits of written files
  "tests/commands/written_files_test.cpp"
  # FIFOs and /dev files given as member lists
  "tests/commands/member_files_import_test.cpp"
  # the GTK window's remembered geometry
  "tests/shell/window_state_test.cpp")
function(talmora_windows_tests)
  target_compile_options(talmora_tests PRIVATE
    "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/windows/posix_compat.hpp")
endfunction()

function(talmora_windows_test_sources var)
  set(sources ${${var}})
  foreach(excluded IN LISTS TALMORA_WINDOWS_EXCLUDED_TESTS)
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${excluded}")
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# The platform shell: the interface's files embedded in the executable, the bridge, browser mode
# (HTTP on 127.0.0.1) and the GTK/WebKitGTK window.
#
# talmora_shell holds everything that needs no screen, so the tests can link it. The GTK window and
# dialogs (src/shell/gtk/module/) are the module talmora-gtk.so, which the executable loads only
# when it shows a window or a dialog (src/shell/gtk/loader.cpp): the command line never loads GTK.

if(WIN32)
  # cpp-httplib's single header and zlib come with the Windows libraries (cmake/windows.cmake).
  add_library(talmora_http INTERFACE)
  add_library(PkgConfig::SHELL_HTTP ALIAS talmora_http)
else()
  pkg_check_modules(SHELL_GUI REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
  pkg_check_modules(SHELL_HTTP REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
find_package(ZLIB REQUIRED)

# --- Embedded interface ------------------------------------------------------------------------
# Built interface: ui/dist. Without it (npm not run) a small placeholder page is embedded, so the
# program always builds. Both folders are globbed with CONFIGURE_DEPENDS: a build after the
# interface was (re)built re-runs the glob and picks up new, removed and changed files.
set(TALMORA_UI_DIST "${CMAKE_SOURCE_DIR}/ui/dist")
set(TALMORA_UI_PLACEHOLDER "${CMAKE_SOURCE_DIR}/src/shell/placeholder")
file(GLOB_RECURSE TALMORA_UI_DIST_FILES CONFIGURE_DEPENDS "${TALMORA_UI_DIST}/*")
if(EXISTS "${TALMORA_UI_DIST}/index.html")
  set(TALMORA_ASSET_ROOT "${TALMORA_UI_DIST}")
  set(TALMORA_ASSET_FILES ${TALMORA_UI_DIST_FILES})
else()
  message(STATUS "ui/dist/index.html fehlt: eingebettet wird die Platzhalterseite")
  set(TALMORA_ASSET_ROOT "${TALMORA_UI_PLACEHOLDER}")
  file(GLOB_RECURSE TALMORA_ASSET_FILES CONFIGURE_DEPENDS "${TALMORA_UI_PLACEHOLDER}/*")
endif()

set(TALMORA_ASSET_LIST "")
foreach(f IN LISTS TALMORA_ASSET_FILES)
  file(RELATIVE_PATH rel "${TALMORA_ASSET_ROOT}" "${f}")
  string(APPEND TALMORA_ASSET_LIST "${rel}\n")
endforeach()
set(TALMORA_ASSET_LIST_FILE "${CMAKE_BINARY_DIR}/generated/embedded_assets.txt")
file(CONFIGURE OUTPUT "${TALMORA_ASSET_LIST_FILE}" CONTENT "${TALMORA_ASSET_LIST}")
set(TALMORA_ASSET_SOURCE "${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp")

add_executable(talmora_embed src/shell/embed/embed_assets.cpp)
target_link_libraries(talmora_embed PRIVATE ZLIB::ZLIB)

add_custom_command(
  OUTPUT "${TALMORA_ASSET_SOURCE}"
  COMMAND talmora_embed "${TALMORA_ASSET_ROOT}" "${TALMORA_ASSET_LIST_FILE}"
          "${TALMORA_ASSET_SOURCE}"
  DEPENDS talmora_embed ${TALMORA_ASSET_FILES} "${TALMORA_ASSET_LIST_FILE}"
  COMMENT "Embedding the interface from ${TALMORA_ASSET_ROOT}"
  VERBATIM)

# --- Screen-independent shell ------------------------------------------------------------------
file(GLOB TALMORA_SHELL_SOURCES CONFIGURE_DEPENDS src/shell/*.cpp)
add_library(talmora_shell STATIC ${TALMORA_SHELL_SOURCES} "${TALMORA_ASSET_SOURCE}")
target_link_libraries(talmora_shell PUBLIC talmora_core PkgConfig::SHELL_HTTP ZLIB::ZLIB)

# --- GTK window and native dialogs --------------------------------------------------------------
if(WIN32)
  # The window: Edge in app mode on browser mode, native dialogs (src/shell/windows/).
  target_sources(talmora PRIVATE src/shell/windows/shell.cpp src/shell/windows/windows_desktop.cpp)
  target_link_libraries(talmora PRIVATE talmora_shell)
  function(talmora_link_shell_tests)
    if(TARGET talmora_tests)
      target_link_libraries(talmora_tests PRIVATE talmora_shell)
    endif()
  endfunction()
  cmake_language(DEFER CALL talmora_link_shell_tests)
  return()
endif()
include(GNUInstallDirs)
set(TALMORA_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/talmora")
# Installed, the executable finds the module by this path relative to its own folder.
file(RELATIVE_PATH TALMORA_MODULE_RELDIR "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/talmora")

# window_state.cpp is used by the module only; listed here, it is in the executable for it.
target_sources(talmora PRIVATE src/shell/gtk/loader.cpp src/shell/window_state.cpp)
set_source_files_properties(src/shell/gtk/loader.cpp PROPERTIES
  COMPILE_DEFINITIONS "TALMORA_MODULE_RELDIR=\"${TALMORA_MODULE_RELDIR}\"")
# The program's own symbols are exported for the module (a module that needs one the executable
# lacks fails to load, which the window test shows).
# --as-needed: a library the executable does not call is not loaded at its start (the
# spreadsheet readers' libraries belong to talmora-sheet-reader alone); every start of
# `talmora call` pays for each library loaded.
target_link_libraries(talmora PRIVATE talmora_shell ${CMAKE_DL_LIBS})
target_link_options(talmora PRIVATE
  "LINKER:--dynamic-list=${CMAKE_SOURCE_DIR}/cmake/talmora.dynamic-list" "LINKER:--as-needed")
set_property(TARGET talmora APPEND PROPERTY LINK_DEPENDS
             "${CMAKE_SOURCE_DIR}/cmake/talmora.dynamic-list")

file(GLOB TALMORA_GTK_SOURCES CONFIGURE_DEPENDS src/shell/gtk/module/*.cpp)
add_library(talmora_gtk MODULE ${TALMORA_GTK_SOURCES})
set_target_properties(talmora_gtk PROPERTIES
  OUTPUT_NAME talmora-gtk PREFIX ""
  # Hidden: the module's own functions must never bind to the executable's of the same name.
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# Headers only: the program's functions are resolved from the executable at load time.
target_include_directories(talmora_gtk PRIVATE
  "$<TARGET_PROPERTY:talmora_shell,INTERFACE_INCLUDE_DIRECTORIES>")
target_compile_definitions(talmora_gtk PRIVATE
  "$<TARGET_PROPERTY:talmora_shell,INTERFACE_COMPILE_DEFINITIONS>")
target_link_libraries(talmora_gtk PRIVATE PkgConfig::SHELL_GUI)
add_dependencies(talmora talmora_gtk)

# The test executable is defined after this file is included; link it once the whole directory
# has been read.
function(talmora_link_shell_tests)
  if(TARGET talmora_tests)
    target_link_libraries(talmora_tests PRIVATE talmora_shell)
  endif()
  if(TALMORA_TESTS)
    add_test(NAME ShellWindow.ShowsInterfaceUnderXvfb
             COMMAND "${CMAKE_SOURCE_DIR}/tests/shell/window_test.sh" "$<TARGET_FILE:talmora>")
    set_tests_properties(ShellWindow.ShowsInterfaceUnderXvfb PROPERTIES TIMEOUT 600
                         SKIP_RETURN_CODE 77)
    add_test(NAME ShellWindow.OpensMemberListUnderXvfb
             COMMAND "${CMAKE_SOURCE_DIR}/tests/shell/window_members_test.sh" "$<TARGET_FILE:talmora>")
    set_tests_properties(ShellWindow.OpensMemberListUnderXvfb PROPERTIES TIMEOUT 240
                         SKIP_RETURN_CODE 77)
    add_test(NAME ShellWindow.AnswersFileDialogUnderXvfb
             COMMAND "${CMAKE_SOURCE_DIR}/tests/shell/window_dialogs_test.sh" "$<TARGET_FILE:talmora>")
    set_tests_properties(ShellWindow.AnswersFileDialogUnderXvfb PROPERTIES TIMEOUT 600
                         SKIP_RETURN_CODE 77)
    add_test(NAME ShellWindow.SampleDataQuestionAndRepeatingEventUnderXvfb
             COMMAND "${CMAKE_SOURCE_DIR}/tests/shell/window_sample_calendar_test.sh"
                     "$<TARGET_FILE:talmora>")
    set_tests_properties(ShellWindow.SampleDataQuestionAndRepeatingEventUnderXvfb PROPERTIES
                         TIMEOUT 600 SKIP_RETURN_CODE 77)
    add_test(NAME ShellWindow.ShowsProgressAndCancelsUnderXvfb
             COMMAND "${CMAKE_SOURCE_DIR}/tests/shell/window_progress_test.sh"
                     "$<TARGET_FILE:talmora>")
    set_tests_properties(ShellWindow.ShowsProgressAndCancelsUnderXvfb PROPERTIES TIMEOUT 600
                         SKIP_RETURN_CODE 77)
  endif()
endfunction()
cmake_language(DEFER CALL talmora_link_shell_tests)

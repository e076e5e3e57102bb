// talmora-sheet-reader: parses one spreadsheet from its standard input for the program (see
// services/spreadsheet/sheet_process.cpp). A small executable of its own so that starting it
// costs milliseconds. The readers (liborcus, libfreexl, the ODS reader) are linked here only,
// through read_first_sheet, so the main executable does not load their libraries at its start.
#include "services/spreadsheet/sheet.hpp"

int main(int argc, char** argv) {
  return talmora::spreadsheet::sheet_reader_main(argc, argv,
                                                 &talmora::spreadsheet::read_first_sheet);
}

// In sanitizer builds: the reader ends right after its one file, and a library's leak on a
// damaged file must not turn a clear reading error into a failed reader.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

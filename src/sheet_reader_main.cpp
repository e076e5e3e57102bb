// talmora-sheet-reader: parses one spreadsheet from its standard input for the program (see
// services/spreadsheet/sheet_process.cpp). A small executable of its own so that starting it
// costs milliseconds; the program's own executable loads the whole window toolkit first.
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

// Included before every test file of the Windows build (cmake/windows.cmake): the two POSIX
// environment calls the tests use to pin APPDATA and TZ, over the C runtime's _putenv_s, and the
// wait-status macros for the exit code of a program run through popen, so the test files stay the
// same on both systems.
#pragma once

#include <stdlib.h>

#include <string>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// A path's native text is UTF-16 on Windows.
inline int setenv(const char* name, const wchar_t* value, int overwrite) {
  std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  if (!overwrite && _wgetenv(wide_name.c_str())) return 0;
  return _wputenv_s(wide_name.c_str(), value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Running the program through the shell (cmd.exe): MinGW's stdio.h names _popen and _pclose
// popen and pclose; _pclose answers the exit code itself rather than a wait status.
#include <stdio.h>

#ifndef WIFEXITED
#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
#endif

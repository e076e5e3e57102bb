// A stand-in for Edge in the window test under Wine (tests/windows/installer_test.sh), named to
// talmora.exe by TALMORA_APP_BROWSER. It writes each argument it was started with, as
// CommandLineToArgvW reads them, to the file TALMORA_FAKE_BROWSER_LOG (UTF-8, one per line, a
// blank line after each start), then stays running, as a browser window does, until the file
// TALMORA_FAKE_BROWSER_QUIT exists.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  return n > 0 && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

std::string utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

}  // namespace

int main() {
  std::wstring log = variable(L"TALMORA_FAKE_BROWSER_LOG");
  std::wstring quit = variable(L"TALMORA_FAKE_BROWSER_QUIT");
  if (log.empty() || quit.empty()) return 2;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string text;
  for (int i = 1; argv && i < argc; ++i) text += utf8(argv[i]) + "\n";
  text += "\n";
  LocalFree(argv);
  HANDLE f = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
  while (GetFileAttributesW(quit.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(100);
  f = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    std::string ended = "(closed " + std::to_string(GetCurrentProcessId()) + ")\n";
    WriteFile(f, ended.data(), static_cast<DWORD>(ended.size()), &written, nullptr);
    CloseHandle(f);
  }
  return 0;
}

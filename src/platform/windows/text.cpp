// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/text.hpp"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <iostream>

namespace talmora::platform {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  }
  return out;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  }
  return out;
}

std::string windows_error_text(unsigned long code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buf), 0,
      nullptr);
  std::string text = n && buf ? narrow(std::wstring_view(buf, n)) : std::string();
  LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "Windows-Fehler " + std::to_string(code);
  return text;
}

// argv holds the arguments in the process code page; the command line itself is UTF-16.
std::vector<std::string> utf8_arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; wide && i < count; ++i) out.push_back(narrow(wide[i]));
  LocalFree(wide);
  return out;
}

void attach_parent_console() {
  auto missing = [](DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
  };
  bool in = missing(STD_INPUT_HANDLE);
  bool out = missing(STD_OUTPUT_HANDLE);
  bool err = missing(STD_ERROR_HANDLE);
  if (!(in || out || err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // The C runtime's streams (and std::cout etc., which write through them) are opened anew on the
  // console; a stream that cannot be opened stays without output as before.
  if (in && std::freopen("CONIN$", "r", stdin)) std::cin.clear();
  if (out && std::freopen("CONOUT$", "w", stdout)) std::cout.clear();
  if (err && std::freopen("CONOUT$", "w", stderr)) {
    std::cerr.clear();
    std::clog.clear();
  }
}

void use_utf8_console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

}  // namespace talmora::platform

// Every narrow string inside the program is UTF-8. The C++ library turns a narrow string into a
// path (std::filesystem::path from std::string) through the C runtime's mbrtowc, which reads the
// bytes in the C locale's code page, so "Müller" became "MÃ¼ller" and the file was not found.
// These three replace the runtime's multibyte-to-wide calls (they live in one object of the
// runtime, so none of its copies is linked) with UTF-8 to UTF-16. Characters outside the Basic
// Multilingual Plane would need two wide characters from one call, which mbrtowc cannot give:
// they are reported as invalid (EILSEQ) and the conversion fails with an error instead of naming
// another file.
namespace {

// The code point of the UTF-8 sequence at `s` (at most `n` bytes) and its length; 0 bytes for
// an incomplete sequence, -1 for an invalid one.
int decode_utf8(const unsigned char* s, size_t n, wchar_t& out) {
  unsigned char c = s[0];
  int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : -1;
  if (length < 0) return -1;
  if (static_cast<size_t>(length) > n) return 0;
  unsigned int cp = length == 1 ? c : length == 2 ? (c & 0x1F) : (c & 0x0F);
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // Overlong forms and UTF-16 surrogates are no characters.
  if ((length == 2 && cp < 0x80) ||
      (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))) {
    return -1;
  }
  out = static_cast<wchar_t>(cp);
  return length;
}

}  // namespace

extern "C" size_t mbrtowc(wchar_t* to, const char* from, size_t n, mbstate_t*) {
  if (from == nullptr) return 0;
  if (n == 0) return static_cast<size_t>(-2);
  wchar_t wc = 0;
  int length = decode_utf8(reinterpret_cast<const unsigned char*>(from), n, wc);
  if (length < 0) {
    errno = EILSEQ;
    return static_cast<size_t>(-1);
  }
  if (length == 0) return static_cast<size_t>(-2);
  if (to != nullptr) *to = wc;
  return wc == L'\0' ? 0 : static_cast<size_t>(length);
}

extern "C" size_t mbrlen(const char* from, size_t n, mbstate_t* state) {
  return mbrtowc(nullptr, from, n, state);
}

extern "C" size_t mbsrtowcs(wchar_t* to, const char** from, size_t len, mbstate_t* state) {
  const char* s = *from;
  size_t written = 0;
  while (to == nullptr || written < len) {
    wchar_t wc = 0;
    size_t used = mbrtowc(&wc, s, 4, state);
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    if (used == 0) {
      if (to != nullptr) {
        to[written] = L'\0';
        *from = nullptr;
      }
      return written;
    }
    if (to != nullptr) to[written] = wc;
    ++written;
    s += used;
  }
  *from = s;
  return written;
}

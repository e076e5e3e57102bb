// Windows: file:///C:/... for a drive, file://server/share/... for a network path (UNC). The path's
// UTF-16 is turned into UTF-8 before it is percent-encoded, so umlauts read the same as on Linux.
#include "platform/file_uri.hpp"

#include <cwctype>

#include "platform/text.hpp"

namespace talmora::platform {

namespace {

bool is_drive(std::wstring_view p) {
  return p.size() >= 2 && p[1] == L':' && p[0] < 128 && std::iswalpha(p[0]) &&
         (p.size() == 2 || p[2] == L'/' || p[2] == L'\\');
}

bool is_device(std::wstring_view p) {
  for (std::wstring_view prefix : {L"\\\\?\\", L"\\\\.\\", L"//?/", L"//./", L"\\??\\"}) {
    if (p.starts_with(prefix)) return true;
  }
  return false;
}

bool same_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> file_uri(const std::filesystem::path& absolute) {
  const std::wstring& native = absolute.native();
  if (is_device(native)) return std::nullopt;
  // Forward slashes and "." / ".." by hand after the drive or server: the library's generic and
  // normal forms fold a UNC path's leading "//" into one.
  std::wstring slashed = native;
  for (wchar_t& c : slashed) {
    if (c == L'\\') c = L'/';
  }
  std::string root;
  std::wstring rest;
  if (is_drive(slashed)) {
    root = "/" + std::string(1, static_cast<char>(slashed[0])) + ":";
    rest = slashed.substr(2);
  } else if (slashed.starts_with(L"//") && slashed.size() > 2 && slashed[2] != L'/') {
    size_t slash = slashed.find(L'/', 2);
    std::wstring server = slashed.substr(2, slash == std::wstring::npos ? slash : slash - 2);
    if (server == L"." || server == L"?") return std::nullopt;
    root = percent_encode_path(narrow(server));
    rest = slash == std::wstring::npos ? L"/" : slashed.substr(slash);
  } else {
    return std::nullopt;
  }
  // "C:Liste.pdf" is relative to the drive's current folder.
  if (rest.empty() || rest[0] != L'/') return std::nullopt;
  std::wstring normal = std::filesystem::path(rest).lexically_normal().generic_wstring();
  return "file://" + root + percent_encode_path(narrow(normal));
}

std::optional<std::filesystem::path> file_uri_path(std::string_view host, std::string_view path) {
  std::wstring wide = widen(path);
  if (host.empty() || same_ascii_nocase(host, "localhost")) {
    // "/C:/Users/..." (file:///C:/...), also written without the slash (file:C:/...).
    if (wide.starts_with(L"/") && is_drive(std::wstring_view(wide).substr(1))) wide.erase(0, 1);
    if (is_device(wide)) return std::nullopt;
    // file:////server/share/... names a network path as well.
    if (is_drive(wide) || (wide.starts_with(L"//") && wide.size() > 2 && wide[2] != L'/')) {
      return std::filesystem::path(wide);
    }
    return std::nullopt;
  }
  if (host == "." || host == "?" || host.find_first_of("\\/") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::filesystem::path(L"\\\\" + widen(host) + wide);
}

}  // namespace talmora::platform

// Windows side of the file identity and temporary-folder calls in platform/files.hpp. A file's
// identity is its volume's serial number with its file index (what device and inode are on
// Linux). Windows has no unnamed files: the caller falls back to a named temporary.
#include <windows.h>

#include <cerrno>
#include <ctime>

#include "platform/files.hpp"

namespace talmora::platform {

namespace {

bool file_information(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
  // No access rights asked: reading the attributes works also on a file another program holds.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file_information(path, info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

uint64_t link_count(const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file_information(path, info)) return 0;
  return info.nNumberOfLinks;
}

int unnamed_temp_file(const std::filesystem::path&) {
  errno = ENOTSUP;
  return -1;
}

bool link_unnamed_file(int, const std::filesystem::path&) {
  errno = ENOTSUP;
  return false;
}

std::optional<int64_t> age_seconds(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  ULARGE_INTEGER written;
  written.LowPart = data.ftLastWriteTime.dwLowDateTime;
  written.HighPart = data.ftLastWriteTime.dwHighDateTime;
  // FILETIME counts 100 ns from 1601-01-01; Unix time starts 11644473600 s later.
  int64_t unix_seconds = static_cast<int64_t>(written.QuadPart / 10000000ULL) - 11644473600LL;
  return static_cast<int64_t>(std::time(nullptr)) - unix_seconds;
}

// The user's own temporary folder (%TEMP% lies in the profile, which only the user reads).
std::filesystem::path private_temp_folder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec || base.empty()) return {};
  std::filesystem::path folder = base / "talmora";
  std::filesystem::create_directory(folder, ec);
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return {};
  }
  return folder;
}

}  // namespace talmora::platform

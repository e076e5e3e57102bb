/*
 * Windows versions of the platform file helpers: checking whether a path can be written, finding
 * the running program, C stdio and descriptor wrappers over the C runtime's underscore calls, and
 * a rename that replaces its target. Paths go to the wide-character Win32 and runtime calls so
 * non-ASCII names survive, and narrow strings are UTF-8 through narrow and widen.
 */
#include "platform/files.hpp"

#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/text.hpp"

namespace talmora::platform {

// A file is writable unless read-only; a folder when a file can be made in it.
bool can_write(const std::filesystem::path& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return !(attributes & FILE_ATTRIBUTE_READONLY);
  wchar_t name[MAX_PATH + 1];
  // GetTempFileNameW with 0 creates a real empty file with a unique name, so its success shows a
  // file can be made there, and the file is deleted at once. Folders longer than MAX_PATH - 14 are
  // refused first, leaving room for the generated name in the MAX_PATH buffer.
  if (path.native().size() > MAX_PATH - 14 || !GetTempFileNameW(path.c_str(), L"tlm", 0, name)) {
    return false;
  }
  DeleteFileW(name);
  return true;
}

std::filesystem::path own_executable() {
  std::wstring buf(1024, L'\0');
  // GetModuleFileNameW returns the buffer size when it had to cut the name, so n equal to the size
  // means retrying with 2048, then 4096, and so on.
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::filesystem::path(buf.substr(0, n));
    buf.resize(buf.size() * 2);
  }
}

void keep_new_files_private() {}

std::string c_path(const std::filesystem::path& path) {
  return narrow(path.native());
}

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  return _wfopen(path.c_str(), widen(mode).c_str());
}

int duplicate_descriptor(int fd) {
  return _dup(fd);
}

bool redirect_descriptor(int from, int to) {
  return _dup2(from, to) == 0;
}

void close_descriptor(int fd) {
  _close(fd);
}

void rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) {
  ec.clear();
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The C error numbers, whose texts the program has in German, as on Linux.
    DWORD code = GetLastError();
    int err = EIO;
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) err = ENOENT;
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) err = EACCES;
    if (code == ERROR_NOT_SAME_DEVICE) err = EXDEV;
    ec = std::error_code(err, std::generic_category());
  }
}

}  // namespace talmora::platform

// Windows side of services/file_io.hpp. Paths are UTF-8 inside the program; std::filesystem hands
// the system their UTF-16 form (path::c_str() is wide here). Files are opened as C runtime
// descriptors over Windows handles, so libraries that take a descriptor (libzip) keep working.
//
// SafeFile keeps the Linux writer's guarantees: the new bytes go to a temporary file in the
// target's folder, are flushed with FlushFileBuffers and only then take the target's place
// (ReplaceFileW over an existing file, which keeps its attributes and security; MoveFileExW with
// write-through for a new one). Links are followed to the file they name, which is replaced; the
// link stays. Folders, devices (CON, NUL, COM1 ...), names Windows would silently change (a
// trailing dot or blank) and device-namespace paths (\\?\, \\.\) are refused with a German text.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// clang-format on

#include "services/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <system_error>

#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/system_text.hpp"
#include "platform/text.hpp"

namespace talmora {

namespace fs = std::filesystem;

namespace {

// The C runtime's own words for some numbers differ from the GNU C library's (or it has none):
// the GNU words are used, so that every system gives the same German text.
const char* gnu_words(int err) {
  switch (err) {
    case ENOENT:
      return "No such file or directory";
    case EISDIR:
      return "Is a directory";
    case ENOTDIR:
      return "Not a directory";
    case ELOOP:
      return "Too many levels of symbolic links";
    case ENOSPC:
      return "No space left on device";
    case EFBIG:
      return "File too large";
    case EACCES:
      return "Permission denied";
    case EPERM:
      return "Operation not permitted";
    case EROFS:
      return "Read-only file system";
    case EEXIST:
      return "File exists";
    case ENOTEMPTY:
      return "Directory not empty";
    case ENAMETOOLONG:
      return "File name too long";
    case EIO:
      return "Input/output error";
    case EMFILE:
      return "Too many open files";
    case ENOMEM:
      return "Cannot allocate memory";
    case EBUSY:
      return "Device or resource busy";
    case EXDEV:
      return "Invalid cross-device link";
    default:
      return nullptr;
  }
}

// The C error number of a Windows error code where one fits; 0 where none does.
int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return 0;
  }
}

}  // namespace

std::string os_error_text(int err) {
  if (err == 0) err = EIO;
  const char* words = gnu_words(err);
  return german_system_text(words ? std::string(words) : std::generic_category().message(err));
}

namespace {

// A file being used by another program is the usual cause of a refusal on Windows; it is named.
std::string win_text(DWORD code) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
    return "Die Datei wird gerade von einem anderen Programm verwendet";
  }
  if (code == ERROR_INVALID_NAME) return "Der Datei- oder Ordnername ist ungültig";
  if (int err = errno_of(code)) return os_error_text(err);
  return platform::windows_error_text(code);
}

std::string utf8(const fs::path& p) {
  return platform::narrow(p.native());
}

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool is_reserved_device(std::wstring stem) {
  // Windows treats these names as devices in every folder, with any extension and with trailing
  // blanks or dots: "con.txt", "NUL .csv", "aux.xlsx" all name the device.
  while (!stem.empty() && (stem.back() == L' ' || stem.back() == L'.')) stem.pop_back();
  for (auto& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* n : kNames) {
    if (stem == n) return true;
  }
  if (stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT"))) {
    wchar_t d = stem[3];
    // COM1-9, LPT1-9 and the superscript digits ¹²³ Windows also accepts.
    return (d >= L'1' && d <= L'9') || d == L'\u00B9' || d == L'\u00B2' || d == L'\u00B3';
  }
  return false;
}

}  // namespace

// A German text when `path` cannot name an ordinary file on Windows; empty when it can.
static std::string windows_path_refusal(const fs::path& path) {
  const std::wstring& w = path.native();
  std::string shown = "\"" + utf8(path) + "\"";
  if (w.starts_with(L"\\\\?\\") || w.starts_with(L"\\\\.\\") || w.starts_with(L"//?/") ||
      w.starts_with(L"//./") || w.starts_with(L"\\??\\")) {
    return shown + " ist ein Gerätepfad (\\\\?\\ oder \\\\.\\) und wird nicht verwendet";
  }
  std::wstring name = path.filename().native();
  if (name.empty()) return {};
  if (name.back() == L'.' || name.back() == L' ') {
    return shown +
           " endet mit einem Punkt oder Leerzeichen; Windows würde den Namen ändern. Bitte "
           "einen anderen Dateinamen wählen";
  }
  for (wchar_t c : name) {
    if (c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
        c == L'*') {
      return shown + " enthält ein Zeichen, das Windows in Dateinamen nicht erlaubt";
    }
  }
  std::wstring stem = name.substr(0, name.find(L'.'));
  if (is_reserved_device(stem)) {
    return shown +
           " ist ein reservierter Gerätename von Windows (wie CON, NUL oder AUX) und "
           "kann nicht als Datei verwendet werden";
  }
  return {};
}

InputFile InputFile::open(const fs::path& path, uint64_t max_bytes, const std::string& prefix) {
  if (path.native().find(L'\0') != std::wstring::npos) {
    throw CommandError(prefix + "Ungültiger Dateipfad (enthält ein NUL-Zeichen)");
  }
  if (std::string why = windows_path_refusal(path); !why.empty()) {
    throw CommandError(prefix + why);
  }
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw CommandError(prefix + os_error_text(EISDIR), ErrorKind::io);
  }
  // FILE_SHARE_DELETE: while the file is read, it may be renamed or replaced (as on Linux), for
  // instance when the backup being restored is restore_previous.db itself.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw CommandError(prefix + win_text(GetLastError()), ErrorKind::io);
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    throw CommandError(prefix + utf8(path) +
                       " ist keine gewöhnliche Datei (sondern ein Gerät, eine Pipe oder ein "
                       "Socket) und wird nicht gelesen");
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    throw CommandError(prefix + win_text(err), ErrorKind::io);
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    throw CommandError(prefix + os_error_text(errno), ErrorKind::io);
  }
  InputFile file(fd, static_cast<uint64_t>(size.QuadPart), path);
  if (file.size_ > max_bytes) {
    throw CommandError(prefix + utf8(path) + " ist größer als " +
                       std::to_string(max_bytes / (1024 * 1024)) + " MB und wird nicht gelesen");
  }
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) _close(fd_);
}

int InputFile::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

size_t InputFile::read_at(char* buf, size_t size, uint64_t offset) const {
  HANDLE h = handle_of(fd_);
  size_t got = 0;
  while (got < size) {
    OVERLAPPED at{};
    uint64_t pos = offset + got;
    at.Offset = static_cast<DWORD>(pos & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(pos >> 32);
    DWORD chunk = size - got > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - got);
    DWORD n = 0;
    if (!ReadFile(h, buf + got, chunk, &n, &at)) {
      DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      throw CommandError(win_text(err), ErrorKind::io);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

std::string InputFile::read_all(const std::string& prefix) const {
  std::string data(static_cast<size_t>(size_), '\0');
  try {
    data.resize(read_at(data.data(), data.size(), 0));
  } catch (const CommandError& e) {
    throw CommandError(prefix + e.what(), ErrorKind::io);
  }
  return data;
}

std::string read_file_bytes(const fs::path& path, const std::string& prefix) {
  return InputFile::open(path, kNoSizeLimit, prefix).read_all(prefix);
}

namespace {

bool write_handle(HANDLE h, std::string_view data, DWORD& err) {
  while (!data.empty()) {
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!WriteFile(h, data.data(), chunk, &n, nullptr)) {
      err = GetLastError();
      return false;
    }
    data.remove_prefix(n);
  }
  return true;
}

}  // namespace

void copy_regular_file(const fs::path& source, const fs::path& target, const std::string& prefix) {
  InputFile in = InputFile::open(source, kNoSizeLimit, prefix);
  if (std::string why = windows_path_refusal(target); !why.empty()) {
    throw CommandError(prefix + why);
  }
  HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE)
    throw CommandError(prefix + win_text(GetLastError()), ErrorKind::io);
  DWORD failure = 0;
  std::string buf(65536, '\0');
  try {
    for (uint64_t offset = 0;;) {
      size_t n = in.read_at(buf.data(), buf.size(), offset);
      if (n == 0) break;
      if (!write_handle(out, std::string_view(buf.data(), n), failure)) break;
      offset += n;
    }
  } catch (const CommandError& e) {
    CloseHandle(out);
    DeleteFileW(target.c_str());
    throw CommandError(prefix + e.what(), ErrorKind::io);
  }
  if (!CloseHandle(out) && failure == 0) failure = GetLastError();
  if (failure != 0) {
    DeleteFileW(target.c_str());
    throw CommandError(prefix + win_text(failure), ErrorKind::io);
  }
}

SafeFile::SafeFile(const fs::path& target, std::string prefix) : prefix_(std::move(prefix)) {
  if (target.native().find(L'\0') != std::wstring::npos) {
    throw CommandError(prefix_ + "Ungültiger Dateipfad (enthält ein NUL-Zeichen)");
  }
  if (target.empty() || !target.has_filename()) fail(EISDIR);
  if (std::string why = windows_path_refusal(target); !why.empty()) {
    throw CommandError(prefix_ + why);
  }

  // Follow links to the file they name; that file is replaced, the links stay.
  fs::path p = target;
  int hops = 0;
  for (;;) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::is_symlink(st)) break;
    if (++hops > 40) fail(ELOOP);
    fs::path next = fs::read_symlink(p, ec);
    if (ec) fail(ec.value());
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  final_ = p;
  if (std::string why = windows_path_refusal(final_); !why.empty()) {
    throw CommandError(prefix_ + why);
  }
  if (auto own = own_file_refusal(final_)) throw CommandError(prefix_ + *own);
  DWORD attributes = GetFileAttributesW(final_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      throw CommandError(prefix_ + "\"" + utf8(target) +
                         "\" ist ein Ordner und kann nicht überschrieben werden");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      throw CommandError(prefix_ + win_text(ERROR_ACCESS_DENIED), ErrorKind::io);
    }
    existed_ = true;
  } else {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) throw CommandError(prefix_ + win_text(err), ErrorKind::io);
  }

  fs::path folder = final_.parent_path();
  if (folder.empty()) folder = ".";
  // Starting with a dot and ending in .tmp: a file left by a killed process never looks like the
  // real one.
  temp_ = folder / fs::path(platform::widen("." + utf8(final_.filename()) + "." +
                                            new_uuid().substr(0, 8) + ".tmp"));
  HANDLE h = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    temp_.clear();
    throw CommandError(prefix_ + win_text(err), ErrorKind::io);
  }
  CloseHandle(h);
}

SafeFile::~SafeFile() {
  if (!committed_ && !temp_.empty()) DeleteFileW(temp_.c_str());
}

void SafeFile::fail(int err) const {
  throw CommandError(prefix_ + os_error_text(err), ErrorKind::io);
}

// The named file beside the target is what a library writes into as well. Some libraries open
// it through the C runtime's narrow calls (libxlsxwriter), which read the name in the system's
// code page: where the name has letters beyond ASCII they get its short (8.3) form, which has
// none.
const fs::path& SafeFile::temp_path() {
  auto ascii = [](const std::wstring& w) {
    return std::all_of(w.begin(), w.end(), [](wchar_t c) { return c < 0x80; });
  };
  if (!temp_.empty() && !ascii(temp_.native())) {
    DWORD n = GetShortPathNameW(temp_.c_str(), nullptr, 0);
    if (n > 0) {
      std::wstring short_name(n, L'\0');
      DWORD m = GetShortPathNameW(temp_.c_str(), short_name.data(), n);
      if (m > 0 && m < n) {
        short_name.resize(m);
        if (ascii(short_name)) temp_ = fs::path(short_name);
      }
    }
  }
  return temp_;
}

void SafeFile::write(std::string_view data) {
  HANDLE h = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw CommandError(prefix_ + win_text(GetLastError()), ErrorKind::io);
  DWORD err = 0;
  bool ok = write_handle(h, data, err);
  if (!CloseHandle(h) && ok) {
    ok = false;
    err = GetLastError();
  }
  if (!ok) throw CommandError(prefix_ + win_text(err), ErrorKind::io);
}

void SafeFile::commit() {
  // A library may have replaced the reserved file with its own; take whatever is there now, but
  // never through a link.
  HANDLE h = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw CommandError(prefix_ + win_text(GetLastError()), ErrorKind::io);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(h);
    fail(EIO);
  }
  if (!FlushFileBuffers(h)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    throw CommandError(prefix_ + win_text(err), ErrorKind::io);
  }
  CloseHandle(h);

  // Nothing may have put one of the program's own files at the target meanwhile.
  if (auto own = own_file_refusal(final_)) throw CommandError(prefix_ + *own);
  // What is at the target now must still be something we may replace.
  DWORD now = GetFileAttributesW(final_.c_str());
  if (now != INVALID_FILE_ATTRIBUTES &&
      (now & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    fail(EEXIST);
  }
  bool replaced = false;
  if (now != INVALID_FILE_ATTRIBUTES) {
    // The old file stays whole until the new one takes its name; its attributes and access
    // rights carry over to the new one.
    replaced = ReplaceFileW(final_.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0;
  }
  if (!replaced && !MoveFileExW(temp_.c_str(), final_.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw CommandError(prefix_ + win_text(GetLastError()), ErrorKind::io);
  }
  committed_ = true;
}

void write_file_bytes(const fs::path& path, std::string_view data, const std::string& prefix) {
  SafeFile file(path, prefix);
  file.write(data);
  file.commit();
}

}  // namespace talmora

#include "services/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "app_db.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/system_text.hpp"
#include "platform/files.hpp"

namespace talmora {

std::string os_error_text(int err) {
  return german_system_text(std::generic_category().message(err != 0 ? err : EIO));
}

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Writes all of `data` to `fd`; false with errno set on failure.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

InputFile InputFile::open(const std::filesystem::path& path, uint64_t max_bytes,
                          const std::string& prefix) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw CommandError(prefix + os_error_text(errno), ErrorKind::io);
  InputFile file(fd, 0, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw CommandError(prefix + os_error_text(errno), ErrorKind::io);
  if (S_ISDIR(st.st_mode)) throw CommandError(prefix + os_error_text(EISDIR), ErrorKind::io);
  if (!S_ISREG(st.st_mode)) {
    throw CommandError(prefix + path.string() +
                       " ist keine gewöhnliche Datei (sondern ein Gerät, eine Pipe oder ein "
                       "Socket) und wird nicht gelesen");
  }
  file.size_ = static_cast<uint64_t>(st.st_size);
  if (file.size_ > max_bytes) {
    throw CommandError(prefix + path.string() + " ist größer als " +
                       std::to_string(max_bytes / (1024 * 1024)) + " MB und wird nicht gelesen");
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int InputFile::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string InputFile::read_all(const std::string& prefix) const {
  std::string data;
  data.reserve(static_cast<size_t>(size_));
  char buf[65536];
  for (off_t offset = 0;;) {
    ssize_t n = ::pread(fd_, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CommandError(prefix + os_error_text(errno), ErrorKind::io);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    offset += n;
    // A file that grows while it is read stops at the size it had when opened.
    if (static_cast<uint64_t>(offset) >= size_) break;
  }
  return data;
}

size_t InputFile::read_at(char* buf, size_t size, uint64_t offset) const {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd_, buf + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CommandError(os_error_text(errno), ErrorKind::io);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::string read_file_bytes(const std::filesystem::path& path, const std::string& prefix) {
  return InputFile::open(path, kNoSizeLimit, prefix).read_all(prefix);
}

void copy_regular_file(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& prefix) {
  InputFile in = InputFile::open(source, kNoSizeLimit, prefix);
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) throw CommandError(prefix + os_error_text(errno), ErrorKind::io);
  int failure = 0;
  char buf[65536];
  for (off_t offset = 0;;) {
    ssize_t n = ::pread(in.fd(), buf, sizeof buf, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !write_all(out, buf, static_cast<size_t>(n)))) {
      failure = errno;
      break;
    }
    if (n == 0) break;
    offset += n;
  }
  if (::close(out) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    // The target was created here, so it is ours to remove.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    throw CommandError(prefix + os_error_text(failure), ErrorKind::io);
  }
  // The copy is the program's own and may hold personal data: the owner only, whatever the
  // source's mode was (copy_file takes it over).
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
}

namespace {

// A hidden name ending in .tmp beside `target`: a file left there never looks like the real one.
std::filesystem::path hidden_temp_name(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  return folder / ("." + target.filename().string() + "." + new_uuid().substr(0, 8) + ".tmp");
}

// The permission bits a newly created file gets: everything the umask allows of 0666.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

SafeFile::SafeFile(const std::filesystem::path& target, std::string prefix)
    : prefix_(std::move(prefix)) {
  namespace fs = std::filesystem;
  // The system would stop reading the name at a NUL and write to a different file.
  if (target.native().find('\0') != std::string::npos) {
    throw CommandError(prefix_ + "Ungültiger Dateipfad (enthält ein NUL-Zeichen)");
  }
  if (target.empty() || !target.has_filename()) fail(EISDIR);

  // Follow links to the file they name; that file is replaced, the links stay.
  fs::path p = target;
  struct stat st {};
  int hops = 0;
  while (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (++hops > 40) fail(ELOOP);
    std::error_code ec;
    fs::path next = fs::read_symlink(p, ec);
    if (ec) fail(ec.value());
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  final_ = p;
  if (auto own = own_file_refusal(final_)) throw CommandError(prefix_ + *own);
  if (::lstat(final_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      throw CommandError(prefix_ + "\"" + target.string() +
                         "\" ist ein Ordner und kann nicht überschrieben werden");
    }
    if (!S_ISREG(st.st_mode)) {
      throw CommandError(prefix_ + "\"" + target.string() +
                         "\" ist keine gewöhnliche Datei (Gerät, Pipe oder Socket) und wird "
                         "nicht überschrieben");
    }
    existed_ = true;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  } else if (errno != ENOENT) {
    fail(errno);
  } else {
    mode_ = new_file_mode();
  }

  fs::path folder = final_.parent_path();
  if (folder.empty()) folder = ".";
  // A file without a name: a writer killed before commit() leaves nothing behind.
  fd_ = platform::unnamed_temp_file(folder);
  if (fd_ >= 0) return;
  // Only a system or file system without such files falls back to a named one; any other
  // failure (no folder, no permission) is the target's own.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno);
  temp_ = hidden_temp_name(final_);
  int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    temp_.clear();
    fail(err);
  }
  ::close(fd);
}

SafeFile::~SafeFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void SafeFile::fail(int err) const {
  throw CommandError(prefix_ + os_error_text(err), ErrorKind::io);
}

const std::filesystem::path& SafeFile::temp_path() {
  if (!temp_.empty()) return temp_;
  // A library writes by name: it gets a private working file, copied into the unnamed file at
  // commit().
  std::filesystem::path work = work_folder();
  temp_ = work / ("safefile-" + new_uuid() + ".tmp");
  int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    temp_.clear();
    fail(err);
  }
  ::close(fd);
  return temp_;
}

void SafeFile::write(std::string_view data) {
  int fd = fd_;
  if (fd_ >= 0) {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) fail(errno);
  } else {
    fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail(errno);
  }
  bool ok = write_all(fd, data.data(), data.size());
  int err = errno;
  if (fd != fd_ && ::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) fail(err);
}

int SafeFile::take_in_working_file() {
  int in = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return errno;
  bool ok = ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
  char buf[65536];
  for (off_t offset = 0; ok;) {
    ssize_t n = ::pread(in, buf, sizeof buf, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write_all(fd_, buf, static_cast<size_t>(n));
    offset += n;
  }
  int err = ok ? 0 : errno;
  ::close(in);
  if (!ok) return err;
  ::unlink(temp_.c_str());
  temp_.clear();
  return 0;
}

void SafeFile::commit() {
  namespace fs = std::filesystem;
  int fd = fd_;
  // True while a library's working file is to be renamed into place itself.
  bool moving = false;
  if (fd_ >= 0 && !temp_.empty()) {
    // A library wrote the working file. On the target's file system it is renamed into place
    // as it is; elsewhere its bytes go into the unnamed file (a backup of some hundred MB is
    // not written twice when it can be helped).
    fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) fail(errno);
    struct stat working {};
    struct stat unnamed {};
    moving = ::fstat(fd, &working) == 0 && ::fstat(fd_, &unnamed) == 0 &&
             working.st_dev == unnamed.st_dev;
    if (!moving) {
      ::close(fd);
      fd = fd_;
      if (int err = take_in_working_file(); err != 0) fail(err);
    }
  } else if (fd_ < 0) {
    // A library may have replaced the reserved file with its own; take whatever is there now.
    fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) fail(errno);
  }
  auto close_named = [&] {
    if (fd != fd_) ::close(fd);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = errno != 0 ? errno : EIO;
    close_named();
    fail(err);
  }
  if (existed_ && (st.st_uid != uid_ || st.st_gid != gid_)) {
    // Only root may give a file away; for everyone else the owner is theirs already.
    [[maybe_unused]] int ignored = ::fchown(fd, uid_, gid_);
  }
  if (::fchmod(fd, mode_) != 0 || ::fsync(fd) != 0) {
    int err = errno;
    close_named();
    fail(err);
  }
  if (fd != fd_ && ::close(fd) != 0) fail(errno);

  // Nothing may have put one of the program's own files at the target meanwhile.
  if (auto own = own_file_refusal(final_)) throw CommandError(prefix_ + *own);
  // What is at the target now must still be something we may replace.
  struct stat now {};
  if (::lstat(final_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) fail(EEXIST);
  auto link_unnamed = [&] {
    // The unnamed file gets a hidden name for the moment between link and rename: a name
    // cannot be replaced by linking, only by renaming.
    temp_ = hidden_temp_name(final_);
    if (!platform::link_unnamed_file(fd_, temp_)) {
      int err = errno;
      temp_.clear();
      fail(err);
    }
  };
  if (fd_ >= 0 && !moving) link_unnamed();
  if (::rename(temp_.c_str(), final_.c_str()) != 0) {
    int err = errno;
    // The same file system mounted at a second place refuses the rename: copy after all.
    if (!moving || err != EXDEV) fail(err);
    if (int copy_err = take_in_working_file(); copy_err != 0) fail(copy_err);
    if (existed_) {
      [[maybe_unused]] int ignored = ::fchown(fd_, uid_, gid_);
    }
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) fail(errno);
    link_unnamed();
    if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(errno);
  }
  committed_ = true;
  // The rename itself is made durable by flushing the folder.
  fs::path folder = final_.parent_path();
  if (folder.empty()) folder = ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void write_file_bytes(const std::filesystem::path& path, std::string_view data,
                      const std::string& prefix) {
  SafeFile file(path, prefix);
  file.write(data);
  file.commit();
}

}  // namespace talmora

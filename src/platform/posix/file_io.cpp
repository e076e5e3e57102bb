#include "services/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "core/error.hpp"
#include "core/ids.hpp"

namespace talmora {

std::string os_error_text(int err) {
  return std::generic_category().message(err != 0 ? err : EIO);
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
  if (fd < 0) throw CommandError(prefix + os_error_text(errno));
  InputFile file(fd, 0, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw CommandError(prefix + os_error_text(errno));
  if (S_ISDIR(st.st_mode)) throw CommandError(prefix + os_error_text(EISDIR));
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
      throw CommandError(prefix + os_error_text(errno));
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
    if (n < 0) throw CommandError(os_error_text(errno));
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
  if (out < 0) throw CommandError(prefix + os_error_text(errno));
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
    throw CommandError(prefix + os_error_text(failure));
  }
  // The copy is the program's own and may hold personal data: the owner only, whatever the
  // source's mode was (copy_file takes it over).
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
}

namespace {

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
  // Hidden and ending in .tmp: a file left by a killed process never looks like the real one.
  temp_ = folder / ("." + final_.filename().string() + "." + new_uuid().substr(0, 8) + ".tmp");
  int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    temp_.clear();
    fail(err);
  }
  ::close(fd);
}

SafeFile::~SafeFile() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void SafeFile::fail(int err) const {
  throw CommandError(prefix_ + os_error_text(err));
}

void SafeFile::write(std::string_view data) {
  int fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) fail(errno);
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      fail(err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail(errno);
}

void SafeFile::commit() {
  // A library may have replaced the reserved file with its own; take whatever is there now.
  int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = errno != 0 ? errno : EIO;
    ::close(fd);
    fail(err);
  }
  if (existed_ && (st.st_uid != uid_ || st.st_gid != gid_)) {
    // Only root may give a file away; for everyone else the owner is theirs already.
    [[maybe_unused]] int ignored = ::fchown(fd, uid_, gid_);
  }
  if (::fchmod(fd, mode_) != 0 || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    fail(err);
  }
  if (::close(fd) != 0) fail(errno);

  // What is at the target now must still be something we may replace.
  struct stat now {};
  if (::lstat(final_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) fail(EEXIST);
  if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(errno);
  committed_ = true;
  // The rename itself is made durable by flushing the folder.
  std::filesystem::path folder = final_.parent_path();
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

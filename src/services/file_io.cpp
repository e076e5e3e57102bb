#include "services/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/error.hpp"

namespace talmora {

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string os_text(int err) {
  return std::strerror(err != 0 ? err : EIO);
}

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
  if (fd < 0) throw CommandError(prefix + os_text(errno));
  InputFile file(fd, 0, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw CommandError(prefix + os_text(errno));
  if (S_ISDIR(st.st_mode)) throw CommandError(prefix + os_text(EISDIR));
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
      throw CommandError(prefix + os_text(errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    offset += n;
    // A file that grows while it is read stops at the size it had when opened.
    if (static_cast<uint64_t>(offset) >= size_) break;
  }
  return data;
}

std::string read_file_bytes(const std::filesystem::path& path, const std::string& prefix) {
  return InputFile::open(path, kNoSizeLimit, prefix).read_all(prefix);
}

void copy_regular_file(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& prefix) {
  InputFile in = InputFile::open(source, kNoSizeLimit, prefix);
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) throw CommandError(prefix + os_text(errno));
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
    throw CommandError(prefix + os_text(failure));
  }
}

void write_file_bytes(const std::filesystem::path& path, std::string_view data) {
  FILE* raw = std::fopen(path.c_str(), "wb");
  if (!raw) throw CommandError(std::strerror(errno));
  std::unique_ptr<FILE, FileCloser> f(raw);
  if (std::fwrite(data.data(), 1, data.size(), raw) != data.size()) {
    throw CommandError(std::strerror(errno));
  }
  // Closing flushes; a full disk may only show here.
  FILE* closing = f.release();
  if (std::fclose(closing) != 0) throw CommandError(std::strerror(errno));
}

}  // namespace talmora

#include "platform/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace talmora::platform {

// access() rather than the permission bits: it also answers for a read-only mount. A folder must
// also be searchable to create files in it.
bool can_write(const std::filesystem::path& path) {
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(path, ec);
  return ::access(path.c_str(), folder ? (W_OK | X_OK) : W_OK) == 0;
}

std::filesystem::path own_executable() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

void keep_new_files_private() {
  ::umask(077);
}

std::string c_path(const std::filesystem::path& path) {
  return path.native();
}

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

int duplicate_descriptor(int fd) {
  return ::dup(fd);
}

bool redirect_descriptor(int from, int to) {
  return ::dup2(from, to) >= 0;
}

void close_descriptor(int fd) {
  ::close(fd);
}

void rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) {
  std::filesystem::rename(from, to, ec);
}

}  // namespace talmora::platform

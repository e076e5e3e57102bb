/*
 * Answers file identity, link counts, file age and the private temporary folder with stat and
 * lstat, and makes unnamed files with O_TMPFILE. unnamed_temp_file and link_unnamed_file work as a
 * pair: the descriptor from the first stays nameless until the second links it in. Failures show
 * as nullopt, 0, -1 or false, with errno left by the system call.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files.hpp"

namespace talmora::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a dangling link gives nullopt.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

uint64_t link_count(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_nlink);
}

int unnamed_temp_file(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
  std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  // The folder itself is opened; a file system without support fails with errno set.
  return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool link_unnamed_file(int fd, const std::filesystem::path& path) {
  // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
#ifdef AT_EMPTY_PATH
  // Without /proc: the same by descriptor, which needs a privilege.
  if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
  return false;
}

std::optional<int64_t> age_seconds(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  // A modification time later than the current clock gives a negative age.
  return static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(st.st_mtime);
}

std::filesystem::path private_temp_folder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::filesystem::path folder = base / ("talmora-" + std::to_string(::getuid()));
  ::mkdir(folder.c_str(), 0700);
  // Someone else may have made the name first (a shared /tmp): use it only when it is ours.
  struct stat st {};
  // Any group or other permission bit set refuses the folder; lstat keeps a link at that name from
  // passing.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

}  // namespace talmora::platform

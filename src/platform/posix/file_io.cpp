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

// The open data folders, each with the number of AppDbs holding it.
std::mutex g_protected_mutex;
std::vector<std::pair<std::filesystem::path, int>> g_protected;

// Names of the program's own files in the data folder root: the database with SQLite's side
// files, the copy from before the last restore, and the working files of backup and restore.
std::vector<std::string> own_file_names() {
  std::vector<std::string> names;
  for (const char* base : {kDatabaseFile, kRestorePreviousFile, kBackupTempFile, kRestoreTempFile,
                           kRestorePreviousTempFile}) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      names.push_back(std::string(base) + suffix);
    }
  }
  return names;
}

// The folders whose every file is the program's own: the stored copies and restore's staging.
constexpr const char* kOwnFolders[] = {"receipts", "documents", kRestoreFilesFolder, kWorkFolder};

// True when `file` is, by identity, one of the files anywhere below `folder`.
bool found_below(const std::filesystem::path& folder, const platform::FileIdentity& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (platform::file_identity(it->path()) == file) return true;
  }
  return false;
}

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

void protect_data_folder(const std::filesystem::path& data_dir) {
  std::lock_guard lock(g_protected_mutex);
  for (auto& [dir, count] : g_protected) {
    if (dir == data_dir) {
      ++count;
      return;
    }
  }
  g_protected.emplace_back(data_dir, 1);
}

void unprotect_data_folder(const std::filesystem::path& data_dir) {
  std::lock_guard lock(g_protected_mutex);
  for (auto it = g_protected.begin(); it != g_protected.end(); ++it) {
    if (it->first == data_dir && --it->second == 0) {
      g_protected.erase(it);
      return;
    }
  }
}

namespace {

// The first of `folders` that is or can be made a private folder this process can write in.
std::filesystem::path first_writable(std::vector<std::filesystem::path> folders) {
  namespace fs = std::filesystem;
  folders.push_back(platform::private_temp_folder());
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    std::error_code ec;
    fs::create_directory(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (platform::can_write(folder)) return folder;
  }
  throw CommandError("Kein beschreibbarer Ordner für Zwischendateien gefunden");
}

}  // namespace

std::filesystem::path work_folder() {
  std::vector<std::filesystem::path> folders;
  std::lock_guard lock(g_protected_mutex);
  for (const auto& entry : g_protected) folders.push_back(entry.first / kWorkFolder);
  return first_writable(std::move(folders));
}

std::filesystem::path work_folder(const std::filesystem::path& data_dir, bool writable) {
  if (!writable) return first_writable({});
  return first_writable({data_dir / kWorkFolder});
}

void remove_old_work_files(const std::filesystem::path& folder, int64_t older_than_seconds) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    auto age = platform::age_seconds(it->path());
    if (age && *age > older_than_seconds) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

std::optional<std::string> own_file_refusal(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  {
    std::lock_guard lock(g_protected_mutex);
    for (const auto& entry : g_protected) folders.push_back(entry.first);
  }
  if (folders.empty()) return std::nullopt;

  const std::string refused = "\"" + target.string() +
                              "\" ist eine eigene Datei von Talmora (die Datenbank, ihre "
                              "Sicherheitskopie oder ein abgelegter Beleg bzw. ein abgelegtes "
                              "Dokument) und wird nicht überschrieben. Bitte einen anderen "
                              "Speicherort wählen.";
  // The file at the target (links followed), and the folder the name would be made in.
  std::optional<platform::FileIdentity> file = platform::file_identity(target);
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec) resolved = target;
  fs::path parent = resolved.parent_path();
  std::optional<platform::FileIdentity> parent_id = platform::file_identity(parent);
  const std::string name = resolved.filename().string();
  const std::vector<std::string> names = own_file_names();

  for (const fs::path& dir : folders) {
    std::optional<platform::FileIdentity> dir_id = platform::file_identity(dir);
    for (const std::string& own : names) {
      // The same file under any name, or a new file of that name in the data folder.
      if (file && platform::file_identity(dir / own) == file) return refused;
      if (own == name && dir_id && parent_id == dir_id) return refused;
    }
    for (const char* sub : kOwnFolders) {
      std::optional<platform::FileIdentity> store = platform::file_identity(dir / sub);
      if (!store) continue;
      // Inside the folder, at any depth.
      for (fs::path p = parent; !p.empty(); p = p.parent_path()) {
        if (platform::file_identity(p) == store) return refused;
        if (p == p.root_path()) break;
      }
      // A second name (hard link) of a stored file elsewhere.
      if (file && platform::link_count(target) > 1 && found_below(dir / sub, *file)) {
        return refused;
      }
    }
  }
  return std::nullopt;
}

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
  throw CommandError(prefix_ + os_error_text(err));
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

void SafeFile::commit() {
  namespace fs = std::filesystem;
  int fd = fd_;
  if (fd_ >= 0 && !temp_.empty()) {
    // A library wrote the working file: its bytes go into the unnamed file.
    int in = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) fail(errno);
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
    int err = errno;
    ::close(in);
    if (!ok) fail(err);
    ::unlink(temp_.c_str());
    temp_.clear();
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
  if (fd_ >= 0) {
    // The unnamed file gets a hidden name for the moment between link and rename: a name
    // cannot be replaced by linking, only by renaming.
    temp_ = hidden_temp_name(final_);
    if (!platform::link_unnamed_file(fd_, temp_)) {
      int err = errno;
      temp_.clear();
      fail(err);
    }
  }
  if (::rename(temp_.c_str(), final_.c_str()) != 0) fail(errno);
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

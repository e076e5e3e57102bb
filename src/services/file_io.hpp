// Whole-file reading and writing with the operating system's own error text.
//
// Every file the program writes at a path the user named goes through SafeFile: the bytes go to
// a temporary file in the target's own folder, are flushed to the disk and only then renamed
// over the target. A failure at any point leaves the target as it was and no temporary file
// behind. Where the system has them (Linux: O_TMPFILE) the temporary file has no name until the
// moment before the rename, so a writer killed part-way leaves nothing either; a library that
// needs a file name writes into the program's own work folder, which start-up clears of files
// older than a day. Only a regular file (or no file) is ever replaced; a symbolic link is followed
// and its final target replaced the same way; a folder, device, pipe or socket is refused. An
// existing file keeps its permission bits (and, where allowed, its owner).
//
// The program's own files are never an output: while a data folder is open (protect_data_folder),
// SafeFile refuses a target that is, or through links and hard links resolves to, its database,
// the database's -wal/-shm/-journal, restore_previous.db, or any file inside its receipts/ or
// documents/ folders. Files are compared by device and inode, not by name.
//
// Files the user names are read through InputFile: only regular files are opened for reading.
// A FIFO would block the reader for ever and a device such as /dev/zero never ends, so both are
// refused with a German text naming the path before a single byte is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace talmora {

// The operating system's text for the error number `err` (that of EIO when it is 0), in German.
std::string os_error_text(int err);

// The most a member list (CSV or spreadsheet, also unpacked) may hold.
inline constexpr uint64_t kMaxListBytes = 256ull * 1024 * 1024;
inline constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();

// A user-named regular file, open for reading (the descriptor closes with the object).
class InputFile {
 public:
  // Opens `path` without blocking, also when it names a FIFO. A folder fails with the system's
  // text, any other file that is not a regular file, and a file over `max_bytes`, with a German
  // text naming the path. Failures throw CommandError(prefix + text).
  static InputFile open(const std::filesystem::path& path, uint64_t max_bytes,
                        const std::string& prefix = {});

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  int fd() const { return fd_; }
  uint64_t size() const { return size_; }  // as found when opened
  const std::filesystem::path& path() const { return path_; }
  // All bytes from the start. Throws CommandError(prefix + the system's text).
  std::string read_all(const std::string& prefix = {}) const;
  // Up to `size` bytes from `offset` (fewer only at the end; 0 there), without moving a file
  // position. Throws CommandError(the system's text).
  size_t read_at(char* buf, size_t size, uint64_t offset) const;
  // Hands the descriptor over to the caller, who closes it.
  int release();

 private:
  InputFile(int fd, uint64_t size, std::filesystem::path path)
      : fd_(fd), size_(size), path_(std::move(path)) {}
  int fd_ = -1;
  uint64_t size_ = 0;
  std::filesystem::path path_;
};

// The file's bytes. Throws CommandError(prefix + the system's error text) on failure.
std::string read_file_bytes(const std::filesystem::path& path, const std::string& prefix = {});

// Copies the regular file `source` to the new file `target` (never replacing one). A folder, device
// or pipe is refused (a device could copy forever). The copy is readable by its owner only. On
// failure no partial copy stays behind and CommandError(prefix + the system's error text) is
// thrown.
void copy_regular_file(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& prefix = {});

// Marks `data_dir` as an open data folder whose own files no writer replaces; the AppDb of the
// folder calls it when made and unprotect_data_folder() when gone. Nested calls for the same
// folder are counted.
void protect_data_folder(const std::filesystem::path& data_dir);
void unprotect_data_folder(const std::filesystem::path& data_dir);

// The German refusal when `target` is one of the program's own files (see above), else nullopt.
std::optional<std::string> own_file_refusal(const std::filesystem::path& target);

// The program's folder for its own working files: "tmp" in an open data folder that can be
// written, else a private folder in the system's temporary folder. Created (0700) when missing;
// throws CommandError when none can be written. Start-up removes what is older than a day.
std::filesystem::path work_folder();
// The same for the data folder `data_dir`; when it is read-only (`writable` false), the private
// folder in the system's temporary folder.
std::filesystem::path work_folder(const std::filesystem::path& data_dir, bool writable);
inline constexpr const char* kWorkFolder = "tmp";
// Removes the entries of `folder` not changed for more than `older_than_seconds`.
void remove_old_work_files(const std::filesystem::path& folder, int64_t older_than_seconds);

// One file being written at a path the user named. `prefix` goes before every error text
// (for example "Datei konnte nicht geschrieben werden: ").
class SafeFile {
 public:
  // Resolves links, checks what is at the target and reserves the temporary file. Throws
  // CommandError when the target cannot be written (also for a path with a NUL character).
  explicit SafeFile(const std::filesystem::path& target, std::string prefix = {});
  // Removes the temporary file unless commit() succeeded.
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // The file to write; a library that writes its own file (libzip, libxlsxwriter, SQLite's
  // VACUUM INTO) is handed this name. It exists, empty: in the program's work folder (see
  // work_folder()) when the target's folder takes unnamed files, else beside the target.
  // commit() renames a working file in the work folder into place when both lie on one file
  // system, and copies it into the unnamed file otherwise.
  const std::filesystem::path& temp_path();
  // The path that will be replaced: the target with every link resolved.
  const std::filesystem::path& final_path() const { return final_; }
  // True when a file was at the target when the writer was made.
  bool target_existed() const { return existed_; }

  // Writes all of `data` into the temporary file, replacing what it held.
  void write(std::string_view data);
  // Flushes the temporary file to the disk and renames it over the target, with the target's
  // permission bits. Throws CommandError; the target is then unchanged.
  void commit();

 private:
  [[noreturn]] void fail(int err) const;
  // Copies a library's working file into the unnamed file and removes it; errno on failure.
  int take_in_working_file();

  std::filesystem::path final_;
  int fd_ = -1;  // the unnamed file in the target's folder, where the system has them
  // A named file: a library's working file (with fd_), or the whole output beside the target
  // (without).
  std::filesystem::path temp_;
  std::string prefix_;
  bool existed_ = false;
  // The target's permission bits and owner (POSIX); unused on Windows.
  uint32_t mode_ = 0;
  uint32_t uid_ = 0;
  uint32_t gid_ = 0;
  bool committed_ = false;
};

// Creates or replaces the file at `path` with `data`, whole or not at all (SafeFile).
void write_file_bytes(const std::filesystem::path& path, std::string_view data,
                      const std::string& prefix = {});

}  // namespace talmora

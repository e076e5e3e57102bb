// Whole-file reading and writing with the operating system's own error text.
//
// Files the user names are read through InputFile: only regular files are opened for reading.
// A FIFO would block the reader for ever and a device such as /dev/zero never ends, so both are
// refused with a German text naming the path before a single byte is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace talmora {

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
// or pipe is refused (a device could copy forever). On failure no partial copy stays behind and
// CommandError(prefix + the system's error text) is thrown.
void copy_regular_file(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& prefix = {});

// Creates or replaces the file with `data`. Throws CommandError(the system's error text).
void write_file_bytes(const std::filesystem::path& path, std::string_view data);

}  // namespace talmora

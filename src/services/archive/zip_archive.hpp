// ZIP archives of the backup: written entry by entry from files, read entry by entry as streams.
//
// Entries written here carry the time 1980-01-01 00:00:00 and the mode 0644 (a regular file made
// on Unix), so the same data give the same archive. Names are UTF-8 (the caller repairs them).
// Files that are compressed already (photos, PDFs, office documents, archives: see
// is_compressed_format) are stored as they are: deflating them again costs most of a backup's
// time and gains little. Everything else is deflated at Deflate's default level (6).
// Reading goes through libzip's checks (CRC, sizes); libzip reads stored and deflated entries
// alike. Failures throw CommandError with libzip's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace talmora::archive {

// An archive being written. Nothing is written before close(); an archive that is not closed
// is discarded with the object.
class ZipWriter {
 public:
  // Creates the archive at `path`, replacing a file there when closed.
  explicit ZipWriter(const std::filesystem::path& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds the content of `file` as entry `name`, stored or deflated (see above). The file is read
  // at close(). False (and nothing added) when libzip refuses the entry.
  bool add_file(const std::string& name, const std::filesystem::path& file);
  // Writes the archive. `on_progress`, when given, hears how far the writing has come (0 to 1)
  // and returns false to stop it: close() then throws and nothing is written.
  void close(const std::function<bool(double)>& on_progress = {});
  // libzip's text for the last failure.
  std::string error_text() const;

 private:
  ::zip* za_;
};

// True for content that is compressed already, known by the extension of `name` (any letter
// case) or by the first bytes `head` of the content (12 are enough): JPEG, PNG, GIF, WebP, PDF,
// ZIP and the formats built on it (OpenDocument, Office Open XML); gzip, bzip2, xz and 7z by
// their extension only.
bool is_compressed_format(std::string_view name, std::string_view head);

// One entry opened for reading; its bytes come decompressed and checked.
class ZipEntryReader {
 public:
  explicit ZipEntryReader(::zip_file* f) : f_(f) {}
  ~ZipEntryReader();
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;

  // Reads up to `size` bytes; fewer only at the end of the entry.
  size_t read(char* buf, size_t size);

 private:
  ::zip_file* f_;
};

// An archive open for reading.
class ZipReader {
 public:
  // Reads the archive from the open descriptor `fd`, which stays the caller's.
  static ZipReader open_fd(int fd);
  ~ZipReader();
  ZipReader(ZipReader&& other) noexcept : za_(other.za_) { other.za_ = nullptr; }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  size_t entry_count() const;
  // The entry's name as stored, or nullopt when the archive has none for it.
  std::optional<std::string> name(size_t index) const;
  // The first entry of that exact name.
  std::optional<size_t> find(std::string_view name) const;
  // True for an entry that a Unix zip marked as a symbolic link or a folder.
  bool is_link_or_folder(size_t index) const;
  ZipEntryReader open_entry(size_t index) const;

 private:
  explicit ZipReader(::zip* za) : za_(za) {}
  ::zip* za_;
};

}  // namespace talmora::archive

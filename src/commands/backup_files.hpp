// What backup (backup.cpp) and restore (restore.cpp) share: the archive's layout, the texts a
// failed restore reports, and small file and connection helpers. Only those two files include it.
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app_db.hpp"
#include "core/args.hpp"
#include "core/error.hpp"
#include "core/sqlite.hpp"

namespace talmora::backup_files {

namespace fs = std::filesystem;

constexpr const char* kArchiveDbEntry = "fennick.db";
constexpr const char* kRestoreTemp = kRestoreTempFile;
constexpr const char* kRestorePrevious = kRestorePreviousFile;
constexpr const char* kRestoreFiles = kRestoreFilesFolder;
constexpr const char* kFolders[] = {"receipts", "documents", "donation_receipts"};

constexpr const char* kNotFound = "Backup-Datei nicht gefunden";
constexpr const char* kNotSqlite = "Ungültige Backup-Datei (kein SQLite-Format)";
constexpr const char* kNotOurs = "Ungültige Backup-Datei (keine Talmora-Datenbank)";
constexpr const char* kNoDatabase = "Kein Datenbankfile im Backup gefunden";
constexpr const char* kRestored = "Backup erfolgreich wiederhergestellt.";

// "SQLite format 3" and its terminating zero byte.
constexpr size_t kHeaderSize = 16;
inline bool is_sqlite_header(const char* bytes, size_t size) {
  return size >= kHeaderSize && std::memcmp(bytes, "SQLite format 3", kHeaderSize) == 0;
}

inline bool ends_with(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

inline void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// A database file together with the side files SQLite may leave beside it.
inline void remove_database_files(const fs::path& p) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    remove_quietly(fs::path(p.string() + suffix));
  }
}

// Removes a temporary database file when the command ends, however it ends.
struct TempDatabaseFile {
  fs::path path;
  explicit TempDatabaseFile(fs::path p) : path(std::move(p)) {
    // A file left by an interrupted run would make VACUUM INTO refuse every later backup.
    remove_database_files(path);
  }
  ~TempDatabaseFile() { remove_database_files(path); }
  TempDatabaseFile(const TempDatabaseFile&) = delete;
  TempDatabaseFile& operator=(const TempDatabaseFile&) = delete;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

inline File open_file(const fs::path& p, const char* mode) {
  errno = 0;
  return File(std::fopen(p.string().c_str(), mode));
}

struct SqliteCloser {
  void operator()(sqlite3* c) const { sqlite3_close_v2(c); }
};
using Connection = std::unique_ptr<sqlite3, SqliteCloser>;

inline Connection open_connection(const fs::path& path, int flags) {
  sqlite3* c = nullptr;
  int rc = sqlite3_open_v2(path.string().c_str(), &c, flags, nullptr);
  Connection conn(c);
  if (rc != SQLITE_OK) {
    throw CommandError(c ? sqlite3_errmsg(c) : sqlite3_errstr(rc), sqlite_error_kind(rc));
  }
  sqlite3_extended_result_codes(c, 1);
  sqlite3_busy_timeout(c, 5000);
  return conn;
}

// The restore command (restore.cpp).
Json restore_backup(AppDb& app, const Args& args);

}  // namespace talmora::backup_files

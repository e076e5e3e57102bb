#include "commands/backup.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/error.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveDbEntry = "fennick.db";
constexpr const char* kBackupTemp = "backup_temp.db";
constexpr const char* kRestoreTemp = "restore_temp.db";
constexpr const char* kRestorePrevious = "restore_previous.db";
constexpr const char* kFolders[] = {"receipts", "documents"};

constexpr const char* kNotFound = "Backup-Datei nicht gefunden";
constexpr const char* kNotSqlite = "Ungültige Backup-Datei (kein SQLite-Format)";
constexpr const char* kNotOurs = "Ungültige Backup-Datei (keine Talmora-Datenbank)";
constexpr const char* kNoDatabase = "Kein Datenbankfile im Backup gefunden";
constexpr const char* kRestored = "Backup erfolgreich wiederhergestellt.";

// "SQLite format 3" and its terminating zero byte.
constexpr size_t kHeaderSize = 16;
bool is_sqlite_header(const char* bytes, size_t size) {
  return size >= kHeaderSize && std::memcmp(bytes, "SQLite format 3", kHeaderSize) == 0;
}

std::string os_error(int err) {
  return std::generic_category().message(err != 0 ? err : EIO);
}

bool ends_with(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A path the statement text or the C file functions would cut short is refused outright rather
// than silently writing somewhere else.
void refuse_embedded_nul(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw CommandError(os_error(EINVAL));
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// A database file together with the side files SQLite may leave beside it.
void remove_database_files(const fs::path& p) {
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

File open_file(const fs::path& p, const char* mode) {
  errno = 0;
  return File(std::fopen(p.string().c_str(), mode));
}

void vacuum_into(const Db& db, const std::string& target) {
  // SQLite reads "", ":memory:" and "file:..." as a temporary, an in-memory or a URI database:
  // the statement would succeed and leave no file. "./" makes a relative name a plain file name.
  std::string file = fs::path(target).is_absolute() ? target : "./" + target;
  std::string quoted;
  for (char c : file) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  try {
    db.execute("VACUUM INTO '" + quoted + "'");
  } catch (const CommandError& e) {
    throw CommandError(std::string("Backup fehlgeschlagen: ") + e.what());
  }
}

// Entry names are text: bytes that are not valid UTF-8 become U+FFFD.
std::string valid_utf8(const std::string& in) {
  static const std::string kReplacement = "\xEF\xBF\xBD";
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<unsigned char>(in[i]);
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    }
    if (ok && len > 1) {
      // Overlong forms, surrogates and values beyond U+10FFFF are not valid either.
      uint32_t cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (in[i + k] & 0x3F);
      static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Writing the archive

std::string zip_error_text(zip_t* za) {
  return zip_error_strerror(zip_get_error(za));
}

// Adds `file` as entry `name`: Deflate at the default level, 1980-01-01 00:00:00, mode 0644.
// libzip reads the file when the archive is closed.
bool add_entry(zip_t* za, const std::string& name, const fs::path& file) {
  zip_source_t* src = zip_source_file(za, file.string().c_str(), 0, -1);
  if (src == nullptr) return false;
  zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    return false;
  }
  auto index = static_cast<zip_uint64_t>(idx);
  constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // years since 1980, month, day
  constexpr zip_uint32_t kRegularFile0644 = (S_IFREG | 0644) << 16;
  return zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 0) == 0 &&
         zip_file_set_dostime(za, index, 0, kDosDate1980, 0) == 0 &&
         zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, kRegularFile0644) == 0;
}

void add_folder(zip_t* za, const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // a missing or unreadable folder adds nothing
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code sec;
    // Links are not stored files of ours; following them could archive anything on the disk.
    if (!fs::is_regular_file(fs::symlink_status(p, sec))) continue;
    if (!open_file(p, "rb")) continue;  // unreadable files are left out, the backup goes on
    std::string name = prefix + valid_utf8(p.filename().string());
    if (!add_entry(za, name, p)) {
      zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
      if (idx >= 0) zip_delete(za, static_cast<zip_uint64_t>(idx));
    }
  }
}

void write_archive(const std::string& target, const fs::path& snapshot, const fs::path& data_dir) {
  std::error_code ec;
  bool existed = fs::exists(target, ec);
  {
    // Opened for appending only to learn early whether the file can be created at all; the
    // archive itself is written beside it and moved over it when complete.
    File probe = open_file(target, "ab");
    if (!probe) throw CommandError(os_error(errno));
  }
  auto discard_probe = [&] {
    if (!existed) remove_quietly(target);
  };

  int code = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (za == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    discard_probe();
    throw CommandError(text);
  }
  if (!add_entry(za, kArchiveDbEntry, snapshot)) {
    std::string text = zip_error_text(za);
    zip_discard(za);
    discard_probe();
    throw CommandError(text);
  }
  for (const char* folder : kFolders) add_folder(za, data_dir / folder, std::string(folder) + "/");
  if (zip_close(za) != 0) {
    std::string text = zip_error_text(za);
    zip_discard(za);
    discard_probe();
    throw CommandError(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading a backup

struct ZipCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipReader = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

ZipReader open_archive(const std::string& path) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (za == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw CommandError(text);
  }
  return ZipReader(za);
}

ZipEntry open_entry(zip_t* za, zip_uint64_t index) {
  zip_file_t* f = zip_fopen_index(za, index, 0);
  if (f == nullptr) throw CommandError(zip_error_text(za));
  return ZipEntry(f);
}

// Reads up to `size` bytes; fewer only at the end of the data.
size_t read_entry(zip_file_t* f, char* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    zip_int64_t n = zip_fread(f, buf + got, size - got);
    if (n < 0) throw CommandError(zip_file_strerror(f));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

size_t read_file(std::FILE* f, char* buf, size_t size) {
  size_t got = std::fread(buf, 1, size, f);
  if (got < size && std::ferror(f)) throw CommandError(os_error(errno));
  return got;
}

void write_all(std::FILE* f, const char* buf, size_t size) {
  errno = 0;
  if (size > 0 && std::fwrite(buf, 1, size, f) != size) throw CommandError(os_error(errno));
}

void finish_write(File& f) {
  errno = 0;
  int rc = std::fclose(f.release());
  if (rc != 0) throw CommandError(os_error(errno));
}

// Copies a database from `read` (a function filling a buffer, returning the bytes read) to
// `target`, refusing content without the SQLite header before anything is written.
template <typename Read>
void stage_database(Read&& read, const fs::path& target) {
  std::vector<char> buf(1 << 16);
  size_t n = read(buf.data(), kHeaderSize);
  if (!is_sqlite_header(buf.data(), n)) throw CommandError(kNotSqlite);
  File out = open_file(target, "wb");
  if (!out) throw CommandError(os_error(errno));
  write_all(out.get(), buf.data(), n);
  while ((n = read(buf.data(), buf.size())) > 0) write_all(out.get(), buf.data(), n);
  finish_write(out);
}

struct SqliteCloser {
  void operator()(sqlite3* c) const { sqlite3_close_v2(c); }
};
using Connection = std::unique_ptr<sqlite3, SqliteCloser>;

Connection open_connection(const fs::path& path, int flags) {
  sqlite3* c = nullptr;
  int rc = sqlite3_open_v2(path.string().c_str(), &c, flags, nullptr);
  Connection conn(c);
  if (rc != SQLITE_OK) {
    throw CommandError(c ? sqlite3_errmsg(c) : sqlite3_errstr(rc));
  }
  sqlite3_extended_result_codes(c, 1);
  sqlite3_busy_timeout(c, 5000);
  return conn;
}

// A file with the SQLite header may still be another program's database or a damaged copy;
// copying either over the live data would destroy the club's records.
void check_our_database(sqlite3* conn) {
  try {
    Db db(conn);
    Stmt check = db.prepare("PRAGMA integrity_check");
    bool first = true, ok = false;
    while (check.step()) {
      ok = first && check.text(0) == "ok";
      first = false;
    }
    int64_t tables = db.query_int(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('schema_version', "
        "'clubs')");
    if (ok && tables == 2) return;
  } catch (const CommandError&) {
    // "file is not a database", "database disk image is malformed", ...
  }
  throw CommandError(kNotOurs);
}

// Copies a whole database page by page; waits briefly while another connection holds a lock.
// SQLite rolls the target back when the copy fails part-way.
void copy_database(sqlite3* target, sqlite3* source, int pages_per_step) {
  sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
  if (b == nullptr) throw CommandError(sqlite3_errmsg(target));
  int rc = SQLITE_OK;
  int waits = 0;
  for (;;) {
    rc = sqlite3_backup_step(b, pages_per_step);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) continue;
    int primary = rc & 0xFF;
    // A lock that is not released within about half a minute will not be released for us.
    if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && ++waits < 3000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    break;
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) throw CommandError(sqlite3_errmsg(target));
}

// Keeps the data as it was before a restore in restore_previous.db, so a restore of the wrong
// file can itself be undone by restoring that file. A page copy rather than VACUUM INTO: it
// works even when the live file is damaged, which is when people restore.
void keep_previous(AppDb& app) {
  const fs::path previous = app.data_dir / kRestorePrevious;
  TempDatabaseFile temp(app.data_dir / (std::string(kRestorePrevious) + ".tmp"));
  try {
    Connection out = open_connection(temp.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copy_database(out.get(), app.conn, -1);
    out.reset();
    std::error_code ec;
    fs::rename(temp.path, previous, ec);
    if (ec) throw CommandError(ec.message());
  } catch (const CommandError& e) {
    throw CommandError(
        std::string("Wiederherstellung abgebrochen, die aktuellen Daten konnten nicht gesichert "
                    "werden: ") +
        e.what());
  }
}

// Replaces the live database with the staged copy at `staged`, through the open connection, so
// the next command reads the restored data.
void replace_database(AppDb& app, const fs::path& staged) {
  Connection source = open_connection(staged, SQLITE_OPEN_READWRITE);
  check_our_database(source.get());
  keep_previous(app);

  // SQLite cannot copy into a database in WAL mode whose page size differs (a backup made by an
  // older SQLite or another tool); such a copy goes through the rollback journal instead.
  Db live = app.db();
  bool leave_wal =
      live.query_int("PRAGMA page_size") != Db(source.get()).query_int("PRAGMA page_size") &&
      live.query_opt_text("PRAGMA journal_mode") == "wal";
  if (leave_wal) live.query_opt_text("PRAGMA journal_mode = DELETE");
  try {
    copy_database(app.conn, source.get(), 100);
  } catch (...) {
    if (leave_wal) sqlite3_exec(app.conn, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    throw;
  }
  if (leave_wal) live.query_opt_text("PRAGMA journal_mode = WAL");
}

// Entry paths below receipts/ or documents/ that stay inside their folder: relative, no "." or
// ".." component, no drive or backslash (which would be separators on Windows).
bool is_safe_relative(const std::string& rel) {
  if (rel.empty() || rel.find_first_of("\\:") != std::string::npos) return false;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    std::string_view part(rel.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool is_link_or_folder_entry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  mode_t type = (attributes >> 16) & S_IFMT;
  return type == S_IFLNK || type == S_IFDIR;
}

bool is_inside(const fs::path& p, const fs::path& root) {
  auto [r, _] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// Writes one receipt or document entry. The bytes go to a temporary name first, so a failed
// read never leaves a half file in place of a good one. A read failure is reported; a write
// failure only skips the file.
void restore_entry(zip_t* za, zip_uint64_t index, const fs::path& target, const fs::path& root) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  // A folder inside the store may be a link pointing elsewhere: check where the file really goes.
  fs::path real_parent = fs::weakly_canonical(target.parent_path(), ec);
  if (ec) return;
  fs::path real_root = fs::weakly_canonical(root, ec);
  if (ec || !is_inside(real_parent, real_root)) return;

  ZipEntry entry = open_entry(za, index);
  fs::path part = target.parent_path() / ("." + target.filename().string() + ".restore-part");
  File out = open_file(part, "wb");
  std::vector<char> buf(1 << 16);
  bool writing = static_cast<bool>(out);
  try {
    size_t n;
    while ((n = read_entry(entry.get(), buf.data(), buf.size())) > 0) {
      if (writing && std::fwrite(buf.data(), 1, n, out.get()) != n) writing = false;
    }
  } catch (...) {
    out.reset();
    remove_quietly(part);
    throw;
  }
  if (!out) return;
  if (std::fclose(out.release()) != 0) writing = false;
  if (writing) fs::rename(part, target, ec);
  if (!writing || ec) remove_quietly(part);
}

void restore_files(zip_t* za, const fs::path& data_dir) {
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(za, index, 0);
    if (raw == nullptr) continue;
    std::string name = raw;
    for (const char* folder : kFolders) {
      std::string prefix = std::string(folder) + "/";
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rel = name.substr(prefix.size());
      if (!is_safe_relative(rel) || is_link_or_folder_entry(za, index)) break;
      fs::path root = data_dir / folder;
      fs::path target = root;
      size_t start = 0;
      while (start < rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        target /= rel.substr(start, end - start);
        start = end + 1;
      }
      restore_entry(za, index, target, root);
      break;
    }
  }
}

// Stored receipt and document paths are absolute. After moving to another computer or account
// they name the old data folder; point those whose file came back with the archive at the copy
// in this data folder, so receipts and documents open again.
void rewrite_stored_paths(AppDb& app) {
  struct Column {
    const char* table;
    const char* column;
    const char* folder;
  };
  constexpr Column kColumns[] = {{"cashbook_entries", "receipt_path", "receipts"},
                                 {"documents", "file_path", "documents"}};
  Db db = app.db();
  atomic(db, [&] {
    for (const Column& c : kColumns) {
      std::vector<std::pair<std::string, std::string>> changes;
      {
        Stmt rows = db.prepare(std::string("SELECT id, ") + c.column + " FROM " + c.table +
                               " WHERE " + c.column + " IS NOT NULL");
        while (rows.step()) {
          std::string stored = rows.text(1);
          // Paths written on Windows use backslashes; split on both.
          std::vector<std::string> parts;
          size_t start = 0;
          for (;;) {
            size_t end = stored.find_first_of("/\\", start);
            parts.push_back(stored.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
          }
          if (parts.size() < 2 || parts[parts.size() - 2] != c.folder) continue;
          const std::string& name = parts.back();
          if (name.empty() || name == "." || name == "..") continue;
          fs::path here = app.data_dir / c.folder / name;
          std::error_code ec;
          if (here.string() == stored || !fs::is_regular_file(fs::symlink_status(here, ec))) {
            continue;
          }
          changes.emplace_back(rows.text(0), here.string());
        }
      }
      for (const auto& [id, path] : changes) {
        db.execute(std::string("UPDATE ") + c.table + " SET " + c.column + " = ?1 WHERE id = ?2",
                   {path, id});
      }
    }
  });
}

void restore_bare(AppDb& app, const std::string& source) {
  File in = open_file(source, "rb");
  if (!in) throw CommandError(os_error(errno));
  TempDatabaseFile staged(app.data_dir / kRestoreTemp);
  stage_database([&](char* buf, size_t size) { return read_file(in.get(), buf, size); },
                 staged.path);
  in.reset();
  replace_database(app, staged.path);
}

void restore_archive(AppDb& app, const std::string& source) {
  ZipReader archive = open_archive(source);
  zip_t* za = archive.get();

  zip_int64_t count = zip_get_num_entries(za, 0);
  std::optional<zip_uint64_t> db_index;
  for (zip_int64_t i = 0; i < count && !db_index; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
    if (name != nullptr && std::strcmp(name, kArchiveDbEntry) == 0) {
      db_index = static_cast<zip_uint64_t>(i);
    }
  }

  // The database is checked and copied in before any file is written: a refused backup leaves
  // the receipts and documents as they were too.
  if (db_index) {
    TempDatabaseFile staged(app.data_dir / kRestoreTemp);
    {
      ZipEntry entry = open_entry(za, *db_index);
      stage_database([&](char* buf, size_t size) { return read_entry(entry.get(), buf, size); },
                     staged.path);
    }
    replace_database(app, staged.path);
  }
  restore_files(za, app.data_dir);
  if (!db_index) throw CommandError(kNoDatabase);
  rewrite_stored_paths(app);
}

}  // namespace

Json create_backup(AppDb& app, const Args& args) {
  std::string path = args.str("path");
  refuse_embedded_nul(path);
  Db db = app.db();
  if (!ends_with(path, ".zip")) {
    vacuum_into(db, path);
    return "Backup erstellt: " + path;
  }
  TempDatabaseFile snapshot(app.data_dir / kBackupTemp);
  vacuum_into(db, snapshot.path.string());
  write_archive(path, snapshot.path, app.data_dir);
  return "Backup erstellt: " + path;
}

Json restore_backup(AppDb& app, const Args& args) {
  std::string path = args.str("backupPath");
  refuse_embedded_nul(path);
  app.require_writable();
  std::error_code ec;
  fs::file_status info = fs::status(path, ec);
  if (ec || !fs::exists(info)) throw CommandError(kNotFound);
  if (ends_with(path, ".zip")) {
    restore_archive(app, path);
  } else {
    restore_bare(app, path);
  }
  return kRestored;
}

std::span<const Command> backup_commands() {
  static const Command table[] = {
      {"create_backup", "Sichert alle Daten als ZIP-Archiv oder Datenbankkopie", create_backup},
      {"restore_backup", "Stellt alle Daten aus einer Sicherung wieder her", restore_backup},
  };
  return table;
}

}  // namespace talmora

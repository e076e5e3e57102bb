// Restore from a backup (its two forms are described in backup.cpp). Restore reads both and lets
// in only a sound database with the program's schema; the stored files come back beside it, and
// the live database is replaced only when everything is staged.
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "commands/backup_files.hpp"
#include "commands/member_search_text.hpp"
#include "commands/stored_files.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "platform/files.hpp"
#include "schema.hpp"
#include "services/archive/zip_archive.hpp"
#include "services/file_io.hpp"

namespace talmora::backup_files {

namespace {

void write_all(std::FILE* f, const char* buf, size_t size) {
  errno = 0;
  if (size > 0 && std::fwrite(buf, 1, size, f) != size)
    throw CommandError(os_error_text(errno), ErrorKind::io);
}

void finish_write(File& f) {
  errno = 0;
  int rc = std::fclose(f.release());
  if (rc != 0) throw CommandError(os_error_text(errno), ErrorKind::io);
}

// Copies a database from `read` (a function filling a buffer, returning the bytes read) to
// `target`, refusing content without the SQLite header before anything is written.
template <typename Read>
void stage_database(Read&& read, const fs::path& target) {
  std::vector<char> buf(1 << 16);
  size_t n = read(buf.data(), kHeaderSize);
  if (!is_sqlite_header(buf.data(), n)) throw CommandError(kNotSqlite);
  File out = open_file(target, "wb");
  if (!out) throw CommandError(os_error_text(errno), ErrorKind::io);
  write_all(out.get(), buf.data(), n);
  while ((n = read(buf.data(), buf.size())) > 0) write_all(out.get(), buf.data(), n);
  finish_write(out);
}

// A file with the SQLite header may still be another program's database, a damaged copy, or a
// copy with logic of its own planted in it (a trigger that empties the cash book, a view in place
// of a table). Only a sound database with exactly the program's schema is let in; an older schema
// version is brought up to date here, on the staged copy, as the start-up would do it.
void check_our_database(sqlite3* conn) {
  try {
    Db db(conn);
    Stmt check = db.prepare("PRAGMA integrity_check");
    bool first = true, ok = false;
    while (check.step()) {
      ok = first && check.text(0) == "ok";
      first = false;
    }
    // Triggers and views other than the program's own are refused before the schema script
    // runs, so none of them ever fires.
    bool planted = !has_only_program_triggers(db);
    // The program's text columns hold UTF-8; a UTF-16 file would change the live connection.
    bool utf8 = db.query_opt_text("PRAGMA encoding") == "UTF-8";
    if (ok && !planted && utf8) {
      migrate(db);
      if (has_program_schema(db)) return;
    }
  } catch (const NewerSchemaError& e) {
    throw CommandError("Die Sicherung stammt aus einer neueren Talmora-Version (Schema-Version " +
                       std::to_string(e.found) + "); dieses Programm kennt Schema-Version " +
                       std::to_string(latest_schema_version()) + ". Es wurde nichts ersetzt.");
  } catch (const CommandError&) {
    // "file is not a database", "database disk image is malformed", a failing migration, ...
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
  TempDatabaseFile temp(app.data_dir / kRestorePreviousTempFile);
  try {
    Connection out = open_connection(temp.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copy_database(out.get(), app.conn, -1);
    out.reset();
    std::error_code ec;
    platform::rename_replacing(temp.path, previous, ec);
    if (ec) throw CommandError(ec.message());
  } catch (const CommandError& e) {
    throw CommandError(
        std::string("Wiederherstellung abgebrochen, die aktuellen Daten konnten nicht gesichert "
                    "werden: ") +
        e.what());
  }
}

// Copies `source` over the live database through the open connection, so the next command
// reads it. A failed copy leaves the live data as it was (SQLite rolls it back).
void copy_into_live(AppDb& app, sqlite3* source) {
  // SQLite cannot copy into a database in WAL mode whose page size differs (a backup made by an
  // older SQLite or another tool); such a copy goes through the rollback journal instead.
  Db live = app.db();
  bool leave_wal = live.query_int("PRAGMA page_size") != Db(source).query_int("PRAGMA page_size") &&
                   live.query_opt_text("PRAGMA journal_mode") == "wal";
  if (leave_wal) live.query_opt_text("PRAGMA journal_mode = DELETE");
  try {
    copy_database(app.conn, source, 100);
  } catch (...) {
    if (leave_wal) sqlite3_exec(app.conn, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    throw;
  }
  // The data is in; a connection left in rollback mode is switched back at the next start.
  if (leave_wal) sqlite3_exec(app.conn, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

// Replaces the live data with the checked database `source`, keeping the previous data in
// restore_previous.db first. `after` runs once the data is in (placing restored files); should
// anything there fail, the previous data is copied back, so a failed restore changes nothing.
template <typename After>
void replace_database(AppDb& app, sqlite3* source, After&& after) {
  keep_previous(app);
  copy_into_live(app, source);
  try {
    after();
  } catch (...) {
    Connection previous = open_connection(app.data_dir / kRestorePrevious, SQLITE_OPEN_READONLY);
    copy_into_live(app, previous.get());
    throw;
  }
  // A backup of an older version has no folded search texts; fill them now rather than at the
  // first look at the member list. Should it fail, the list folds as it reads.
  try {
    fill_member_search_text(app.db());
  } catch (const CommandError&) {
  }
}

// The staged copy of the database to restore, on its own connection, checked. The connection
// is closed before the file is removed (members end in reverse order).
struct StagedDatabase {
  TempDatabaseFile file;
  Connection conn;

  template <typename Read>
  StagedDatabase(AppDb& app, Read&& read) : file(app.data_dir / kRestoreTemp) {
    stage_database(std::forward<Read>(read), file.path);
    conn = open_connection(file.path, SQLITE_OPEN_READWRITE);
    // The copy is not trusted: its schema may not be edited behind SQLite's back.
    sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    check_our_database(conn.get());
  }
};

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

bool is_inside(const fs::path& p, const fs::path& root) {
  auto [r, _] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// A receipt or document read from the archive into the staging folder, and where it goes.
struct StagedFile {
  fs::path staged;
  fs::path target;
  fs::path root;  // the store folder the target must stay inside
};

// The staging folder for restored files, removed with its contents when the restore ends.
struct StagingFolder {
  fs::path path;
  explicit StagingFolder(fs::path p) : path(std::move(p)) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
  }
  ~StagingFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
};

// Reads one entry completely into `staged`. A read failure is thrown; a write failure only
// skips the file (false).
bool stage_entry(const archive::ZipReader& zip, size_t index, const fs::path& staged) {
  archive::ZipEntryReader entry = zip.open_entry(index);
  File out = open_file(staged, "wb");
  std::vector<char> buf(1 << 16);
  bool writing = static_cast<bool>(out);
  size_t n;
  while ((n = entry.read(buf.data(), buf.size())) > 0) {
    if (writing && std::fwrite(buf.data(), 1, n, out.get()) != n) writing = false;
  }
  if (out && std::fclose(out.release()) != 0) writing = false;
  if (!writing) remove_quietly(staged);
  return writing;
}

// Reads every receipt and document entry of the archive into the staging folder. Nothing in the
// store changes yet: an entry that cannot be read ends the restore with its error.
std::vector<StagedFile> stage_files(const archive::ZipReader& zip, const fs::path& data_dir,
                                    const fs::path& staging, TaskProgress& progress) {
  std::vector<StagedFile> out;
  size_t count = zip.entry_count();
  for (size_t index = 0; index < count; ++index) {
    progress.step();
    std::optional<std::string> entry_name = zip.name(index);
    if (!entry_name) continue;
    const std::string& name = *entry_name;
    for (const char* folder : kFolders) {
      std::string prefix = std::string(folder) + "/";
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rel = name.substr(prefix.size());
      if (!is_safe_relative(rel) || zip.is_link_or_folder(index)) break;
      fs::path root = data_dir / folder;
      fs::path target = root;
      size_t start = 0;
      while (start < rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        target /= rel.substr(start, end - start);
        start = end + 1;
      }
      fs::path staged = staging / std::to_string(out.size());
      if (stage_entry(zip, index, staged)) out.push_back({staged, target, root});
      break;
    }
  }
  return out;
}

// Moves the staged files into the store, replacing files of the same name. A file that cannot
// be placed is skipped, like one that could not be written.
void place_files(const std::vector<StagedFile>& files) {
  for (const StagedFile& f : files) {
    std::error_code ec;
    fs::create_directories(f.target.parent_path(), ec);
    // A folder inside the store may be a link pointing elsewhere: check where the file goes.
    fs::path real_parent = fs::weakly_canonical(f.target.parent_path(), ec);
    if (ec) continue;
    fs::path real_root = fs::weakly_canonical(f.root, ec);
    if (ec || !is_inside(real_parent, real_root)) continue;
    if (fs::is_symlink(f.target, ec)) continue;
    platform::rename_replacing(f.staged, f.target, ec);
  }
}

// Stored receipt and document paths are absolute. After moving to another computer or account
// they name the old data folder; point those whose file is in this data folder (or comes back
// with the archive) at the copy here, so receipts and documents open again. Runs on the staged
// copy, before it replaces the live data.
void rewrite_stored_paths(const Db& db, const fs::path& data_dir,
                          const std::vector<StagedFile>& incoming) {
  struct Column {
    const char* table;
    const char* column;
    const char* folder;
  };
  constexpr Column kColumns[] = {{"cashbook_entries", "receipt_path", "receipts"},
                                 {"documents", "file_path", "documents"}};
  auto will_exist = [&](const fs::path& here) {
    for (const StagedFile& f : incoming) {
      if (f.target == here) return true;
    }
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(here, ec));
  };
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
          fs::path here = data_dir / c.folder / name;
          if (here.string() == stored || !will_exist(here)) continue;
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

// Receipt and document paths of the staged copy that lead outside this data folder's own
// folders are cleared before the copy goes live: no restored row can make the program open or
// delete a file elsewhere. Returns what was cleared, for the user.
std::vector<std::string> clear_foreign_paths(StagedDatabase& staged, const fs::path& data_dir) {
  return clear_paths_outside_store(Db(staged.conn.get()), data_dir);
}

std::vector<std::string> restore_bare(AppDb& app, InputFile source, TaskProgress& progress) {
  progress.set_total(2);
  uint64_t offset = 0;
  StagedDatabase staged(app, [&](char* buf, size_t size) {
    size_t got = source.read_at(buf, size, offset);
    offset += got;
    return got;
  });
  // Staged whole, the backup is closed before the live data is kept aside in
  // restore_previous.db, which may be the very file being restored (an undo): Windows replaces
  // no file that is still open.
  { InputFile done = std::move(source); }
  progress.step();
  std::vector<std::string> cleared = clear_foreign_paths(staged, app.data_dir);
  progress.commit_point();
  replace_database(app, staged.conn.get(), [] {});
  progress.step(false);
  return cleared;
}

// Every check and every step that can fail runs before the live data is replaced: the database
// entry is staged and checked, the files are read into a staging folder, the stored paths are
// rewritten on the staged copy. Only then is the data copied in and the files moved into place.
std::vector<std::string> restore_archive(AppDb& app, const InputFile& source,
                                         TaskProgress& progress) {
  archive::ZipReader zip = archive::ZipReader::open_fd(source.fd());
  std::optional<size_t> db_index = zip.find(kArchiveDbEntry);
  // One unit per entry read, one for placing the data.
  progress.set_total(static_cast<int64_t>(zip.entry_count()) + 1);

  std::optional<StagedDatabase> staged;
  if (db_index) {
    archive::ZipEntryReader entry = zip.open_entry(*db_index);
    staged.emplace(app, [&](char* buf, size_t size) { return entry.read(buf, size); });
  }
  StagingFolder staging(app.data_dir / kRestoreFiles);
  std::vector<StagedFile> files = stage_files(zip, app.data_dir, staging.path, progress);
  if (!staged) {
    place_files(files);
    throw CommandError(kNoDatabase);
  }
  rewrite_stored_paths(Db(staged->conn.get()), app.data_dir, files);
  std::vector<std::string> cleared = clear_foreign_paths(*staged, app.data_dir);
  progress.commit_point();
  replace_database(app, staged->conn.get(), [&] { place_files(files); });
  progress.reach(static_cast<int64_t>(zip.entry_count()) + 1, false);
  return cleared;
}

}  // namespace

Json restore_backup(AppDb& app, const Args& args) {
  std::string path = args.str("backupPath");
  app.require_writable();
  std::error_code ec;
  fs::file_status info = fs::status(path, ec);
  if (ec || !fs::exists(info)) throw CommandError(kNotFound);
  // Opened before the database is locked (Locking::by_command): only a regular file is read, so
  // a FIFO or a device named here can neither block nor hold up every other call.
  InputFile source = InputFile::open(path, kNoSizeLimit);
  // "Abbrechen" is offered while the backup is read and checked; once the current data are
  // being replaced it is withdrawn (the replacement itself undoes a failure, not a wish).
  TaskProgress progress(args, "Sicherung wird wiederhergestellt", true);
  std::lock_guard lock(app.mutex);
  std::vector<std::string> cleared = ends_with(path, ".zip")
                                         ? restore_archive(app, source, progress)
                                         : restore_bare(app, std::move(source), progress);
  if (cleared.empty()) return kRestored;
  std::string text = std::string(kRestored) + " " + std::to_string(cleared.size()) +
                     (cleared.size() == 1 ? " Dateiverweis zeigte" : " Dateiverweise zeigten") +
                     " aus dem Datenordner hinaus und wurde" + (cleared.size() == 1 ? "" : "n") +
                     " entfernt (die Einträge bleiben, ohne Datei): ";
  for (size_t i = 0; i < cleared.size(); ++i) text += (i ? "; " : "") + cleared[i];
  return text + ".";
}

}  // namespace talmora::backup_files

#include "app_db.hpp"

#include <set>
#include <system_error>

#include "commands/member_search_text.hpp"
#include "commands/sepa_register.hpp"
#include "core/error.hpp"
#include "core/search.hpp"
#include "platform/files.hpp"
#include "schema.hpp"
#include "services/file_io.hpp"

namespace talmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInitFailed = "Konnte Datenbank nicht initialisieren";
// The folders of stored copies; created with the data folder so they are private from the start.
constexpr const char* kStoreFolders[] = {"receipts", "documents", "donation_receipts"};
// The database and the companion files SQLite keeps beside it in WAL mode.
constexpr const char* kDatabaseSuffixes[] = {"", "-wal", "-shm"};

bool can_write(const fs::path& p) {
  return platform::can_write(p);
}

// Owner only. Failing is not fatal: the data stays usable, only less private (for example on a
// file system without Unix permissions).
void make_private(const fs::path& p, fs::perms mode) {
  std::error_code ec;
  if (fs::exists(p, ec)) fs::permissions(p, mode, fs::perm_options::replace, ec);
}

// "file:" URI of `path` for SQLite: the characters that end a path in a URI are escaped.
std::string file_uri(const fs::path& path, const char* query) {
  std::string out = "file:";
  for (char c : path.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[static_cast<unsigned char>(c) >> 4];
      out += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out + "?" + query;
}

sqlite3* open_connection(const std::string& name, int flags) {
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &conn, flags | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    std::string cause = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
    sqlite3_close_v2(conn);
    throw StartupError{kInitFailed, cause};
  }
  return conn;
}

bool can_read(sqlite3* conn) {
  return sqlite3_exec(conn, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
         SQLITE_OK;
}

// A database in WAL mode needs its shared-memory file even for reading; in a folder that cannot
// be written and without that file, only the immutable mode (no locking, no WAL) can read it.
sqlite3* open_read_only(const fs::path& path) {
  sqlite3* conn = open_connection(file_uri(path, "mode=ro"), SQLITE_OPEN_READONLY);
  if (can_read(conn)) return conn;
  sqlite3_close_v2(conn);
  conn = open_connection(file_uri(path, "mode=ro&immutable=1"), SQLITE_OPEN_READONLY);
  if (can_read(conn)) return conn;
  std::string cause = sqlite3_errmsg(conn);
  sqlite3_close_v2(conn);
  throw StartupError{kInitFailed, cause};
}

}  // namespace

AppDb::AppDb(sqlite3* c, std::filesystem::path dir)
    : conn(c),
      data_dir(std::move(dir)),
      clock([] { return std::chrono::system_clock::now(); }),
      sheet_reader(default_sheet_reader()) {
  // No writer may replace this folder's own files while it is open.
  protect_data_folder(data_dir);
}

std::filesystem::path default_sheet_reader() {
  std::filesystem::path self = platform::own_executable();
  if (self.empty()) return "talmora-sheet-reader";
  // With the program's own extension: ".exe" on Windows.
  return self.parent_path() / ("talmora-sheet-reader" + self.extension().string());
}

AppDb::~AppDb() {
  unprotect_data_folder(data_dir);
  sqlite3_close_v2(conn);
}

void remove_interrupted_leftovers(const std::filesystem::path& data_dir) {
  std::error_code ec;
  for (const char* name : {kBackupTempFile, kRestoreTempFile, kRestorePreviousTempFile}) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::filesystem::remove(data_dir / (std::string(name) + suffix), ec);
    }
  }
  std::filesystem::remove_all(data_dir / kRestoreFilesFolder, ec);
}

std::string startup_failure_text(const StartupError& e, const std::filesystem::path& data_dir) {
  std::string text = e.text();
  std::error_code ec;
  const auto previous = data_dir / kRestorePreviousFile;
  if (std::filesystem::is_regular_file(previous, ec)) {
    text += "\nDie Daten von vor der letzten Wiederherstellung liegen in \"" + previous.string() +
            "\". So kehren Sie zu ihnen zurück: Talmora beenden, im Ordner \"" + data_dir.string() +
            "\" die Dateien \"fennick.db\", \"fennick.db-wal\" und \"fennick.db-shm\" beiseite "
            "legen (umbenennen) und \"" +
            kRestorePreviousFile + "\" in \"fennick.db\" umbenennen; dann Talmora neu starten.";
  }
  return text;
}

std::string AppDb::read_only_text() const {
  return "Der Datenordner " + data_dir.string() +
         " ist schreibgeschützt: Talmora kann die Daten anzeigen, aber keine Änderungen "
         "speichern.";
}

void AppDb::require_writable() const {
  if (read_only) throw CommandError(read_only_text(), ErrorKind::read_only);
}

std::unique_ptr<AppDb> open_app_db(const std::filesystem::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) throw StartupError{kInitFailed, ec.message()};
  remove_interrupted_leftovers(data_dir);

  const fs::path path = data_dir / kDatabaseFile;
  const bool exists = fs::exists(path, ec);
  const bool writable = can_write(data_dir) && (!exists || can_write(path));
  if (!writable && !exists) {
    throw StartupError{kInitFailed, "Der Datenordner " + data_dir.string() +
                                        " ist schreibgeschützt, die Datenbank kann dort nicht "
                                        "angelegt werden"};
  }

  sqlite3* conn = writable
                      ? open_connection(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      : open_read_only(path);
  bool read_only = !writable;
  // A full disk: the shared-memory file that WAL needs even for reading cannot be made. The data
  // can still be read (and backed up) without it; changes are refused as in a read-only folder.
  if (writable && exists && !can_read(conn)) {
    int code = sqlite3_errcode(conn) & 0xff;
    if (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN) {
      sqlite3_close_v2(conn);
      conn = open_read_only(path);
      read_only = true;
    }
  }
  const bool open_for_writing = !read_only;
  auto app = std::make_unique<AppDb>(conn, data_dir);
  app->read_only = read_only;
  sqlite3_extended_result_codes(conn, 1);
  sqlite3_busy_timeout(conn, kBusyWaitMs);

  if (open_for_writing) {
    // Before SQLite makes its companion files: they take the database file's mode.
    make_private(data_dir, fs::perms::owner_all);
    for (const char* suffix : kDatabaseSuffixes)
      make_private(path.string() + suffix, fs::perms::owner_read | fs::perms::owner_write);
    for (const char* folder : kStoreFolders) {
      fs::create_directory(data_dir / folder, ec);
      make_private(data_dir / folder, fs::perms::owner_all);
    }
  }
  register_search_functions(app->conn);
  try {
    // secure_delete: deleted and overwritten content is zeroed in the file, so an erasure of
    // personal data does not leave the old values in free pages.
    app->db().exec(open_for_writing ? "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; "
                                      "PRAGMA secure_delete=ON;"
                                    : "PRAGMA foreign_keys=ON;");
  } catch (const std::exception& e) {
    throw StartupError{kInitFailed, e.what()};
  }

  std::lock_guard lock(app->mutex);
  try {
    migrate(app->db());
  } catch (const std::exception& e) {
    throw StartupError{"Konnte Migrationen nicht ausführen", e.what()};
  }
  if (open_for_writing) {
    remove_stale_files(*app, kStaleAfterSeconds);
    try {
      settle_unfinished_sepa_files(app->db(), app->timestamp());
    } catch (const std::exception&) {
      // Left for the next start; until then the record holds its items back, the safe side.
    }
    try {
      fill_member_search_text(app->db());
    } catch (const std::exception&) {
      // Left for the member list to fill, or to fold as it reads.
    }
  }
  return app;
}

void remove_stale_files(AppDb& app, int64_t older_than_seconds) {
  remove_old_work_files(app.data_dir / kWorkFolder, older_than_seconds);
  fs::path own_temp = platform::private_temp_folder();
  if (!own_temp.empty()) remove_old_work_files(own_temp, older_than_seconds);

  // Copies no row names: left by an upload or a restore that was killed before its row was
  // written. Every later backup would carry them. Compared by file name, so a file any row
  // names (by whatever folder) stays.
  struct Store {
    const char* folder;
    const char* sql;
  };
  constexpr Store kStores[] = {
      {"receipts", "SELECT receipt_path FROM cashbook_entries WHERE receipt_path IS NOT NULL"},
      {"documents", "SELECT file_path FROM documents"},
  };
  for (const Store& store : kStores) {
    std::set<std::string> named;
    try {
      for (Stmt rows = app.db().prepare(store.sql); rows.step();) {
        std::string stored = rows.text(0);
        size_t slash = stored.find_last_of("/\\");
        named.insert(slash == std::string::npos ? stored : stored.substr(slash + 1));
      }
    } catch (const std::exception&) {
      continue;  // the names cannot be read: nothing is removed
    }
    std::error_code ec;
    for (fs::directory_iterator it(app.data_dir / store.folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code sec;
      if (!fs::is_regular_file(fs::symlink_status(it->path(), sec))) continue;
      if (named.count(it->path().filename().string()) != 0) continue;
      auto age = platform::age_seconds(it->path());
      if (age && *age > older_than_seconds) fs::remove(it->path(), sec);
    }
  }
}

}  // namespace talmora

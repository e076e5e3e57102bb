#include "app_db.hpp"

#include <system_error>

#include "schema.hpp"

namespace talmora {

AppDb::AppDb(sqlite3* c, std::filesystem::path dir)
    : conn(c),
      data_dir(std::move(dir)),
      clock([] { return std::chrono::system_clock::now(); }),
      sheet_reader(default_sheet_reader()) {}

std::filesystem::path default_sheet_reader() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "talmora-sheet-reader";
  return self.parent_path() / "talmora-sheet-reader";
}

AppDb::~AppDb() {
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

std::unique_ptr<AppDb> open_app_db(const std::filesystem::path& data_dir) {
  constexpr const char* kInitFailed = "Konnte Datenbank nicht initialisieren";
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) throw StartupError{kInitFailed, ec.message()};
  remove_interrupted_leftovers(data_dir);

  const auto path = (data_dir / kDatabaseFile).string();
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &conn,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    std::string cause = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
    sqlite3_close_v2(conn);
    throw StartupError{kInitFailed, cause};
  }
  auto app = std::make_unique<AppDb>(conn, data_dir);
  sqlite3_extended_result_codes(conn, 1);
  sqlite3_busy_timeout(conn, 5000);
  try {
    app->db().exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
  } catch (const std::exception& e) {
    throw StartupError{kInitFailed, e.what()};
  }

  std::lock_guard lock(app->mutex);
  try {
    migrate(app->db());
  } catch (const std::exception& e) {
    throw StartupError{"Konnte Migrationen nicht ausführen", e.what()};
  }
  return app;
}

}  // namespace talmora

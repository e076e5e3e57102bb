// AppDb: the one piece of process-wide state.
//
// It owns the single SQLite connection to fennick.db. The command frame holds `mutex` for the
// whole of each command, so commands never overlap on the connection. The data folder and the
// clock live here too so that tests can point them at a temporary folder and a fixed time.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/ids.hpp"
#include "core/sqlite.hpp"

namespace talmora {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// A call waits this long for another program's write; SQLite's own 5 s were too short for a
// large import running in a second window.
inline constexpr int kBusyWaitMs = 30000;

// What a call answers when the database stayed busy for the whole wait.
inline constexpr const char* kBusyText =
    "Eine andere Aktion läuft noch und hält die Daten belegt (zum Beispiel ein großer Import in "
    "einem anderen Talmora-Fenster). Bitte in einigen Sekunden erneut versuchen.";

struct AppDb {
  AppDb(sqlite3* conn, std::filesystem::path data_dir);
  ~AppDb();
  AppDb(const AppDb&) = delete;
  AppDb& operator=(const AppDb&) = delete;

  sqlite3* conn;                   // owned; closed with AppDb
  std::mutex mutex;                // guards conn; taken once per command by the frame
  std::filesystem::path data_dir;  // folder holding fennick.db, receipts/ and documents/
  Clock clock;                     // current time; the system clock unless a test sets one
  // The program that parses spreadsheets in a process of its own (see services/spreadsheet);
  // `talmora-sheet-reader` beside the running executable unless a test sets another.
  std::filesystem::path sheet_reader;
  // How long a call waits for a write that another program holds (a large import in a second
  // window) before it gives up with kBusyText. Applied by the frame at every call.
  std::chrono::milliseconds busy_wait{kBusyWaitMs};
  // The folder or the database file cannot be written: the connection is read-only and every
  // change is refused with read_only_text().
  bool read_only = false;

  // "Der Datenordner ... ist schreibgeschützt ...": the refusal of a change in a read-only folder.
  std::string read_only_text() const;
  // Throws CommandError(read_only_text()) when the folder is read-only; for commands that write
  // files into the data folder before they touch the database.
  void require_writable() const;

  Db db() const { return Db(conn); }
  std::chrono::system_clock::time_point now() const { return clock(); }
  // Current time as written into created_at/updated_at.
  std::string timestamp() const { return rfc3339_utc(clock()); }
  LocalDate today_local() const { return local_date(clock()); }
};

// `talmora-sheet-reader` in the folder of the running executable.
std::filesystem::path default_sheet_reader();

// The database file name inside the data folder.
inline constexpr const char* kDatabaseFile = "fennick.db";

// Working files of backup and restore inside the data folder. The first three and the folder
// exist only while a command runs; restore_previous.db keeps the data from before the last
// restore, so that restore can be undone.
inline constexpr const char* kBackupTempFile = "backup_temp.db";
inline constexpr const char* kRestoreTempFile = "restore_temp.db";
inline constexpr const char* kRestorePreviousTempFile = "restore_previous.db.tmp";
inline constexpr const char* kRestoreFilesFolder = "restore_files.tmp";
inline constexpr const char* kRestorePreviousFile = "restore_previous.db";

// Removes what a backup or restore that was killed part-way left behind. Called at start-up.
void remove_interrupted_leftovers(const std::filesystem::path& data_dir);

// Files of the program older than this are left over by a process that was killed (another
// process may be using a younger one right now).
inline constexpr int64_t kStaleAfterSeconds = 24 * 60 * 60;

// Removes the program's working files (see work_folder()) and the copies in receipts/ and
// documents/ that no row names, all only when not changed for `older_than_seconds`. Called at
// start-up when the folder can be written.
void remove_stale_files(AppDb& app, int64_t older_than_seconds);

// Start-up failures carry the German message of the failing step and the underlying cause.
struct StartupError {
  std::string message;  // e.g. "Konnte Datenbank nicht initialisieren"
  std::string cause;    // the system's or SQLite's text
  std::string text() const { return message + ": " + cause; }
};

// Creates `data_dir` with its parents, opens fennick.db there, switches on WAL and foreign keys
// and applies the schema when the stored version is 0. Throws StartupError.
//
// The folder and its receipts/ and documents/ folders are private to the user (0700), the
// database 0600: they hold birth dates, addresses and bank accounts. When the folder or the file
// cannot be written (a read-only medium, a locked-down profile), the database is opened for
// reading only and AppDb::read_only is set.
std::unique_ptr<AppDb> open_app_db(const std::filesystem::path& data_dir);

// The start-up failure as the user reads it: the German message, and when the data from before
// the last restore is there, where it is and how to go back to it.
std::string startup_failure_text(const StartupError& e, const std::filesystem::path& data_dir);

}  // namespace talmora

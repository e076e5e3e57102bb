// Backup of all data (the restore is in restore.cpp).
//
// A backup is either a bare copy of the database (any name not ending in ".zip", made with
// VACUUM INTO) or a ZIP archive (services/archive) holding the database as "fennick.db" and the
// stored files under "receipts/", "documents/" and "donation_receipts/" (the issued donation
// receipts), one entry per file, named as in the data
// folder. Restore reads both forms and lets in only a sound database with the program's schema.
#include "commands/backup.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "commands/backup_files.hpp"
#include "commands/stored_files.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "schema.hpp"
#include "services/archive/zip_archive.hpp"
#include "services/file_io.hpp"

namespace talmora {

namespace {

using namespace backup_files;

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

void add_folder(archive::ZipWriter& zip, const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // a missing or unreadable folder adds nothing
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code sec;
    // Links are not stored files of ours; following them could archive anything on the disk.
    if (!fs::is_regular_file(fs::symlink_status(p, sec))) continue;
    // A writer's hidden temporary file is no stored copy.
    std::string file_name = p.filename().string();
    if (file_name.size() > 5 && file_name[0] == '.' && ends_with(file_name, ".tmp")) continue;
    if (!open_file(p, "rb")) continue;  // unreadable files are left out, the backup goes on
    std::string name = prefix + repair_utf8(p.filename().string());
    zip.add_file(name, p);  // an entry libzip refuses is left out like an unreadable file
  }
}

// Units of a backup's progress: one for the copy of the database, the rest for the archive.
constexpr int64_t kSnapshotUnits = 1;
constexpr int64_t kArchiveUnits = 99;  // shown as a share of 100 with the copy

// Writes the archive to `target`, which the caller then renames over the real name. "Abbrechen"
// while it is written stops libzip, which leaves nothing behind.
void write_archive(const fs::path& target, const fs::path& snapshot, const fs::path& data_dir,
                   TaskProgress& progress) {
  archive::ZipWriter zip(target);
  if (!zip.add_file(kArchiveDbEntry, snapshot)) throw CommandError(zip.error_text());
  for (const char* folder : kFolders) add_folder(zip, data_dir / folder, std::string(folder) + "/");
  try {
    zip.close([&](double share) {
      progress.reach(kSnapshotUnits + static_cast<int64_t>(share * kArchiveUnits), false);
      return !progress.cancel_requested();
    });
  } catch (const CommandError&) {
    if (progress.cancel_requested()) throw TaskCancelled();
    throw;
  }
}

// The backup screen shows when the data were last saved and the dashboard reminds the board
// after a month without one. A backup holds every club, so the time is noted under each club as
// the setting "last_backup_at" (RFC 3339, UTC); a club made later has no note, and its data have
// indeed never been saved. The backup file is written by then: failing to note it is no reason
// to report the backup as failed.
Json backup_made(AppDb& app, const std::string& path, const std::string& now) {
  try {
    Db db = app.db();
    atomic(db, [&] {
      std::vector<std::string> clubs;
      for (Stmt ids = db.prepare("SELECT id FROM clubs"); ids.step();) clubs.push_back(ids.text(0));
      for (const std::string& club : clubs) {
        db.execute(
            "INSERT INTO settings (id, club_id, key, value) VALUES (?1, ?2, 'last_backup_at', ?3) "
            "ON CONFLICT(club_id, key) DO UPDATE SET value = ?3",
            {new_uuid(), club, now});
      }
    });
  } catch (const CommandError&) {
  }
  return "Backup erstellt: " + path;
}

// The copy notes its own making too: data restored from it were saved at that time, and the
// backup screen says so after the restore instead of "no backup yet".
// The copy is written through a connection of its own: the live one may be open read-only (a
// backup from a read-only medium), and an attached file would be read-only with it.
void note_backup_in_copy(const std::string& copy, const std::string& now) {
  Connection conn = open_connection(copy, SQLITE_OPEN_READWRITE);
  Db(conn.get())
      .execute(
          "INSERT INTO settings (id, club_id, key, value) "
          "SELECT lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
          "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + abs(random()) % 4, "
          "1) || substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))), "
          "id, 'last_backup_at', ?1 FROM clubs "
          "WHERE true ON CONFLICT(club_id, key) DO UPDATE SET value = ?1",
          {now});
}

// Both forms are written under a temporary name beside the target and renamed over it only when
// complete (SafeFile): a failed or killed backup never leaves a file that looks like a backup.
// "Abbrechen" is offered until the finished file is renamed into place; a cancelled backup
// leaves neither a file nor a temporary one.
Json create_backup(AppDb& app, const Args& args) {
  std::string path = args.str("path");
  TaskProgress progress(args, "Sicherung wird erstellt", true);
  Db db = app.db();
  if (!ends_with(path, ".zip")) {
    constexpr const char* kFailed = "Backup fehlgeschlagen: ";
    SafeFile file(path, kFailed);
    // A bare copy never replaces an earlier backup (an empty file holds none).
    std::error_code ec;
    if (file.target_existed() && fs::file_size(file.final_path(), ec) != 0) {
      throw CommandError(std::string(kFailed) + "output file already exists");
    }
    // VACUUM INTO makes the file anew; a journal it leaves on failure goes with the temporary.
    TempDatabaseFile side_files(file.temp_path());
    std::string now = app.timestamp();
    progress.set_total(kSnapshotUnits);
    vacuum_into(db, file.temp_path().string());
    note_backup_in_copy(file.temp_path().string(), now);
    progress.step();
    progress.commit_point();
    file.commit();
    return backup_made(app, path, now);
  }
  SafeFile file(path);
  // The snapshot of an older, interrupted run lay in the data folder itself.
  if (!app.read_only) remove_database_files(app.data_dir / kBackupTempFile);
  // The snapshot goes to the program's work folder: in the data folder when it can be written,
  // elsewhere when it is read-only (the data can be backed up all the same).
  TempDatabaseFile snapshot(work_folder(app.data_dir, !app.read_only) /
                            ("backup-" + new_uuid() + ".db"));
  std::string now = app.timestamp();
  progress.set_total(kSnapshotUnits + kArchiveUnits);
  vacuum_into(db, snapshot.path.string());
  note_backup_in_copy(snapshot.path.string(), now);
  progress.step();
  write_archive(file.temp_path(), snapshot.path, app.data_dir, progress);
  progress.commit_point();
  file.commit();
  return backup_made(app, path, now);
}

}  // namespace

std::span<const Command> backup_commands() {
  static const Command table[] = {
      {"create_backup", "Sichert alle Daten als ZIP-Archiv oder Datenbankkopie", create_backup},
      {"restore_backup", "Stellt alle Daten aus einer Sicherung wieder her",
       backup_files::restore_backup, Locking::by_command},
  };
  return table;
}

}  // namespace talmora

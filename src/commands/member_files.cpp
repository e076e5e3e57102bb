/*
 * Registers the member import, preview and export commands. Each import reads and parses the file
 * before taking AppDb's mutex, then holds it while storing. Insert mode screens the rows and
 * stores them all as new members; any other mode goes through matching against existing members.
 * The preview screens the same way but only reports. The CSV-only variants read only CSV and
 * always insert. The imports and the preview are registered with Locking::by_command; the exports
 * are not.
 */
#include "commands/member_files.hpp"

#include <mutex>
#include <set>

#include "commands/member_file_parts.hpp"

namespace talmora {

namespace {

using namespace member_files;

// Runs without AppDb's mutex (Locking::by_command): the file is read and parsed first, and only
// storing the rows holds the database.
Json import_file(AppDb& app, const Args& args, bool csv_only) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  // The CSV-only command ignores any `mode` argument and always inserts.
  ImportMode mode = csv_only ? ImportMode::insert : import_mode(args);
  std::set<int64_t> confirmed = confirmed_rows(args);
  TaskProgress progress(args, "Mitglieder werden importiert", true);
  ReadOutcome read = read_table(app, path, csv_only);
  std::lock_guard lock(app.mutex);
  if (mode == ImportMode::insert) {
    // Only the insert path screens rows here; the matching path receives the confirmed rows
    // itself.
    screen_rows(read, app.db(), club_id, confirmed);
    return store_members(app, club_id, read, !csv_only, &progress);
  }
  return store_with_matching(app, club_id, read, mode, confirmed, &progress);
}

// Reads the file exactly as import_members_file does and tells for each row what an import
// would do with it; writes nothing.
Json preview_members_import(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  std::set<int64_t> confirmed = confirmed_rows(args);
  ReadOutcome read = read_table(app, path, false);
  std::lock_guard lock(app.mutex);
  // Screening with the caller's confirmed rows first lets the preview report rows the way an
  // insert-mode import would treat them.
  screen_rows(read, app.db(), club_id, confirmed);
  return preview_import(read, app.db(), club_id);
}

Json import_members_file(AppDb& app, const Args& args) {
  return import_file(app, args, false);
}
Json export_members_file(AppDb& app, const Args& args) {
  return export_file(app, args, false);
}
Json import_members_csv(AppDb& app, const Args& args) {
  return import_file(app, args, true);
}
Json export_members_csv(AppDb& app, const Args& args) {
  return export_file(app, args, true);
}

}  // namespace

std::span<const Command> member_file_commands() {
  // The table is static, so the returned span stays valid after the function returns.
  static const Command table[] = {
      {"import_members_file", "Importiert Mitglieder aus CSV, XLSX, XLS oder ODS",
       import_members_file, Locking::by_command},
      {"preview_members_import",
       "Zeigt, welche Zeilen einer Mitgliederliste neu sind, vorhandene Mitglieder ändern oder "
       "fehlerhaft sind",
       preview_members_import, Locking::by_command},
      {"export_members_file", "Exportiert die Mitglieder als CSV, XLSX oder ODS",
       export_members_file},
      {"import_members_csv", "Importiert Mitglieder aus einer CSV-Datei", import_members_csv,
       Locking::by_command},
      {"export_members_csv", "Exportiert die Mitglieder als CSV-Datei", export_members_csv},
  };
  return table;
}

}  // namespace talmora

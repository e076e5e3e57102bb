#include "commands/settings.hpp"

namespace talmora {

namespace {

// Keys and values mean something to the interface only; they are stored as given.
Json get_setting(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string key = args.str("key");
  Stmt stmt = app.db().prepare("SELECT value FROM settings WHERE club_id = ?1 AND key = ?2");
  stmt.bind(1, club_id);
  stmt.bind(2, key);
  if (!stmt.step()) return nullptr;  // never written: not an error
  return stmt.text(0);
}

Json set_setting(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string key = args.str("key");
  std::string value = args.str("value");
  app.db().execute(
      "INSERT INTO settings (id, club_id, key, value) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT(club_id, key) DO UPDATE SET value = ?4",
      {new_uuid(), club_id, key, value});
  return nullptr;
}

}  // namespace

std::span<const Command> setting_commands() {
  static const Command table[] = {
      {"get_setting", "Liest eine Einstellung eines Vereins", get_setting},
      {"set_setting", "Speichert eine Einstellung eines Vereins", set_setting},
  };
  return table;
}

}  // namespace talmora

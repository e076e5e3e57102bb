#include "commands/settings.hpp"

#include "core/error.hpp"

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

// Preferences of the program itself rather than of one club: the club the interface works on, its
// colour scheme. Only the keys below are kept, so the table never becomes a store for anything.
constexpr std::string_view kPreferenceKeys[] = {"current_club_id", "theme"};

std::string preference_key(const Args& args) {
  std::string key = args.str("key");
  for (std::string_view known : kPreferenceKeys) {
    if (key == known) return key;
  }
  throw CommandError("Unbekannte Programmeinstellung: " + key);
}

Json get_app_preference(AppDb& app, const Args& args) {
  std::string key = preference_key(args);
  auto value = app.db().query_opt_text("SELECT value FROM app_preferences WHERE key = ?1", {key});
  if (!value) return nullptr;
  return *value;
}

// A null value removes the preference.
Json set_app_preference(AppDb& app, const Args& args) {
  std::string key = preference_key(args);
  auto value = args.opt_str("value");
  if (!value) {
    app.db().execute("DELETE FROM app_preferences WHERE key = ?1", {key});
    return nullptr;
  }
  app.db().execute(
      "INSERT INTO app_preferences (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = ?2",
      {key, *value});
  return nullptr;
}

}  // namespace

std::span<const Command> setting_commands() {
  static const Command table[] = {
      {"get_setting", "Liest eine Einstellung eines Vereins", get_setting},
      {"set_setting", "Speichert eine Einstellung eines Vereins", set_setting},
      {"get_app_preference", "Liest eine Einstellung des Programms", get_app_preference},
      {"set_app_preference", "Speichert oder entfernt eine Einstellung des Programms",
       set_app_preference},
  };
  return table;
}

}  // namespace talmora

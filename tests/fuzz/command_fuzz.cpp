// Deterministic fuzz pass over every command of the table.
//
// Runs in its own temporary folder (also the working folder, so relative paths land there) on a
// data folder filled with the sample data. For each command it first learns the argument keys and
// record fields from the frame's own "missing required key" / "missing field" answers, so the
// table and its arguments are read at run time and cannot drift from this program. Then it calls
// the command with a fixed number of malformed variants: wrong types, null, missing keys, huge
// and negative numbers, long, invalid-UTF-8 and NUL strings, deep nesting, unknown ids, and
// hostile paths made inside the temporary folder (a FIFO, a folder, a symlink, a missing folder,
// names Windows reserves, device paths). Argument texts go through the text entry as well
// (truncated, deep, oversized).
//
// A second pass gives every command that takes a path each name Windows reserves (CON, NUL,
// aux.xlsx, a trailing dot or blank, \\?\ and \\.\ device paths). On Windows each must be refused
// with a German text. On every system nothing may appear where the device paths lead (outside
// the output folder) nor under the name Windows makes of one with a trailing dot or blank.
//
// It fails when a call does not return within the watchdog's time, when the database's
// integrity_check is not "ok", or when the process dies (a crash or a sanitizer report; the case
// being run is printed). The seed is fixed; the number of calls is printed at the end.
//
//   talmora_fuzz [cases per command] [seed]
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo: Windows has no FIFOs in its file system
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app_db.hpp"
#include "command_table.hpp"
#include "core/ids.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace fs = std::filesystem;
using talmora::Json;

namespace {

// What is running now, for the report when the process dies or hangs.
char g_current[4096] = "(start)";

void set_current(const std::string& name, const std::string& args) {
  std::string s = name + " " + args.substr(0, 3000);
  std::snprintf(g_current, sizeof g_current, "%s", s.c_str());
}

#if defined(__SANITIZE_ADDRESS__)
void print_current() {
  std::fprintf(stderr, "\nfuzz: died during: %s\n", g_current);
}
#endif

// Calls that take longer than this are hangs (generous: a sanitizer build is slow).
constexpr auto kCallLimit = std::chrono::seconds(120);

class Watchdog {
 public:
  Watchdog() : thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void arm() { started_ = std::chrono::steady_clock::now().time_since_epoch().count(); }
  void disarm() { started_ = 0; }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!cv_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
      auto started = started_.load();
      if (started == 0) continue;
      auto now = std::chrono::steady_clock::now().time_since_epoch().count();
      if (std::chrono::steady_clock::duration(now - started) > kCallLimit) {
        std::fprintf(stderr, "\nfuzz: call did not return within %lld s: %s\n",
                     static_cast<long long>(kCallLimit.count()), g_current);
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }
  std::atomic<std::chrono::steady_clock::rep> started_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

struct Ids {
  std::map<std::string, std::vector<std::string>> by_table;
  // Records of a second club: every third pick takes one of them, so that each command is also
  // called with ids of a club other than the one it works on.
  std::map<std::string, std::vector<std::string>> foreign;
  const std::string& pick(const std::string& table, std::mt19937_64& rng) const {
    static const std::string none = "00000000-0000-4000-8000-000000000000";
    if (auto f = foreign.find(table); f != foreign.end() && !f->second.empty() && rng() % 3 == 0) {
      return f->second[rng() % f->second.size()];
    }
    auto it = by_table.find(table);
    if (it == by_table.end() || it->second.empty()) return none;
    return it->second[rng() % it->second.size()];
  }
};

Ids collect_ids(talmora::AppDb& app) {
  Ids ids;
  const char* tables[] = {"clubs",          "club_members",     "groups",   "events",
                          "fee_categories", "member_fees",      "messages", "poll_options",
                          "documents",      "cashbook_entries", "polls",    "comments"};
  for (const char* t : tables) {
    try {
      auto stmt = app.db().prepare(std::string("SELECT id FROM ") + t + " LIMIT 50");
      while (stmt.step()) ids.by_table[t].push_back(stmt.text(0));
    } catch (const std::exception&) {
      // A table another version names differently: its ids are simply unknown ones.
    }
  }
  return ids;
}

// A second club with one record of each kind that others link to; their ids are `foreign`.
std::map<std::string, std::vector<std::string>> make_second_club(talmora::AppDb& app) {
  std::map<std::string, std::vector<std::string>> out;
  auto run = [&](const char* name, const Json& args) {
    talmora::CallResult r = talmora::dispatch(app, name, args);
    if (!r.ok) std::fprintf(stderr, "fuzz: second club: %s: %s\n", name, r.value.dump().c_str());
    return r.ok ? r.value : Json::object();
  };
  std::string club =
      run("create_club", {{"club", {{"name", "Zweiter Verein"}, {"club_type", "sonstiges"}}}})
          .value("id", "");
  std::string member = run("create_member", {{"member",
                                              {{"club_id", club},
                                               {"first_name", "Zora"},
                                               {"last_name", "Zweit"},
                                               {"join_date", "2020-01-01"}}}})
                           .value("id", "");
  std::string group =
      run("create_group", {{"group", {{"club_id", club}, {"name", "Z"}}}}).value("id", "");
  std::string event =
      run("create_event",
          {{"event", {{"club_id", club}, {"title", "Z"}, {"start_date", "2026-01-01"}}}})
          .value("id", "");
  std::string message =
      run("create_message",
          {{"message",
            {{"club_id", club}, {"author_id", member}, {"title", "Z"}, {"content", "Z"}}}})
          .value("id", "");
  Json poll = run(
      "create_poll",
      {{"poll", {{"message_id", message}, {"question", "Z?"}, {"options", Json::array({"Ja"})}}}});
  out["clubs"] = {club};
  out["club_members"] = {member};
  out["groups"] = {group};
  out["events"] = {event};
  out["messages"] = {message};
  if (poll.contains("options") && !poll["options"].empty()) {
    out["poll_options"] = {poll["options"][0].value("id", "")};
  }
  return out;
}

// Links between two clubs that no command may have stored: each query counts such rows.
bool one_club_per_link(talmora::AppDb& app) {
  static const char* checks[] = {
      "SELECT COUNT(*) FROM group_memberships gm JOIN groups g ON g.id = gm.group_id "
      "JOIN club_members m ON m.id = gm.member_id WHERE g.club_id <> m.club_id",
      "SELECT COUNT(*) FROM groups g JOIN club_members m ON m.id = g.leader_id "
      "WHERE g.club_id <> m.club_id",
      "SELECT COUNT(*) FROM events e JOIN groups g ON g.id = e.group_id WHERE e.club_id <> "
      "g.club_id",
      "SELECT COUNT(*) FROM events e JOIN club_members m ON m.id = e.created_by "
      "WHERE e.club_id <> m.club_id",
      "SELECT COUNT(*) FROM event_responses r JOIN events e ON e.id = r.event_id "
      "JOIN club_members m ON m.id = r.member_id WHERE e.club_id <> m.club_id",
      "SELECT COUNT(*) FROM attendance a JOIN events e ON e.id = a.event_id "
      "JOIN club_members m ON m.id = a.member_id WHERE e.club_id <> m.club_id",
      "SELECT COUNT(*) FROM messages n JOIN club_members m ON m.id = n.author_id "
      "WHERE n.club_id <> m.club_id",
      "SELECT COUNT(*) FROM messages n JOIN groups g ON g.id = n.target_id "
      "WHERE n.target_type = 'group' AND n.club_id <> g.club_id",
      "SELECT COUNT(*) FROM message_comments c JOIN messages n ON n.id = c.message_id "
      "JOIN club_members m ON m.id = c.author_id WHERE n.club_id <> m.club_id",
      "SELECT COUNT(*) FROM message_reads r JOIN messages n ON n.id = r.message_id "
      "JOIN club_members m ON m.id = r.member_id WHERE n.club_id <> m.club_id",
      "SELECT COUNT(*) FROM poll_votes v JOIN poll_options o ON o.id = v.poll_option_id "
      "JOIN polls p ON p.id = o.poll_id JOIN messages n ON n.id = p.message_id "
      "JOIN club_members m ON m.id = v.member_id WHERE n.club_id <> m.club_id",
      "SELECT COUNT(*) FROM documents d JOIN club_members m ON m.id = d.uploaded_by "
      "WHERE d.club_id <> m.club_id",
  };
  std::lock_guard lock(app.mutex);
  bool ok = true;
  for (const char* sql : checks) {
    if (int64_t n = app.db().query_int(sql); n != 0) {
      std::fprintf(stderr, "fuzz: %lld rows link two clubs: %s\n", static_cast<long long>(n), sql);
      ok = false;
    }
  }
  return ok;
}

// The table an id key most likely refers to.
std::string table_for(const std::string& key, const std::string& command) {
  static const std::pair<const char*, const char*> by_key[] = {
      {"club", "clubs"},          {"member", "club_members"},
      {"author", "club_members"}, {"group", "groups"},
      {"event", "events"},        {"fee", "member_fees"},
      {"message", "messages"},    {"pollOption", "poll_options"},
      {"document", "documents"},
  };
  std::string k = key;
  for (auto suffix : {"Ids", "Id", "_ids", "_id"}) {
    if (k.size() > std::string(suffix).size() && k.ends_with(suffix)) {
      k.resize(k.size() - std::string(suffix).size());
      break;
    }
  }
  for (auto [prefix, table] : by_key)
    if (k == prefix) return table;
  static const std::pair<const char*, const char*> by_command[] = {
      {"fee_category", "fee_categories"},
      {"cashbook", "cashbook_entries"},
      {"club", "clubs"},
      {"member", "club_members"},
      {"group", "groups"},
      {"event", "events"},
      {"message", "messages"},
      {"document", "documents"},
  };
  for (auto [part, table] : by_command)
    if (command.find(part) != std::string::npos) return table;
  return "clubs";
}

// A name Windows reserves or changes, in the output folder or as a device path, and the files it
// must never produce.
struct ReservedPath {
  std::string path;
  std::vector<fs::path> never;  // on Windows, where a write would land
};

// The device paths lead out of the output folder into the temporary folder (never to a system
// device: the tests run as root); the names that Windows changes (a trailing dot or blank) would
// land in the output folder under another name.
std::vector<ReservedPath> reserved_paths(const fs::path& root) {
  const fs::path out = root / "ausgabe";
  const fs::path outside = root.parent_path() / (root.filename().string() + "-aussen.csv");
  std::vector<ReservedPath> r;
  for (const char* name : {"CON", "NUL", "con.csv", "NUL.xlsx", "aux.xlsx", "Aux.ods", "com1.csv",
                           "LPT9.pdf", "nul .csv", "CONOUT$.zip", "prn.tar.gz"}) {
    r.push_back({(out / name).string(), {}});
  }
  r.push_back({(out / "Liste.").string(), {out / "Liste"}});
  r.push_back({(out / "Liste.csv.").string(), {out / "Liste.csv"}});
  r.push_back({(out / "Liste.csv ").string(), {out / "Liste.csv"}});
  r.push_back({(out / "Sicherung.zip ").string(), {out / "Sicherung.zip"}});
  r.push_back({(out / "Beleg?.pdf").string(), {}});
  r.push_back({(out / "Liste.csv:versteckt").string(), {out / "Liste.csv"}});
  r.push_back({"\\\\?\\" + outside.string(), {outside}});
  r.push_back({"\\\\.\\" + outside.string(), {outside}});
  r.push_back({"//?/" + outside.generic_string(), {outside}});
  return r;
}

struct Paths {
  fs::path root;
  std::vector<std::string> hostile;  // FIFO, folder, symlinks, missing folder, NUL, empty, ...
  std::vector<ReservedPath> reserved;
  std::string input_csv;  // a readable member list
  std::string fresh(std::mt19937_64& rng, const std::string& key) const {
    std::string ext = key == "backupPath" ? ".zip" : (key == "sourcePath" ? ".pdf" : ".csv");
    return (root / "ausgabe" / ("datei_" + std::to_string(rng() % 8) + ext)).string();
  }
};

Paths make_paths(const fs::path& root) {
  Paths p;
  p.root = root;
  fs::create_directories(root / "ausgabe");
  fs::create_directories(root / "ordner");
#ifndef _WIN32
  ::mkfifo((root / "fifo").c_str(), 0600);
#endif
  std::ofstream(root / "ziel.txt") << "Ziel eines Links\n";
  // Wine cannot make links: there these names stay missing files.
  std::error_code no_link;
  fs::create_symlink(root / "ziel.txt", root / "link", no_link);
  fs::create_symlink(root / "nirgends", root / "toter_link", no_link);
  fs::create_directory_symlink(root / "ordner", root / "ordner_link", no_link);
  p.input_csv = (root / "mitglieder.csv").string();
  std::ofstream(p.input_csv) << "Vorname;Nachname;E-Mail\nAnna;Beispiel;anna@example.org\n";
  std::ofstream(root / "ausgabe" / "beleg.pdf") << "%PDF-1.4\n";
  p.hostile = {(root / "fifo").string(),
               (root / "ordner").string(),
               (root / "ordner").string() + "/",
               (root / "link").string(),
               (root / "toter_link").string(),
               (root / "ordner_link").string(),
               (root / "fehlt" / "nicht" / "da.csv").string(),
               (root / "ausgabe" / "beleg.pdf").string(),
               p.input_csv,
               std::string("mit\0nul.csv", 11),
               "",
               "relativ.csv",
               (root / "ordner" / "..").string(),
               (root / "ausgabe" / std::string(300, 'x')).string()};
  // The program's own files, by name and by a link: no writer may take them as its output (the
  // integrity check after each command would see the damage).
  const fs::path data = root / "daten" / "de.talmora.app";
  fs::create_symlink(data / "fennick.db", root / "link_auf_datenbank", no_link);
  for (const fs::path& own : {data / "fennick.db", data / "fennick.db-wal", data / "fennick.db-shm",
                              data / "restore_previous.db", root / "link_auf_datenbank",
                              data / "documents" / ".." / "fennick.db"}) {
    p.hostile.push_back(own.string());
  }
  p.reserved = reserved_paths(root);
  for (const ReservedPath& r : p.reserved) p.hostile.push_back(r.path);
  return p;
}

struct Learned {
  Json base = Json::object();  // arguments that pass decoding
};

// A value that decodes for `key`, by its name.
Json guess(const std::string& key, const std::string& command, const Ids& ids, const Paths& paths,
           std::mt19937_64& rng) {
  if (key == "memberIds" || key == "feeIds" || key.ends_with("_ids"))
    return Json::array({ids.pick(table_for(key, command), rng)});
  if (key == "id" || key.ends_with("Id") || key.ends_with("_id"))
    return ids.pick(table_for(key, command), rng);
  if (key == "year" || key.ends_with("_year")) return 2026;
  if (key == "days" || key == "limit") return 30;
  if (key.find("amount") != std::string::npos || key.find("Amount") != std::string::npos ||
      key.ends_with("_size") || key.ends_with("_cents"))
    return 1500;
  if (key == "pinned" || key.starts_with("is") || key.starts_with("all_day")) return true;
  if (key == "sourcePath" || key == "backupPath")
    return rng() % 2 ? paths.input_csv : paths.fresh(rng, key);
  if (key == "path" || key.ends_with("_path"))
    return command.starts_with("import") ? paths.input_csv : paths.fresh(rng, key);
  if (key.find("date") != std::string::npos || key.find("Date") != std::string::npos ||
      key == "start" || key == "end")
    return "2026-03-01";
  if (key == "records") return Json::array({Json::object()});
  return "Wert";
}

// Learns the keys (and record fields) `name` requires, from the frame's own refusals.
Learned learn(talmora::AppDb& app, const std::string& name, const Ids& ids, const Paths& paths,
              std::mt19937_64& rng, size_t& calls) {
  static const std::regex missing_key(
      R"(^invalid args `(\w+)` for command `\w+`: command \w+ missing required key \w+$)");
  static const std::regex missing_field(
      R"(^invalid args `(\w+)` for command `\w+`: missing field `(\w+)`$)");
  static const std::regex wrong_type(
      R"(^invalid args `(\w+)` for command `\w+`: invalid (type|value): .*, expected (.*)$)");
  Learned l;
  for (int round = 0; round < 40; ++round) {
    set_current(name, "(learning) " + l.base.dump());
    auto r = talmora::dispatch(app, name, l.base);
    ++calls;
    if (r.ok) break;
    std::string err = r.value.get<std::string>();
    std::smatch m;
    if (std::regex_match(err, m, missing_key)) {
      std::string key = m[1];
      static const char* records[] = {"club",  "member",  "group", "event", "category",
                                      "entry", "message", "doc",   "poll",  "request",
                                      "data",  "filters", "range"};
      bool is_record = std::find(std::begin(records), std::end(records), key) != std::end(records);
      l.base[key] = is_record ? Json::object() : guess(key, name, ids, paths, rng);
    } else if (std::regex_match(err, m, missing_field)) {
      Json& rec = l.base[m[1].str()];
      if (rec.is_array()) {
        rec[0][m[2].str()] = guess(m[2], name, ids, paths, rng);
      } else {
        rec[m[2].str()] = guess(m[2], name, ids, paths, rng);
      }
    } else if (std::regex_match(err, m, wrong_type)) {
      // A guess of the wrong type: find it (top level or in a record) and take the expected one.
      std::string key = m[1];
      std::string expected = m[3];
      Json value = expected.starts_with("i") || expected.starts_with("u") ? Json(7)
                   : expected == "a boolean"                              ? Json(true)
                   : expected == "a sequence"                             ? Json::array()
                   : expected == "a map"                                  ? Json::object()
                                                                          : Json("Wert");
      Json& v = l.base[key];
      if (v.is_object() && expected != "a map") {
        // A field inside the record: the first one whose type differs.
        bool fixed = false;
        for (Json& field : v) {
          if (field.type() != value.type() && !fixed &&
              err.find(field.is_string() ? "string" : "integer") != std::string::npos) {
            field = value;
            fixed = true;
          }
        }
        if (!fixed) break;
      } else {
        v = value;
      }
    } else {
      break;  // decoded: the command's own answer
    }
  }
  return l;
}

std::string invalid_utf8() {
  return std::string("Gr\xfc\xdf \xff\xfe \xc3", 9);
}

Json deep(size_t depth) {
  Json v = Json::array();
  Json* inner = &v;
  for (size_t i = 1; i < depth; ++i) inner = &inner->emplace_back(Json::array());
  return v;
}

// One hostile value.
Json hostile_value(std::mt19937_64& rng, const Ids& ids, const Paths& paths) {
  switch (rng() % 22) {
    case 0:
      return nullptr;
    case 1:
      return true;
    case 2:
      return -1;
    case 3:
      return std::numeric_limits<int64_t>::min();
    case 4:
      return std::numeric_limits<int64_t>::max();
    case 5:
      return std::numeric_limits<uint64_t>::max();
    case 6:
      return 1.5;
    case 7:
      return -1e308;
    case 8:
      return "";
    case 9:
      return std::string(100000, 'L');
    case 10:
      return invalid_utf8();
    case 11:
      return std::string("a\0b", 3);
    case 12:
      return Json::array();
    case 13:
      return Json::object();
    case 14:
      return deep(10 + rng() % 200);
    case 15:
      return talmora::new_uuid();
    case 16:
      return paths.hostile[rng() % paths.hostile.size()];
    case 17:
      return paths.hostile[rng() % paths.hostile.size()];
    case 18:
      return ids.pick("clubs", rng);  // an id of another kind
    case 19:
      return "9999-99-99";
    case 20:
      return Json::array({nullptr, 1, "x", invalid_utf8()});
    default:
      return 2147483648LL;
  }
}

// The base arguments with one or a few hostile changes.
Json mutate(const Json& base, std::mt19937_64& rng, const Ids& ids, const Paths& paths) {
  Json args = base;
  static const char* optional_keys[] = {"reason", "statusFilter", "days", "limit"};
  int changes = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < changes; ++i) {
    int what = static_cast<int>(rng() % 6);
    if (what == 0 && !args.empty()) {  // drop a key
      auto it = args.begin();
      std::advance(it, static_cast<long>(rng() % args.size()));
      args.erase(it.key());
    } else if (what == 1) {  // an optional key with some value
      args[optional_keys[rng() % 4]] = hostile_value(rng, ids, paths);
    } else if (!args.empty()) {  // change a value, or a field inside a record
      auto it = args.begin();
      std::advance(it, static_cast<long>(rng() % args.size()));
      Json& v = it.value();
      Json* record =
          v.is_object() ? &v : (v.is_array() && !v.empty() && v[0].is_object() ? &v[0] : nullptr);
      if (record && !record->empty() && rng() % 3 != 0) {
        auto f = record->begin();
        std::advance(f, static_cast<long>(rng() % record->size()));
        f.value() = hostile_value(rng, ids, paths);
      } else {
        v = hostile_value(rng, ids, paths);
      }
    }
  }
  return args;
}

// The argument text, damaged.
std::string mutate_text(const std::string& text, std::mt19937_64& rng) {
  switch (rng() % 6) {
    case 0:
      return text.substr(0, rng() % (text.size() + 1));
    case 1:
      return std::string(100000, '[') + text;
    case 2:
      return "{\"a\":" + std::string(5000, '{');
    case 3: {
      std::string t = text;
      if (!t.empty()) t[rng() % t.size()] = static_cast<char>(rng() % 256);
      return t;
    }
    case 4:
      return std::string(text.size() % 7, '\0') + text;
    default:
      return "{\"x\":\"" + std::string(17 << 20, 'x') + "\"}";
  }
}

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

bool is_path_key(const std::string& key) {
  return key == "path" || key.ends_with("Path") || key.ends_with("_path");
}

// Where a learned argument set holds a path: top-level keys and fields of its records.
std::vector<Json::json_pointer> path_keys(const Json& base) {
  std::vector<Json::json_pointer> at;
  for (const auto& [key, value] : base.items()) {
    if (value.is_string() && is_path_key(key)) at.emplace_back("/" + key);
    if (!value.is_object()) continue;
    for (const auto& [field, v] : value.items()) {
      if (v.is_string() && is_path_key(field)) at.emplace_back("/" + key + "/" + field);
    }
  }
  return at;
}

// A refusal a user can read: German, not the frame's English decoding text.
bool german_refusal(const std::string& text) {
  if (text.empty() || text.starts_with("invalid args")) return false;
  for (const char* word : {"ä",        "ö",        "ü",     "ß",      "Ä",       "Ö",    "Ü",
                           "nicht",    "Nicht",    "kein",  "Kein",   "Datei",   "Pfad", "Windows",
                           "ungültig", "Ungültig", " ist ", " wird ", " werden", "fehlt"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

// Every command that takes a path, with each name Windows reserves in each of its paths. Returns
// false on a call Windows should have refused, or a file where none may be.
bool reserved_names_pass(talmora::AppDb& app,
                         const std::vector<std::pair<std::string, Json>>& bases, const Paths& paths,
                         Watchdog& watchdog, size_t& calls) {
  bool ok = true;
  size_t tried = 0;
  size_t by_name = 0;  // refusals that name the reason (Windows, Gerät)
  for (const auto& [name, base] : bases) {
    for (const Json::json_pointer& at : path_keys(base)) {
      for (const ReservedPath& reserved : paths.reserved) {
        Json args = base;
        args[at] = reserved.path;
        set_current(name, args.dump(-1, ' ', false, Json::error_handler_t::replace));
        watchdog.arm();
        talmora::CallResult r = talmora::dispatch(app, name, args);
        watchdog.disarm();
        ++calls;
        ++tried;
        std::string text = r.ok ? "" : r.value.is_string() ? r.value.get<std::string>() : "";
        if (text.find("Windows") != std::string::npos || text.find("Gerät") != std::string::npos) {
          ++by_name;
        }
        // The check before an upload answers "no such document" (null) for anything that is not
        // an ordinary file; the upload itself refuses the name.
        bool no_match = name == "find_same_document" && r.ok && r.value.is_null();
        if (kWindows && !no_match && (r.ok || !german_refusal(text))) {
          std::fprintf(stderr, "fuzz: %s mit %s in %s: %s\n", name.c_str(), reserved.path.c_str(),
                       at.to_string().c_str(), r.ok ? "angenommen" : text.c_str());
          ok = false;
        }
        for (const fs::path& never : reserved.never) {
          std::error_code ec;
          if (fs::exists(never, ec)) {
            std::fprintf(stderr, "fuzz: %s mit %s schrieb %s\n", name.c_str(),
                         reserved.path.c_str(), never.string().c_str());
            fs::remove(never, ec);
            ok = false;
          }
        }
      }
    }
  }
  std::printf("fuzz: %zu calls with names Windows reserves, %zu refused naming the reason\n", tried,
              by_name);
  return ok;
}

bool integrity_ok(talmora::AppDb& app) {
  std::lock_guard lock(app.mutex);
  auto r = app.db().query_opt_text("PRAGMA integrity_check");
  if (r != "ok") std::fprintf(stderr, "fuzz: integrity_check: %s\n", r ? r->c_str() : "(null)");
  return r == "ok";
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(print_current);
#endif
  const size_t per_command = argc > 1 ? std::stoul(argv[1]) : 20;
  const uint64_t seed = argc > 2 ? std::stoull(argv[2]) : 20261215;

  fs::path root =
      fs::temp_directory_path() / ("talmora-fuzz-" + std::to_string(std::random_device()()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::current_path(root);
  int status = 0;
  size_t calls = 0;
  {
    Watchdog watchdog;
    auto app = talmora::open_app_db(root / "daten" / "de.talmora.app");
    // The sample data has its own fixed content; the clock stays the system's.
    watchdog.arm();
    set_current("seed_test_data", "{}");
    auto seeded = talmora::dispatch(*app, "seed_test_data", Json::object());
    watchdog.disarm();
    ++calls;
    if (!seeded.ok) std::fprintf(stderr, "fuzz: seed_test_data: %s\n", seeded.value.dump().c_str());
    Paths paths = make_paths(root);
    std::map<std::string, std::vector<std::string>> second_club = make_second_club(*app);
    Ids ids = collect_ids(*app);
    ids.foreign = second_club;
    std::mt19937_64 rng(seed);
    std::vector<std::pair<std::string, Json>> bases;

    for (const auto& cmd : talmora::commands()) {
      std::string name(cmd.name);
      watchdog.arm();
      Learned learned = learn(*app, name, ids, paths, rng, calls);
      watchdog.disarm();
      bases.emplace_back(name, learned.base);
      for (size_t i = 0; i < per_command; ++i) {
        bool as_text = i % 5 == 4;
        Json args = mutate(learned.base, rng, ids, paths);
        std::string text =
            as_text ? mutate_text(args.dump(-1, ' ', false, Json::error_handler_t::replace), rng)
                    : "";
        set_current(name, as_text ? "(text) " + text
                                  : args.dump(-1, ' ', false, Json::error_handler_t::replace));
        watchdog.arm();
        talmora::CallResult r = as_text ? talmora::dispatch_text(*app, name, text)
                                        : talmora::dispatch(*app, name, args);
        watchdog.disarm();
        ++calls;
        // Every answer must be encodable for the bridges.
        (void)r.value.dump(-1, ' ', false, Json::error_handler_t::replace);
      }
      if (!integrity_ok(*app)) {
        std::fprintf(stderr, "fuzz: database damaged after %s\n", name.c_str());
        status = 1;
        break;
      }
      if (!one_club_per_link(*app)) {
        std::fprintf(stderr, "fuzz: records of two clubs linked after %s\n", name.c_str());
        status = 1;
        break;
      }
      // A restore may have replaced the data: refresh what the next commands pick from.
      ids = collect_ids(*app);
      ids.foreign = second_club;
    }
    if (status == 0) {
      // Learned again on the records as they are now (a restore may have replaced them), so
      // each call reaches its path rather than stopping at an id.
      for (auto& [name, base] : bases) {
        if (path_keys(base).empty()) continue;
        watchdog.arm();
        base = learn(*app, name, ids, paths, rng, calls).base;
        watchdog.disarm();
      }
      if (!reserved_names_pass(*app, bases, paths, watchdog, calls)) status = 1;
      if (status == 0 && !integrity_ok(*app)) status = 1;
    }
    // Unknown and hostile names.
    for (std::string name : {std::string(1 << 20, 'n'), std::string("list_clubs\0x", 12),
                             invalid_utf8(), std::string(), std::string("plugin:dialog|open")}) {
      set_current("(name)", name.substr(0, 40));
      auto r = talmora::dispatch_text(*app, name, "{}");
      ++calls;
      if (r.ok) {
        std::fprintf(stderr, "fuzz: unknown name accepted: %s\n", name.substr(0, 40).c_str());
        status = 1;
      }
    }
  }
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(root, ec);
  std::printf("fuzz: %zu calls over %zu commands (seed %llu), %s\n", calls,
              talmora::commands().size(), static_cast<unsigned long long>(seed),
              status == 0 ? "no crash, no hang, integrity ok" : "FAILED");
  return status;
}

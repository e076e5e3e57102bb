/*
 * Starts the program's database in temporary folders through open_app_db and checks the result:
 * WAL mode, foreign keys, tables and indexes in place, one schema_version row per version, and the
 * declared columns, defaults and CHECK. Further cases start over an existing file: a second start
 * after a dropped table, a file missing the later indexes, a file without any version table, a
 * file that is not SQLite, and foreign keys enforced again after a reopen. Each test builds its
 * own TempDir, so no state passes between tests.
 */
#include "schema.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "app_db.hpp"
#include "core/error.hpp"
#include "migrations.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using testing::TempDir;

// Names of the database's own objects of one type, SQLite's internal ones left out, in
// sqlite_master rowid order, which the prefix check of the table list relies on.
std::vector<std::string> names_of(const Db& db, const char* type) {
  std::vector<std::string> out;
  Stmt st = db.prepare(
      "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
  st.bind(1, std::string(type));
  while (st.step()) out.push_back(st.text(0));
  return out;
}

TEST(Startup, NewFolderGetsDatabaseInWalModeWithFullSchema) {
  TempDir tmp;
  auto dir = tmp.path() / "a" / "b" / "de.talmora.app";  // parents are created too
  auto app = open_app_db(dir);
  ASSERT_TRUE(std::filesystem::exists(dir / "fennick.db"));
  Db db = app->db();
  // foreign_keys is a per-connection setting in SQLite, so reading 1 shows open_app_db switched it
  // on for the connection it hands out.
  EXPECT_EQ(db.query_opt_text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db.query_int("PRAGMA foreign_keys"), 1);

  // The version-1 script's tables and indexes come first, in this order; migrations add theirs
  // after them.
  auto starts_with = [](const std::vector<std::string>& all, const std::vector<std::string>& head) {
    // True only when head is a leading run of all; the size check comes first so std::equal never
    // reads past the end of a shorter list.
    return all.size() >= head.size() && std::equal(head.begin(), head.end(), all.begin());
  };
  EXPECT_TRUE(
      starts_with(names_of(db, "table"),
                  {"clubs",          "club_members",     "groups",       "group_memberships",
                   "fee_categories", "member_fees",      "fee_payments", "cashbook_entries",
                   "events",         "event_responses",  "attendance",   "messages",
                   "message_reads",  "message_comments", "polls",        "poll_options",
                   "poll_votes",     "documents",        "settings",     "schema_version"}));
  // Migrations add indexes of their own; the version-1 ones and those added at start are there.
  std::vector<std::string> indexes = names_of(db, "index");
  // Checked by membership, not order, because indexes added by migrations may fall between these.
  for (const char* name :
       {"idx_members_club", "idx_members_status", "idx_members_name", "idx_fees_member",
        "idx_fees_status", "idx_cashbook_club_year", "idx_events_club_date", "idx_messages_club",
        "idx_members_id_club", "idx_fees_status_member"}) {
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), name), indexes.end()) << name;
  }

  // One row per version, from 1 to the latest.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM schema_version"), latest_schema_version());
  // With as many rows as the latest version, the lowest 1 and the highest the latest, e.g. five
  // rows spanning 1 to 5, no version is skipped unless one repeats.
  EXPECT_EQ(db.query_int("SELECT MIN(version) FROM schema_version"), 1);
  EXPECT_EQ(db.query_int("SELECT MAX(version) FROM schema_version"), latest_schema_version());
  // The regex matches the text datetime('now') produces, which is the applied_at default asserted
  // in the next test.
  auto applied = db.query_opt_text("SELECT applied_at FROM schema_version");
  ASSERT_TRUE(applied);
  EXPECT_TRUE(std::regex_match(*applied, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << *applied;
}

TEST(Startup, ColumnsDefaultsAndConstraintsAsDeclared) {
  TempDir tmp;
  auto app = open_app_db(tmp.path());
  Db db = app->db();
  // A few columns that matter to other areas: defaults, NOT NULL and the two CHECKs.
  struct Col {
    const char* table;
    const char* column;
    const char* type;
    int notnull;
    std::optional<std::string> dflt;
  };
  const Col cols[] = {
      {"clubs", "club_type", "TEXT", 1, "'verein'"},
      {"clubs", "founded_year", "INTEGER", 0, std::nullopt},
      {"club_members", "status", "TEXT", 1, "'active'"},
      {"club_members", "role", "TEXT", 1, "'member'"},
      {"fee_categories", "interval", "TEXT", 1, "'yearly'"},
      {"fee_categories", "is_active", "INTEGER", 1, "1"},
      {"member_fees", "reminder_count", "INTEGER", 1, "0"},
      {"events", "event_type", "TEXT", 1, "'general'"},
      {"messages", "target_type", "TEXT", 1, "'all'"},
      {"documents", "visibility", "TEXT", 1, "'all'"},
      {"settings", "value", "TEXT", 1, std::nullopt},
      {"schema_version", "applied_at", "TEXT", 1, "datetime('now')"},
  };
  for (const auto& c : cols) {
    Stmt st = db.prepare(
        "SELECT type, \"notnull\", dflt_value FROM pragma_table_info(?1) WHERE name = ?2");
    st.bind(1, std::string(c.table));
    st.bind(2, std::string(c.column));
    ASSERT_TRUE(st.step()) << c.table << "." << c.column;
    EXPECT_EQ(st.text(0), c.type) << c.table << "." << c.column;
    EXPECT_EQ(st.int64(1), c.notnull) << c.table << "." << c.column;
    EXPECT_EQ(st.opt_text(2), c.dflt) << c.table << "." << c.column;
  }
  std::string club = new_uuid();
  // Only id and name are given, so every other column of clubs must be nullable or have a default
  // for this insert to pass.
  db.execute("INSERT INTO clubs (id, name) VALUES (?1, 'X')", {club});
  try {
    // Every value but entry_type is valid, so only 'gift' can break a constraint; the exact text
    // expected shows Db::execute raising CommandError with SQLite's own message.
    db.execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES ('e', ?1, 1, '2024-01-01', 'd', 'c', 1, 'gift', "
        "2024)",
        {club});
    FAIL() << "CHECK not enforced";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "CHECK constraint failed: entry_type IN ('income', 'expense')");
  }
}

TEST(Startup, SecondStartDoesNotRunTheScriptAgain) {
  TempDir tmp;
  {
    auto app = open_app_db(tmp.path());
    // Drop a table: a second start must not recreate it, since version 1 is recorded.
    app->db().exec("DROP TABLE settings");
  }
  auto app = open_app_db(tmp.path());
  // The recorded version rows, not which tables exist, decide that nothing runs again.
  EXPECT_EQ(schema_version(app->db()), latest_schema_version());
  EXPECT_EQ(app->db().query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'settings'"), 0);
}

TEST(Startup, FileMadeBeforeTheAddedIndexesGetsThemAndStillHasTheProgramsSchema) {
  TempDir tmp;
  const char* added[] = {"idx_members_id_club", "idx_fees_status_member"};
  {
    auto app = open_app_db(tmp.path());
    // Dropping these two indexes alone makes has_program_schema false, so it checks them as well
    // as the tables.
    for (const char* name : added) app->db().exec(std::string("DROP INDEX ") + name);
    EXPECT_FALSE(has_program_schema(app->db()));
  }
  {
    // A file opened read-only is left as it is, and opening it does not fail.
    sqlite3* raw = nullptr;
    // Opened read-only: migrate must not throw and must leave both indexes missing.
    ASSERT_EQ(sqlite3_open_v2((tmp.path() / "fennick.db").string().c_str(), &raw,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    Db db(raw);
    EXPECT_NO_THROW(migrate(db));
    EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                           "('idx_members_id_club', 'idx_fees_status_member')"),
              0);
    sqlite3_close(raw);
  }
  auto app = open_app_db(tmp.path());
  for (const char* name : added) {
    EXPECT_EQ(app->db().query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                  "name = ?1",
                                  {std::string(name)}),
              1)
        << name;
  }
  EXPECT_TRUE(has_program_schema(app->db()));
}

TEST(Startup, FileWithoutVersionTableGetsMissingTablesAndKeepsItsRows) {
  TempDir tmp;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((tmp.path() / "fennick.db").string().c_str(), &raw), SQLITE_OK);
    Db db(raw);
    // A file from before any schema_version table: a bare two-column clubs table holding one row.
    db.exec(
        "CREATE TABLE clubs (id TEXT PRIMARY KEY, name TEXT); INSERT INTO clubs VALUES ('c', "
        "'Alt');");
    sqlite3_close(raw);
  }
  auto app = open_app_db(tmp.path());
  Db db = app->db();
  EXPECT_EQ(schema_version(db), latest_schema_version());
  EXPECT_EQ(db.query_opt_text("SELECT name FROM clubs"), "Alt");
  // The old table stays as it was (no club_type column).
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM pragma_table_info('clubs')"), 2);
  // Tables the file lacked are created beside the kept one, even though clubs does not have the
  // program's columns.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'club_members'"), 1);
}

TEST(Startup, FileThatIsNotSqliteFailsWithInitMessage) {
  TempDir tmp;
  std::ofstream(tmp.path() / "fennick.db") << "Dies ist keine Datenbank, sondern ein Brief an den "
                                              "Kassenwart mit ausreichend vielen Zeichen.";
  try {
    open_app_db(tmp.path());
    FAIL() << "no error";
  } catch (const StartupError& e) {
    // message holds the fixed headline; text() adds SQLite's own reason after a colon.
    EXPECT_EQ(e.message, "Konnte Datenbank nicht initialisieren");
    EXPECT_EQ(e.text(), "Konnte Datenbank nicht initialisieren: file is not a database");
  }
}

TEST(Startup, ForeignKeysEnforcedAfterEveryStart) {
  TempDir tmp;
  std::string member;
  {
    auto app = open_app_db(tmp.path());
    Db db = app->db();
    // Member m leads group g and belongs to g2, so two references point at it.
    db.exec(
        "INSERT INTO clubs (id, name) VALUES ('c', 'V');"
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date) "
        "VALUES ('m', 'c', 'A', 'B', '2020-01-01');"
        "INSERT INTO groups (id, club_id, name, leader_id) VALUES ('g', 'c', 'G', 'm');"
        "INSERT INTO groups (id, club_id, name) VALUES ('g2', 'c', 'G2');"
        "INSERT INTO group_memberships (id, group_id, member_id) VALUES ('gm', 'g2', 'm');");
  }
  auto app = open_app_db(tmp.path());
  Db db = app->db();
  // The reopened connection must refuse the delete while g still names m as leader, which shows
  // foreign keys are on again after a start.
  EXPECT_THROW(db.execute("DELETE FROM club_members WHERE id = 'm'"), CommandError);
  db.exec("UPDATE groups SET leader_id = NULL");
  db.execute("DELETE FROM club_members WHERE id = 'm'");
  // Once no group names m as leader the delete succeeds and the membership row is removed with it.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM group_memberships"), 0);
}

}  // namespace
}  // namespace talmora

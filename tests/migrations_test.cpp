// Files written by version 1 of the program (tests/fixtures/v1, made by make_v1.sh with the
// version-1 build) must reach the current schema version with every row they held, at start and
// through a restored backup; a file from a newer program is refused and left as it is.
#include "migrations.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

#include "app_db.hpp"
#include "command_table.hpp"
#include "schema.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Rows per table of a database file, read without changing it.
std::map<std::string, int64_t> row_counts(const fs::path& file) {
  sqlite3* raw = nullptr;
  std::map<std::string, int64_t> out;
  if (sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    ADD_FAILURE() << "cannot open " << file;
    return out;
  }
  Db db(raw);
  Stmt tables = db.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (tables.step()) {
    const std::string name = tables.text(0);
    out[name] = db.query_int("SELECT COUNT(*) FROM \"" + name + "\"");
  }
  sqlite3_close(raw);
  return out;
}

// The version-1 tables' rows in the migrated database equal those of the fixture; schema_version
// gains one row per migration.
void expect_rows_kept(const Db& db, const std::map<std::string, int64_t>& before) {
  ASSERT_GT(before.at("club_members"), 0);
  ASSERT_GT(before.at("member_fees"), 0);
  for (const auto& [table, rows] : before) {
    const int64_t now = db.query_int("SELECT COUNT(*) FROM \"" + table + "\"");
    if (table == "schema_version") {
      EXPECT_EQ(now, rows + static_cast<int64_t>(migrations().size()));
    } else {
      EXPECT_EQ(now, rows) << table;
    }
  }
  EXPECT_EQ(schema_version(db), latest_schema_version());
  EXPECT_TRUE(has_program_schema(db));
}

// The paged lists of a migrated file: every member's folded search text and sort keys are stored
// (the program fills them, the migration cannot fold), every fee item knows its member's club,
// and a search folds umlauts ("mueller" finds "Müller").
void expect_lists_work(AppDb& app) {
  Db db = app.db();
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM club_members WHERE search_text IS NULL OR "
                         "sort_last_name IS NULL OR sort_first_name IS NULL"),
            0);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM member_fees mf WHERE member_club_id IS NOT "
                         "(SELECT club_id FROM club_members WHERE id = mf.member_id)"),
            0);
  const std::string club = *db.query_opt_text("SELECT club_id FROM club_members LIMIT 1");
  auto call = [&](std::string_view name, const Json& args) {
    CallResult r = dispatch(app, name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.value.dump();
    return r.value;
  };
  Json found = call("list_members_page", {{"clubId", club}, {"filters", {{"search", "mueller"}}}});
  ASSERT_EQ(found["rows"].size(), 1u);
  EXPECT_EQ(found["rows"][0]["last_name"], "Müller");
  EXPECT_EQ(call("list_members_page", {{"clubId", club}, {"filters", Json::object()}})["total"],
            db.query_int("SELECT COUNT(*) FROM club_members WHERE club_id = ?1", {club}));
  Json fees = call("list_member_fees_page", {{"clubId", club}, {"limit", 500}});
  const Json whole =
      call("list_member_fees_detailed", {{"clubId", club}, {"statusFilter", nullptr}});
  EXPECT_EQ(fees["total"], whole.size());
  EXPECT_EQ(fees["rows"].size(), whole.size());
}

TEST(Migrations, ListCountsUpByOneFromVersionTwo) {
  int expected = 2;
  for (const Migration& m : migrations()) {
    EXPECT_EQ(m.version, expected++) << m.what;
    EXPECT_FALSE(m.what.empty());
  }
  EXPECT_EQ(latest_schema_version(), expected - 1);
}

TEST(Migrations, VersionOneDatabaseReachesTheCurrentVersionWithEveryRow) {
  const fs::path fixture = testing::own_fixture("v1/fennick.db");
  const auto before = row_counts(fixture);
  ASSERT_EQ(before.count("schema_version"), 1u);
  TempDir tmp;
  fs::copy_file(fixture, tmp.path() / "fennick.db");
  auto app = open_app_db(tmp.path());
  expect_rows_kept(app->db(), before);
  expect_lists_work(*app);
  // A second start runs nothing again.
  app.reset();
  app = open_app_db(tmp.path());
  expect_rows_kept(app->db(), before);
}

class MigrationsRestore : public testing::AppTest {};

TEST_F(MigrationsRestore, VersionOneBackupRestoresAtTheCurrentVersionWithEveryRow) {
  const auto before = row_counts(testing::own_fixture("v1/fennick.db"));
  call("restore_backup", {{"backupPath", testing::own_fixture("v1/backup.zip").string()}});
  expect_rows_kept(db(), before);
  expect_lists_work(*app);
  // The archive's stored files came back too.
  EXPECT_FALSE(fs::is_empty(data_dir / "documents"));
  EXPECT_FALSE(fs::is_empty(data_dir / "receipts"));
}

TEST(Migrations, DatabaseFromANewerProgramIsRefusedAtStartAndLeftAsItIs) {
  TempDir tmp;
  const int newer = latest_schema_version() + 1;
  {
    auto app = open_app_db(tmp.path());
    app->db().execute("INSERT INTO schema_version (version) VALUES (?1)", {int64_t{newer}});
  }
  try {
    open_app_db(tmp.path());
    FAIL() << "a newer database was opened";
  } catch (const StartupError& e) {
    EXPECT_NE(e.cause.find("Schema-Version " + std::to_string(newer)), std::string::npos)
        << e.cause;
    EXPECT_NE(e.cause.find("Schema-Version " + std::to_string(latest_schema_version())),
              std::string::npos)
        << e.cause;
  }
  EXPECT_EQ(row_counts(tmp.path() / "fennick.db").at("schema_version"),
            static_cast<int64_t>(migrations().size()) + 2);
}

// A backup written by a newer program is refused with both versions named; the live data stays.
TEST_F(MigrationsRestore, BackupFromANewerProgramIsRefusedAndNothingIsReplaced) {
  const std::string club = make_club("Lebender Verein");
  const fs::path backup = dir.path() / "neuer.db";
  call("create_backup", {{"path", backup.string()}});
  const int newer = latest_schema_version() + 1;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(backup.string().c_str(), &raw), SQLITE_OK);
    Db copy(raw);
    copy.execute("INSERT INTO schema_version (version) VALUES (?1)", {int64_t{newer}});
    copy.execute("UPDATE clubs SET name = 'Aus der Zukunft'");
    sqlite3_close(raw);
  }
  db().execute(
      "INSERT INTO sepa_files (id, club_id, message_id, created_at, collection_date, "
      "file_name, transaction_count, total_amount, creditor_iban) VALUES ('f', ?1, 'm', "
      "'2026-03-14T09:00:00+00:00', '2026-03-27', 'x.xml', 1, 100, 'DE02')",
      {club});
  EXPECT_EQ(call_error("restore_backup", {{"backupPath", backup.string()}}),
            "Die Sicherung stammt aus einer neueren Talmora-Version (Schema-Version " +
                std::to_string(newer) + "); dieses Programm kennt Schema-Version " +
                std::to_string(latest_schema_version()) + ". Es wurde nichts ersetzt.");
  EXPECT_EQ(db().query_opt_text("SELECT name FROM clubs WHERE id = ?1", {club}), "Lebender Verein");
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sepa_files"), 1);
  EXPECT_EQ(schema_version(db()), latest_schema_version());
}

}  // namespace
}  // namespace talmora

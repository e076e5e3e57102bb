// The time of the last successful backup, noted under every club for the backup and dashboard
// screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

class BackupTimeTest : public AppTest {
 protected:
  Json noted(const std::string& club) {
    return call("get_setting", {{"clubId", club}, {"key", "last_backup_at"}});
  }
  void backup(const fs::path& target) {
    EXPECT_EQ(call("create_backup", {{"path", target.string()}}),
              "Backup erstellt: " + target.string());
  }
};

TEST_F(BackupTimeTest, SuccessfulBackupsNoteTheirTimeUnderEveryClub) {
  std::string alpha = make_club("Alpha e.V.");
  std::string zeta = make_club("Zeta e.V.");
  EXPECT_TRUE(noted(alpha).is_null());

  struct Case {
    const char* now;
    const char* target;
    const char* stored;
  };
  const Case cases[] = {
      {"2026-03-01T10:00:00Z", "erste.db", "2026-03-01T10:00:00+00:00"},
      {"2026-04-02T11:30:00Z", "zweite.zip", "2026-04-02T11:30:00+00:00"},
  };
  for (const Case& c : cases) {
    set_now(c.now);
    backup(dir.path() / c.target);
    EXPECT_EQ(noted(alpha), c.stored) << c.target;
    EXPECT_EQ(noted(zeta), c.stored) << c.target;
  }
  // Rewritten, not added: one note per club.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM settings WHERE key = 'last_backup_at'"), 2);

  // A club made after the last backup has never been saved.
  std::string later = make_club("Später e.V.");
  EXPECT_TRUE(noted(later).is_null());
}

TEST_F(BackupTimeTest, FailedBackupsLeaveTheLastNote) {
  std::string club = make_club();
  set_now("2026-03-01T10:00:00Z");
  fs::path first = dir.path() / "stand.db";
  backup(first);

  set_now("2026-05-01T10:00:00Z");
  const fs::path refused[] = {
      first,                               // a bare copy never overwrites an earlier one
      dir.path() / "fehlt" / "stand.zip",  // the archive's folder does not exist
      dir.path() / "fehlt" / "stand.db",   // nor the copy's
  };
  for (const fs::path& target : refused) {
    call_error("create_backup", {{"path", target.string()}});
    EXPECT_EQ(noted(club), "2026-03-01T10:00:00+00:00") << target;
  }
}

TEST_F(BackupTimeTest, BackupWithoutClubsSucceeds) {
  backup(dir.path() / "leer.zip");
  EXPECT_EQ(count("settings"), 0);
}

}  // namespace
}  // namespace talmora::testing

#include "core/progress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "commands/member_record.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// Long commands report their progress under the caller's task id and stop on "Abbrechen" with
// the data as before. Every step is slowed down a little (TALMORA_SLOW_STEP_MS), so that the
// progress can be watched and the cancel arrives while the work runs.
class ProgressTest : public testing::AppTest {
 protected:
  void SetUp() override { setenv("TALMORA_SLOW_STEP_MS", "3", 1); }
  void TearDown() override { unsetenv("TALMORA_SLOW_STEP_MS"); }

  // Runs `command` with `args` and a task id on a second thread, watches get_progress until 20
  // units are done, checks label and total, presses "Abbrechen" and returns the command's error.
  std::string cancel_midway(const std::string& command, Json args, const std::string& label,
                            int64_t total) {
    const std::string task = command + "-task";
    args["taskId"] = task;
    std::string error;
    std::thread work([&] { error = call_error(command, args); });
    Json seen = nullptr;
    for (int i = 0; i < 2000; ++i) {
      seen = call("get_progress", {{"taskId", task}});
      if (!seen.is_null() && seen["done"].get<int64_t>() >= 20) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(seen.is_null());
    if (!seen.is_null()) {
      EXPECT_EQ(seen["total"], total);
      EXPECT_EQ(seen["cancellable"], true);
      std::string text = seen["label"];
      EXPECT_EQ(text.rfind(label + " … ", 0), 0u) << text;
      EXPECT_NE(text.find(" von " + std::to_string(total)), std::string::npos) << text;
    }
    EXPECT_EQ(call("cancel_task", {{"taskId", task}}), true);
    work.join();
    EXPECT_EQ(call("get_progress", {{"taskId", task}}), nullptr);
    return error;
  }
};

constexpr const char* kCancelled = "Abgebrochen. Es wurde nichts geändert.";

// A CSV of `n` new members.
std::filesystem::path member_file(const std::filesystem::path& dir, int n) {
  std::string text = "Vorname;Nachname;Eintrittsdatum\n";
  for (int i = 1; i <= n; ++i) {
    text += "Vorname" + std::to_string(i) + ";Name" + std::to_string(i) + ";2024-01-01\n";
  }
  auto path = dir / "mitglieder.csv";
  testing::write_bytes(path, text);
  return path;
}

TEST_F(ProgressTest, AnImportReportsItsRowsAndACancelLeavesTheClubAsItWas) {
  std::string club = make_club();
  make_member(club, "Schon", "Da");
  auto file = member_file(dir.path(), 400);

  EXPECT_EQ(call("get_progress", {{"taskId", "unbekannt"}}), nullptr);
  EXPECT_EQ(call("cancel_task", {{"taskId", "unbekannt"}}), false);

  // Both ways of storing: every row new, and matched against the stored members.
  for (const char* mode : {"insert", "new"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(cancel_midway("import_members_file",
                            {{"clubId", club}, {"path", file.string()}, {"mode", mode}},
                            "Mitglieder werden importiert", 400),
              kCancelled);
    EXPECT_EQ(count("club_members"), 1);
    // The import keeps SQLite's temporary files in memory only while it runs.
    EXPECT_EQ(db().query_int("PRAGMA temp_store"), 0);
  }

  // Not cancelled, the import runs to its end and the task is gone afterwards.
  unsetenv("TALMORA_SLOW_STEP_MS");
  Json done = call("import_members_file",
                   {{"clubId", club}, {"path", file.string()}, {"taskId", "import-2"}});
  EXPECT_EQ(done["imported"], 400);
  EXPECT_EQ(count("club_members"), 401);
  EXPECT_EQ(db().query_int("PRAGMA temp_store"), 0);
  EXPECT_EQ(call("get_progress", {{"taskId", "import-2"}}), nullptr);
}

TEST_F(ProgressTest, ABulkErasureCancelledErasesNobody) {
  std::string club = make_club();
  Json ids = Json::array();
  for (int i = 0; i < 200; ++i) {
    ids.push_back(make_member(club, "Vorname" + std::to_string(i), "Name" + std::to_string(i),
                              {{"status", "exited"}, {"exit_date", "2010-12-31"}}));
  }
  auto erased = [&] {
    return db().query_int("SELECT COUNT(*) FROM club_members WHERE first_name = ?1",
                          {std::string(kErasedFirstName)});
  };
  EXPECT_EQ(cancel_midway("anonymize_members", {{"ids", ids}},
                          "Personenbezogene Daten werden gelöscht", 200),
            kCancelled);
  EXPECT_EQ(erased(), 0);
  EXPECT_EQ(call("get_member", {{"id", ids[0]}})["last_name"], "Name0");

  unsetenv("TALMORA_SLOW_STEP_MS");
  call("anonymize_members", {{"ids", ids}, {"taskId", "erase-2"}});
  EXPECT_EQ(erased(), 200);
}

TEST_F(ProgressTest, AFeeRunCancelledBillsNobody) {
  std::string club = make_club();
  call("create_fee_category",
       {{"category", {{"club_id", club}, {"name", "Alle"}, {"amount", 6000}}}});
  for (int i = 0; i < 150; ++i) {
    make_member(club, "Vorname" + std::to_string(i), "Name" + std::to_string(i),
                {{"date_of_birth", "1980-01-01"}});
  }
  EXPECT_EQ(cancel_midway("generate_fee_run", {{"clubId", club}, {"year", 2026}},
                          "Beiträge werden angelegt", 150),
            kCancelled);
  EXPECT_EQ(count("member_fees"), 0);
  EXPECT_EQ(count("fee_runs"), 0);

  unsetenv("TALMORA_SLOW_STEP_MS");
  EXPECT_EQ(
      call("generate_fee_run", {{"clubId", club}, {"year", 2026}, {"taskId", "run-2"}})["count"],
      150);
  EXPECT_EQ(count("member_fees"), 150);
}

TEST_F(ProgressTest, CountsAreWrittenTheGermanWay) {
  struct Case {
    int64_t done, total;
    const char* text;
  };
  const Case cases[] = {{0, 1, "0 von 1"},
                        {999, 1000, "999 von 1.000"},
                        {1200, 2000, "1.200 von 2.000"},
                        {123456, 1234567, "123.456 von 1.234.567"}};
  for (const auto& c : cases) EXPECT_EQ(count_of(c.done, c.total), c.text);
}

}  // namespace
}  // namespace talmora

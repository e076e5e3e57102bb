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

using ProgressTest = testing::AppTest;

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
  // Every row a little slower, so that the progress can be watched and the cancel arrives while
  // the rows are stored (read once per process: no other test passes a task id).
  setenv("TALMORA_SLOW_STEP_MS", "3", 1);
  std::string club = make_club();
  make_member(club, "Schon", "Da");
  auto file = member_file(dir.path(), 400);

  EXPECT_EQ(call("get_progress", {{"taskId", "import-1"}}), nullptr);
  EXPECT_EQ(call("cancel_task", {{"taskId", "import-1"}}), false);

  for (const char* mode : {"insert", "new"}) {
    SCOPED_TRACE(mode);
    std::string error;
    std::thread import([&] {
      error = call_error(
          "import_members_file",
          {{"clubId", club}, {"path", file.string()}, {"mode", mode}, {"taskId", "import-1"}});
    });
    // Watch until some rows are done, then cancel.
    Json seen = nullptr;
    for (int i = 0; i < 2000; ++i) {
      seen = call("get_progress", {{"taskId", "import-1"}});
      if (!seen.is_null() && seen["done"].get<int64_t>() >= 20) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(seen.is_null());
    EXPECT_EQ(seen["total"], 400);
    EXPECT_EQ(seen["cancellable"], true);
    std::string label = seen["label"];
    EXPECT_EQ(label.rfind("Mitglieder werden importiert … ", 0), 0u) << label;
    EXPECT_NE(label.find(" von 400"), std::string::npos) << label;
    EXPECT_EQ(call("cancel_task", {{"taskId", "import-1"}}), true);
    import.join();
    EXPECT_EQ(error, "Abgebrochen. Es wurde nichts geändert.");
    EXPECT_EQ(count("club_members"), 1);
    EXPECT_EQ(call("get_progress", {{"taskId", "import-1"}}), nullptr);
  }

  // Not cancelled, the import runs to its end and the task is gone afterwards.
  Json done = call("import_members_file",
                   {{"clubId", club}, {"path", file.string()}, {"taskId", "import-2"}});
  EXPECT_EQ(done["imported"], 400);
  EXPECT_EQ(count("club_members"), 401);
  EXPECT_EQ(call("get_progress", {{"taskId", "import-2"}}), nullptr);
  unsetenv("TALMORA_SLOW_STEP_MS");
}

TEST_F(ProgressTest, ABulkErasureCancelledErasesNobody) {
  setenv("TALMORA_SLOW_STEP_MS", "3", 1);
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
  std::string error;
  std::thread erase([&] {
    error = call_error("anonymize_members", {{"ids", ids}, {"taskId", "erase-1"}});
  });
  Json seen = nullptr;
  for (int i = 0; i < 2000; ++i) {
    seen = call("get_progress", {{"taskId", "erase-1"}});
    if (!seen.is_null() && seen["done"].get<int64_t>() >= 20) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(seen.is_null());
  EXPECT_EQ(seen["total"], 200);
  EXPECT_EQ(seen["label"].get<std::string>().rfind("Personenbezogene Daten werden gelöscht … ", 0),
            0u);
  EXPECT_EQ(call("cancel_task", {{"taskId", "erase-1"}}), true);
  erase.join();
  EXPECT_EQ(error, "Abgebrochen. Es wurde nichts geändert.");
  EXPECT_EQ(erased(), 0);
  EXPECT_EQ(call("get_member", {{"id", ids[0]}})["last_name"], "Name0");

  unsetenv("TALMORA_SLOW_STEP_MS");
  call("anonymize_members", {{"ids", ids}, {"taskId", "erase-2"}});
  EXPECT_EQ(erased(), 200);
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

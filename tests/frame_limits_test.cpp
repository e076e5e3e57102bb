// The frame against hostile calls: nesting and size limits before parsing, long unknown names,
// a database another program keeps busy.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "command_table.hpp"
#include "core/json_limits.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using FrameLimitsTest = testing::AppTest;

// {"id": [[...]]} with `depth` containers in all (the outer object counts).
std::string nested_text(size_t depth) {
  return "{\"id\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST_F(FrameLimitsTest, ArgumentTextsBeyondTheLimitsAreRefusedBeforeParsing) {
  const std::string deep = "Die Argumente sind zu tief verschachtelt (höchstens 64 Ebenen)";
  const std::string large = "Die Argumente sind zu groß (höchstens 16 MiB)";
  // {"id":"xxx…"} of exactly `size` bytes.
  auto sized = [](size_t size) { return "{\"id\":\"" + std::string(size - 9, 'x') + "\"}"; };
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // the exact refusal, or the command's own answer when within the limits
  };
  const std::vector<Case> cases = {
      {"depth at the limit", nested_text(kMaxJsonDepth),
       "invalid args `id` for command `get_club`: invalid type: sequence, expected a string"},
      {"one level deeper", nested_text(kMaxJsonDepth + 1), deep},
      {"100,000 levels", nested_text(100000), deep},
      {"100,000 open brackets, never closed", "{\"id\":" + std::string(100000, '['), deep},
      {"brackets inside a string do not count",
       "{\"id\":\"" + std::string(100000, '[') + "\\\"" + std::string(100, '{') + "\"}",
       "Query returned no rows"},
      {"size at the limit", sized(kMaxArgumentBytes), "Query returned no rows"},
      {"one byte more", sized(kMaxArgumentBytes + 1), large},
  };
  for (const Case& c : cases) {
    CallResult r = dispatch_text(*app, "get_club", c.text);
    ASSERT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.value.get<std::string>(), c.error) << c.what;
  }
  // The frame is still in order.
  EXPECT_TRUE(dispatch_text(*app, "list_clubs", "{}").ok);
}

TEST_F(FrameLimitsTest, DeepValuesBuiltInTheProgramAreRefusedToo) {
  for (size_t depth : {kMaxJsonDepth, kMaxJsonDepth + 1, size_t{100000}}) {
    // Built in place: wrapping copies, and copying is recursive.
    Json args = Json::object();
    Json* inner = &(args["id"] = Json::array());
    for (size_t i = 2; i < depth; ++i) inner = &inner->emplace_back(Json::array());
    std::string error = call_error("get_club", args);
    if (depth <= kMaxJsonDepth)
      EXPECT_NE(error.find("expected a string"), std::string::npos) << depth << ": " << error;
    else
      EXPECT_NE(error.find("zu tief verschachtelt"), std::string::npos) << depth << ": " << error;
  }
}

TEST_F(FrameLimitsTest, UnknownNamesAreCutAndOnlyCloseOnesGetASuggestion) {
  const std::string a64(64, 'a');
  struct Case {
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"list_clubsxyz", "Unbekannter Befehl: `list_clubsxyz` (meinten Sie `list_clubs`?)"},
      {"list_clubsxyzw", "Unbekannter Befehl: `list_clubsxyzw`"},
      {a64, "Unbekannter Befehl: `" + a64 + "`"},
      {a64 + "b", "Unbekannter Befehl: `" + a64 + "…`"},
      // A cut never splits a character: "ä" would straddle byte 64.
      {std::string(63, 'a') + "ä", "Unbekannter Befehl: `" + std::string(63, 'a') + "…`"},
      {std::string(1 << 20, 'g'), "Unbekannter Befehl: `" + std::string(64, 'g') + "…`"},
      {"get_club" + std::string(1 << 20, 's'),
       "Unbekannter Befehl: `get_club" + std::string(56, 's') + "…`"},
  };
  for (const Case& c : cases) EXPECT_EQ(call_error(c.name), c.error) << c.name.substr(0, 80);
}

TEST_F(FrameLimitsTest, LongStringsInTypeErrorsAreCut) {
  std::string error = call_error("create_club", {{"club", std::string(1 << 20, 'v')}});
  EXPECT_EQ(error, "invalid args `club` for command `create_club`: invalid type: string \"" +
                       std::string(100, 'v') + "…\", expected a map");
}

// A second connection, as another Talmora process would hold it, writing for `hold`.
void hold_write(const std::filesystem::path& db_file, std::chrono::milliseconds hold,
                std::atomic<bool>& started) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_file.string().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  started = true;
  std::this_thread::sleep_for(hold);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(FrameLimitsTest, CallsWaitForAnotherWriterAndThenSayItInGerman) {
  struct Case {
    const char* what;
    std::chrono::milliseconds wait;  // the call's wait (the default, or shortened)
    std::chrono::milliseconds hold;  // how long the other program writes
    bool ok;
  };
  using std::chrono::milliseconds;
  const Case cases[] = {
      // Longer than SQLite's usual 5 s: a large import in another window.
      {"writer longer than 5 s, default wait", milliseconds(kBusyWaitMs), milliseconds(5500), true},
      {"writer longer than the wait", milliseconds(300), milliseconds(1500), false},
  };
  int created = 0;
  for (const Case& c : cases) {
    app->busy_wait = c.wait;
    std::atomic<bool> started = false;
    std::thread writer(hold_write, data_dir / kDatabaseFile, c.hold, std::ref(started));
    while (!started) std::this_thread::sleep_for(milliseconds(10));
    CallResult r =
        dispatch(*app, "create_club", {{"club", {{"name", c.what}, {"club_type", "verein"}}}});
    writer.join();
    EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.value.dump();
    if (c.ok) ++created;
    if (!c.ok) {
      EXPECT_EQ(r.value, kBusyText) << c.what;
    }
    EXPECT_EQ(count("clubs"), created) << c.what;
  }
}

}  // namespace
}  // namespace talmora

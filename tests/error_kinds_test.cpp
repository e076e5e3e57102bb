// Every failure reaches the front ends with a kind beside its text, set where it is raised.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "app_db.hpp"
#include "command_table.hpp"
#include "core/error.hpp"
#include "shell/bridge.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using ErrorKindTest = testing::AppTest;

// Each ErrorKind maps to the snake_case name that replies carry. A CommandError built from text
// alone takes the kind general.
TEST(ErrorKindName, EveryKindHasItsReplyName) {
  struct Case {
    ErrorKind kind;
    const char* name;
  };
  const Case cases[] = {
      {ErrorKind::general, "general"},
      {ErrorKind::not_found, "not_found"},
      {ErrorKind::in_use, "in_use"},
      {ErrorKind::busy, "busy"},
      {ErrorKind::read_only, "read_only"},
      {ErrorKind::invalid_args, "invalid_args"},
      {ErrorKind::io, "io"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_kind_name(c.kind), c.name);
  EXPECT_EQ(CommandError("x").kind(), ErrorKind::general);
}

TEST(ErrorKindName, SqliteResultCodes) {
  struct Case {
    int code;
    ErrorKind kind;
  };
  // Extended result codes such as SQLITE_BUSY_SNAPSHOT and SQLITE_IOERR_WRITE must map like their
  // primary code. Among constraint failures, only the foreign key one counts as in_use.
  const Case cases[] = {
      {SQLITE_CONSTRAINT_FOREIGNKEY, ErrorKind::in_use},
      // Other constraints are the entry's own fault, not a reference.
      {SQLITE_CONSTRAINT_UNIQUE, ErrorKind::general},
      {SQLITE_CONSTRAINT_NOTNULL, ErrorKind::general},
      {SQLITE_BUSY, ErrorKind::busy},
      {SQLITE_BUSY_SNAPSHOT, ErrorKind::busy},
      {SQLITE_LOCKED, ErrorKind::busy},
      {SQLITE_READONLY, ErrorKind::read_only},
      {SQLITE_READONLY_DBMOVED, ErrorKind::read_only},
      {SQLITE_IOERR_WRITE, ErrorKind::io},
      {SQLITE_FULL, ErrorKind::io},
      {SQLITE_CANTOPEN, ErrorKind::io},
      {SQLITE_NOTADB, ErrorKind::io},
      {SQLITE_ERROR, ErrorKind::general},
      {SQLITE_MISMATCH, ErrorKind::general},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sqlite_error_kind(c.code), c.kind) << sqlite3_errstr(c.code);
}

// Representative failures of real calls, each with its text unchanged and its kind.
TEST_F(ErrorKindTest, FailuresOfRealCalls) {
  // Gives the file-missing case a path inside a fresh folder where no file of that name exists.
  testing::TempDir dir;
  struct Case {
    const char* what;
    const char* command;
    Json args;
    std::string text;
    ErrorKind kind;
  };
  // An empty text means only the kind is compared for that case. A wrong JSON type in a record is
  // invalid_args, while a command's own refusal of a value stays general.
  const Case cases[] = {
      {"missing argument", "get_club", Json::object(),
       "invalid args `id` for command `get_club`: command get_club missing required key id",
       ErrorKind::invalid_args},
      {"unknown command", "get_clubb", Json::object(),
       "Unbekannter Befehl: `get_clubb` (meinten Sie `get_club`?)", ErrorKind::invalid_args},
      {"no such record",
       "get_club",
       {{"id", "gibt-es-nicht"}},
       "Query returned no rows",
       ErrorKind::not_found},
      {"a reference stops it",
       "set_setting",
       {{"clubId", "kein-verein"}, {"key", "k"}, {"value", "v"}},
       "FOREIGN KEY constraint failed",
       ErrorKind::in_use},
      {"file missing",
       "copy_receipt_file",
       {{"sourcePath", (dir.path() / "fehlt.pdf").string()}},
       "Datei oder Ordner nicht gefunden",
       ErrorKind::io},
      {"wrong type in a record",
       "create_club",
       {{"club", {{"name", "W"}, {"club_type", 7}}}},
       "",
       ErrorKind::invalid_args},
      {"own check of a value",
       "import_members_file",
       {{"clubId", "v"}, {"path", (dir.path() / "liste.csv").string()}, {"mode", "falsch"}},
       "",
       ErrorKind::general},
  };
  for (const auto& c : cases) {
    CallResult r = dispatch(*app, c.command, c.args);
    ASSERT_FALSE(r.ok) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(r.value, c.text) << c.what;
    }
    EXPECT_EQ(r.kind, c.kind) << c.what << ": " << r.value;
    // The encoded form, which the window and browser mode send, carries the same.
    EncodedResult e = dispatch_encoded(*app, c.command, c.args);
    // The encoded path must agree on the kind, since it is what the window and browser mode
    // actually send.
    EXPECT_EQ(e.kind, c.kind) << c.what;
  }
}

TEST_F(ErrorKindTest, AnotherWriterMakesItBusy) {
  // A short wait makes the blocked call give up quickly instead of waiting the full default time.
  app->busy_wait = std::chrono::milliseconds(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((data_dir / kDatabaseFile).string().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock on the app's own database file from a second connection,
  // so create_club cannot write until COMMIT.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  CallResult r = dispatch(*app, "create_club", {{"club", {{"name", "V"}, {"club_type", "v"}}}});
  // The lock is released only after dispatch has returned, so it was held for the whole call.
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.value, kBusyText);
  EXPECT_EQ(r.kind, ErrorKind::busy);
}

TEST_F(ErrorKindTest, ReadOnlyFolder) {
  std::filesystem::path source = data_dir / "Beleg.pdf";
  std::ofstream(source) << "x";
  // read_only is set only around this one call. The expected text is read from read_only_text
  // after the flag is restored.
  app->read_only = true;
  CallResult r = dispatch(*app, "copy_receipt_file", {{"sourcePath", source.string()}});
  app->read_only = false;
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.value, app->read_only_text());
  EXPECT_EQ(r.kind, ErrorKind::read_only);
}

// The bridge's replies: the kind beside the text, also for what never reaches a command.
TEST_F(ErrorKindTest, BridgeRepliesCarryTheKind) {
  shell::HeadlessDesktop desktop;
  struct Case {
    const char* what;
    std::string message;
    const char* kind;
  };
  // A message that is not JSON, one without a name and a bad plugin argument all fail before any
  // command runs, yet they still carry invalid_args.
  const Case cases[] = {
      {"not JSON", "{nicht json", "invalid_args"},
      {"no name", R"({"args":{}})", "invalid_args"},
      {"no such record", R"({"name":"get_club","args":{"id":"x"}})", "not_found"},
      {"plugin argument", R"({"name":"plugin:dialog|message","args":{"message":5}})",
       "invalid_args"},
  };
  for (const auto& c : cases) {
    // invoke_message takes the raw message text and returns the reply as JSON text, which is
    // parsed here.
    Json reply = Json::parse(shell::invoke_message(*app, desktop, std::string_view(c.message)));
    EXPECT_EQ(reply["ok"], false) << c.what;
    EXPECT_TRUE(reply["error"].is_string()) << c.what;
    EXPECT_EQ(reply["kind"], c.kind) << c.what << ": " << reply.dump();
  }
  Json ok = Json::parse(
      shell::invoke_message(*app, desktop, std::string_view(R"({"name":"list_clubs","args":{}})")));
  EXPECT_EQ(ok["ok"], true);
  // A successful reply has ok set to true and no kind key at all.
  EXPECT_FALSE(ok.contains("kind"));
}

}  // namespace
}  // namespace talmora

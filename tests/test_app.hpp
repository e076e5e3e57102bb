// Test fixture: a fresh data folder with a freshly started database per test, and calls through
// the same command table the interface uses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_db.hpp"
#include "command_table.hpp"

namespace talmora::testing {

// A unique, empty temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest();

  // Runs a command that must succeed; fails the test with the error text otherwise.
  Json call(std::string_view name, const Json& args = Json::object());
  // Runs a command that must fail; returns its error text.
  std::string call_error(std::string_view name, const Json& args = Json::object());

  // Sets the clock to a fixed UTC time ("2026-03-01T10:00:00Z").
  void set_now(const std::string& iso_utc);

  // Shortcuts used by many suites.
  std::string make_club(const std::string& name = "Testverein e.V.");
  std::string make_member(const std::string& club_id, const std::string& first,
                          const std::string& last, Json extra = Json::object());

  Db db() { return app->db(); }
  int64_t count(const std::string& table);

  TempDir dir;
  std::filesystem::path data_dir;
  std::unique_ptr<AppDb> app;
};

// Parses "YYYY-MM-DDTHH:MM:SS[.fff]Z" as UTC.
std::chrono::system_clock::time_point parse_utc(const std::string& iso);

// The checkout's folder and the built program, as absolute paths.
const char* source_dir_text();
const char* talmora_binary_text();
#define TALMORA_SOURCE_DIR (::talmora::testing::source_dir_text())
#define TALMORA_BINARY (::talmora::testing::talmora_binary_text())

// A command line for popen() that runs the built program on the data folder
// `data_home`/de.talmora.app (XDG_DATA_HOME on Linux, APPDATA on Windows) with `args`, each quoted
// for the system's shell (sh; cmd.exe on Windows), standard input from `input` and standard error
// into `errors`. Windows' cmd.exe takes at most 8191 characters per line.
std::string program_command(const std::filesystem::path& data_home,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& input,
                            const std::filesystem::path& errors);

// A connection to a database file as the sqlite3 program opens it: none of the program's SQL
// functions, foreign keys off, a short busy wait. For writes "from another program".
class PlainConnection {
 public:
  explicit PlainConnection(const std::filesystem::path& file);
  ~PlainConnection();
  PlainConnection(const PlainConnection&) = delete;
  PlainConnection& operator=(const PlainConnection&) = delete;
  Db db() const { return Db(raw_); }

 private:
  sqlite3* raw_ = nullptr;
};

// Path of a file under ../shared/fixtures.
std::filesystem::path fixture(const std::string& relative);
// Path of a file under tests/fixtures in this repository (made by tests/fixtures/*/make_*.py).
std::filesystem::path own_fixture(const std::string& relative);

// A whole file's bytes ("" when it cannot be read).
std::string read_bytes(const std::filesystem::path& path);
// Writes `bytes` as the whole file, making its folder first.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace talmora::testing

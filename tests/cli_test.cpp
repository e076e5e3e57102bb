// The command line, run as a separate process on its own data folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>  // WIFEXITED (tests/windows/posix_compat.hpp on Windows)
#endif

#include <array>
#include <cstdio>
#include <fstream>

#include "test_app.hpp"
#include "version.hpp"

namespace talmora {
namespace {

// Outcome of one run: the exit code (or -1 when the process did not exit normally), everything
// written to standard output, and whatever the program left in the error file.
struct ProcessRun {
  int status;
  std::string out;
  std::string err;
};

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Runs the program on the data folder `home`/de.talmora.app with `args`, through the system's
// shell (program_command).
ProcessRun run_talmora(const std::filesystem::path& home, const std::vector<std::string>& args,
                       const std::string& stdin_text = "") {
  // Both side files sit in the test's own temporary folder, so runs on separate TempDirs never
  // read each other's input or errors.
  auto err_file = home / "stderr.txt";
  auto in_file = home / "stdin.txt";
  // The temporary stream closes at the end of this statement, so the input file is complete before
  // popen starts the process; with an empty stdin_text the program reads an empty stream.
  std::ofstream(in_file) << stdin_text;
  FILE* p = popen(testing::program_command(home, args, in_file, err_file).c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  // pclose waits for the process and returns its wait status, so the error file is complete only
  // from here on and is read afterwards.
  int status = pclose(p);
  std::ifstream ef(err_file);
  std::string err((std::istreambuf_iterator<char>(ef)), std::istreambuf_iterator<char>());
  // A process ended by a signal has no exit code and reports -1, which fails every check for 0 or
  // 1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}

TEST(Cli, CallPrintsResultOrErrorWithExitCode) {
  testing::TempDir home;
  // The first run on a fresh home also creates the data folder and its database, checked below.
  ProcessRun info = run_talmora(home.path(), {"call", "get_app_info"});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out, std::string("{\"name\":\"Talmora\",\"version\":\"") + kVersion + "\"}\n");
  EXPECT_TRUE(std::filesystem::exists(home.path() / "de.talmora.app" / "fennick.db"));

  // A missing required key is refused before the command runs: exit code 1, nothing on standard
  // output, the reason plus a newline on standard error.
  ProcessRun bad = run_talmora(home.path(), {"call", "get_club", "{}"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "invalid args `id` for command `get_club`: command get_club missing required key id\n");

  // Arguments that are valid JSON but not an object also end with exit code 1.
  EXPECT_EQ(run_talmora(home.path(), {"call", "get_club", "[1]"}).status, 1);
  // An unknown command name is reported in German on standard error.
  EXPECT_EQ(run_talmora(home.path(), {"call", "nicht_da"}).err, "Unbekannter Befehl: `nicht_da`\n");
}

TEST(Cli, ArgumentsInlineFromFileAndFromStdin) {
  testing::TempDir home;
  // Three forms of passing arguments: inline text, "@" followed by a path whose file holds the
  // JSON, and "-", which reads the JSON from standard input.
  ProcessRun created = run_talmora(
      home.path(), {"call", "create_club", R"({"club":{"name":"Inline","club_type":"verein"}})"});
  ASSERT_EQ(created.status, 0) << created.err;
  std::ofstream(home.path() / "args.json") << R"({"club":{"name":"Datei","club_type":"verein"}})";
  ASSERT_EQ(
      run_talmora(home.path(), {"call", "create_club", "@" + (home.path() / "args.json").string()})
          .status,
      0);
  ASSERT_EQ(run_talmora(home.path(), {"call", "create_club", "-"},
                        R"({"club":{"name":"Eingabe","club_type":"verein"}})")
                .status,
            0);
  // The clubs come back sorted by name: created as Inline, Datei, Eingabe, they are listed as
  // Datei, Eingabe, Inline.
  ProcessRun list = run_talmora(home.path(), {"call", "list_clubs"});
  Json clubs = Json::parse(list.out);
  ASSERT_EQ(clubs.size(), 3u);
  EXPECT_EQ(clubs[0]["name"], "Datei");
  EXPECT_EQ(clubs[1]["name"], "Eingabe");
  EXPECT_EQ(clubs[2]["name"], "Inline");
  // An "@" path that does not exist fails with exit code 1, even for a command that needs no
  // arguments.
  EXPECT_EQ(run_talmora(home.path(), {"call", "list_clubs", "@/nicht/vorhanden.json"}).status, 1);
}

TEST(Cli, HostileArgumentsAndNamesEndWithAGermanErrorNotACrash) {
  testing::TempDir home;
  // 100000 opening brackets go far beyond the 64 levels named in the expected message; the same
  // text is tried from a file and on standard input.
  const std::string deep = "{\"id\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  std::ofstream(home.path() / "tief.json") << deep;
  // 17 << 20 is 17 MiB of 'x', one MiB more than the limit the expected message states.
  std::ofstream(home.path() / "gross.json") << "{\"id\":\"" << std::string(17 << 20, 'x') << "\"}";
  // As long as a command line allows comfortably: cmd.exe takes 8191 characters.
  const std::string name(kWindows ? 4000 : 1 << 16, 'n');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string stdin_text;
    std::string err;
  };
  // Each case must end with exit code 1 and exactly its German message; the long name is cut to
  // its first 64 characters followed by an ellipsis.
  const std::vector<Case> cases = {
      {"deep, from a file",
       {"call", "get_club", "@" + (home.path() / "tief.json").string()},
       "",
       "Die Argumente sind zu tief verschachtelt (höchstens 64 Ebenen)\n"},
      {"deep, on stdin",
       {"call", "get_club", "-"},
       deep,
       "Die Argumente sind zu tief verschachtelt (höchstens 64 Ebenen)\n"},
      {"17 MiB, from a file",
       {"call", "get_club", "@" + (home.path() / "gross.json").string()},
       "",
       "Die Argumente sind zu groß (höchstens 16 MiB)\n"},
      {"long name", {"call", name}, "", "Unbekannter Befehl: `" + name.substr(0, 64) + "…`\n"},
  };
  for (const Case& c : cases) {
    ProcessRun r = run_talmora(home.path(), c.args, c.stdin_text);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// --version prints the name and the version from version.hpp; --help exits with 0 and is checked
// only by one command name it must list.
TEST(Cli, VersionHelpAndStartupFailure) {
  testing::TempDir home;
  EXPECT_EQ(run_talmora(home.path(), {"--version"}).out, std::string("Talmora ") + kVersion + "\n");
  ProcessRun help = run_talmora(home.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("get_dashboard_stats"), std::string::npos);

  // 200 bytes of 'x' in place of the database make the start fail; SQLite's own reason follows the
  // German prefix and the exit code is 1.
  std::filesystem::create_directories(home.path() / "de.talmora.app");
  std::ofstream(home.path() / "de.talmora.app" / "fennick.db")
      << std::string(200, 'x');  // not a database
  ProcessRun broken = run_talmora(home.path(), {"call", "list_clubs"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, "Konnte Datenbank nicht initialisieren: file is not a database\n");
}

}  // namespace
}  // namespace talmora

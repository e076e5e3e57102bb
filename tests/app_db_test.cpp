// The data folder: private modes, and a folder that cannot be written.
#include "app_db.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "command_table.hpp"
#include "services/file_io.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(DataFolder, FoldersDatabaseAndCopiesArePrivate) {
  struct Case {
    const char* what;
    bool existing_open_folder;  // the folder existed before with 0755 and an open database
  };
  for (Case c : {Case{"new folder", false}, Case{"folder of an older version", true}}) {
    SCOPED_TRACE(c.what);
    testing::TempDir tmp;
    const fs::path dir = tmp.path() / "de.talmora.app";
    if (c.existing_open_folder) {
      fs::create_directories(dir / "receipts");
      std::ofstream(dir / kDatabaseFile).flush();
      fs::permissions(dir, fs::perms(0755));
      fs::permissions(dir / "receipts", fs::perms(0755));
      fs::permissions(dir / kDatabaseFile, fs::perms(0644));
    }
    auto app = open_app_db(dir);
    EXPECT_FALSE(app->read_only);
    std::string club =
        dispatch(*app, "create_club", {{"club", {{"name", "V"}, {"club_type", "verein"}}}})
            .value["id"];

    // Sources readable by everyone; the copies must not be.
    const fs::path source = tmp.path() / "beleg.pdf";
    std::ofstream(source) << "%PDF-1.4";
    fs::permissions(source, fs::perms(0755));
    CallResult receipt = dispatch(*app, "copy_receipt_file", {{"sourcePath", source.string()}});
    ASSERT_TRUE(receipt.ok) << receipt.value;
    CallResult doc = dispatch(
        *app, "create_document",
        {{"doc", {{"club_id", club}, {"title", "T"}, {"file_name", "beleg.pdf"}, {"file_size", 8}}},
         {"sourcePath", source.string()}});
    ASSERT_TRUE(doc.ok) << doc.value;

    const std::pair<fs::path, unsigned> expected[] = {
        {dir, 0700},
        {dir / "receipts", 0700},
        {dir / "documents", 0700},
        {dir / kDatabaseFile, 0600},
        {dir / (std::string(kDatabaseFile) + "-wal"), 0600},
        {dir / (std::string(kDatabaseFile) + "-shm"), 0600},
        {receipt.value.get<std::string>(), 0600},
        {doc.value["file_path"].get<std::string>(), 0600},
    };
    for (const auto& [path, mode] : expected)
      EXPECT_EQ(mode_of(path), mode) << path << " " << std::oct << mode_of(path);
  }
}

// What one process saw in a read-only data folder, one line per check.
std::string read_only_report(const fs::path& dir) {
  std::string report;
  try {
    auto app = open_app_db(dir);
    report += std::string("read_only=") + (app->read_only ? "1" : "0") + "\n";
    CallResult clubs = dispatch(*app, "list_clubs", Json::object());
    report += "list_clubs=" + clubs.value.dump() + "\n";
    CallResult create =
        dispatch(*app, "create_club", {{"club", {{"name", "Neu"}, {"club_type", "verein"}}}});
    report += "create_club=" + create.value.dump() + "\n";
    CallResult copy =
        dispatch(*app, "copy_receipt_file", {{"sourcePath", (dir / kDatabaseFile).string()}});
    report += "copy_receipt_file=" + copy.value.dump() + "\n";
    // A backup to a folder that can be written: its snapshot must not go into the data folder.
    fs::path backup = dir.parent_path() / "sicherung.zip";
    CallResult saved = dispatch(*app, "create_backup", {{"path", backup.string()}});
    report += std::string("create_backup=") + (saved.ok ? "ok" : saved.value.dump()) + "\n";
  } catch (const StartupError& e) {
    report += "startup=" + e.text() + "\n";
  }
  return report;
}

// Runs `read_only_report` in a child process whose view of `dir` is a read-only mount, so that
// even the administrator (CI runs as root) cannot write there. Without the right to mount, a
// normal user gets a folder without write permission instead. nullopt when neither works.
std::optional<std::string> report_in_read_only_folder(const fs::path& dir,
                                                      const fs::path& also_empty) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    bool mounted = unshare(CLONE_NEWNS) == 0 &&
                   mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    for (const fs::path& p : {dir, also_empty}) {
      mounted = mounted && mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                mount(nullptr, p.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    if (!mounted) {
      if (geteuid() == 0) _exit(77);
      chmod(dir.c_str(), 0555);
      chmod(also_empty.c_str(), 0555);
    }
    std::string report = read_only_report(dir) + "empty:" + read_only_report(also_empty);
    // The command line in the same folder: the calls that used to fail at start-up.
    std::string cmd = "XDG_DATA_HOME='" + dir.parent_path().string() + "' '" + TALMORA_BINARY +
                      "' call list_clubs 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::array<char, 4096> buf{};
      size_t n;
      report += "cli=";
      while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) report.append(buf.data(), n);
      report += "exit=" + std::to_string(WEXITSTATUS(pclose(p))) + "\n";
    }
    if (write(fds[1], report.data(), report.size()) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  std::array<char, 4096> buf{};
  ssize_t n;
  while ((n = read(fds[0], buf.data(), buf.size())) > 0) out.append(buf.data(), size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

TEST(DataFolder, ReadOnlyFolderServesReadsAndRefusesChangesNamingTheFolder) {
  testing::TempDir tmp;
  const fs::path dir = tmp.path() / "de.talmora.app";
  const fs::path empty = tmp.path() / "leer" / "de.talmora.app";
  fs::create_directories(empty);
  {
    auto app = open_app_db(dir);
    ASSERT_TRUE(
        dispatch(*app, "create_club", {{"club", {{"name", "Alt"}, {"club_type", "v"}}}}).ok);
  }
  auto report = report_in_read_only_folder(dir, empty);
  if (!report) GTEST_SKIP() << "no read-only mount possible here (root without CAP_SYS_ADMIN)";

  const std::string refused = Json("Der Datenordner " + dir.string() +
                                   " ist schreibgeschützt: Talmora kann die Daten anzeigen, aber "
                                   "keine Änderungen speichern.")
                                  .dump();
  const std::string lines[] = {
      "read_only=1\n",
      "create_club=" + refused + "\n",
      "copy_receipt_file=" + refused + "\n",
      "create_backup=ok\n",
      "empty:startup=Konnte Datenbank nicht initialisieren: Der Datenordner " + empty.string() +
          " ist schreibgeschützt, die Datenbank kann dort nicht angelegt werden\n",
      "exit=0\n",
  };
  for (const std::string& line : lines)
    EXPECT_NE(report->find(line), std::string::npos) << line << "\nin:\n" << *report;
  // Reading works, in-process and on the command line.
  EXPECT_NE(report->find("list_clubs=[{"), std::string::npos) << *report;
  EXPECT_NE(report->find("\"name\":\"Alt\""), report->rfind("\"name\":\"Alt\"")) << *report;
  // The backup holds the data and restores.
  auto app = open_app_db(tmp.path() / "wieder" / "de.talmora.app");
  CallResult restored =
      dispatch(*app, "restore_backup", {{"backupPath", (tmp.path() / "sicherung.zip").string()}});
  ASSERT_TRUE(restored.ok) << restored.value;
  EXPECT_NE(dispatch(*app, "list_clubs", Json::object()).value.dump().find("\"Alt\""),
            std::string::npos);
}

// Files larger than `bytes` cannot be written while the limit holds: the system answers with
// EFBIG as a full disk answers with ENOSPC, also when SQLite makes its shared-memory file.
struct FileSizeLimit {
  rlimit saved{};
  void (*saved_handler)(int);
  explicit FileSizeLimit(rlim_t bytes) {
    saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
  }
};

TEST(DataFolder, AFullDiskStillLetsTheDataBeRead) {
  testing::TempDir tmp;
  const fs::path dir = tmp.path() / "de.talmora.app";
  {
    auto app = open_app_db(dir);
    ASSERT_TRUE(
        dispatch(*app, "create_club", {{"club", {{"name", "Voll"}, {"club_type", "v"}}}}).ok);
  }
  ASSERT_FALSE(fs::exists(dir / "fennick.db-shm"));
  std::unique_ptr<AppDb> app;
  {
    FileSizeLimit full(1);
    ASSERT_NO_THROW(app = open_app_db(dir));
    EXPECT_TRUE(app->read_only);
    CallResult clubs = dispatch(*app, "list_clubs", Json::object());
    ASSERT_TRUE(clubs.ok) << clubs.value;
    EXPECT_EQ(clubs.value.at(0).at("name"), "Voll");
    CallResult create =
        dispatch(*app, "create_club", {{"club", {{"name", "Neu"}, {"club_type", "v"}}}});
    EXPECT_FALSE(create.ok);
  }
  // With room again the next start writes as before.
  app.reset();
  app = open_app_db(dir);
  EXPECT_FALSE(app->read_only);
  EXPECT_TRUE(dispatch(*app, "create_club", {{"club", {{"name", "Neu"}, {"club_type", "v"}}}}).ok);
}

// What a killed process left: working files and stored copies no row names. Only what is older
// than a day goes; younger files may belong to a process running right now.
TEST(DataFolder, StartUpRemovesStaleWorkFilesAndCopiesNoRowNames) {
  testing::TempDir tmp;
  const fs::path dir = tmp.path() / "de.talmora.app";
  std::string club;
  {
    auto app = open_app_db(dir);
    club = dispatch(*app, "create_club", {{"club", {{"name", "A"}, {"club_type", "v"}}}})
               .value.at("id");
    app->db().execute(
        "INSERT INTO documents (id, club_id, title, file_path, file_name, file_size) VALUES "
        "('d1', ?1, 'Satzung', ?2, 'satzung.pdf', 3)",
        {club, (dir / "documents" / "benannt.pdf").string()});
    app->db().execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year, receipt_path) VALUES ('e1', ?1, 1, '2026-01-05', "
        "'Spende', 'Spenden', 5000, 'income', 2026, ?2)",
        {club, (dir / "receipts" / "beleg.pdf").string()});
  }
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  struct Case {
    fs::path file;
    bool old;
    bool stays;
  };
  const Case cases[] = {
      {dir / "documents" / "benannt.pdf", true, true},
      {dir / "documents" / "verwaist.pdf", true, false},
      {dir / "documents" / "frisch.pdf", false, true},
      {dir / "receipts" / "beleg.pdf", true, true},
      {dir / "receipts" / "verwaist.jpg", true, false},
      {dir / "receipts" / "frisch.jpg", false, true},
      {dir / kWorkFolder / "safefile-alt.tmp", true, false},
      {dir / kWorkFolder / "safefile-frisch.tmp", false, true},
  };
  for (const Case& c : cases) {
    testing::write_bytes(c.file, "abc");
    if (c.old) fs::last_write_time(c.file, two_days_ago);
  }
  auto app = open_app_db(dir);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), c.stays) << c.file;
}

}  // namespace
}  // namespace talmora

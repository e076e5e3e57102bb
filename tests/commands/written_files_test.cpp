// Every command that writes a file the user named: whole or not at all, in place of a regular
// file only, through links, keeping permissions.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "services/file_io.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

void write_with_mode(const fs::path& p, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(p, std::ios::binary) << bytes;
  fs::permissions(p, static_cast<fs::perms>(mode));
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Files larger than `bytes` cannot be written by this process while the limit holds: the
// system answers a write past it with EFBIG, as a full disk answers with ENOSPC.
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

struct Writer {
  std::string name;     // command, with the form for the ones that write several
  std::string ext;      // target name ending
  std::string magic;    // how the written file begins
  bool replaces_files;  // false: an existing non-empty file is refused (bare backup)
};

const Writer kWriters[] = {
    {"export_cashbook_pdf", ".pdf", "%PDF", true},
    {"export_member_list_pdf", ".pdf", "%PDF", true},
    {"export_donation_receipt_pdf", ".pdf", "%PDF", true},
    {"generate_sepa_xml", ".xml", "<?xml", true},
    {"export_members_file", ".csv", "Mitgliedsnr.", true},
    {"export_members_file", ".xlsx", "PK", true},
    {"export_members_file", ".ods", "PK", true},
    {"export_members_csv", ".csv", "Mitgliedsnr.", true},
    {"export_member_data_dsgvo", ".json", "{", true},
    {"create_backup", ".zip", "PK", true},
    {"create_backup", ".db", "SQLite format 3", false},
};

class WrittenFilesTest : public AppTest {
 protected:
  WrittenFilesTest() {
    // Before the collection date the SEPA file asks for (2026-04-01).
    set_now("2026-03-01T10:00:00Z");
    club = make_club("Schreibtest e.V.");
    for (auto [key, value] : {std::pair{"tax_office", "Musterstadt"},
                              {"tax_number", "1/2/3"},
                              {"tax_notice_kind", "exemption_notice"},
                              {"tax_notice_date", "2025-06-01"},
                              {"tax_purposes", "Sport"},
                              {"tax_fees_confirmable", "false"}}) {
      call("set_setting", {{"clubId", club}, {"key", key}, {"value", value}});
    }
    for (int i = 0; i < 3; ++i) {
      member = make_member(club, "Erika" + std::to_string(i), "Mustermann",
                           {{"iban", "DE89370400440532013000"},
                            {"email", "erika@example.org"},
                            {"sepa_mandate_ref", "MANDAT-" + std::to_string(i)},
                            {"sepa_mandate_date", "2020-01-01"}});
    }
    db().execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('cat', ?1, 'Beitrag', 1)",
        {club});
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date) VALUES ('fee-0001', ?1, 'cat', 12000, '2026-01-01', "
        "'2026-12-31', '2026-03-01')",
        {member});
    db().execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES ('e1', ?1, 1, '2026-01-05', 'Spende', "
        "'Spenden', 5000, 'income', 2026)",
        {club});
  }

  Json args(const Writer& w, const std::string& path) {
    if (w.name == "export_cashbook_pdf") return {{"clubId", club}, {"year", 2026}, {"path", path}};
    if (w.name == "export_donation_receipt_pdf") {
      return {{"clubId", club},           {"memberId", member},
              {"amountCents", 5000},      {"donationDate", "2026-01-05"},
              {"isMembershipFee", false}, {"path", path}};
    }
    if (w.name == "generate_sepa_xml") {
      return {{"request",
               {{"club_id", club},
                {"creditor_iban", "DE02120300000000202051"},
                {"creditor_bic", "BYLADEM1001"},
                {"creditor_id", "DE98ZZZ09999999999"},
                {"collection_date", "2026-04-01"},
                {"fee_ids", {"fee-0001"}},
                // These tests write the same item again and again, on purpose.
                {"allow_repeat", true},
                {"output_path", path}}}};
    }
    if (w.name == "export_member_data_dsgvo") return {{"memberId", member}, {"path", path}};
    if (w.name == "create_backup") return {{"path", path}};
    return {{"clubId", club}, {"path", path}};
  }

  CallResult run(const Writer& w, const fs::path& path) {
    return dispatch(*app, w.name, args(w, path.string()));
  }

  // Names in the test folder other than those given: temporary files left behind.
  std::vector<std::string> strays(const std::vector<std::string>& expected) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      if (name == "de.talmora.app") continue;
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
    }
    return out;
  }

  std::string club;
  std::string member;
};

TEST_F(WrittenFilesTest, ARegularFileIsReplacedInPlaceKeepingItsPermissions) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name + w.ext);
    fs::path target = dir.path() / ("ziel" + w.ext);
    // The bare backup only fills an empty file; every other writer replaces content.
    write_with_mode(target, w.replaces_files ? "alter Inhalt" : "", 0600);
    CallResult r = run(w, target);
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(read_bytes(target).rfind(w.magic, 0), 0u);
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(strays({target.filename().string()}), std::vector<std::string>{});
    fs::remove(target);

    // A new file gets what the umask allows, also when a library's working file (moved here
    // from the work folder, where it was the owner's only) becomes the target.
    fs::path fresh = dir.path() / ("neu" + w.ext);
    r = run(w, fresh);
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(read_bytes(fresh).rfind(w.magic, 0), 0u);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(fresh), 0666u & ~mask);
    fs::remove(fresh);
    // No working file is left in the program's work folder.
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data_dir / kWorkFolder, ec)) {
      left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

TEST_F(WrittenFilesTest, ALinkIsFollowedAndItsTargetReplaced) {
  for (const Writer& w : kWriters) {
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(w.name + w.ext + (dangling ? " dangling link" : " link"));
      fs::path real = dir.path() / ("echt" + w.ext);
      fs::path link = dir.path() / ("verweis" + w.ext);
      if (!dangling) write_with_mode(real, w.replaces_files ? "alter Inhalt" : "", 0640);
      fs::create_symlink(real.filename(), link);  // relative to the link's folder
      CallResult r = run(w, link);
      ASSERT_TRUE(r.ok) << r.value;
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(read_bytes(real).rfind(w.magic, 0), 0u);
      if (!dangling) {
        EXPECT_EQ(mode_of(real), 0640u);
      }
      EXPECT_EQ(strays({real.filename().string(), link.filename().string()}),
                std::vector<std::string>{});
      fs::remove(link);
      fs::remove(real);
    }
  }
}

TEST_F(WrittenFilesTest, FoldersPipesDevicesAndNulPathsAreRefused) {
  const std::string not_regular =
      "\" ist keine gewöhnliche Datei (Gerät, Pipe oder Socket) und wird nicht überschrieben";
  for (const Writer& w : kWriters) {
    // Named with the writer's ending: the member export picks its format by it.
    fs::path folder = dir.path() / ("ordner" + w.ext);
    fs::path fifo = dir.path() / ("pipe" + w.ext);
    fs::path device = dir.path() / ("geraet" + w.ext);
    fs::path link_to_fifo = dir.path() / ("verweis" + w.ext);
    fs::create_directory(folder);
    if (!fs::exists(fifo)) {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    // A character device like /dev/null, made here (needs root; left out otherwise).
    bool have_device =
        fs::exists(device) || ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!fs::exists(fs::symlink_status(link_to_fifo))) fs::create_symlink(fifo, link_to_fifo);

    struct Target {
      fs::path path;
      std::string error;
    };
    std::vector<Target> targets = {
        {folder, "\"" + folder.string() + "\" ist ein Ordner und kann nicht überschrieben werden"},
        {fifo, "\"" + fifo.string() + not_regular},
        {link_to_fifo, "\"" + link_to_fifo.string() + not_regular},
        {dir.path() / (std::string("vorne\0hinten", 12) + w.ext),
         "Ungültiger Dateipfad (enthält ein NUL-Zeichen)"},
    };
    if (have_device) targets.push_back({device, "\"" + device.string() + not_regular});
    for (const Target& t : targets) {
      SCOPED_TRACE(w.name + w.ext + " -> " + t.path.filename().string());
      CallResult r = run(w, t.path);
      ASSERT_FALSE(r.ok);
      std::string error = r.value.get<std::string>();
      EXPECT_NE(error.find(t.error), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_fifo(fifo));
    if (have_device) {
      EXPECT_TRUE(fs::is_character_file(device));
    }
  }
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "de.talmora.app" || name.rfind("ordner", 0) == 0 ||
                name.rfind("pipe", 0) == 0 || name.rfind("geraet", 0) == 0 ||
                name.rfind("verweis", 0) == 0)
        << "left behind: " << name;
  }
}

TEST_F(WrittenFilesTest, AWriteThatFailsLeavesTheOldFileAndNothingElse) {
  for (const Writer& w : kWriters) {
    for (bool existing : {false, true}) {
      if (existing && !w.replaces_files) continue;
      SCOPED_TRACE(w.name + w.ext + (existing ? " over a file" : " new"));
      fs::path target = dir.path() / ("voll" + w.ext);
      if (existing) write_with_mode(target, "alter Inhalt");
      ::testing::internal::CaptureStderr();
      CallResult r;
      {
        FileSizeLimit full(100);
        r = run(w, target);
      }
      std::string stderr_text = ::testing::internal::GetCapturedStderr();
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(stderr_text, "");
      if (existing) {
        EXPECT_EQ(read_bytes(target), "alter Inhalt");
      } else {
        EXPECT_FALSE(fs::exists(target));
      }
      EXPECT_EQ(strays(existing ? std::vector<std::string>{target.filename().string()}
                                : std::vector<std::string>{}),
                std::vector<std::string>{});
      EXPECT_EQ(fs::exists(data_dir / "backup_temp.db"), false);
      fs::remove(target);
    }
    // Without the limit the same command writes the whole file.
    fs::path target = dir.path() / ("voll" + w.ext);
    CallResult r = run(w, target);
    EXPECT_TRUE(r.ok) << w.name << w.ext << ": " << r.value;
    fs::remove(target);
  }
}

// A writer killed before it is done (kill -9, power cut) leaves nothing beside the target: the
// bytes wait in a file without a name. A library's working file goes to the program's work
// folder instead, never beside the target.
TEST_F(WrittenFilesTest, AKilledWriterLeavesNothingBesideTheTarget) {
  const std::string personal(1 << 20, 'x');
  for (bool library : {false, true}) {
    SCOPED_TRACE(library ? "a library's file" : "bytes written by the program");
    fs::path target = dir.path() / "export.csv";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        SafeFile file(target);
        if (library) {
          std::ofstream(file.temp_path(), std::ios::binary) << personal;
        } else {
          file.write(personal);
        }
        ::raise(SIGKILL);
      } catch (...) {
      }
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(strays({}), std::vector<std::string>{});
    // Whatever was left lies in the program's own folder, removed at start after a day. (Found
    // by its bytes: the database's own log may be as large.)
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir.path(), ec)) {
      if (!e.is_regular_file() || e.file_size() < personal.size()) continue;
      if (read_bytes(e.path()).find(personal) == std::string::npos) continue;
      EXPECT_EQ(e.path().parent_path(), data_dir / kWorkFolder) << e.path();
    }
  }
}

// The database, its side files, the copy from before a restore and the stored receipts and
// documents are never an output, by whatever name they are reached.
TEST_F(WrittenFilesTest, TheProgramsOwnFilesAreNeverAnOutput) {
  call("list_clubs");
  write_bytes(data_dir / "restore_previous.db", "SQLite format 3 vorher");
  write_bytes(data_dir / "documents" / "satzung.pdf", "%PDF-1.4 Satzung");
  write_bytes(data_dir / "receipts" / "beleg.pdf", "%PDF-1.4 Beleg");
  for (const char* own : {"fennick.db", "fennick.db-wal", "fennick.db-shm"}) {
    ASSERT_TRUE(fs::exists(data_dir / own)) << own;
  }
  const std::string refused = "ist eine eigene Datei von Talmora";
  for (const Writer& w : kWriters) {
    struct Target {
      std::string how;
      fs::path path;
      fs::path own;  // the file that must stay as it is
    };
    std::vector<Target> targets;
    for (const char* own : {"fennick.db", "fennick.db-wal", "fennick.db-shm", "restore_previous.db",
                            "documents/satzung.pdf", "receipts/beleg.pdf"}) {
      fs::path link = dir.path() / ("verweis-" + fs::path(own).filename().string() + w.ext);
      if (!fs::exists(fs::symlink_status(link))) fs::create_symlink(data_dir / own, link);
      targets.push_back({std::string("link to ") + own, link, data_dir / own});
    }
    fs::path hard = dir.path() / ("zweitname" + w.ext);
    if (!fs::exists(hard)) fs::create_hard_link(data_dir / "fennick.db", hard);
    targets.push_back({"second hard link of the database", hard, data_dir / "fennick.db"});
    fs::path stored_hard = dir.path() / ("belegname" + w.ext);
    if (!fs::exists(stored_hard))
      fs::create_hard_link(data_dir / "receipts/beleg.pdf", stored_hard);
    targets.push_back(
        {"second hard link of a receipt", stored_hard, data_dir / "receipts/beleg.pdf"});
    targets.push_back({"new file in documents/", data_dir / "documents" / ("neu" + w.ext), {}});
    targets.push_back({"new file below receipts/ by way of ..",
                       data_dir / "documents" / ".." / "receipts" / ("neu" + w.ext),
                       {}});
    targets.push_back({"the database by a detour",
                       dir.path() / "de.talmora.app/../de.talmora.app/fennick.db",
                       data_dir / "fennick.db"});
    for (const Target& t : targets) {
      SCOPED_TRACE(w.name + w.ext + ": " + t.how);
      std::string before = t.own.empty() ? "" : read_bytes(t.own);
      CallResult r = run(w, t.path);
      ASSERT_FALSE(r.ok);
      // A member list named ….db is refused for its format before it is opened: nothing is
      // written either way.
      const bool wrong_format =
          w.name == "export_members_file" && t.path.extension() == ".db" &&
          r.value.get<std::string>().find("Nicht unterstütztes Exportformat") != std::string::npos;
      if (!wrong_format) {
        EXPECT_NE(r.value.get<std::string>().find(refused), std::string::npos) << r.value;
      }
      if (t.own.empty()) {
        EXPECT_FALSE(fs::exists(t.path));
      } else {
        EXPECT_EQ(read_bytes(t.own), before);
      }
    }
    // The data are whole and still written: every table answers, a change goes in.
    EXPECT_EQ(count("club_members"), 3);
    Stmt check = db().prepare("PRAGMA quick_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
  }
  // A file of another name in the data folder itself is an ordinary output.
  CallResult r = run(kWriters[0], data_dir / "kassenbuch.pdf");
  EXPECT_TRUE(r.ok) << r.value;
}

TEST_F(WrittenFilesTest, EveryPathWithANulIsRefusedBeforeAnythingIsDone) {
  // The part before the NUL names a real file; that file must not be used.
  fs::path real = dir.path() / "beleg.pdf";
  write_with_mode(real, "%PDF-1.4 Beleg");
  const std::string cut = real.string() + std::string("\0.txt", 5);
  struct Case {
    std::string name;
    Json args;
    std::string key;
  };
  const Case cases[] = {
      {"copy_receipt_file", {{"sourcePath", cut}}, "sourcePath"},
      {"create_document",
       {{"doc", {{"club_id", club}, {"title", "x"}, {"file_name", "x.pdf"}, {"file_size", 1}}},
        {"sourcePath", cut}},
       "sourcePath"},
      {"restore_backup", {{"backupPath", cut}}, "backupPath"},
      {"import_members_csv", {{"clubId", club}, {"path", cut}}, "path"},
      {"export_members_csv", {{"clubId", club}, {"path", cut}}, "path"},
      {"export_member_data_dsgvo", {{"memberId", member}, {"path", cut}}, "path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallResult r = dispatch(*app, c.name, c.args);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.value, "invalid args `" + c.key + "` for command `" + c.name +
                           "`: Ungültiger Dateipfad (enthält ein NUL-Zeichen)");
  }
  EXPECT_EQ(read_bytes(real), "%PDF-1.4 Beleg");
  EXPECT_FALSE(fs::exists(data_dir / "receipts") && !fs::is_empty(data_dir / "receipts"));
  EXPECT_FALSE(fs::exists(data_dir / "documents") && !fs::is_empty(data_dir / "documents"));
  EXPECT_EQ(count("documents"), 0);
  EXPECT_EQ(count("club_members"), 3);
}

}  // namespace
}  // namespace talmora::testing

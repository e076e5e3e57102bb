// The start logic of the Windows program window, as plain logic on every system: Edge's command
// line, where Edge is looked for, the one-instance names, and the end of the default-browser case
// when the page stops calling in (with a clock the test moves).
#include "shell/app_window.hpp"

#include <httplib.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell/browser_server.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using namespace std::chrono_literals;
using shell::WindowState;

// quote_windows_argument leaves an argument bare unless it is empty or holds a blank, a tab or a
// quote. In that case it wraps the argument in quotes and escapes each quote with a backslash. It
// also doubles the backslashes that stand right before a quote or before the closing quote. Other
// backslashes stay single, so plain Windows paths pass unchanged.
TEST(AppWindowCommandLine, ArgumentsAreQuotedAsWindowsReadsThemBack) {
  struct Case {
    std::string arg;
    std::string quoted;
  };
  // The cases are C++ literals, so each backslash is written twice. The case "a\\\"b" is the four
  // characters a, backslash, quote, b. Its expected form is quoted a, three backslashes, quote, b:
  // two for the doubled backslash and one escaping the quote.
  const Case cases[] = {
      {"--no-first-run", "--no-first-run"},
      {"", "\"\""},
      {"C:\\Programme\\Talmora", "C:\\Programme\\Talmora"},
      {"C:\\Users\\Jürgen Müller\\AppData", "\"C:\\Users\\Jürgen Müller\\AppData\""},
      // Umlauts alone need no quotes: only blanks, tabs and quotes do.
      {"C:\\Users\\Jürgen\\Übung", "C:\\Users\\Jürgen\\Übung"},
      {"tab\there", "\"tab\there\""},
      // A trailing backslash would escape the closing quote: doubled.
      {"C:\\Mit Leerzeichen\\", "\"C:\\Mit Leerzeichen\\\\\""},
      {"sagt \"Hallo\"", "\"sagt \\\"Hallo\\\"\""},
      // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay.
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\b c", "\"a\\\\b c\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::quote_windows_argument(c.arg), c.quoted) << c.arg;
  }
}

// edge_app_arguments opens the address as an app window, with its own profile in edge-profile
// inside the data folder. It then adds the geometry: the default size 1280,800 when nothing is
// remembered, the remembered size with a position, or the default size with --start-maximized.
// windows_command_line quotes each part only where needed.
TEST(AppWindowCommandLine, EdgeAppWindowGetsAddressOwnProfileAndRememberedGeometry) {
  const std::string url = "http://127.0.0.1:51234/?code=abc123";
  const std::string data = "C:\\Users\\Jürgen Müller\\AppData\\Roaming\\de.talmora.app";
  const std::string edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";

  WindowState placed;
  placed.width = 1400;
  placed.height = 900;
  placed.x = -1200;  // a screen left of the main one
  placed.y = 40;
  WindowState maximized;
  maximized.maximized = true;

  struct Case {
    const char* what;
    WindowState geometry;
    std::string data_dir;
    std::string line;
  };
  // The program path and the whole --user-data-dir argument contain blanks and are therefore
  // quoted; the address has none and stays bare.
  const std::string common = "\"" + edge + "\" --app=" + url + " \"--user-data-dir=" + data +
                             "\\edge-profile\" --no-first-run --no-default-browser-check";
  // The maximized case passes the data folder with a trailing backslash and still expects a single
  // separator before edge-profile. It gets the default size and no position.
  const Case cases[] = {
      {"first start: the default size, no place", WindowState{}, data,
       common + " --window-size=1280,800"},
      {"remembered size and place", placed, data,
       common + " --window-size=1400,900 --window-position=-1200,40"},
      {"maximized", maximized, data + "\\", common + " --window-size=1280,800 --start-maximized"},
  };
  for (const Case& c : cases) {
    auto args = shell::edge_app_arguments(url, c.data_dir, c.geometry);
    EXPECT_EQ(shell::windows_command_line(edge, args), c.line) << c.what;
  }
}

// find_edge tries the App Paths values before the program folders. A registry value counts only
// when, stripped of quotes and surrounding blanks, it is an absolute path to an existing file
// named msedge.exe; otherwise the search goes on. With no folder or value known nothing is found
// even though a file exists, and nullopt means the default browser is used.
TEST(AppWindowEdge, FoundThroughRegistryOrProgramFoldersAndOnlyAsMsedge) {
  const std::string x86 = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
  const std::string user =
      "C:\\Users\\Jürgen Müller\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe";
  struct Case {
    const char* what;
    shell::EdgeSearch search;
    std::vector<std::string> files;  // what exists
    std::optional<std::string> found;
  };
  shell::EdgeSearch folders;
  folders.program_files_x86 = "C:\\Program Files (x86)";
  folders.program_files = "C:\\Program Files";
  folders.local_app_data = "C:\\Users\\Jürgen Müller\\AppData\\Local";
  // with_registry copies the three folders and sets only the two App Paths values, so each such
  // case differs from folders just there.
  auto with_registry = [&](std::optional<std::string> u, std::optional<std::string> m) {
    shell::EdgeSearch s = folders;
    s.app_path_user = std::move(u);
    s.app_path_machine = std::move(m);
    return s;
  };
  const std::string elsewhere = "D:\\Tools\\Edge\\msedge.exe";
  const Case cases[] = {
      {"the usual place", folders, {x86}, x86},
      {"a per-user Edge only", folders, {user}, user},
      {"App Paths first, quotes dropped",
       with_registry("\"" + elsewhere + "\"", std::nullopt),
       {x86, elsewhere},
       elsewhere},
      {"per-machine App Paths",
       with_registry(std::nullopt, "  " + elsewhere + " "),
       {x86, elsewhere},
       elsewhere},
      {"App Paths naming another program is ignored",
       with_registry("C:\\Temp\\evil.exe", std::nullopt),
       {x86, "C:\\Temp\\evil.exe"},
       x86},
      {"a relative App Paths value is ignored",
       with_registry("msedge.exe", std::nullopt),
       {x86, "msedge.exe"},
       x86},
      {"App Paths pointing at a missing file", with_registry(elsewhere, std::nullopt), {x86}, x86},
      {"no Edge anywhere: the default browser",
       with_registry(elsewhere, elsewhere),
       {},
       std::nullopt},
      {"no environment at all", shell::EdgeSearch{}, {x86}, std::nullopt},
  };
  for (const Case& c : cases) {
    // is_file answers from the case's list of files, so the search never touches the real disk.
    auto is_file = [&](const std::string& p) {
      return std::find(c.files.begin(), c.files.end(), p) != c.files.end();
    };
    EXPECT_EQ(shell::find_edge(c.search, is_file), c.found) << c.what;
  }
  // The same place named twice is tried once.
  auto twice = with_registry(x86, "c:/program files (x86)/microsoft/edge/application/MSEDGE.EXE");
  // edge_candidates compares places regardless of letter case and slash direction. The machine
  // value spells the x86 path in lower case with forward slashes, yet x86 appears once and the
  // list keeps three entries.
  auto candidates = shell::edge_candidates(twice);
  EXPECT_EQ(std::count(candidates.begin(), candidates.end(), x86), 1);
  EXPECT_EQ(candidates.size(), 3u);  // x86, Program Files, the per-user folder
}

// instance_mutex_name derives one name per data folder under the Local namespace. Folders that
// differ only in letter case, slash direction or trailing separators share it. Any other folder,
// even one differing in a single letter, gets another name.
TEST(AppWindowInstance, OneNamePerDataFolderAsWindowsComparesPaths) {
  const std::string base = "C:\\Users\\Jürgen\\AppData\\Roaming\\de.talmora.app";
  const std::string name = shell::instance_mutex_name(base);
  EXPECT_EQ(name.rfind("Local\\de.talmora.app.instance.", 0), 0u) << name;
  for (const std::string& same :
       {std::string("c:\\users\\jürgen\\appdata\\roaming\\DE.TALMORA.APP"),
        std::string("C:/Users/Jürgen/AppData/Roaming/de.talmora.app/"), base + "\\\\"}) {
    EXPECT_EQ(shell::instance_mutex_name(same), name) << same;
  }
  for (const std::string& other :
       {base + "2", std::string("D:\\Verein\\de.talmora.app"),
        std::string("C:\\Users\\Jurgen\\AppData\\Roaming\\de.talmora.app")}) {
    EXPECT_NE(shell::instance_mutex_name(other), name) << other;
  }
  // No backslash after the namespace: Windows would read it as a path.
  EXPECT_EQ(name.find('\\', 6), std::string::npos);
  // The event name for a folder differs from its mutex name, and it too ignores a trailing slash.
  EXPECT_NE(shell::instance_event_name(base), name);
  EXPECT_EQ(shell::instance_event_name(base.substr(0, base.size())),
            shell::instance_event_name(base + "/"));
}

// A clock the test moves by hand.
struct ManualClock {
  // The counter sits behind a shared pointer, so every function made by clock() reads the value
  // the test advances, even after being copied into an IdleWatch. It is atomic because the watch
  // may read it on another thread while the test writes it.
  std::shared_ptr<std::atomic<int64_t>> ms = std::make_shared<std::atomic<int64_t>>(0);
  void advance(std::chrono::milliseconds d) { *ms += d.count(); }
  // Time points are the steady clock's epoch plus the counted milliseconds, so only their
  // differences carry meaning.
  shell::IdleWatch::Clock clock() const {
    return
        [ms = ms] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(*ms)); };
  }
};

// IdleWatch turns idle once the limit has passed since its start or the last contact, and never
// while a started call has not finished; the limit then counts from the last finish. The first
// case shows idleness comes exactly at 60000 ms, not before. The second shows that a contact after
// idleness makes the watch busy again. The fourth shows that calls are counted, so the first of
// two finishes leaves the watch busy.
TEST(AppWindowIdle, EndsAfterSilenceButNeverWhileACommandRuns) {
  struct Step {
    enum { advance, contact, start, finish } what;
    std::chrono::milliseconds by{0};
    // The idle() answer expected right after this step has been applied.
    bool idle_after;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a page that never calls: the limit counts from the start",
       {{Step::advance, 59999ms, false}, {Step::advance, 1ms, true}}},
      {"each call starts the limit anew",
       {{Step::advance, 50s, false},
        {Step::contact, 0ms, false},
        {Step::advance, 59999ms, false},
        {Step::advance, 1ms, true},
        {Step::contact, 0ms, false}}},
      {"a running command keeps the program however long it takes",
       {{Step::start, 0ms, false},
        {Step::advance, 10min, false},
        {Step::finish, 0ms, false},
        {Step::advance, 59s, false},
        {Step::advance, 1s, true}}},
      {"two commands at once: the program waits for both",
       {{Step::start, 0ms, false},
        {Step::start, 0ms, false},
        {Step::finish, 0ms, false},
        {Step::advance, 2min, false},
        {Step::finish, 0ms, false},
        {Step::advance, 60s, true}}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    shell::IdleWatch watch(60s, clock.clock());
    // i numbers the steps in failure messages.
    int i = 0;
    for (const Step& s : c.steps) {
      switch (s.what) {
        case Step::advance:
          clock.advance(s.by);
          break;
        case Step::contact:
          watch.contact();
          break;
        case Step::start:
          watch.call_started();
          break;
        case Step::finish:
          watch.call_finished();
          break;
      }
      EXPECT_EQ(watch.idle(), s.idle_after) << c.what << ", step " << i;
      ++i;
    }
  }
}

// stop() must wake a thread blocked in wait, which then returns false, the answer that does not
// end the program. The 10-second bound turns a hang into a failure.
TEST(AppWindowIdle, StopEndsTheWaitWithoutCountingAsIdle) {
  shell::IdleWatch watch(60s);
  auto waiting = std::async(std::launch::async, [&] { return watch.wait(5ms); });
  watch.stop();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
}

// A confirmation box that stays open until the test closes it: a command that takes its time.
class HeldDesktop : public shell::HeadlessDesktop {
 public:
  // confirm marks that it was asked and wakes a waiting test. It then blocks until release(), so
  // the dialog command stays running, and finally answers yes.
  bool confirm(const std::string&, const std::string&) override {
    std::unique_lock lock(mutex);
    asked = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    return true;
  }
  // The wait gives up after 10 seconds, so the caller checks asked itself afterwards.
  void wait_until_asked() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return asked; });
  }
  // The fixture's destructor also calls release, so a held confirm cannot keep the server from
  // stopping.
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // mutex guards asked and released, and changed signals both.
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  bool released = false;
};

class BrowserIdleTest : public testing::AppTest {
 protected:
  // Members are built in declaration order, and watch uses clock while server uses desktop, so
  // that order must stay. Port 0 lets the system choose a free port. The server runs on its own
  // thread, and ended waits on another for the watch to report idle.
  BrowserIdleTest() : watch(60s, clock.clock()), server(*app, desktop, shell::make_key()) {
    server.watch_activity(&watch);
    port = server.bind(0);
    serving = std::thread([this] { server.run(); });
    ended = std::async(std::launch::async, [this] { return watch.wait(2ms); });
  }
  // The order matters. release lets a held confirm return, and stop ends the wait that ended runs;
  // only then can the server stop and its thread be joined. The future from std::async would
  // otherwise block in its destructor until that wait returned.
  ~BrowserIdleTest() override {
    desktop.release();
    watch.stop();
    server.stop();
    serving.join();
  }
  // Posts a command as the page does, with the server's key in its header. -1 means no response
  // came at all.
  int call(const std::string& name, const Json& args = Json::object()) {
    httplib::Client c("127.0.0.1", port);
    auto res = c.Post("/api/invoke", {{"X-Talmora-Key", server.key()}},
                      Json{{"name", name}, {"args", args}}.dump(), "application/json");
    return res ? res->status : -1;
  }
  // Whether the program would end now (the wait has returned "idle").
  bool has_ended(std::chrono::milliseconds patience) {
    // A future can be read only once; each test reads a ready one only at its last check.
    return ended.wait_for(patience) == std::future_status::ready && ended.get();
  }

  ManualClock clock;
  shell::IdleWatch watch;
  HeldDesktop desktop;
  shell::BrowserServer server;
  int port = 0;
  std::thread serving;
  std::future<bool> ended;
};

// Four calls 45 s apart make 180 s without a minute of silence. After that, the page request
// resets the limit: 59 s later nothing has ended, and one more second completes the 60 s.
TEST_F(BrowserIdleTest, APageThatKeepsCallingKeepsTheProgramAndOneThatStopsEndsIt) {
  for (int i = 0; i < 4; ++i) {
    clock.advance(45s);
    ASSERT_EQ(call("plugin:app|alive"), 200);
  }
  // Three minutes since the start, but never a minute of silence.
  EXPECT_FALSE(has_ended(50ms));
  // A page request counts as well.
  clock.advance(59s);
  httplib::Client c("127.0.0.1", port);
  ASSERT_TRUE(c.Get("/"));
  clock.advance(59s);
  EXPECT_FALSE(has_ended(50ms));
  // The page stops calling.
  clock.advance(1s);
  EXPECT_TRUE(has_ended(10s));
}

// The confirm call stays open inside HeldDesktop while five minutes pass, and the program is not
// ended. Once the call returns, the limit counts from its end, so only 60 further seconds end it.
TEST_F(BrowserIdleTest, ACommandStillRunningIsWaitedFor) {
  auto confirming = std::async(std::launch::async, [&] {
    return call("plugin:dialog|confirm", {{"message", "Buchung löschen?"}});
  });
  desktop.wait_until_asked();
  ASSERT_TRUE(desktop.asked);
  clock.advance(5min);
  EXPECT_FALSE(has_ended(50ms));
  desktop.release();
  EXPECT_EQ(confirming.get(), 200);
  EXPECT_FALSE(has_ended(50ms));
  clock.advance(60s);
  EXPECT_TRUE(has_ended(10s));
}

}  // namespace
}  // namespace talmora

namespace talmora {
namespace {

// native_save_dialog splits the suggested path at its last slash or backslash into folder and file
// name, keeping the backslash of a drive root. The default extension comes from the filters, so
// without filters it stays empty even for "Mitglieder.csv". Each filter becomes a pair of name and
// pattern.
TEST(AppWindowDialogs, BridgeDialogCallsBecomeFiltersFolderAndSuggestedName) {
  shell::SaveDialog sepa;
  sepa.filters = {{"SEPA-XML", {"xml"}}};
  sepa.default_path = "C:\\Users\\Jürgen Müller\\Documents\\SEPA_Lastschrift_2026.xml";
  auto save = shell::native_save_dialog(sepa);
  EXPECT_EQ(save.folder, "C:\\Users\\Jürgen Müller\\Documents");
  EXPECT_EQ(save.file_name, "SEPA_Lastschrift_2026.xml");
  EXPECT_EQ(save.default_extension, "xml");
  EXPECT_EQ(save.title, "Speichern unter");
  ASSERT_EQ(save.filters.size(), 1u);
  EXPECT_EQ(save.filters[0], std::make_pair(std::string("SEPA-XML"), std::string("*.xml")));

  struct Case {
    const char* what;
    std::optional<std::string> default_path;
    std::string folder;
    std::string file_name;
  };
  const Case names[] = {
      {"a bare name", "Mitglieder.csv", "", "Mitglieder.csv"},
      {"nothing suggested", std::nullopt, "", ""},
      {"a file at the drive's root", "D:\\Kassenbericht.pdf", "D:\\", "Kassenbericht.pdf"},
      {"forward slashes", "C:/Verein/Sicherung.zip", "C:/Verein", "Sicherung.zip"},
  };
  for (const Case& c : names) {
    shell::SaveDialog d;
    d.default_path = c.default_path;
    auto n = shell::native_save_dialog(d);
    EXPECT_EQ(n.folder, c.folder) << c.what;
    EXPECT_EQ(n.file_name, c.file_name) << c.what;
    EXPECT_EQ(n.default_extension, "") << c.what;
  }

  shell::OpenDialog import;
  import.filters = {{"Mitgliederliste",
                     { "csv",
                       "xlsx",
                       "xls",
                       "ods" }},
                    {"",
                     { "*" }},
                    { "Leer",
                      {} }};
  import.multiple = true;
  import.default_path = "C:\\Users\\Jürgen\\Downloads\\liste.csv";
  // native_open_dialog joins a filter's extensions into one pattern list separated by semicolons
  // and turns "*" into "*.*". The pattern also serves as the name when the name is empty. The
  // folder is the suggested file's directory.
  auto open = shell::native_open_dialog(import);
  ASSERT_EQ(open.filters.size(), 2u);  // a filter without extensions is left out
  EXPECT_EQ(open.filters[0].second, "*.csv;*.xlsx;*.xls;*.ods");
  EXPECT_EQ(open.filters[1], std::make_pair(std::string("*.*"), std::string("*.*")));
  EXPECT_EQ(open.folder, "C:\\Users\\Jürgen\\Downloads");
  EXPECT_TRUE(open.multiple);
  EXPECT_EQ(open.title, "Datei öffnen");

  shell::OpenDialog folder;
  folder.directory = true;
  folder.default_path = "C:\\Users\\Jürgen\\Belege";
  // In folder mode the suggested path is the folder itself and is not split.
  auto pick = shell::native_open_dialog(folder);
  EXPECT_EQ(pick.folder, "C:\\Users\\Jürgen\\Belege");
  EXPECT_TRUE(pick.directory);
  EXPECT_EQ(pick.title, "Ordner wählen");
}

}  // namespace
}  // namespace talmora

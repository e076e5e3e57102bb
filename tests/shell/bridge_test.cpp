// The bridge: plugin calls reach the desktop with their arguments decoded, commands reach the
// command table, and only safe targets are handed to the default program.
#include "shell/bridge.hpp"

#include <algorithm>
#include <fstream>

#include "core/error.hpp"
#include "platform/file_uri.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

// Records what the bridge asked for and answers as configured.
class FakeDesktop : public shell::Desktop {
 public:
  // Every override appends a tag to calls, so a test can check which dialogs opened and in what
  // order. Each returns the answer set beforehand. message and confirm record title and text,
  // which shows the title the bridge filled in.
  Json open_file(const shell::OpenDialog& d) override {
    calls.push_back("open");
    last_open = d;
    return open_answer;
  }
  std::optional<std::string> save_file(const shell::SaveDialog& d) override {
    calls.push_back("save");
    last_save = d;
    return save_answer;
  }
  void message(const std::string& title, const std::string& text) override {
    calls.push_back("message:" + title + ":" + text);
  }
  bool confirm(const std::string& title, const std::string& text) override {
    calls.push_back("confirm:" + title + ":" + text);
    return confirm_answer;
  }
  void open_uri(const std::string& uri) override { calls.push_back("open_uri:" + uri); }

  std::vector<std::string> calls;
  shell::OpenDialog last_open;
  shell::SaveDialog last_save;
  // null stands for a cancelled dialog.
  Json open_answer = nullptr;
  std::optional<std::string> save_answer;
  bool confirm_answer = false;
};

class BridgeTest : public testing::AppTest {
 protected:
  // Runs one call through the bridge with the test app and the fake desktop and returns the reply
  // object.
  Json invoke(std::string_view name, const Json& args) {
    return shell::invoke(*app, desktop, name, args);
  }
  FakeDesktop desktop;
};

// The shape of a successful reply: ok true and the value.
Json ok(Json v) {
  return Json{{"ok", true}, {"value", std::move(v)}};
}

// Extensions reach the desktop without a leading dot, so ".ods" becomes "ods", while "*" is kept.
// Options that are left out default to false and to no filters.
TEST_F(BridgeTest, OpenDialogGetsFiltersAndOptionsAndReturnsTheChoice) {
  desktop.open_answer = "/home/kassenwart/liste.xlsx";
  Json reply = invoke("plugin:dialog|open",
                      {{"filters",
                        {{{"name", "Tabellen"}, {"extensions", {"xlsx", ".ods", "csv"}}},
                         {{"name", "Alle"}, {"extensions", {"*"}}}}},
                       {"multiple", false},
                       {"defaultPath", "/home/kassenwart"}});
  EXPECT_EQ(reply, ok("/home/kassenwart/liste.xlsx"));
  ASSERT_EQ(desktop.last_open.filters.size(), 2u);
  EXPECT_EQ(desktop.last_open.filters[0].name, "Tabellen");
  EXPECT_EQ(desktop.last_open.filters[0].extensions,
            (std::vector<std::string>{"xlsx", "ods", "csv"}));
  EXPECT_EQ(desktop.last_open.filters[1].extensions, (std::vector<std::string>{"*"}));
  EXPECT_FALSE(desktop.last_open.multiple);
  EXPECT_FALSE(desktop.last_open.directory);
  EXPECT_EQ(desktop.last_open.default_path, "/home/kassenwart");

  desktop.open_answer = nullptr;  // cancelled
  // A cancelled dialog comes back as a successful reply with a null value, not as an error.
  EXPECT_EQ(invoke("plugin:dialog|open", {{"directory", true}}), ok(nullptr));
  EXPECT_TRUE(desktop.last_open.directory);
  EXPECT_TRUE(desktop.last_open.filters.empty());
}

// A null save answer gives ok(null), and a message replies null. Without a title the bridge fills
// in "Talmora", as the last recorded call shows.
TEST_F(BridgeTest, SaveMessageAndConfirm) {
  desktop.save_answer = "/tmp/kassenbericht.pdf";
  EXPECT_EQ(
      invoke("plugin:dialog|save", {{"defaultPath", "kassenbericht-2026.pdf"},
                                    {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}),
      ok("/tmp/kassenbericht.pdf"));
  EXPECT_EQ(desktop.last_save.default_path, "kassenbericht-2026.pdf");
  desktop.save_answer.reset();
  EXPECT_EQ(invoke("plugin:dialog|save", Json::object()), ok(nullptr));

  EXPECT_EQ(invoke("plugin:dialog|message", {{"message", "Gespeichert"}}), ok(nullptr));
  desktop.confirm_answer = true;
  EXPECT_EQ(invoke("plugin:dialog|confirm", {{"message", "Buchung löschen?"}, {"title", "Kasse"}}),
            ok(true));
  desktop.confirm_answer = false;
  EXPECT_EQ(invoke("plugin:dialog|confirm", {{"message", "Mitglied löschen?"}}), ok(false));
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"save", "save", "message:Talmora:Gespeichert",
                                                     "confirm:Kasse:Buchung löschen?",
                                                     "confirm:Talmora:Mitglied löschen?"}));
}

// Each case breaks one argument. The reply names the key and the command and describes the type
// that was wanted. An unknown command and arguments that are not an object fail as well, and every
// case has the kind invalid_args.
TEST_F(BridgeTest, BadPluginArgumentsAreRefusedBeforeAnyDialog) {
  struct Case {
    const char* name;
    Json args;
    const char* error_part;
  };
  // The plugins decode their arguments like every command: the same texts, naming the key.
  const std::vector<Case> cases = {
      {"plugin:dialog|open",
       {{"filters", "csv"}},
       "invalid args `filters` for command `plugin:dialog|open`: invalid type: string \"csv\", "
       "expected a sequence"},
      {"plugin:dialog|open",
       {{"filters", {"csv"}}},
       "invalid args `filters` for command `plugin:dialog|open`: invalid type: string \"csv\", "
       "expected a map"},
      {"plugin:dialog|open",
       {{"filters", {{{"name", "CSV"}}}}},
       "invalid args `filters` for command `plugin:dialog|open`: missing field `extensions`"},
      {"plugin:dialog|open",
       {{"filters", {{{"name", 5}, {"extensions", {"csv"}}}}}},
       "invalid args `filters` for command `plugin:dialog|open`: invalid type: integer `5`, "
       "expected a string"},
      {"plugin:dialog|open",
       {{"filters", {{{"extensions", {1}}}}}},
       "invalid args `filters` for command `plugin:dialog|open`: invalid type: integer `1`, "
       "expected a string"},
      {"plugin:dialog|open",
       {{"multiple", "ja"}},
       "invalid args `multiple` for command `plugin:dialog|open`: invalid type: string \"ja\", "
       "expected a boolean"},
      {"plugin:dialog|save",
       {{"defaultPath", 5}},
       "invalid args `defaultPath` for command `plugin:dialog|save`: invalid type: integer `5`, "
       "expected a string"},
      {"plugin:dialog|save",
       {{"defaultPath", std::string("a\0b.csv", 7)}},
       "invalid args `defaultPath` for command `plugin:dialog|save`: Ungültiger Dateipfad "
       "(enthält ein NUL-Zeichen)"},
      {"plugin:dialog|message", Json::object(),
       "invalid args `message` for command `plugin:dialog|message`: command "
       "plugin:dialog|message missing required key message"},
      {"plugin:dialog|confirm",
       {{"message", {1, 2}}},
       "invalid args `message` for command `plugin:dialog|confirm`: invalid type: sequence, "
       "expected a string"},
      {"plugin:shell|open", Json::object(),
       "invalid args `path` for command `plugin:shell|open`: command plugin:shell|open missing "
       "required key path"},
      {"plugin:dialog|ask", {{"message", "x"}}, "Unbekannter Befehl: `plugin:dialog|ask`"},
      {"plugin:dialog|open", Json::array(), "JSON-Objekt wird erwartet"},
  };
  for (const Case& c : cases) {
    Json reply = invoke(c.name, c.args);
    EXPECT_EQ(reply["ok"], false) << c.name << " " << c.args.dump();
    EXPECT_NE(reply.value("error", "").find(c.error_part), std::string::npos)
        << c.name << " " << c.args.dump() << " → " << reply.dump();
    EXPECT_EQ(reply["kind"], "invalid_args") << c.name << " " << c.args.dump();
  }
  // None of the bad calls may reach the desktop, so all arguments are decoded before any dialog
  // opens.
  EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(BridgeTest, CommandsGoToTheCommandTable) {
  // The reply carries the stored club, and count reads the clubs table behind it.
  Json created = invoke("create_club", {{"club", {{"name", "Chor"}, {"club_type", "verein"}}}});
  ASSERT_EQ(created["ok"], true) << created.dump();
  EXPECT_EQ(created["value"]["name"], "Chor");
  EXPECT_EQ(count("clubs"), 1);
  // A missing required key gives the same error text and kind for commands as for plugin calls.
  EXPECT_EQ(invoke("get_club", Json::object()),
            (Json{{"ok", false},
                  {"error",
                   "invalid args `id` for command `get_club`: command get_club missing "
                   "required key id"},
                  {"kind", "invalid_args"}}));
  // invoke_message takes the raw JSON text of a message and returns reply text. A message with no
  // args still works.
  EXPECT_EQ(Json::parse(shell::invoke_message(
                *app, desktop, std::string_view(R"({"name":"list_clubs"})")))["value"][0]["name"],
            "Chor");
  // A list written as text goes into the reply unchanged: the bytes of the reply object dumped.
  std::string club = created["value"]["id"];
  // The quote in the last name checks that escaping survives the passage as text.
  make_member(club, "Jörg", "O\"Neil");
  std::string reply = shell::invoke_message(
      *app, desktop,
      Json{{"name", "list_members"}, {"args", {{"clubId", club}, {"filters", Json::object()}}}});
  Json parsed = Json::parse(reply);
  ASSERT_EQ(parsed["ok"], true) << reply;
  EXPECT_EQ(parsed["value"][0]["last_name"], "O\"Neil");
  // The reply must match, byte for byte, what ok_reply and reply_text build from the parsed value.
  EXPECT_EQ(reply, shell::reply_text(shell::ok_reply(parsed["value"])));
  // A call without clubId gets the text call_error gives for that call, wrapped as an invalid_args
  // reply.
  EXPECT_EQ(
      shell::invoke_message(*app, desktop,
                            Json{{"name", "list_members"}, {"args", Json::object()}}),
      shell::error_reply_text(call_error("list_members", Json::object()), ErrorKind::invalid_args));
}

#ifdef _WIN32
// kWindows selects the cases meant for the system the test runs on.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// open_target_uri passes web, mail and phone addresses on unchanged, the scheme's case included.
// It turns existing files into file addresses, with blanks and non-ASCII letters percent-encoded
// and ".." resolved, and drops a localhost host. Other hosts and schemes, relative or missing
// files, empty addresses and line breaks are refused with CommandError.
TEST(OpenTarget, OnlyFilesAndWebMailAndPhoneAddresses) {
  testing::TempDir dir;
  auto file = dir.path() / "Beitrag März 2026.pdf";
  std::ofstream(file) << "x";
  // The subfolder lets a path step into it and back out with "..".
  std::filesystem::create_directory(dir.path() / "unterordner");
  // The temporary folder's name needs no encoding, so the expected addresses are plain text:
  // file:///tmp/talmora-test-1 on Linux, file:///C:/users/.../talmora-test-1 on Windows.
  const std::string folder = dir.path().generic_string();
  // The assertion fails early and names the folder if it holds a character that would need
  // encoding.
  ASSERT_EQ(folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789/_.-:"),
            std::string::npos)
      << folder;
  const std::string folder_uri = kWindows ? "file:///" + folder : "file://" + folder;
  // The blanks and the umlaut in the file name become percent escapes, the umlaut as its UTF-8
  // bytes.
  const std::string encoded = folder_uri + "/Beitrag%20M%C3%A4rz%202026.pdf";
  const std::string native = dir.path().string();  // C:\users\... on Windows

  enum class On { Both, Linux, Windows };
  struct Case {
    std::string input;
    std::string uri;  // empty: refused
    On on = On::Both;
  };
  const std::vector<Case> cases = {
      {"https://www.example.org/verein?x=1", "https://www.example.org/verein?x=1"},
      {"HTTP://example.org", "HTTP://example.org"},
      {"mailto:vorstand@example.org", "mailto:vorstand@example.org"},
      {"tel:+49301234567", "tel:+49301234567"},
      {file.string(), encoded},
      {folder_uri + "/Beitrag März 2026.pdf", encoded},
      {encoded, encoded},
      {folder + "/unterordner/../Beitrag März 2026.pdf", encoded},
      {"file://localhost" + encoded.substr(7), encoded},
      {(dir.path() / "fehlt.pdf").string(), ""},
      {"Beitrag.pdf", ""},
      {"", ""},
      {"javascript:alert(1)", ""},
      {"ftp://example.org/datei", ""},
      {"smb://server/freigabe", ""},
      {"file://anderer-rechner/etc/passwd", ""},
      {"file://anderer-rechner", ""},
      {"http:example.org", ""},
      {"https://", ""},
      {"mailto:", ""},
      {"https://example.org/\nzweite-zeile", ""},
      // Windows: the drive's letter stays as it is, backslashes are separators, device paths and
      // paths without a drive are refused before the file system is asked.
      {native + "\\Beitrag März 2026.pdf", encoded, On::Windows},
      {native + "\\Beitrag März 2026.pdf", "", On::Linux},
      {"file:" + folder + "/Beitrag%20M%C3%A4rz%202026.pdf", encoded},
      {"file:/" + folder + "/Beitrag%20M%C3%A4rz%202026.pdf", encoded, On::Windows},
      {"file:/" + folder + "/Beitrag%20M%C3%A4rz%202026.pdf", "", On::Linux},  // host "tmp"
      {"\\\\?\\" + file.string(), ""},
      {"\\\\.\\" + file.string(), ""},
      {"file://./" + folder + "/Beitrag.pdf", ""},
      {"file://%3F/" + folder + "/Beitrag.pdf", ""},
      {"/Beitrag März 2026.pdf", ""},
      {"file:///Beitrag%20M%C3%A4rz%202026.pdf", ""},
  };
  for (const Case& c : cases) {
    // A case marked for the other system is skipped.
    if (c.on == (kWindows ? On::Linux : On::Windows)) continue;
    if (c.uri.empty()) {
      EXPECT_THROW(shell::open_target_uri(c.input), CommandError) << c.input;
    } else {
      // A refusal is caught and reported with its message, so one wrong case does not stop the
      // rest.
      try {
        EXPECT_EQ(shell::open_target_uri(c.input), c.uri) << c.input;
      } catch (const CommandError& e) {
        ADD_FAILURE() << c.input << " refused: " << e.what();
      }
    }
  }
}

// Addresses of paths that need no file to exist: umlauts as UTF-8, and on Windows drives and
// network paths (UNC), each path read back from its address.
TEST(OpenTarget, FileAddressesOfThisSystemsPaths) {
  // file_uri percent-encodes blanks, "%", "#", "?" and non-ASCII letters, so "100%" becomes
  // "100%25". It resolves "..", stopping at the root. On Windows a drive path gets a third slash
  // before its drive letter, whose case is kept, and a UNC path's server becomes the host.
  // Drive-relative, device and rootless paths give nullopt.
  struct Case {
    std::string path;
    std::optional<std::string> uri;
    bool windows;
  };
  const std::vector<Case> cases = {
      {"/home/jörg/Beitrag 100%.pdf", "file:///home/j%C3%B6rg/Beitrag%20100%25.pdf", false},
      {"/srv/verein/a#b?c.pdf", "file:///srv/verein/a%23b%3Fc.pdf", false},
      {"/", "file:///", false},
      {"/srv/verein/alt/../Liste.pdf", "file:///srv/verein/Liste.pdf", false},
      {"\\\\nas\\Verein\\alt\\..\\Liste.pdf", "file://nas/Verein/Liste.pdf", true},
      {"C:\\Users\\Jörg\\Beiträge\\März 2026.pdf",
       "file:///C:/Users/J%C3%B6rg/Beitr%C3%A4ge/M%C3%A4rz%202026.pdf", true},
      {"d:/Verein/Liste.pdf", "file:///d:/Verein/Liste.pdf", true},
      {"\\\\nas\\Verein Müller\\Übersicht.pdf",
       "file://nas/Verein%20M%C3%BCller/%C3%9Cbersicht.pdf", true},
      {"C:\\Verein\\..\\..\\Liste.pdf", "file:///C:/Liste.pdf", true},
      {"C:Liste.pdf", std::nullopt, true},
      {"\\\\?\\C:\\Verein\\Liste.pdf", std::nullopt, true},
      {"\\\\.\\COM1", std::nullopt, true},
      {"\\Verein\\Liste.pdf", std::nullopt, true},
  };
  for (const Case& c : cases) {
    if (c.windows != kWindows) continue;
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::file_uri(std::filesystem::path(c.path)), c.uri);
  }

  struct Named {
    std::string host;
    std::string path;
    std::optional<std::string> file;  // generic form
    bool windows;
  };
  // file_uri_path turns an address's host and path back into a path. An empty host or localhost,
  // in any letter case on Windows, means this computer. On Linux any other host is refused, while
  // on Windows it becomes a UNC path. On Windows the slash before a drive is dropped, and a path
  // without a drive, a two-letter drive and the hosts "." and "?" are refused.
  const std::vector<Named> named = {
      {"", "/home/jörg/a b.pdf", "/home/jörg/a b.pdf", false},
      {"localhost", "/home/a.pdf", "/home/a.pdf", false},
      {"nas", "/Verein/a.pdf", std::nullopt, false},
      {"", "/C:/Users/Jörg/a b.pdf", "C:/Users/Jörg/a b.pdf", true},
      {"LOCALHOST", "/c:/a.pdf", "c:/a.pdf", true},
      {"", "C:/a.pdf", "C:/a.pdf", true},
      {"nas", "/Verein Müller/Übersicht.pdf", "//nas/Verein Müller/Übersicht.pdf", true},
      {"", "//nas/Verein/a.pdf", "//nas/Verein/a.pdf", true},
      {"", "/Verein/a.pdf", std::nullopt, true},
      {".", "/C:/a.pdf", std::nullopt, true},
      {"?", "/C:/a.pdf", std::nullopt, true},
      {"", "//./C:/a.pdf", std::nullopt, true},
      {"", "/CC:/a.pdf", std::nullopt, true},
  };
  for (const Named& n : named) {
    if (n.windows != kWindows) continue;
    SCOPED_TRACE(n.host + " " + n.path);
    std::optional<std::filesystem::path> got = platform::file_uri_path(n.host, n.path);
    // Presence is checked first, so a wrong result stops the case before *n.file is read.
    ASSERT_EQ(got.has_value(), n.file.has_value());
    if (got) {
      // With forward slashes (the library's generic form folds a UNC path's leading "//").
      std::string slashed = got->string();
      std::replace(slashed.begin(), slashed.end(), '\\', '/');
      EXPECT_EQ(kWindows ? slashed : got->string(), *n.file);
    }
  }
}

// The with argument changes nothing: only the target goes to open_uri. A refused target gives an
// error reply and no desktop call.
TEST_F(BridgeTest, ShellOpenHandsOnlyCheckedTargetsToTheDesktop) {
  EXPECT_EQ(invoke("plugin:shell|open", {{"path", "https://example.org"}, {"with", "firefox"}}),
            ok(nullptr));
  Json refused = invoke("plugin:shell|open", {{"path", "javascript:alert(1)"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"open_uri:https://example.org"}));
}

// plugin:shell|mail opens only mailto addresses, in any letter case, that have content, no line
// breaks and at most kMaxMailUriLength characters. "mailto:?body=" has 13 characters, so longest
// is exactly at the limit and one more "x" is refused.
TEST_F(BridgeTest, ShellMailOpensOnlyMailDrafts) {
  const std::string draft = "mailto:?bcc=a@example.org,b@example.org&subject=Fest&body=Hallo%0D%0A";
  const std::string longest = "mailto:?body=" + std::string(shell::kMaxMailUriLength - 13, 'x');
  EXPECT_EQ(invoke("plugin:shell|mail", {{"url", draft}}), ok(nullptr));
  EXPECT_EQ(invoke("plugin:shell|mail", {{"url", "MAILTO:a@example.org"}}), ok(nullptr));
  EXPECT_EQ(invoke("plugin:shell|mail", {{"url", longest}}), ok(nullptr));
  struct Case {
    Json args;
    std::string error;
  };
  const Case refused[] = {
      {{{"url", "https://example.org"}},
       "Nur E-Mail-Entwürfe (mailto:) können hier geöffnet werden."},
      {{{"url", "/etc/passwd"}}, "Nur E-Mail-Entwürfe (mailto:) können hier geöffnet werden."},
      {{{"url", "file:///etc/passwd"}},
       "Nur E-Mail-Entwürfe (mailto:) können hier geöffnet werden."},
      {{{"url", "mailto:"}}, "Der E-Mail-Entwurf ist leer."},
      {{{"url", "mailto:a@example.org\nbcc:b@example.org"}},
       "Der E-Mail-Entwurf enthält ungültige Zeichen."},
      {{{"url", longest + "x"}}, "Der E-Mail-Entwurf ist für das E-Mail-Programm zu lang."},
      {{{"path", draft}},
       "invalid args `url` for command `plugin:shell|mail`: command plugin:shell|mail missing "
       "required key url"},
  };
  // Each refusal must give exactly its German message.
  for (const Case& c : refused) {
    Json reply = invoke("plugin:shell|mail", c.args);
    EXPECT_EQ(reply["ok"], false) << c.args.dump();
    EXPECT_EQ(reply["error"], c.error) << c.args.dump();
  }
  // Only the three accepted drafts reached the desktop, in order.
  EXPECT_EQ(desktop.calls,
            (std::vector<std::string>{"open_uri:" + draft, "open_uri:MAILTO:a@example.org",
                                      "open_uri:" + longest}));
}

// is_external_address decides what the window hands to the default program. Web, mail and phone
// addresses are handed on; the app's own scheme and file, javascript, about and data addresses are
// not.
TEST(ExternalAddress, WhatTheWindowHandsToTheDefaultProgram) {
  struct Case {
    const char* uri;
    bool external;
  };
  const Case cases[] = {
      {"https://example.org", true},
      {"http://example.org", true},
      {"mailto:a@b.de", true},
      {"tel:123", true},
      {"talmora://app/index.html", false},
      {"file:///etc/passwd", false},
      {"javascript:void(0)", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::is_external_address(c.uri), c.external) << c.uri;
}

// Invalid UTF-8 stored in the database or returned by a dialog must reach the reply repaired, so
// that the reply dumps without the exception nlohmann::json's default dump throws on such text.
// The four bytes after "Verein " become four replacement sequences, and the one byte in the path
// becomes one.
TEST_F(BridgeTest, TextThatIsNotUtf8ReachesThePageRepaired) {
  // A club name restored from a foreign file, a file name chosen in a Latin-1 folder.
  std::string club = make_club("Verein");
  // The name is written with SQL directly, bypassing the commands that would check it.
  db().execute("UPDATE clubs SET name = ?1 WHERE id = ?2",
               {std::string("Verein \xE4\xED\xA0\x80"), club});
  desktop.save_answer = std::string("/home/k\xE4mmerer/liste.csv");
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string name;
    Json args;
    Json value;
  };
  const Case cases[] = {
      {"get_club", {{"id", club}}, nullptr},
      {"plugin:dialog|save", Json::object(), "/home/k" + r + "mmerer/liste.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json reply = invoke(c.name, c.args);
    // The failure message dumps with the replace handler, so it can print even text that was not
    // repaired.
    ASSERT_EQ(reply["ok"], true) << reply.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text;
    ASSERT_NO_THROW(text = reply.dump());
    if (c.value.is_null()) {
      EXPECT_EQ(reply["value"]["name"], "Verein " + r + r + r + r);
    } else {
      EXPECT_EQ(reply["value"], c.value);
    }
  }
}

}  // namespace
}  // namespace talmora

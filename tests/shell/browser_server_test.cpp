// Browser mode in-process: static files from the embedded table, and the checks that keep other
// pages and programs away from /api/invoke.
#include "shell/browser_server.hpp"

#include <httplib.h>

#include <thread>

#include "shell/assets.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using shell::BrowserServer;

class BrowserServerTest : public testing::AppTest {
 protected:
  // bind(0) lets the system pick a free port and returns it, so it must run before any request;
  // run() blocks, so it goes on its own thread, which the destructor ends.
  BrowserServerTest() : server(*app, desktop, shell::make_key()) {
    port = server.bind(0);
    serving = std::thread([this] { server.run(); });
  }
  // stop() must come before join(): run() only returns once the server is stopped, so joining
  // first would wait forever.
  ~BrowserServerTest() override {
    server.stop();
    serving.join();
  }

  // Each call builds a fresh client on the fixture's port, so no connection or header state
  // carries over between requests.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    // Automatic decompression is off, so the tests see the body exactly as the server sent it and
    // can check Content-Encoding and unpack it themselves.
    c.set_decompress(false);
    return c;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // POST /api/invoke with exactly the given headers.
  httplib::Result post(const httplib::Headers& headers, const std::string& body) {
    return client().Post("/api/invoke", headers, body, "application/json");
  }
  // Sends a call with only the right key (no Origin) and expects HTTP 200; if nothing comes back
  // it records a failure and returns null JSON, so the caller's comparison fails instead of
  // dereferencing an empty result.
  Json invoke_ok(const std::string& name, const Json& args) {
    auto res = post({{"X-Talmora-Key", server.key()}}, Json{{"name", name}, {"args", args}}.dump());
    EXPECT_TRUE(res);
    if (!res) return nullptr;
    EXPECT_EQ(res->status, 200) << res->body;
    return Json::parse(res->body);
  }

  shell::HeadlessDesktop desktop;
  BrowserServer server;
  int port = 0;
  std::thread serving;
};

// The served page is checked against the embedded asset's unpacked bytes, so the test holds
// whatever the page contains.
TEST_F(BrowserServerTest, ServesIndexCompressedOrPlainWithoutKey) {
  auto index = shell::find_asset("/");
  ASSERT_TRUE(index);
  std::string page = shell::gunzip(index->gzip);
  ASSERT_FALSE(page.empty());

  // A client that accepts gzip gets the stored gzip bytes with exactly one Content-Encoding
  // header, and unpacking them gives the same page.
  auto gz = client().Get("/", {{"Accept-Encoding", "gzip, deflate, br"}});
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->status, 200);
  EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(gz->get_header_value_count("Content-Encoding"), 1u);
  EXPECT_EQ(gz->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(shell::gunzip(gz->body), page);

  // With only identity accepted, the page goes out unpacked, and the query string does not change
  // which file is served.
  auto plain = client().Get("/index.html?key=egal", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 200);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_EQ(plain->body, page);

  // A missing file, a path climbing out with "..", and a GET on the call endpoint all answer 404.
  for (const char* missing : {"/nicht-da.js", "/../index.html", "/api/invoke"}) {
    auto res = client().Get(missing);
    ASSERT_TRUE(res) << missing;
    EXPECT_EQ(res->status, 404) << missing;
  }
}

TEST_F(BrowserServerTest, CallWithKeyRunsTheCommand) {
  make_club("TSV Beispiel e.V.");
  // An Origin equal to the server's own address is accepted next to the key.
  auto res = post(
      {{"X-Talmora-Key", server.key()}, {"Origin", "http://127.0.0.1:" + std::to_string(port)}},
      R"({"name":"list_clubs","args":{}})");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  Json reply = Json::parse(res->body);
  ASSERT_EQ(reply["ok"], true) << res->body;
  ASSERT_EQ(reply["value"].size(), 1u);
  EXPECT_EQ(reply["value"][0]["name"], "TSV Beispiel e.V.");

  // A command's own failure is a normal reply, not an HTTP error.
  Json failed = invoke_ok("get_club", {{"id", "unbekannt"}});
  // invoke_ok has already required HTTP 200, so the not_found travels inside the JSON with ok
  // false rather than as an HTTP error status.
  EXPECT_EQ(failed,
            (Json{{"ok", false}, {"error", "Query returned no rows"}, {"kind", "not_found"}}));
}

TEST_F(BrowserServerTest, CallRepliesAreSentUncompressedWhateverThePageAccepts) {
  make_club("TSV Beispiel e.V.");
  // Whatever encodings the client offers, call replies come back plain JSON with no-store, so only
  // static files are ever compressed.
  for (const char* accept : {"gzip, deflate, br", "br", "gzip", "identity"}) {
    auto res = post({{"X-Talmora-Key", server.key()}, {"Accept-Encoding", accept}},
                    R"({"name":"list_clubs","args":{}})");
    ASSERT_TRUE(res) << accept;
    EXPECT_EQ(res->status, 200) << accept;
    EXPECT_FALSE(res->has_header("Content-Encoding")) << accept;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << accept;
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store") << accept;
    Json reply = Json::parse(res->body);
    EXPECT_EQ(reply["value"][0]["name"], "TSV Beispiel e.V.") << accept;
  }
  // Errors take the same way out.
  auto refused = post({{"X-Talmora-Key", server.key()}, {"Accept-Encoding", "br"}}, "{kaputt");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_FALSE(refused->has_header("Content-Encoding"));
  EXPECT_EQ(Json::parse(refused->body)["ok"], false);
}

// Every case sends create_club with a club named after the case, so the club count after each
// request shows whether the command really ran; it may rise only on a 200.
TEST_F(BrowserServerTest, RequestChecksDecideWhetherTheCallRuns) {
  const std::string p = std::to_string(port);
  struct Case {
    const char* what;
    std::optional<std::string> key;   // nullopt: header absent; "<key>": the right key
    std::optional<std::string> host;  // nullopt: the client's own Host header (127.0.0.1:PORT)
    std::optional<std::string> origin;
    int status;
  };
  const std::vector<Case> cases = {
      {"no key", std::nullopt, std::nullopt, std::nullopt, 403},
      {"wrong key", "0123", std::nullopt, std::nullopt, 403},
      {"empty key", "", std::nullopt, std::nullopt, 403},
      {"key in upper case", "<KEY>", std::nullopt, std::nullopt, 403},
      {"foreign host", "<key>", "evil.example:" + p, std::nullopt, 403},
      {"right host name, other port", "<key>", "127.0.0.1:1", std::nullopt, 403},
      {"foreign origin", "<key>", std::nullopt, "http://evil.example", 403},
      {"origin with other port", "<key>", std::nullopt, "http://127.0.0.1:1", 403},
      {"origin null", "<key>", std::nullopt, "null", 403},
      {"localhost host and origin", "<key>", "localhost:" + p, "http://localhost:" + p, 200},
      {"127.0.0.1 origin", "<key>", std::nullopt, "http://127.0.0.1:" + p, 200},
  };
  // Upper-casing the lowercase hex key gives a value that differs only in letter case; its refusal
  // shows the key comparison is case sensitive.
  std::string upper = server.key();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Number of clubs expected so far: one more for each case that answers 200.
  int64_t created = 0;
  for (const Case& c : cases) {
    httplib::Headers h;
    if (c.key)
      h.emplace("X-Talmora-Key", *c.key == "<key>"   ? server.key()
                                 : *c.key == "<KEY>" ? upper
                                                     : *c.key);
    if (c.host) h.emplace("Host", *c.host);
    if (c.origin) h.emplace("Origin", *c.origin);
    auto res = post(h, Json{{"name", "create_club"},
                            {"args", {{"club", {{"name", c.what}, {"club_type", "verein"}}}}}}
                           .dump());
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    if (c.status == 403) {
      EXPECT_NE(res->body.find("Zugriff verweigert"), std::string::npos) << c.what;
    } else {
      ++created;
    }
    // Checked after every case, so a refused request that still created a row is caught at the
    // case that caused it.
    EXPECT_EQ(count("clubs"), created) << c.what;
  }
}

// Bodies that are not JSON get HTTP 400; JSON that is not a valid call still gets 200 with ok
// false and a German message, and the server keeps answering across all cases.
TEST_F(BrowserServerTest, MalformedRequestsGetAClearErrorAndTheServerKeepsServing) {
  struct Case {
    const char* body;
    int status;
    const char* error_part;
  };
  const std::vector<Case> cases = {
      {R"({"name":)", 400, "kein gültiges JSON"},
      {"", 400, "kein gültiges JSON"},
      {"\xff\xfe", 400, "kein gültiges JSON"},
      {"[1,2]", 200, "{name, args}"},
      {R"({"args":{}})", 200, "Befehlsname (name) fehlt"},
      {R"({"name":42})", 200, "Befehlsname (name) fehlt"},
      {R"({"name":"list_clubs","args":[1]})", 200, "JSON-Objekt wird erwartet"},
      {R"({"name":"gibt_es_nicht","args":{}})", 200, "Unbekannter Befehl"},
  };
  for (const Case& c : cases) {
    auto res = post({{"X-Talmora-Key", server.key()}}, c.body);
    ASSERT_TRUE(res) << c.body;
    EXPECT_EQ(res->status, c.status) << c.body;
    Json reply = Json::parse(res->body);
    EXPECT_EQ(reply["ok"], false) << c.body;
    EXPECT_NE(reply["error"].get<std::string>().find(c.error_part), std::string::npos)
        << c.body << " → " << res->body;
  }
  // Missing args mean {}.
  EXPECT_EQ(invoke_ok("list_clubs", nullptr), (Json{{"ok", true}, {"value", Json::array()}}));
}

// With no screen, open and save fail with the shared kNoFileDialogText and kind general, a message
// answers ok with null, and a confirm answers false so nothing destructive proceeds.
TEST_F(BrowserServerTest, DialogsWithoutScreenAnswerSafely) {
  struct Case {
    const char* name;
    Json args;
    Json reply;
  };
  const std::vector<Case> cases = {
      {"plugin:dialog|open",
       {{"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}},
       {{"ok", false}, {"error", shell::kNoFileDialogText}, {"kind", "general"}}},
      {"plugin:dialog|save",
       {{"defaultPath", "mitglieder.csv"}},
       {{"ok", false}, {"error", shell::kNoFileDialogText}, {"kind", "general"}}},
      {"plugin:dialog|message", {{"message", "Gespeichert"}}, {{"ok", true}, {"value", nullptr}}},
      {"plugin:dialog|confirm",
       {{"message", "Buchung löschen?"}},
       {{"ok", true}, {"value", false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(invoke_ok(c.name, c.args), c.reply) << c.name;
}

// The address opened holds a one-time code, never the key: the first opening turns it into an
// HttpOnly, SameSite=Strict cookie and leads to the bare address; a second opening gets nothing.
TEST_F(BrowserServerTest, TheAddressCodeOpensOneSessionAndNeverShowsTheKey) {
  // Two addresses from one server must differ and neither may contain the key anywhere.
  const std::string first = server.new_address();
  const std::string second = server.new_address();
  const std::string prefix = "http://127.0.0.1:" + std::to_string(port) + "/?code=";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
  EXPECT_NE(first, second);
  for (const std::string& address : {first, second}) {
    EXPECT_EQ(address.find(server.key()), std::string::npos) << address;
  }
  // Keeps only the "/?code=..." part, sent to the test's own client on the same port.
  const std::string path = first.substr(first.find("/?code="));
  // The session cookie carries the key itself, under a name built from the port, so instances on
  // different ports do not share cookies.
  const std::string cookie = shell::session_cookie_name(port) + "=" + server.key();

  // From another host's page the code is not even looked at.
  auto rebound = client().Get(path, {{"Host", "evil.example:" + std::to_string(port)}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);

  auto opened = client().Get(path);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 303);
  EXPECT_EQ(opened->get_header_value("Location"), "/");
  EXPECT_EQ(opened->get_header_value("Set-Cookie"), cookie + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(opened->get_header_value("Cache-Control"), "no-store");

  // The code is spent by the first opening: reusing it gives 403 with an explanation and no
  // cookie.
  auto again = client().Get(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403);
  EXPECT_NE(again->body.find("nur für ein einziges Öffnen"), std::string::npos) << again->body;
  EXPECT_FALSE(again->has_header("Set-Cookie"));
  // A browser holding the session is led on to the bare address.
  auto reload = client().Get(path, {{"Cookie", cookie}});
  ASSERT_TRUE(reload);
  EXPECT_EQ(reload->status, 303);
  EXPECT_FALSE(reload->has_header("Set-Cookie"));
  // Each address is good once: the second one still opens.
  auto other = client().Get(second.substr(second.find("/?code=")));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 303);

  struct Case {
    const char* what;
    std::string cookie;
    int status;
  };
  // The calls below send no key header, so the cookie alone decides; "path.substr(7)" drops the
  // seven characters of "/?code=" and leaves the bare code.
  const std::string name = shell::session_cookie_name(port);
  const std::vector<Case> cases = {
      {"the session cookie", cookie, 200},
      {"among other cookies", "a=1; " + cookie + "; b=2", 200},
      {"a wrong value", name + "=" + std::string(64, '0'), 403},
      {"another instance's cookie", shell::session_cookie_name(port + 1) + "=" + server.key(), 403},
      {"the code as value", name + "=" + path.substr(7), 403},
  };
  for (const Case& c : cases) {
    auto res = post({{"Cookie", c.cookie}}, R"({"name":"list_clubs","args":{}})");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
  }
}

// Security headers are checked on every kind of answer: pages, a missing file, a refused call and
// a successful call; an empty expected Cache-Control means that header is not checked.
TEST_F(BrowserServerTest, EveryAnswerForbidsFramingSniffingReferrersAndInlineScript) {
  struct Case {
    const char* what;
    httplib::Result res;
    std::string cache;  // expected Cache-Control
  };
  std::vector<Case> cases;
  cases.push_back({"page", client().Get("/"), "no-store"});
  cases.push_back({"page by name", client().Get("/index.html"), "no-store"});
  cases.push_back({"missing file", client().Get("/nicht-da.js"), ""});
  // No headers at all, so the call is refused for lack of a key.
  cases.push_back({"refused call", post({}, "{}"), ""});
  cases.push_back({"call",
                   post({{"X-Talmora-Key", server.key()}}, R"({"name":"list_clubs","args":{}})"),
                   "no-store"});
  for (Case& c : cases) {
    ASSERT_TRUE(c.res) << c.what;
    std::string csp = c.res->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << c.what << ": " << csp;
    EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << c.what << ": " << csp;
    EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << c.what;
    EXPECT_EQ(c.res->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
    EXPECT_EQ(c.res->get_header_value("Referrer-Policy"), "no-referrer") << c.what;
    if (!c.cache.empty()) {
      EXPECT_EQ(c.res->get_header_value("Cache-Control"), c.cache) << c.what;
    }
  }
}

// Keys are 64 lowercase hex digits, and two calls in a row give different keys.
TEST(BrowserKey, SixtyFourHexDigitsNewEachTime) {
  std::string a = shell::make_key();
  std::string b = shell::make_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

// A second server binding the first one's port must throw runtime_error with a German message; if
// the bind succeeds, FAIL reports the port.
TEST(BrowserServerPort, PortInUseIsReportedInGerman) {
  testing::TempDir dir;
  auto app = open_app_db(dir.path());
  shell::HeadlessDesktop desktop;
  BrowserServer first(*app, desktop, shell::make_key());
  int port = first.bind(0);
  BrowserServer second(*app, desktop, shell::make_key());
  try {
    second.bind(port);
    FAIL() << "second bind on port " << port << " succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("kann nicht geöffnet werden"), std::string::npos);
  }
}

}  // namespace
}  // namespace talmora

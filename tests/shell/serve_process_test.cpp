// `talmora serve` and `talmora` without a screen, run as a child process: the address with its
// key on stdout, a working call, and a clean end on SIGTERM and SIGINT.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "core/json.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;  // the child's stdout

  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
  }
  std::string line() {
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&buf, &cap, out);
    std::string s = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    free(buf);
    return s;
  }
  // Sends `sig` and returns the exit status (-1 when the child did not exit normally).
  int end_with(int sig) {
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Starts the program without a screen (no DISPLAY, no WAYLAND_DISPLAY) on its own data folder.
void start(Child& child, const std::filesystem::path& home, std::vector<std::string> args) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  child.pid = fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(TALMORA_BINARY)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(TALMORA_BINARY, argv.data());
    _exit(127);
  }
  close(fds[1]);
  child.out = fdopen(fds[0], "r");
}

// Reads lines until the address; returns port and the session key its one-time code opens.
std::pair<int, std::string> read_address(Child& child) {
  static const std::regex address(R"(^http://127\.0\.0\.1:(\d+)/\?code=([0-9a-f]{64})\n$)");
  for (int i = 0; i < 5; ++i) {
    std::string l = child.line();
    std::smatch m;
    if (l.empty()) break;
    if (!std::regex_match(l, m, address)) continue;
    int port = std::stoi(m[1]);
    httplib::Client client("127.0.0.1", port);
    auto opened = client.Get("/?code=" + m[2].str());
    if (!opened || opened->status != 303) return {port, ""};
    // "talmora_PORT=KEY; Path=/; HttpOnly; SameSite=Strict"
    std::string cookie = opened->get_header_value("Set-Cookie");
    size_t from = cookie.find('=') + 1;
    std::string key = cookie.substr(from, cookie.find(';') - from);
    EXPECT_NE(key, m[2].str()) << "the printed code is the key itself";
    return {port, key};
  }
  return {0, ""};
}

TEST(ServeProcess, PrintsAddressAnswersCallsAndEndsCleanly) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;  // expected first line on stdout
    int stop_signal;
  };
  const std::vector<Case> cases = {
      {{"serve", "--port", "0"}, "Talmora läuft im Browser-Modus.", SIGTERM},
      {{}, "Kein Bildschirm gefunden – Talmora startet im Browser-Modus.", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "talmora" : "talmora serve");
    testing::TempDir home;
    Child child;
    start(child, home.path(), c.args);
    EXPECT_EQ(child.line().rfind(c.first_line, 0), 0u);
    auto [port, key] = read_address(child);
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    auto res = client.Post(
        "/api/invoke", {{"X-Talmora-Key", key}},
        R"({"name":"create_club","args":{"club":{"name":"Kind","club_type":"verein"}}})",
        "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Json::parse(res->body)["value"]["name"], "Kind") << res->body;
    EXPECT_EQ(child.end_with(c.stop_signal), 0);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "de.talmora.app" / "fennick.db"));
  }
}

// Resident memory of a process in KiB, from /proc.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(ServeProcess, HugeBodyBehindAForeignHostCostsNoMemory) {
  testing::TempDir home;
  Child child;
  start(child, home.path(), {"serve", "--port", "0"});
  child.line();
  auto [port, key] = read_address(child);
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  ASSERT_TRUE(client.Get("/"));  // the server has settled
  long before = resident_kib(child.pid);
  ASSERT_GT(before, 0);

  // 1 GB announced and sent (at most) with the key but a foreign Host; the server refuses from
  // the headers and closes, so the sending stops early.
  const size_t gigabyte = size_t{1} << 30;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::string head = "POST /api/invoke HTTP/1.1\r\nHost: evil.example\r\nX-Talmora-Key: " + key +
                     "\r\nContent-Length: " + std::to_string(gigabyte) + "\r\n\r\n";
  size_t sent = 0;
  bool ok = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
  std::string block(1 << 20, '[');
  while (ok && sent < gigabyte) {
    ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
    ok = n > 0;
    if (ok) sent += size_t(n);
  }
  ::close(fd);
  long after = resident_kib(child.pid);
  EXPECT_LT(sent, gigabyte / 4) << "the server read the body";
  EXPECT_LT(after - before, 32 * 1024) << before << " KiB before, " << after << " KiB after";

  // Still serving.
  auto res = client.Post("/api/invoke", {{"X-Talmora-Key", key}},
                         R"({"name":"list_clubs","args":{}})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":true,"value":[]})");
  EXPECT_EQ(child.end_with(SIGTERM), 0);
}

TEST(ServeProcess, BadPortOptionIsRefused) {
  for (std::vector<std::string> args : {std::vector<std::string>{"serve", "--port", "70000"},
                                        {"serve", "--port", "abc"},
                                        {"serve", "--port"},
                                        {"serve", "--laut"}}) {
    testing::TempDir home;
    Child child;
    start(child, home.path(), args);
    int status = 0;
    waitpid(child.pid, &status, 0);
    child.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args.back();
  }
}

}  // namespace
}  // namespace talmora

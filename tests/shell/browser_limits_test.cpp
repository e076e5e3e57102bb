// Browser mode against hostile clients on the loopback: oversized and deep bodies, bodies behind
// failed checks, and slow clients that try to occupy every worker.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/json_limits.hpp"
#include "shell/browser_server.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

using shell::BrowserServer;
using shell::ServerLimits;
using std::chrono::milliseconds;

// A raw loopback connection, for requests no well-behaved client would send.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{10, 0};  // no answer within 10 s counts as none
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool send_all(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Everything until the server closes (or 10 s of silence).
  std::string read_all() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class BrowserLimitsTest : public testing::AppTest {
 protected:
  void start(ServerLimits limits) {
    server = std::make_unique<BrowserServer>(*app, desktop, shell::make_key(), limits);
    port = server->bind(0);
    serving = std::thread([this] { server->run(); });
  }
  ~BrowserLimitsTest() override {
    if (server) server->stop();
    if (serving.joinable()) serving.join();
  }
  std::string head(const std::string& key, const std::string& host, size_t length) {
    return "POST /api/invoke HTTP/1.1\r\nHost: " + host + "\r\nX-Talmora-Key: " + key +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
  }
  std::string own_host() const { return "127.0.0.1:" + std::to_string(port); }
  httplib::Result post(const std::string& body) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    return c.Post("/api/invoke", {{"X-Talmora-Key", server->key()}}, body, "application/json");
  }

  shell::HeadlessDesktop desktop;
  std::unique_ptr<BrowserServer> server;
  int port = 0;
  std::thread serving;
};

TEST_F(BrowserLimitsTest, DeepArgumentsAreRefusedAndTheServerKeepsAnswering) {
  start({});
  auto message = [](size_t args_depth) {
    return "{\"name\":\"get_club\",\"args\":{\"id\":" + std::string(args_depth - 1, '[') +
           std::string(args_depth - 1, ']') + "}}";
  };
  struct Case {
    size_t depth;  // containers in the whole message
    int status;
    const char* error_part;
  };
  const Case cases[] = {
      {kMaxJsonDepth, 200, "expected a string"},
      {kMaxJsonDepth + 1, 400, "zu tief verschachtelt"},
      {100000, 400, "zu tief verschachtelt"},
  };
  for (const Case& c : cases) {
    auto res = post(message(c.depth - 1));
    ASSERT_TRUE(res) << c.depth;
    EXPECT_EQ(res->status, c.status) << c.depth;
    EXPECT_NE(res->body.find(c.error_part), std::string::npos) << c.depth << ": " << res->body;
  }
  auto after = post(R"({"name":"list_clubs","args":{}})");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, R"({"ok":true,"value":[]})");
}

TEST_F(BrowserLimitsTest, ChecksAnswerFromTheHeadersAndBodiesStayWithinTheLimit) {
  ServerLimits limits;
  limits.max_body = 1024;
  start(limits);
  const std::string key = server->key();
  const size_t gigabyte = size_t{1} << 30;
  // A body of exactly `size` bytes that is a valid call.
  auto call_of_size = [](size_t size) {
    std::string body = R"({"name":"list_clubs","args":{}})";
    return body + std::string(size - body.size(), ' ');
  };
  struct Case {
    const char* what;
    std::string key;
    std::string host;
    size_t announced;  // Content-Length
    std::string body;  // what is sent after the headers
    int status;
  };
  const std::vector<Case> cases = {
      // Only the headers are sent: the answer must come without the body.
      {"foreign host, 1 GB announced", key, "evil.example:80", gigabyte, "", 403},
      {"no key, 1 GB announced", "", own_host(), gigabyte, "", 403},
      {"right key, 1 GB announced", key, own_host(), gigabyte, "", 413},
      // A body that is sent anyway is read past, so the client gets the answer, not a reset.
      {"right key, one byte over, sent", key, own_host(), 1025, call_of_size(1025), 413},
      {"right key, exactly the limit", key, own_host(), 1024, call_of_size(1024), 200},
      {"foreign host, small body", key, "evil.example:80", 10, "0123456789", 403},
  };
  for (const Case& c : cases) {
    RawClient client(port);
    ASSERT_TRUE(client.connected()) << c.what;
    ASSERT_TRUE(client.send_all(head(c.key, c.host, c.announced) + c.body)) << c.what;
    std::string reply = client.read_all();
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
        << c.what << ": " << reply;
    if (c.status == 413) {
      EXPECT_NE(reply.find("Die Anfrage ist zu groß (höchstens 1024 Bytes)"), std::string::npos)
          << reply;
      EXPECT_NE(reply.find(R"("kind":"invalid_args")"), std::string::npos) << reply;
    }
  }

  // Without a length (chunked), the limit holds while reading.
  RawClient chunked(port);
  std::string chunk(2000, ' ');
  ASSERT_TRUE(chunked.send_all(
      "POST /api/invoke HTTP/1.1\r\nHost: " + own_host() + "\r\nX-Talmora-Key: " + key +
      "\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n" + chunk + "\r\n0\r\n\r\n"));
  std::string chunked_reply = chunked.read_all();
  EXPECT_EQ(chunked_reply.rfind("HTTP/1.1 413", 0), 0u) << chunked_reply;
  EXPECT_NE(chunked_reply.find("Die Anfrage ist zu groß"), std::string::npos) << chunked_reply;

  // Other methods and paths are answered before any body is read.
  RawClient other(port);
  ASSERT_TRUE(other.send_all("PUT /irgendwo HTTP/1.1\r\nHost: " + own_host() +
                             "\r\nContent-Length: " + std::to_string(gigabyte) + "\r\n\r\n"));
  EXPECT_EQ(other.read_all().rfind("HTTP/1.1 405", 0), 0u);
}

// A browser sends the whole body before it reads the answer: over the real limit it must still
// read the German refusal, and the server goes on answering.
TEST_F(BrowserLimitsTest, AnOverSizeBodySentWholeGetsAReadableRefusal) {
  start({});
  const size_t limit = ServerLimits{}.max_body;
  for (size_t size : {limit + 1, limit + 4096}) {
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    std::string body = R"({"name":"list_clubs","args":{"x":")" + std::string(size, 'a');
    body.resize(size);
    EXPECT_TRUE(client.send_all(head(server->key(), own_host(), size) + body)) << size;
    std::string reply = client.read_all();
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << size << ": " << reply.substr(0, 200);
    EXPECT_NE(reply.find("Die Anfrage ist zu groß (höchstens 16 MiB)"), std::string::npos) << size;
  }
  // At the limit the call runs.
  std::string body = R"({"name":"list_clubs","args":{}})";
  body += std::string(limit - body.size(), ' ');
  auto res = post(body);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(BrowserLimitsTest, SlowClientsCannotStarveARealRequest) {
  start({});
  // Eight clients send one header line per second, as long as the test runs (at most 15 s).
  std::atomic<bool> done = false;
  std::vector<std::thread> slow;
  for (int i = 0; i < 8; ++i) {
    slow.emplace_back([&] {
      RawClient c(port);
      if (!c.send_all("POST /api/invoke HTTP/1.1\r\n")) return;
      for (int line = 0; line < 15 && !done; ++line) {
        if (!c.send_all("X-Langsam-" + std::to_string(line) + ": 1\r\n")) return;
        for (int t = 0; t < 10 && !done; ++t) std::this_thread::sleep_for(milliseconds(100));
      }
    });
  }
  std::this_thread::sleep_for(milliseconds(500));  // every slow client has connected
  // Before, every worker was held and this waited more than 30 s: the client's 10 s run out.
  auto res = post(R"({"name":"list_clubs","args":{}})");
  done = true;
  for (auto& t : slow) t.join();
  ASSERT_TRUE(res) << "no answer while slow clients were connected";
  EXPECT_EQ(res->body, R"({"ok":true,"value":[]})");
}

TEST_F(BrowserLimitsTest, ARequestMustArriveWithinTheDeadline) {
  ServerLimits limits;
  limits.request_deadline = milliseconds(1500);
  start(limits);
  struct Case {
    const char* what;
    milliseconds pause;  // between header lines; 6 lines in all
    bool answered;
  };
  const Case cases[] = {
      {"whole request in about 0.3 s", milliseconds(50), true},
      {"request trickling over 6 s", milliseconds(1000), false},
  };
  for (const Case& c : cases) {
    RawClient client(port);
    bool sent = client.send_all("POST /api/invoke HTTP/1.1\r\n");
    for (int i = 0; i < 5 && sent; ++i) {
      std::this_thread::sleep_for(c.pause);
      sent = client.send_all("X-Zeile-" + std::to_string(i) + ": 1\r\n");
    }
    std::this_thread::sleep_for(c.pause);
    std::string body = R"({"name":"list_clubs","args":{}})";
    sent = sent && client.send_all("Host: " + own_host() + "\r\nX-Talmora-Key: " + server->key() +
                                   "\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
    std::string reply = sent ? client.read_all() : "";
    EXPECT_EQ(reply.find("\"ok\":true") != std::string::npos, c.answered)
        << c.what << ": " << reply;
  }
}

}  // namespace
}  // namespace talmora

#include "shell/browser_server.hpp"

#include <httplib.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"

namespace talmora::shell {

namespace {

constexpr const char* kRefusedKey =
    "Zugriff verweigert: Der Zugangsschlüssel fehlt oder ist falsch.";
constexpr const char* kRefusedHost = "Zugriff verweigert: unerwarteter Host.";
constexpr const char* kRefusedOrigin =
    "Zugriff verweigert: Die Anfrage kommt von einer fremden Seite.";

// Compares without stopping at the first difference, so the answer time says nothing about how
// much of a guessed key was right.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::optional<std::string> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

// Replies go out uncompressed: on the loopback the bytes cost nothing, while the library's own
// compression picks Brotli at its slowest level for browsers and took 17 s for the 5.8 MB list of
// a club of 10,000 members. A content provider with a known length is never compressed.
void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  auto text = std::make_shared<std::string>(body.dump(-1, ' ', false, Json::error_handler_t::replace));
  res.set_content_provider(text->size(), "application/json",
                           [text](size_t offset, size_t length, httplib::DataSink& sink) {
                             sink.write(text->data() + offset, length);
                             return true;
                           });
}

bool accepts_gzip(const httplib::Request& req) {
  std::string accept = req.get_header_value("Accept-Encoding");
  // A token "gzip" that is not switched off with q=0.
  size_t pos = 0;
  while (pos < accept.size()) {
    size_t end = accept.find(',', pos);
    if (end == std::string::npos) end = accept.size();
    std::string item = accept.substr(pos, end - pos);
    pos = end + 1;
    auto first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    item = item.substr(first);
    if (item.rfind("gzip", 0) != 0) continue;
    std::string rest = item.substr(4);
    rest.erase(0, rest.find_first_not_of(" \t"));
    if (rest.empty()) return true;
    if (rest[0] != ';') continue;
    auto q = rest.find("q=");
    if (q == std::string::npos) return true;
    return std::strtod(rest.c_str() + q + 2, nullptr) > 0.0;
  }
  return false;
}

}  // namespace

std::string make_key() {
  std::array<unsigned char, 32> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Zufallszahlen nicht verfügbar: ") +
                               std::strerror(errno));
    }
    filled += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

std::optional<std::string> refusal(const CallHeaders& h, const std::string& key, int port) {
  const std::string p = std::to_string(port);
  if (!h.host || (*h.host != "127.0.0.1:" + p && *h.host != "localhost:" + p)) return kRefusedHost;
  if (h.origin && *h.origin != "http://127.0.0.1:" + p && *h.origin != "http://localhost:" + p)
    return kRefusedOrigin;
  if (!h.key || key.empty() || !same_secret(*h.key, key)) return kRefusedKey;
  return std::nullopt;
}

struct BrowserServer::Impl {
  httplib::Server server;
  std::mutex mutex;
  bool stopping = false;  // stop() was called; run() must not start serving any more
  bool serving = false;   // run() is inside the library's loop
};

BrowserServer::BrowserServer(AppDb& app, Desktop& desktop, std::string key)
    : impl_(std::make_unique<Impl>()), key_(std::move(key)) {
  auto& svr = impl_->server;
  // The library's default is SO_REUSEPORT, which lets a second program bind the same port and
  // receive part of the requests. SO_REUSEADDR alone still allows a quick restart.
  svr.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // stop() waits for every idle kept-alive connection to time out, so the library's 5 seconds
  // made Ctrl+C hang that long while a page was open. On the loopback a new connection is cheap.
  svr.set_keep_alive_timeout(1);

  svr.Post(
      "/api/invoke", [this, &app, &desktop](const httplib::Request& req, httplib::Response& res) {
        CallHeaders h{header(req, "X-Talmora-Key"), header(req, "Host"), header(req, "Origin")};
        if (auto why = refusal(h, key_, port_)) {
          res.status = 403;
          res.set_content(*why, "text/plain; charset=utf-8");
          return;
        }
        Json message;
        try {
          message = Json::parse(req.body);
        } catch (const std::exception& e) {
          send_json(res, 400, error_reply(invalid_json_text(e)));
          return;
        }
        send_json(res, 200, invoke_message(app, desktop, message));
      });

  svr.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    auto asset = find_asset(req.path);
    if (!asset) {
      res.status = 404;
      res.set_content("Nicht gefunden", "text/plain; charset=utf-8");
      return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Vary", "Accept-Encoding");
    // A content provider with a known length is sent as it is; set_content() would let the
    // library compress the already compressed bytes a second time.
    auto body = std::make_shared<std::string>();
    if (accepts_gzip(req)) {
      res.set_header("Content-Encoding", "gzip");
      body->assign(asset->gzip);
    } else {
      *body = gunzip(asset->gzip);
    }
    res.set_content_provider(body->size(), std::string(asset->mime_type),
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               sink.write(body->data() + offset, length);
                               return true;
                             });
  });

  svr.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unbekannter Fehler";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        send_json(res, 500, error_reply("Interner Fehler: " + what));
      });
}

BrowserServer::~BrowserServer() {
  stop();
}

int BrowserServer::bind(int port) {
  auto& svr = impl_->server;
  bool ok = port == 0 ? (port_ = svr.bind_to_any_port("127.0.0.1")) > 0
                      : svr.bind_to_port("127.0.0.1", port) && (port_ = port) > 0;
  if (!ok) {
    port_ = 0;
    throw std::runtime_error("Port " + std::to_string(port) +
                             " auf 127.0.0.1 kann nicht geöffnet werden (belegt?)");
  }
  return port_;
}

bool BrowserServer::run() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return true;
    impl_->serving = true;
  }
  bool ok = impl_->server.listen_after_bind();
  std::lock_guard lock(impl_->mutex);
  impl_->serving = false;
  return ok;
}

void BrowserServer::stop() {
  // The library's stop() does nothing until its loop has started, so a stop that arrives between
  // run() being called and the loop running waits for the loop.
  for (;;) {
    {
      std::lock_guard lock(impl_->mutex);
      impl_->stopping = true;
      if (!impl_->serving) return;
      if (impl_->server.is_running()) break;
    }
    std::this_thread::yield();
  }
  impl_->server.stop();
}

std::string BrowserServer::address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?key=" + key_;
}

}  // namespace talmora::shell

#include "shell/browser_server.hpp"

#include <httplib.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/json_limits.hpp"
#include "platform/memory.hpp"
#include "platform/random.hpp"
#include "platform/socket.hpp"
#include "shell/app_window.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/guarded_server.hpp"

namespace talmora::shell {

namespace {

constexpr const char* kRefusedKey =
    "Zugriff verweigert: Der Zugangsschlüssel fehlt oder ist falsch.";
constexpr const char* kRefusedHost = "Zugriff verweigert: unerwarteter Host.";
constexpr const char* kRefusedOrigin =
    "Zugriff verweigert: Die Anfrage kommt von einer fremden Seite.";
constexpr const char* kUsedCode =
    "Diese Adresse galt nur für ein einziges Öffnen und ist schon benutzt worden. Bitte das "
    "schon geöffnete Talmora-Fenster im Browser verwenden oder Talmora neu starten und die neue "
    "Adresse öffnen.";
constexpr const char* kBusy =
    "Talmora ist gerade mit anderen großen Anfragen ausgelastet. Bitte in einigen Sekunden erneut "
    "versuchen.";

// No script but the interface's own files, no framing by other pages, nothing sent elsewhere.
// Styles may be inline: the interface's components set style attributes.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A body this large leaves memory behind in the allocator; it is given back after the call.
constexpr size_t kLargeBody = 1024 * 1024;

// The value of cookie `name` in a Cookie header ("a=1; b=2").
std::optional<std::string> cookie_value(const std::string& header, const std::string& name) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(pos, end - pos);
    pos = end + 1;
    size_t first = item.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    item.erase(0, first);
    if (item.size() > name.size() && item.compare(0, name.size(), name) == 0 &&
        item[name.size()] == '=') {
      return item.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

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
void send_json_text(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  auto text = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(text->size(), "application/json",
                           [text](size_t offset, size_t length, httplib::DataSink& sink) {
                             sink.write(text->data() + offset, length);
                             return true;
                           });
}

void send_json(httplib::Response& res, int status, const Json& body) {
  send_json_text(res, status, reply_text(body));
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

using SteadyClock = std::chrono::steady_clock;

// A refused request's body up to this size is read and dropped, so that the client receives the
// answer instead of a reset connection; a larger one is never read and the connection is closed.
constexpr size_t kDrainLimit = 64 * 1024;

std::optional<size_t> content_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  std::string v = req.get_header_value("Content-Length");
  if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
    return SIZE_MAX;
  return static_cast<size_t>(std::stoull(v));
}

// After answering without wanting the body: drop a small one, close on a large or unknown one.
void skip_body(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& read) {
  auto length = content_length(req);
  if (length && *length == 0) return;
  if (length && *length <= kDrainLimit && read([](const char*, size_t) { return true; })) return;
  t_close_after_reply = true;
  res.set_header("Connection", "close");
}

}  // namespace

std::string make_key() {
  std::array<unsigned char, 32> bytes{};
  if (!platform::fill_random(bytes.data(), bytes.size())) {
    throw std::runtime_error("Zufallszahlen nicht verfügbar");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

std::string session_cookie_name(int port) {
  return "talmora_" + std::to_string(port);
}

std::optional<std::string> refusal(const CallHeaders& h, const std::string& key, int port) {
  const std::string p = std::to_string(port);
  if (!h.host || (*h.host != "127.0.0.1:" + p && *h.host != "localhost:" + p)) return kRefusedHost;
  if (h.origin && *h.origin != "http://127.0.0.1:" + p && *h.origin != "http://localhost:" + p)
    return kRefusedOrigin;
  // Other programs send the key as a header, the page has it only in its HttpOnly cookie.
  std::optional<std::string> presented = h.key;
  if (!presented && h.cookie) presented = cookie_value(*h.cookie, session_cookie_name(port));
  if (!presented || key.empty() || !same_secret(*presented, key)) return kRefusedKey;
  return std::nullopt;
}

namespace {

CallHeaders call_headers(const httplib::Request& req) {
  return {header(req, "X-Talmora-Key"), header(req, "Host"), header(req, "Origin"),
          header(req, "Cookie")};
}

// The share of one call, given back however the call ends.
struct BodyShare {
  BodyBudget& budget;
  size_t bytes;
  ~BodyShare() {
    budget.give(bytes);
    // The allocator keeps freed large blocks for the process; give them back to the system.
    if (bytes >= kLargeBody) platform::release_free_memory();
  }
};

}  // namespace

struct BrowserServer::Impl {
  explicit Impl(ServerLimits l) : limits(l), server(limits), budget(l.max_bodies_in_flight) {}
  ServerLimits limits;
  GuardedServer server;
  BodyBudget budget;
  std::mutex codes_mutex;
  std::vector<std::string> codes;  // one-time codes not used yet
  // True (and the code gone) when `code` is one of the codes not used yet.
  bool take_code(const std::string& code) {
    std::lock_guard lock(codes_mutex);
    for (auto it = codes.begin(); it != codes.end(); ++it) {
      if (same_secret(*it, code)) {
        codes.erase(it);
        return true;
      }
    }
    return false;
  }
  IdleWatch* watch = nullptr;  // told of every call and page request, when set
  std::mutex mutex;
  bool stopping = false;  // stop() was called; run() must not start serving any more
  bool serving = false;   // run() is inside the library's loop
};

// The server's answers, one named handler per route, with what they need. The library keeps
// copies of the handlers, each sharing this; it lives as long as the server.
struct BrowserServer::Routes {
  BrowserServer& server;
  AppDb& app;
  Desktop& desktop;

  // Only GET and POST /api/invoke exist; anything else is answered before a body is read.
  static httplib::Server::HandlerResponse refuse_unknown_method(const httplib::Request& req,
                                                                httplib::Response& res) {
    bool known = req.method == "GET" || req.method == "HEAD" ||
                 (req.method == "POST" && req.path == "/api/invoke");
    if (known) return httplib::Server::HandlerResponse::Unhandled;
    res.status = req.method == "POST" ? 404 : 405;
    res.set_content("Nicht unterstützt", "text/plain; charset=utf-8");
    res.set_header("Connection", "close");
    t_close_after_reply = true;
    return httplib::Server::HandlerResponse::Handled;
  }

  // A client that asks before sending its body ("Expect: 100-continue") gets the refusal instead
  // of the invitation.
  int answer_expect_continue(const httplib::Request& req, httplib::Response& res) const {
    const size_t max_body = server.impl_->limits.max_body;
    auto why = refusal(call_headers(req), server.key_, server.port_);
    auto length = content_length(req);
    if (!why && !(length && *length > max_body)) return 100;
    res.status = why ? 403 : 413;
    res.set_content(why ? *why : "Die Anfrage ist zu groß", "text/plain; charset=utf-8");
    res.set_header("Connection", "close");
    t_close_after_reply = true;
    return res.status;
  }

  // POST /api/invoke: one call through the bridge, its body read within the limits.
  void invoke(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& read) const {
    const size_t max_body = server.impl_->limits.max_body;
    const size_t max_drain = server.impl_->limits.max_drain;
    if (auto why = refusal(call_headers(req), server.key_, server.port_)) {
      res.status = 403;
      res.set_content(*why, "text/plain; charset=utf-8");
      skip_body(req, res, read);
      return;
    }
    const std::string too_large =
        "Die Anfrage ist zu groß (höchstens " +
        (max_body % (1024 * 1024) == 0 ? std::to_string(max_body / (1024 * 1024)) + " MiB)"
                                       : std::to_string(max_body) + " Bytes)");
    auto length = content_length(req);
    // Too large: read past the body without keeping it, so that the client, still sending,
    // receives the answer instead of a broken connection; what is past draining is cut off.
    if (length && *length > max_body) {
      if (*length > max_drain || !read([](const char*, size_t) { return true; })) {
        t_close_after_reply = true;
        res.set_header("Connection", "close");
      }
      send_json(res, 413, error_reply(too_large, ErrorKind::invalid_args));
      return;
    }
    BodyShare share{server.impl_->budget, length ? *length : max_body};
    if (!server.impl_->budget.take(share.bytes,
                                   SteadyClock::now() + server.impl_->limits.request_deadline)) {
      share.bytes = 0;
      send_json(res, 503, error_reply(kBusy, ErrorKind::busy));
      skip_body(req, res, read);
      return;
    }
    std::string body;
    if (length) body.reserve(*length);
    bool over = false;
    size_t dropped = 0;
    bool complete = read([&](const char* data, size_t n) {
      if (over || n > max_body - body.size()) {
        // Dropped, not kept; only as much as a drain may take.
        if (!over) std::string().swap(body);
        over = true;
        dropped += n;
        return dropped <= max_drain;
      }
      body.append(data, n);
      return true;
    });
    if (over || !complete) {
      if (!complete) {
        // The rest of the body is still on its way: the connection is done.
        t_close_after_reply = true;
        res.set_header("Connection", "close");
      }
      send_json(
          res, over ? 413 : 400,
          error_reply(over ? too_large : "Ungültige Anfrage: der Inhalt kam nicht vollständig an",
                      ErrorKind::invalid_args));
      return;
    }
    if (auto too_much = json_text_limit_error(body)) {
      send_json(res, 400, error_reply(*too_much, ErrorKind::invalid_args));
      return;
    }
    Json message;
    try {
      message = Json::parse(body);
    } catch (const std::exception& e) {
      send_json(res, 400, error_reply(invalid_json_text(e), ErrorKind::invalid_args));
      return;
    }
    // The text is no longer needed while the command runs.
    std::string().swap(body);
    // A running command keeps the program alive until it has finished its writes.
    RunningCall running(server.impl_->watch);
    send_json_text(res, 200, invoke_message(app, desktop, message));
  }

  // GET: a one-time code exchanged for the session cookie, else a file of the interface.
  void get(const httplib::Request& req, httplib::Response& res) const {
    // The one-time code of an address is exchanged for the session cookie; the browser is then
    // sent to the bare address (its #fragment stays), so no secret remains in the address bar.
    if (req.has_param("code")) {
      CallHeaders h = call_headers(req);
      h.key.reset();
      h.origin.reset();
      auto why = refusal(h, server.key_, server.port_);
      // Another host's page (DNS rebinding) is refused before the code is looked at.
      if (why && *why != kRefusedKey) {
        res.status = 403;
        res.set_content(*why, "text/plain; charset=utf-8");
        return;
      }
      bool fresh = server.impl_->take_code(req.get_param_value("code"));
      // A used code opens nothing, unless the browser holds the session already.
      if (!fresh && why) {
        res.status = 403;
        res.set_content(kUsedCode, "text/plain; charset=utf-8");
        return;
      }
      res.status = 303;
      res.set_header("Location", "/");
      res.set_header("Cache-Control", "no-store");
      if (fresh) {
        res.set_header("Set-Cookie", session_cookie_name(server.port_) + "=" + server.key_ +
                                         "; Path=/; HttpOnly; SameSite=Strict");
      }
      return;
    }
    if (server.impl_->watch) server.impl_->watch->contact();
    auto asset = find_asset(req.path);
    if (!asset) {
      res.status = 404;
      res.set_content("Nicht gefunden", "text/plain; charset=utf-8");
      return;
    }
    // The page itself is never stored; the other files may be kept but are asked for again.
    bool page = std::string_view(asset->mime_type).rfind("text/html", 0) == 0;
    res.set_header("Cache-Control", page ? "no-store" : "no-cache");
    res.set_header("Vary", "Accept-Encoding");
    // A content provider with a known length is sent as it is; set_content() would let the
    // library compress the already compressed bytes a second time.
    auto body = std::make_shared<std::string>();
    if (accepts_gzip(req)) {
      res.set_header("Content-Encoding", "gzip");
      body->assign(asset->gzip);
    } else {
      *body = gunzip(asset->gzip, asset->size);
    }
    res.set_content_provider(body->size(), std::string(asset->mime_type),
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               sink.write(body->data() + offset, length);
                               return true;
                             });
  }

  // What a handler threw: a JSON error reply, never a dropped connection.
  static void internal_error(const httplib::Request&, httplib::Response& res,
                             std::exception_ptr ep) {
    std::string what = "unbekannter Fehler";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    send_json(res, 500, error_reply("Interner Fehler: " + what, ErrorKind::general));
  }
};

BrowserServer::BrowserServer(AppDb& app, Desktop& desktop, std::string key, ServerLimits limits)
    : impl_(std::make_unique<Impl>(limits)), key_(std::move(key)) {
  auto& svr = impl_->server;
  const ServerLimits& lim = impl_->limits;
  svr.new_task_queue = [workers = lim.workers] { return new httplib::ThreadPool(workers); };
  // The body limit is the handler's own; the library only stops what is too large to drain.
  svr.set_payload_max_length(std::max(lim.max_body, lim.max_drain));
  svr.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"},
                           {"X-Frame-Options", "DENY"}});
  svr.set_keep_alive_max_count(100);
  // A reply's head and body leave in separate writes; without this, the body waits for the
  // browser's delayed acknowledgement of the head, about 40 ms on every file of the page.
  svr.set_tcp_nodelay(true);
  // The library's default is SO_REUSEPORT, which lets a second program bind the same port and
  // receive part of the requests (platform::keep_port_private).
  svr.set_socket_options([](socket_t sock) { platform::keep_port_private(sock); });

  auto routes = std::make_shared<const Routes>(Routes{*this, app, desktop});
  svr.set_pre_routing_handler(&Routes::refuse_unknown_method);
  svr.set_expect_100_continue_handler(
      [routes](const httplib::Request& req, httplib::Response& res) {
        return routes->answer_expect_continue(req, res);
      });
  svr.Post("/api/invoke",
           [routes](const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& read) { routes->invoke(req, res, read); });
  svr.Get(R"(/.*)",
          [routes](const httplib::Request& req, httplib::Response& res) { routes->get(req, res); });
  svr.set_exception_handler(&Routes::internal_error);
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

void BrowserServer::watch_activity(IdleWatch* watch) {
  impl_->watch = watch;
}

std::string BrowserServer::new_address() {
  std::string code = make_key();
  {
    std::lock_guard lock(impl_->codes_mutex);
    impl_->codes.push_back(code);
  }
  return "http://127.0.0.1:" + std::to_string(port_) + "/?code=" + code;
}

}  // namespace talmora::shell

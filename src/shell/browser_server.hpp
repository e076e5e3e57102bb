// Browser mode: the interface served over HTTP on 127.0.0.1, for a browser on this computer.
//
// Static files need no key (they hold no data). Calls go to POST /api/invoke and must carry the
// launch's secret key, in the session cookie (the page) or in X-Talmora-Key (other programs);
// the Host and Origin checks keep other web pages open in the same browser (DNS rebinding,
// cross-site requests) from reaching the data.
//
// The key itself never leaves the process in an address: the address printed and the one the
// browser is started with carry a one-time code instead (a new one for each). The first GET with
// a code exchanges it for the key as an HttpOnly, SameSite=Strict cookie and redirects to the
// bare address, so neither history, the address bar nor another process's command line holds
// anything that still opens the data. The cookie is named after the port, so two instances on
// this computer do not overwrite each other's.
//
// Every answer carries a Content-Security-Policy without inline script and with
// frame-ancestors 'none', X-Content-Type-Options: nosniff and Referrer-Policy: no-referrer; the
// page is never stored (Cache-Control: no-store).
//
// Other programs on this computer can connect too, so no request may cost more than a bounded
// amount of memory or hold a worker for long: the key, Host and Origin are checked from the
// request line and headers before any body byte is read; a call's body may hold at most 16 MiB
// (the frame's argument limit, far above the largest real call; a larger one is read past and
// answered with a readable 413); the bodies held at once are limited in total, and the memory
// they took goes back to the system after a large one; a request must arrive whole
// within a deadline, and a connection that says nothing is closed after a second. Workers are many
// more than the few connections a browser opens, so slow clients cannot take them all.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app_db.hpp"
#include "shell/desktop.hpp"

namespace talmora::shell {

class IdleWatch;

// 32 random bytes from the system's random source, as 64 lower-case hex digits.
std::string make_key();

// The headers of an /api/invoke request that decide whether it may run.
struct CallHeaders {
  std::optional<std::string> key;     // X-Talmora-Key
  std::optional<std::string> host;    // Host
  std::optional<std::string> origin;  // Origin
  std::optional<std::string> cookie;  // Cookie (the whole header)
};

// The session cookie's name for a server on `port`.
std::string session_cookie_name(int port);

// Why a call must be refused (a German text for the 403 body), or nullopt when it may run.
std::optional<std::string> refusal(const CallHeaders& headers, const std::string& key, int port);

struct ServerLimits {
  size_t max_body = 16 * 1024 * 1024;                 // bytes of one /api/invoke body
  std::chrono::milliseconds request_deadline{10000};  // request line, headers and body
  std::chrono::milliseconds idle_timeout{1000};       // silence before a (next) request
  std::chrono::milliseconds read_timeout{5000};       // silence inside a request
  size_t workers = 32;                                // connections served at once
  // Bytes of call bodies held at once over all connections; a call that would pass it waits
  // until others are done (at most its deadline) and is then answered 503.
  size_t max_bodies_in_flight = 64 * 1024 * 1024;
  // An over-size body up to this many bytes is read and dropped so that the client receives the
  // 413 answer; past it the connection is closed.
  size_t max_drain = 64 * 1024 * 1024;
};

class BrowserServer {
 public:
  BrowserServer(AppDb& app, Desktop& desktop, std::string key, ServerLimits limits = {});
  ~BrowserServer();
  BrowserServer(const BrowserServer&) = delete;
  BrowserServer& operator=(const BrowserServer&) = delete;

  // Binds 127.0.0.1:port (0: a free port chosen by the system). Returns the bound port; throws
  // std::runtime_error with a German text when the port cannot be bound.
  int bind(int port);
  // Serves until stop(); returns false when serving failed.
  bool run();
  // Ends run(); safe to call from another thread, also before run() has started.
  void stop();

  int port() const { return port_; }
  // The session key: the cookie's value, also accepted in X-Talmora-Key.
  const std::string& key() const { return key_; }
  // From now on every call and every page request is reported to `watch` (which must outlive the
  // server): what ends the program when the page shown by the default browser stops calling in.
  // Set before run().
  void watch_activity(IdleWatch* watch);

  // http://127.0.0.1:PORT/?code=CODE with a new one-time code: what the user or the browser
  // opens. Each address opens one browser session.
  std::string new_address();

 private:
  struct Impl;
  struct Routes;  // the handlers of the routes
  std::unique_ptr<Impl> impl_;
  std::string key_;
  int port_ = 0;
};

}  // namespace talmora::shell

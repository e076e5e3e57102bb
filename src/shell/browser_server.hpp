// Browser mode: the interface served over HTTP on 127.0.0.1, for a browser on this computer.
//
// Static files need no key (they hold no data). Calls go to POST /api/invoke and must carry the
// launch's secret key in X-Talmora-Key; the Host and Origin checks keep other web pages open in
// the same browser (DNS rebinding, cross-site requests) from reaching the data.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app_db.hpp"
#include "shell/desktop.hpp"

namespace talmora::shell {

// 32 random bytes from the system's random source, as 64 lower-case hex digits.
std::string make_key();

// The headers of an /api/invoke request that decide whether it may run.
struct CallHeaders {
  std::optional<std::string> key;     // X-Talmora-Key
  std::optional<std::string> host;    // Host
  std::optional<std::string> origin;  // Origin
};

// Why a call must be refused (a German text for the 403 body), or nullopt when it may run.
std::optional<std::string> refusal(const CallHeaders& headers, const std::string& key, int port);

class BrowserServer {
 public:
  BrowserServer(AppDb& app, Desktop& desktop, std::string key);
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
  const std::string& key() const { return key_; }
  // http://127.0.0.1:PORT/?key=KEY — what the user opens.
  std::string address() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string key_;
  int port_ = 0;
};

}  // namespace talmora::shell

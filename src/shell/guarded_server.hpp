// The HTTP server of browser mode: cpp-httplib's server with a connection loop of our own, which
// bounds each whole request by a deadline (the library bounds only each single read) and closes
// a connection that stays silent, or that a handler left with body bytes unread; and the budget
// of call bodies held in memory at once.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shell/browser_server.hpp"

namespace talmora::shell {

// Set by a handler that left body bytes unread: the connection cannot carry another request.
extern thread_local bool t_close_after_reply;

// The library's server with our own connection loop: its loop bounds every single read, not the
// whole request, so a client sending one header line every few seconds held a worker for ever.
class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const ServerLimits& limits) : limits_(limits) {}

 private:
  bool process_and_close_socket(socket_t sock) override;

  const ServerLimits& limits_;
};

// The bytes of call bodies held at once. A call takes its share before its body is read and
// gives it back when it has been answered.
class BodyBudget {
 public:
  explicit BodyBudget(size_t limit) : limit_(limit) {}
  // Waits until `bytes` fit, at most until `until`; false when they did not.
  bool take(size_t bytes, std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    bytes = std::min(bytes, limit_);
    return freed_.wait_until(lock, until, [&] { return used_ + bytes <= limit_; }) &&
           (used_ += bytes, true);
  }
  void give(size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      used_ -= std::min(std::min(bytes, limit_), used_);
    }
    freed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  size_t limit_;
  size_t used_ = 0;
};

}  // namespace talmora::shell

#include "shell/guarded_server.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/socket.hpp"

namespace talmora::shell {

thread_local bool t_close_after_reply = false;

namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events`, at most `timeout`, looking every 100 ms whether the
// server is stopping. False on timeout, stop or error.
bool wait_ready(socket_t fd, bool for_writing, SteadyClock::duration timeout,
                const std::atomic<socket_t>& listening) {
  auto until = SteadyClock::now() + timeout;
  for (;;) {
    if (listening == INVALID_SOCKET) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
    if (left.count() <= 0) return false;
    auto wait = platform::wait_socket(fd, for_writing,
                                      static_cast<int>(std::min<int64_t>(left.count(), 100)));
    if (wait == platform::SocketWait::ready) return true;
    if (wait == platform::SocketWait::failed) return false;
  }
}

// The connection as the library reads it: every read waits at most the read timeout and never
// past the deadline of the current request, however slowly the bytes trickle in.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(socket_t fd, const ServerLimits& limits, const std::atomic<socket_t>& listening)
      : fd_(fd), limits_(limits), listening_(listening) {}

  void start_request() { deadline_ = SteadyClock::now() + limits_.request_deadline; }

  bool is_readable() const override {
    auto left = deadline_ - SteadyClock::now();
    return wait_ready(fd_, false, std::min<SteadyClock::duration>(left, limits_.read_timeout),
                      listening_);
  }
  bool is_writable() const override {
    return wait_ready(fd_, true, limits_.read_timeout, listening_);
  }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    return platform::receive_some(fd_, ptr, size);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return platform::send_some(fd_, ptr, size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    platform::socket_address(fd_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    platform::socket_address(fd_, false, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  socket_t fd_;
  const ServerLimits& limits_;
  const std::atomic<socket_t>& listening_;
  SteadyClock::time_point deadline_ = SteadyClock::now();
};

}  // namespace

bool GuardedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, limits_, svr_sock_);
  bool ok = false;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!wait_ready(sock, false, limits_.idle_timeout, svr_sock_)) break;
    stream.start_request();
    t_close_after_reply = false;
    bool closed = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed || t_close_after_reply) break;
  }
  platform::close_connection(sock);
  return ok;
}

}  // namespace talmora::shell

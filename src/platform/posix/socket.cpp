/*
 * POSIX socket helpers for browser mode: a poll wait with a timeout, recv and send retried after
 * EINTR, the listener's address option, closing, and IPv4 address lookup.
 */
#include "platform/socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace talmora::platform {

SocketWait wait_socket(socket_t sock, bool for_writing, int timeout_ms) {
  short events = for_writing ? POLLOUT : POLLIN;
  pollfd p{sock, events, 0};
  int n = ::poll(&p, 1, timeout_ms);
  if (n > 0) {
    // A hang-up or an error counts as ready, so the next read returns 0 or -1; a result with only
    // some other flag, such as POLLNVAL, reports failed.
    return (p.revents & (events | POLLHUP | POLLERR)) != 0 ? SocketWait::ready : SocketWait::failed;
  }
  // A poll interrupted by a signal is reported as a timeout, not as a failure.
  if (n == 0 || errno == EINTR) return SocketWait::timeout;
  return SocketWait::failed;
}

long receive_some(socket_t sock, char* buf, std::size_t size) {
  ssize_t n;
  do {
    n = ::recv(sock, buf, size, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long send_some(socket_t sock, const char* buf, std::size_t size) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL makes a send to a closed peer return -1 with EPIPE instead of raising SIGPIPE.
    n = ::send(sock, buf, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

void keep_port_private(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

void close_connection(socket_t sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

void socket_address(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                : getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  // A failed lookup or a non-IPv4 address, such as IPv6 or a Unix socket, leaves ip and port
  // untouched.
  if (rc != 0 || addr.ss_family != AF_INET) return;
  auto* in = reinterpret_cast<sockaddr_in*>(&addr);
  char buf[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) ip = buf;
  port = ntohs(in->sin_port);
}

}  // namespace talmora::platform

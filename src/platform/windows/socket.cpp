// Winsock: cpp-httplib has included winsock2.h and ws2tcpip.h and started Winsock.
#include "platform/socket.hpp"

namespace talmora::platform {

// A hang-up or an error counts as ready, so the caller's next send or receive meets the error
// itself; other revents such as POLLNVAL give failed. An interrupted poll is reported as a
// timeout.
SocketWait wait_socket(socket_t sock, bool for_writing, int timeout_ms) {
  SHORT events = for_writing ? POLLOUT : POLLIN;
  WSAPOLLFD p{sock, events, 0};
  int n = WSAPoll(&p, 1, timeout_ms);
  if (n > 0) {
    return (p.revents & (events | POLLHUP | POLLERR)) != 0 ? SocketWait::ready : SocketWait::failed;
  }
  if (n == 0 || WSAGetLastError() == WSAEINTR) return SocketWait::timeout;
  return SocketWait::failed;
}

long receive_some(socket_t sock, char* buf, std::size_t size) {
  // recv takes an int length, so sizes above INT_MAX are capped and the caller sees a partial
  // count; calls interrupted with WSAEINTR are retried.
  int chunk = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  int n;
  do {
    n = ::recv(sock, buf, chunk, 0);
  } while (n == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
  return n == SOCKET_ERROR ? -1 : n;
}

long send_some(socket_t sock, const char* buf, std::size_t size) {
  // Same cap and retry as receive_some, since send also takes an int length.
  int chunk = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  int n;
  do {
    n = ::send(sock, buf, chunk, 0);
  } while (n == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
  return n == SOCKET_ERROR ? -1 : n;
}

void keep_port_private(socket_t sock) {
  BOOL yes = TRUE;
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
}

void close_connection(socket_t sock) {
  ::shutdown(sock, SD_BOTH);
  ::closesocket(sock);
}

// Only IPv4 addresses are filled in; on a failed call or another family, ip and port keep the
// caller's values.
void socket_address(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  int len = sizeof addr;
  int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                : getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0 || addr.ss_family != AF_INET) return;
  auto* in = reinterpret_cast<sockaddr_in*>(&addr);
  char buf[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) ip = buf;
  port = ntohs(in->sin_port);
}

}  // namespace talmora::platform

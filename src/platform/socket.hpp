// The few socket calls browser mode makes itself besides cpp-httplib (which covers POSIX sockets
// and Winsock alike): waiting with a timeout, reading and writing one connection, closing it.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace talmora::platform {

enum class SocketWait { ready, timeout, failed };

// Waits at most `timeout_ms` until `sock` can be read (or written); a hang-up or an error counts
// as ready, so the next read sees it.
SocketWait wait_socket(socket_t sock, bool for_writing, int timeout_ms);
// One recv/send, repeated when interrupted by a signal; a closed peer never raises SIGPIPE.
// Returns the bytes moved, 0 at the end, -1 on failure.
long receive_some(socket_t sock, char* buf, std::size_t size);
long send_some(socket_t sock, const char* buf, std::size_t size);
// The listening socket's options: no other program may bind the same port (POSIX: SO_REUSEADDR
// alone, which still allows a quick restart; Windows: SO_EXCLUSIVEADDRUSE).
void keep_port_private(socket_t sock);
// Shuts both directions down and closes the socket.
void close_connection(socket_t sock);
// The IPv4 address and port of the peer or of our own end; unchanged when it has none.
void socket_address(socket_t sock, bool peer, std::string& ip, int& port);

}  // namespace talmora::platform

/*
 * Fills the buffer from the kernel's getrandom, resuming after short reads and retrying calls
 * interrupted by a signal; any other failure returns false.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace talmora::platform {

bool fill_random(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = getrandom(bytes + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace talmora::platform

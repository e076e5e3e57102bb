// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "platform/random.hpp"

namespace talmora::platform {

bool fill_random(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    // BCryptGenRandom takes a ULONG length, so large requests go in pieces of at most 2^30 bytes;
    // for example, 3 GiB takes three calls.
    ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
    bytes += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace talmora::platform

// Random bytes from the operating system (getrandom on Linux, BCryptGenRandom on Windows).
#pragma once

#include <cstddef>

namespace talmora::platform {

// Fills `size` bytes at `out`; false when the system has no random source to give.
bool fill_random(void* out, std::size_t size);

}  // namespace talmora::platform

#include "platform/memory.hpp"

#include <malloc.h>

namespace talmora::platform {

// The C runtime's heap gives free blocks at its end back to Windows.
void release_free_memory() {
  _heapmin();
}

// Large pages on Windows need a privilege a club's user account does not hold.
void prefer_huge_pages(void*, std::size_t) {}

}  // namespace talmora::platform

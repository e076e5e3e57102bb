#include "platform/memory.hpp"

#include <malloc.h>

namespace talmora::platform {

// The C runtime's heap gives free blocks at its end back to Windows.
void release_free_memory() {
  _heapmin();
}

}  // namespace talmora::platform

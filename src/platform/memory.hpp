// Memory of the process as the operating system sees it.
#pragma once

namespace talmora::platform {

// Hands memory the allocator keeps after large blocks were freed back to the system (glibc keeps
// it for later use otherwise, so one burst of large requests would stay in the process for good).
void release_free_memory();

}  // namespace talmora::platform

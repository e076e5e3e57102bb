// Memory of the process as the operating system sees it.
#pragma once

#include <cstddef>

namespace talmora::platform {

// Hands memory the allocator keeps after large blocks were freed back to the system (glibc keeps
// it for later use otherwise, so one burst of large requests would stay in the process for good).
void release_free_memory();

// Asks for the pages of a large buffer that is about to be filled to come as huge pages where the
// system offers them: a text of tens of megabytes then costs a few dozen page faults instead of
// thousands. Only whole pages inside [data, data + size) are affected; a hint, never an error.
void prefer_huge_pages(void* data, std::size_t size);

}  // namespace talmora::platform

// File-system questions the portable code asks the operating system.
#pragma once

#include <filesystem>

namespace talmora::platform {

// True when this process may write `path` (also false on a read-only medium, where even the
// administrator cannot).
bool can_write(const std::filesystem::path& path);

// The running program's own file (empty when the system does not tell).
std::filesystem::path own_executable();

// Everything the process creates from now on is readable by the user only (POSIX: umask 077;
// Windows: the user's profile folders are private already).
void keep_new_files_private();

}  // namespace talmora::platform

// Whole-file reading and writing with the operating system's own error text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace talmora {

// The file's bytes. Throws CommandError(prefix + the system's error text) on failure.
std::string read_file_bytes(const std::filesystem::path& path, const std::string& prefix = {});

// Copies the regular file `source` to the new file `target` (never replacing one). A folder, device
// or pipe is refused (a device could copy forever). The copy is readable by its owner only. On failure no partial copy stays behind and
// CommandError(prefix + the system's error text) is thrown.
void copy_regular_file(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& prefix = {});

// Creates or replaces the file with `data`. Throws CommandError(the system's error text).
void write_file_bytes(const std::filesystem::path& path, std::string_view data);

}  // namespace talmora

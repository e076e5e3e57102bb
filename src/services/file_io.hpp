// Whole-file reading and writing with the operating system's own error text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace talmora {

// The file's bytes. Throws CommandError(prefix + the system's error text) on failure.
std::string read_file_bytes(const std::filesystem::path& path, const std::string& prefix = {});

// Creates or replaces the file with `data`. Throws CommandError(the system's error text).
void write_file_bytes(const std::filesystem::path& path, std::string_view data);

}  // namespace talmora

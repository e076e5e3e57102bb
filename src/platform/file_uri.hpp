// File addresses (file: URIs) of this computer's paths, for handing a file to the default program.
//
// Linux: file:///home/anna/Beitrag%20M%C3%A4rz.pdf. Windows: file:///C:/Users/Anna/... for a
// drive, file://server/share/... for a network path (UNC). Every byte of the path's UTF-8 outside
// letters, digits and "-._~/" is percent-encoded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talmora::platform {

// The file: URI of an absolute path, without "." and ".." steps; nullopt when this system cannot
// name it so (Windows: a device path such as \\?\C:\... or \\.\COM1, or a path without drive or
// server).
std::optional<std::string> file_uri(const std::filesystem::path& absolute);

// The path a file: URI names, from its host (empty or "localhost": this computer) and its path
// part, both percent-decoded already. nullopt when the address names nothing this system opens as
// a file: on Linux a file on another computer; on Windows a device ("." or "?" as host) or a
// local path without a drive letter. The result may be relative; the caller checks.
std::optional<std::filesystem::path> file_uri_path(std::string_view host, std::string_view path);

// The path part of a file: URI: `utf8` percent-encoded except letters, digits and "-._~/".
std::string percent_encode_path(std::string_view utf8);

}  // namespace talmora::platform

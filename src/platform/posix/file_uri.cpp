#include "platform/file_uri.hpp"

namespace talmora::platform {

std::optional<std::string> file_uri(const std::filesystem::path& absolute) {
  if (!absolute.is_absolute()) return std::nullopt;
  return "file://" + percent_encode_path(absolute.lexically_normal().generic_string());
}

std::optional<std::filesystem::path> file_uri_path(std::string_view host, std::string_view path) {
  // Files of other computers are not reachable by their file: address here.
  if (!host.empty() && host != "localhost" && host != "LOCALHOST") return std::nullopt;
  return std::filesystem::path(std::string(path));
}

}  // namespace talmora::platform

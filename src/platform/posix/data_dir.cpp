/*
 * Finds the folder for the program's data on POSIX: an absolute XDG_DATA_HOME wins, else
 * ~/.local/share under HOME.
 */
#include "platform/data_dir.hpp"

#include <cstdlib>

namespace talmora {

std::optional<std::filesystem::path> app_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rules ignore relative values.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / kAppIdentifier;
  }
  return usual_app_data_dir();
}

std::optional<std::filesystem::path> usual_app_data_dir() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset and gives nullopt.
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
  return std::nullopt;
}

}  // namespace talmora

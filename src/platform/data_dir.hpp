// Where the program keeps its data on this platform.
//
// Linux: $XDG_DATA_HOME/de.talmora.app, or ~/.local/share/de.talmora.app when XDG_DATA_HOME is
// unset or empty. Windows: %APPDATA%\de.talmora.app, from the environment when it names an
// absolute folder, else from the user's roaming application-data folder.
#pragma once

#include <filesystem>
#include <optional>

namespace talmora {

inline constexpr const char* kAppIdentifier = "de.talmora.app";

// nullopt when the platform cannot name the folder (no XDG_DATA_HOME and no HOME).
std::optional<std::filesystem::path> app_data_dir();

// The folder app_data_dir() names when nothing is configured (~/.local/share/de.talmora.app);
// nullopt without HOME.
std::optional<std::filesystem::path> usual_app_data_dir();

}  // namespace talmora

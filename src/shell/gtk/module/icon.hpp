// The program's icon, found by name in the icon theme.
#pragma once

namespace talmora::shell {

// The icon's name (and the desktop's name of the program): de.talmora.app.
inline constexpr const char* kIconName = "de.talmora.app";

// Lets the theme also find the icons built beside the executable (build/icons/hicolor/...), so a
// program started from the build folder shows its icon before any installation.
void use_bundled_icons();

}  // namespace talmora::shell

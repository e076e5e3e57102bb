// The program's name and version, as `--version`, `--help` and get_app_info give them.
#pragma once

namespace talmora {

inline constexpr const char* kProductName = "Talmora";
inline constexpr const char* kVersion = "1.0.0";

}  // namespace talmora

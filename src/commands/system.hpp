// Commands about the program itself.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

inline constexpr const char* kProductName = "Talmora";
inline constexpr const char* kVersion = "1.0.0";

std::span<const Command> system_commands();

Json get_app_info(AppDb& app, const Args& args);

}  // namespace talmora

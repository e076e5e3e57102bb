// Per-club settings by key.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> setting_commands();

}  // namespace talmora

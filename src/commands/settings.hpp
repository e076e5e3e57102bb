// Per-club settings by key.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> setting_commands();

}  // namespace talmora

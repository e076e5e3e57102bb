// Commands about the program itself.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> system_commands();

}  // namespace talmora

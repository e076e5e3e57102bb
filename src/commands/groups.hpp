// Groups of a club and their memberships.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> group_commands();

}  // namespace talmora

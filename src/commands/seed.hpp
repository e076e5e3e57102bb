// The demonstration club.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> seed_commands();

}  // namespace talmora

// Clubs: create, read, change and list club records. There is no delete.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> club_commands();

}  // namespace talmora

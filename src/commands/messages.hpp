// Messages with read marks, comments and polls; the latest messages of the start screen.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> message_commands();

}  // namespace talmora

// Events, responses, attendance and their statistics; the coming events of the start screen.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> event_commands();

}  // namespace talmora

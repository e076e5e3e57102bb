// The start screen's key figures of one club.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> dashboard_commands();

}  // namespace talmora

// The fee run (preview, write, list, undo) and each member's own fee category.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> fee_run_commands();

}  // namespace talmora

// How far a long command has come, and "Abbrechen" for one that can stop safely
// (core/progress.hpp).
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> progress_commands();

}  // namespace talmora

// The club's documents, copied into the data folder.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> document_commands();

}  // namespace talmora

// Bank names for IBANs as they are typed (a hint beside the field, never a check).
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> bank_commands();

}  // namespace talmora

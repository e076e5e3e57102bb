// Member records: create, read, change and delete one member.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> member_commands();

}  // namespace talmora

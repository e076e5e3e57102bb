// The PDF reports: cash report, member list, donation receipt.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> report_commands();

}  // namespace talmora

// The cash book: numbered entries per club and fiscal year, stored receipts, finance figures.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> cashbook_commands();

}  // namespace talmora

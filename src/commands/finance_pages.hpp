// The fee list and the cash book a screen at a time: one sorted, filtered page with the count
// of all matches (and, for the fee list, the ids of every match for selecting across pages).
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> finance_page_commands();

}  // namespace talmora

// Member lists with filters, bulk changes, statistics and coming birthdays.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> member_query_commands();

}  // namespace talmora

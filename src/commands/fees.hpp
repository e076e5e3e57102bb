// Fee categories, fee items, the yearly fee run, payments, status and reminders.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> fee_commands();

}  // namespace talmora

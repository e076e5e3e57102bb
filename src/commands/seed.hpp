// The demonstration club.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> seed_commands();

Json seed_test_data(AppDb& app, const Args& args);

}  // namespace talmora

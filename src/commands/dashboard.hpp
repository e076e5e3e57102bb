// The start screen's key figures of one club.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> dashboard_commands();

Json get_dashboard_stats(AppDb& app, const Args& args);

}  // namespace talmora

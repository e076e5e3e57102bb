// Clubs: create, read, change and list club records. There is no delete.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> club_commands();

Json create_club(AppDb& app, const Args& args);
Json get_club(AppDb& app, const Args& args);
Json update_club(AppDb& app, const Args& args);
Json list_clubs(AppDb& app, const Args& args);

}  // namespace talmora

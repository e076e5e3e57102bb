// Backup of the database with receipts and documents, and restore.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> backup_commands();

Json create_backup(AppDb& app, const Args& args);
Json restore_backup(AppDb& app, const Args& args);

}  // namespace talmora

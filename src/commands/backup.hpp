// Backup of the database with receipts and documents, and restore.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> backup_commands();

}  // namespace talmora

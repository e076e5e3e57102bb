#include "commands/backup.hpp"

namespace talmora {

std::span<const Command> backup_commands() {
  return {};
}

}  // namespace talmora

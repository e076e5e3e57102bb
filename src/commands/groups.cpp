#include "commands/groups.hpp"

namespace talmora {

std::span<const Command> group_commands() {
  return {};
}

}  // namespace talmora

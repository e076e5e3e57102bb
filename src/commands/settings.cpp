#include "commands/settings.hpp"

namespace talmora {

std::span<const Command> setting_commands() {
  return {};
}

}  // namespace talmora

#include "commands/events.hpp"

namespace talmora {

std::span<const Command> event_commands() {
  return {};
}

}  // namespace talmora

#include "commands/messages.hpp"

namespace talmora {

std::span<const Command> message_commands() {
  return {};
}

}  // namespace talmora

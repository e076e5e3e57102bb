/*
 * Registers no commands: extra_commands returns an empty span.
 */
#include "commands/extra.hpp"

namespace talmora {

std::span<const Command> extra_commands() {
  return {};
}

}  // namespace talmora

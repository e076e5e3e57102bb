#include "commands/cashbook.hpp"

namespace talmora {

std::span<const Command> cashbook_commands() {
  return {};
}

}  // namespace talmora

#include "commands/fees.hpp"

namespace talmora {

std::span<const Command> fee_commands() {
  return {};
}

}  // namespace talmora

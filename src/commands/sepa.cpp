#include "commands/sepa.hpp"

namespace talmora {

std::span<const Command> sepa_commands() {
  return {};
}

}  // namespace talmora

#include "commands/seed.hpp"

namespace talmora {

std::span<const Command> seed_commands() {
  return {};
}

}  // namespace talmora

#include "commands/reports.hpp"

namespace talmora {

std::span<const Command> report_commands() {
  return {};
}

}  // namespace talmora

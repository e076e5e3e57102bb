#include "commands/documents.hpp"

namespace talmora {

std::span<const Command> document_commands() {
  return {};
}

}  // namespace talmora

#include "commands/member_files.hpp"

namespace talmora {

std::span<const Command> member_file_commands() {
  return {};
}

}  // namespace talmora

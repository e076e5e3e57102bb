#include "commands/member_queries.hpp"

namespace talmora {

std::span<const Command> member_query_commands() {
  return {};
}

}  // namespace talmora

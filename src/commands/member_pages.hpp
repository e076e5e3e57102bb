// The member list a screen at a time: one sorted, filtered page with the count of all matches,
// and the ids of every match (for "alle auswählen" across pages).
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> member_page_commands();

}  // namespace talmora

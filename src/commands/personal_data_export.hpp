// Export of one member's personal data as a JSON document.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> personal_data_export_commands();

}  // namespace talmora

// Export of one member's personal data as a JSON document.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> extra_commands();

Json export_member_data_dsgvo(AppDb& app, const Args& args);

}  // namespace talmora

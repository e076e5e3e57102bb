// Member lists read from and written to CSV, XLSX, XLS and ODS files.
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> member_file_commands();

Json import_members_file(AppDb& app, const Args& args);
Json export_members_file(AppDb& app, const Args& args);
Json import_members_csv(AppDb& app, const Args& args);
Json export_members_csv(AppDb& app, const Args& args);

}  // namespace talmora

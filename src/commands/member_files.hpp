// Member lists read from and written to CSV, XLSX, XLS and ODS files.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> member_file_commands();

}  // namespace talmora

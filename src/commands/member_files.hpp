// Member lists read from and written to CSV, XLSX, XLS and ODS files.
//
// import_members_file takes an optional `mode`: "insert" (also when absent) stores every row as
// a new member; "new" stores only the rows that name no member of the club; "update" stores
// those and writes the non-empty fields of the other rows into the members they name, in one
// transaction. preview_members_import reads the same file the same way and tells, per row, which
// of these it is and which fields would change. How a row names a member is described in
// the source, above the list of member columns.
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> member_file_commands();

}  // namespace talmora

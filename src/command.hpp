// One row of the command table: a command's name, its one-line summary and its function.
//
// A command is a plain function taking AppDb and its decoded arguments and returning a JSON value
// (records in declared field order, lists, a scalar, or null). Failures are CommandError texts.
// Each area module (src/commands/<area>.hpp) declares only the function returning its rows; the
// command functions themselves stay inside the area's .cpp, so every caller, tests included, goes
// through the table and dispatch() (command_table.hpp).
//
// Commands that read a file the user named (imports, restore, receipts, documents) are marked
// Locking::by_command: they open and read the file first and take AppDb's mutex themselves for
// their database work only, so a slow or hostile file never holds up every other call.
#pragma once

#include <string_view>

#include "app_db.hpp"
#include "core/args.hpp"
#include "core/json.hpp"

namespace talmora {

using CommandFn = Json (*)(AppDb& app, const Args& args);

enum class Locking {
  whole_call,  // dispatch holds AppDb's mutex around the whole command
  by_command,  // the command locks AppDb's mutex itself, after its file work
};

struct Command {
  std::string_view name;     // exact, case-sensitive
  std::string_view summary;  // one line for `talmora --help`
  CommandFn fn;
  Locking locking = Locking::whole_call;
};

}  // namespace talmora

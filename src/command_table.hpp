// The command table: every command the interface, browser mode and `talmora call` can run.
//
// A command is a plain function taking AppDb and its decoded arguments and returning a JSON value
// (records in declared field order, lists, a scalar, or null). Failures are CommandError texts.
// Each area module exports its rows; `commands()` joins them. dispatch() is the single entry:
// it finds the command, holds AppDb's mutex for the whole call, and turns every failure, also an
// unexpected one, into an error text. After a failure any transaction left open is rolled back,
// so the connection is always usable for the next call.
//
// Commands that read a file the user named (imports, restore, receipts, documents) are marked
// Locking::by_command: they open and read the file first and take AppDb's mutex themselves for
// their database work only, so a slow or hostile file never holds up every other call.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// All commands, in table order.
const std::vector<Command>& commands();
const Command* find_command(std::string_view name);

struct CallResult {
  bool ok;
  Json value;  // the result on success, the error text (a JSON string) on failure
};

// Runs one command call. Never throws.
CallResult dispatch(AppDb& app, std::string_view name, const Json& args);
// Same, with the arguments as JSON text (what the bridges receive). Text that does not parse or
// is not an object is refused with a clear error.
CallResult dispatch_text(AppDb& app, std::string_view name, std::string_view args_json);

// "Unbekannter Befehl: `x`" plus a suggestion when a known name is close.
std::string unknown_command_text(std::string_view name);

}  // namespace talmora

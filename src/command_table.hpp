// The command table: every command the interface, browser mode and `talmora call` can run.
//
// A command is a plain function taking AppDb and its decoded arguments and returning a JSON value
// (records in declared field order, lists, a scalar, or null), or, for record lists, the JSON text
// written straight from the statement (JsonText): the front ends send that text as it is, so a
// large list is never built as JSON objects first. Failures are CommandError texts.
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
#include "core/json_writer.hpp"

namespace talmora {

using CommandFn = Json (*)(AppDb& app, const Args& args);
using TextCommandFn = JsonText (*)(AppDb& app, const Args& args);

enum class Locking {
  whole_call,  // dispatch holds AppDb's mutex around the whole command
  by_command,  // the command locks AppDb's mutex itself, after its file work
};

struct Command {
  Command(std::string_view name, std::string_view summary, CommandFn fn,
          Locking locking = Locking::whole_call)
      : name(name), summary(summary), fn(fn), locking(locking) {}
  Command(std::string_view name, std::string_view summary, TextCommandFn text_fn,
          Locking locking = Locking::whole_call)
      : name(name), summary(summary), text_fn(text_fn), locking(locking) {}

  std::string_view name;     // exact, case-sensitive
  std::string_view summary;  // one line for `talmora --help`
  CommandFn fn = nullptr;    // exactly one of fn and text_fn is set
  TextCommandFn text_fn = nullptr;
  Locking locking = Locking::whole_call;
};

// All commands, in table order.
const std::vector<Command>& commands();
const Command* find_command(std::string_view name);

struct CallResult {
  bool ok;
  Json value;  // the result on success, the error text (a JSON string) on failure
};

// The result as the front ends send it.
struct EncodedResult {
  bool ok;
  std::string text;  // the result as JSON text on success, the plain error text on failure
};

// Runs one command call. Never throws. A command that writes its result as text has it parsed
// here; the front ends use dispatch_encoded() instead and pass the text on unparsed.
CallResult dispatch(AppDb& app, std::string_view name, const Json& args);
EncodedResult dispatch_encoded(AppDb& app, std::string_view name, const Json& args);
// Same, with the arguments as JSON text (what the command line receives). Text that does not
// parse or is not an object is refused with a clear error.
CallResult dispatch_text(AppDb& app, std::string_view name, std::string_view args_json);
EncodedResult dispatch_text_encoded(AppDb& app, std::string_view name, std::string_view args_json);

// "Unbekannter Befehl: `x`" plus a suggestion when a known name is close.
std::string unknown_command_text(std::string_view name);

}  // namespace talmora

// One row of the command table: a command's name, its one-line summary and its function.
//
// A command is a plain function taking AppDb and its decoded arguments and returning a JSON value
// (records in declared field order, lists, a scalar, or null), or, for record lists, the JSON text
// written straight from the statement (JsonText): the front ends send that text as it is, so a
// large list is never built as JSON objects first. Failures are CommandError texts.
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

}  // namespace talmora

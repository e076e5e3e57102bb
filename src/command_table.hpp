// The command table: every command the interface, browser mode and `talmora call` can run.
//
// Each area module exports its rows (a Command per command, command.hpp); `commands()` joins
// them. dispatch() is the single entry: it finds the command, holds AppDb's mutex for the whole
// call (or leaves it to a Locking::by_command command), and turns every failure, also an
// unexpected one, into an error text with its kind (core/error.hpp). After a failure any
// transaction left open is rolled back, so the connection is always usable for the next call.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "core/error.hpp"

namespace talmora {

// All commands, in table order.
const std::vector<Command>& commands();
const Command* find_command(std::string_view name);

struct CallResult {
  bool ok;
  Json value;  // the result on success, the error text (a JSON string) on failure
  ErrorKind kind = ErrorKind::general;  // what failed; meaningless on success
};

// The result as the front ends send it.
struct EncodedResult {
  bool ok;
  std::string text;  // the result as JSON text on success, the plain error text on failure
  ErrorKind kind = ErrorKind::general;  // what failed; meaningless on success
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

// The bridge between the interface and the program: one call is a name and a JSON object of
// arguments, answered with {"ok":true,"value":...} or
// {"ok":false,"error":"<text>","kind":"<kind>"}, the kind one of error_kind_name()'s names
// (core/error.hpp).
//
// Names starting with "plugin:" are served by the shell itself (dialogs, opening with the default
// program); every other name goes to the command table. The window and browser mode both come
// through here, so they behave alike.
#pragma once

#include <string>
#include <string_view>

#include "app_db.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "shell/desktop.hpp"

namespace talmora::shell {

// Runs one call and returns the reply as JSON text, ready to send. Never throws.
std::string invoke_text(AppDb& app, Desktop& desktop, std::string_view name, const Json& args);
// The same reply parsed.
Json invoke(AppDb& app, Desktop& desktop, std::string_view name, const Json& args);

// Same, for a message {"name": "...", "args": {...}} as JSON text. A message that does not parse
// or lacks a name is answered with an error reply.
std::string invoke_message(AppDb& app, Desktop& desktop, std::string_view message);
std::string invoke_message(AppDb& app, Desktop& desktop, const Json& message);

// Checks what `plugin:shell|open` was given and turns it into a URI for the default program:
// http, https, mailto and tel addresses pass as they are; a file: URI or an absolute path must
// name an existing file or folder. Anything else throws CommandError with a German text.
std::string open_target_uri(const std::string& path);

// Checks what `plugin:shell|mail` was given: a mailto: address (a draft for the default mail
// program) and nothing else, without control characters and not longer than a mail program takes.
// Anything else throws CommandError with a German text.
std::string mail_target_uri(const std::string& url);
inline constexpr size_t kMaxMailUriLength = 8000;

// True for addresses the window hands to the default program instead of showing them itself.
bool is_external_address(std::string_view uri);

// The error text for a request body that is not JSON.
std::string invalid_json_text(const std::exception& parse_error);

Json ok_reply(Json value);
Json error_reply(const std::string& text, ErrorKind kind);
// The replies as text.
std::string reply_text(const Json& reply);
std::string error_reply_text(const std::string& text, ErrorKind kind);

}  // namespace talmora::shell

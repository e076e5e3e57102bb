// Running browser mode until the user ends it, shared by every platform layer.
#pragma once

#include <functional>
#include <ostream>

#include "app_db.hpp"
#include "shell/browser_server.hpp"
#include "shell/shell.hpp"

namespace talmora::shell {

// Prints how to reach browser mode (the address with its key) on `out`.
void print_address(std::ostream& out, const BrowserServer& server);

// Serves without a screen: binds, prints the address, and serves until SIGINT or SIGTERM.
// Returns the exit code; a port that cannot be bound is reported on `err`.
int serve_headless(AppDb& app, const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace talmora::shell

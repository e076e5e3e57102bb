// Running browser mode until the user ends it, shared by every platform layer.
#pragma once

#include <functional>
#include <ostream>

#include "app_db.hpp"
#include "shell/browser_server.hpp"
#include "shell/desktop.hpp"
#include "shell/shell.hpp"

namespace talmora::shell {

// Prints how to reach browser mode (an address with a new one-time code) on `out`.
void print_address(std::ostream& out, BrowserServer& server);

// Binds, prints the address, calls `started` with the address, and serves until SIGINT or
// SIGTERM; dialogs go to `desktop`. `stopping` runs on the signal, before the server stops: it
// must end any dialog a request is waiting for. Returns the exit code; a port that cannot be
// bound is reported on `err`.
int serve(AppDb& app, const ServeOptions& options, Desktop& desktop, std::ostream& out,
          std::ostream& err, const std::function<void(const std::string&)>& started = {},
          const std::function<void()>& stopping = {});

// serve() without a screen.
int serve_headless(AppDb& app, const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace talmora::shell

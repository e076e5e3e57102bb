// The platform shell: the program window and browser mode.
//
// Everything here is implemented by the platform layer (src/shell/gtk/ on Linux); a Windows layer
// replaces those files and keeps this interface, the bridge and the HTTP server.
#pragma once

#include "app_db.hpp"

namespace talmora::shell {

struct ServeOptions {
  int port = 0;              // 0: a free port chosen by the system
  bool open_browser = true;  // open the default browser on the address when a screen exists
};

// True when a screen can be used (the platform's display connection can be opened). Only the
// first call probes; later calls answer the same.
bool display_available();

// Opens the program window and runs until it is closed. Returns the exit code; a window that
// cannot be started prints "Fehler beim Starten der Anwendung: <cause>" and returns non-zero.
int run_window(AppDb& app);

// Serves the interface on 127.0.0.1 until Ctrl+C or SIGTERM. With a screen the file dialogs and
// message boxes are native ones; without, they answer as HeadlessDesktop does.
int run_browser_mode(AppDb& app, const ServeOptions& options);

}  // namespace talmora::shell

// The platform shell: the program window and browser mode.
//
// Everything here is implemented by the platform layer (src/shell/gtk/ on Linux); a Windows layer
// replaces that folder and keeps this interface, the bridge and the HTTP server.
//
// The command line must not pay for the window: the platform layer loads its window and dialog
// libraries only when a window or a native dialog is really shown.
#pragma once

#include <iosfwd>
#include <memory>

#include "app_db.hpp"

namespace talmora::shell {

struct ServeOptions {
  int port = 0;              // 0: a free port chosen by the system
  bool open_browser = true;  // open the default browser on the address when a screen exists
};

// Opens the database; on failure writes the German start-up message to `err` and returns null.
// The window calls it only once it knows it is the one window of the data folder.
using AppOpener = std::unique_ptr<AppDb> (*)(std::ostream& err);

// What run_window returns when no screen can be opened; the caller then serves browser mode.
inline constexpr int kNoScreen = -1;

// True when the environment names a screen (the platform's display variables). Cheap: it loads
// nothing; whether the screen really opens shows when a window or dialog is started.
bool screen_named();

// Opens the program window and runs until it is closed. When the data folder has its window open
// already, that window is brought to the front and 0 returned. Start-up failures are shown in a
// message box and on stderr. Returns the exit code, or kNoScreen.
int run_window(AppOpener open_app);

// Serves the interface on 127.0.0.1 until Ctrl+C or SIGTERM. With a screen the file dialogs and
// message boxes are native ones; without, they answer as HeadlessDesktop does.
int run_browser_mode(AppDb& app, const ServeOptions& options);

}  // namespace talmora::shell

// The Windows platform layer until the window (WebView2) exists: the program serves browser mode
// and the user opens the printed address; file dialogs answer as in browser mode without a
// screen.
#include "shell/shell.hpp"

#include <iostream>

#include "shell/serve.hpp"

namespace talmora::shell {

bool screen_named() {
  return false;
}

int run_window(AppOpener) {
  return kNoScreen;
}

int run_browser_mode(AppDb& app, const ServeOptions& options) {
  return serve_headless(app, options, std::cout, std::cerr);
}

}  // namespace talmora::shell

// What module.cpp hands to the executable (see module_api.hpp).
#pragma once

#include "shell/gtk/module_api.hpp"

namespace talmora::shell {

// The window of shell.hpp's run_window.
int run_gtk_window(AppOpener open_app);
// Browser mode's native dialogs.
ScreenDesktop* new_screen_desktop();

}  // namespace talmora::shell

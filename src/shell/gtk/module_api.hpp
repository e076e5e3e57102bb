// The seam between the `talmora` executable and its GTK module (talmora-gtk.so).
//
// GTK 3 and WebKitGTK cost a command-line call about 50 ms and 45 MB just by being linked, so
// they live in a module that the executable loads (dlopen) only when a window or a native dialog
// is shown. The module resolves the program's own functions (bridge, assets, data folder) from
// the executable, which exports them; both are built together, and kModuleAbi guards against
// pairing an executable with a module of another build.
#pragma once

#include "shell/desktop.hpp"
#include "shell/shell.hpp"

namespace talmora::shell {

inline constexpr int kModuleAbi = 1;
inline constexpr const char* kModuleFile = "talmora-gtk.so";
inline constexpr const char* kModuleEntry = "talmora_gtk_module";

// Native dialogs for browser mode, run on a GTK thread of their own that is started by the first
// dialog (opening addresses needs none).
class ScreenDesktop : public Desktop {
 public:
  // Before the program ends: answers every open dialog with "cancel" and ends the GTK thread.
  virtual void shut_down() = 0;
};

struct GtkModule {
  int abi;  // kModuleAbi of the module's build
  int (*run_window)(AppOpener open_app);
  ScreenDesktop* (*new_desktop)();  // the caller deletes it
};

}  // namespace talmora::shell

// The module's one exported symbol, of type `const GtkModule* ()`.
extern "C" const talmora::shell::GtkModule* talmora_gtk_module();

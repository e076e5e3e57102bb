// The module's entry: what the executable looks up after loading talmora-gtk.so. Everything else
// in the module is hidden, so its functions never bind to the executable's of the same name.
#include "shell/gtk/module/entries.hpp"

extern "C" __attribute__((visibility("default"))) const talmora::shell::GtkModule*
talmora_gtk_module() {
  static const talmora::shell::GtkModule module{talmora::shell::kModuleAbi,
                                                talmora::shell::run_gtk_window,
                                                talmora::shell::new_screen_desktop};
  return &module;
}

/*
 * Adds the icons folder beside the executable, found through /proc/self/exe, to the default
 * theme's search path when it holds hicolor; otherwise nothing changes.
 */
#include "shell/gtk/module/icon.hpp"

#include <gtk/gtk.h>

#include <filesystem>

namespace talmora::shell {

void use_bundled_icons() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  auto icons = exe.parent_path() / "icons";
  if (std::filesystem::is_directory(icons / "hicolor", ec)) {
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icons.c_str());
  }
}

}  // namespace talmora::shell

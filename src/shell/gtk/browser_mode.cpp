// Browser mode on a desktop with a screen: native dialogs for the calls of the browser page, and
// the default browser opened on the address.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "shell/browser_server.hpp"
#include "shell/gtk/gtk_desktop.hpp"
#include "shell/serve.hpp"
#include "shell/shell.hpp"

namespace talmora::shell {

namespace {

// Queued by the serving thread; removing the source after one run quits the loop once.
gboolean quit_main(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// Stays installed, so every SIGINT or SIGTERM quits the loop until the sources are removed after
// gtk_main returns.
gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool display_available() {
  // Decided once per process: GTK is initialised only when DISPLAY or WAYLAND_DISPLAY is
  // non-empty, and a failed gtk_init_check counts as no screen.
  static const bool available = [] {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
    return gtk_init_check(nullptr, nullptr) == TRUE;
  }();
  return available;
}

int run_browser_mode(AppDb& app, const ServeOptions& options) {
  if (!display_available()) return serve_headless(app, options, std::cout, std::cerr);

  GtkDesktop desktop(nullptr);
  BrowserServer server(app, desktop, make_key());
  try {
    server.bind(options.port);
  } catch (const std::exception& e) {
    std::cerr << "Fehler beim Starten der Anwendung: " << e.what() << std::endl;
    return 1;
  }
  print_address(std::cout, server);

  bool failed = false;
  // Serving runs beside gtk_main so dialogs can be shown; on failure it quits the loop through an
  // idle source on the main context rather than calling GTK from this thread.
  std::thread serving([&] {
    failed = !server.run();
    if (failed) g_idle_add(quit_main, nullptr);
  });
  guint sigint = g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  guint sigterm = g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  if (options.open_browser) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(server.address().c_str(), nullptr, &error)) {
      std::cerr << "Der Browser konnte nicht geöffnet werden ("
                << (error ? error->message : "unbekannter Fehler")
                << "). Bitte die Adresse oben selbst öffnen." << std::endl;
      if (error) g_error_free(error);
    }
  }
  gtk_main();
  g_source_remove(sigint);
  g_source_remove(sigterm);
  // Order matters: the desktop is shut down before the server stops, so waiting dialog calls fail
  // instead of blocking, and failed is read only after join.
  desktop.shut_down();
  server.stop();
  serving.join();
  if (failed) {
    std::cerr << "Fehler beim Starten der Anwendung: der Browser-Modus wurde unerwartet beendet"
              << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace talmora::shell

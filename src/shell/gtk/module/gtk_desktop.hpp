// Native GTK dialogs and the desktop's default programs.
//
// GTK may only be used on the thread running its main loop. In the window every call arrives
// there; in browser mode calls arrive on HTTP worker threads and are handed to the main loop,
// while the worker waits for the user's answer.
#pragma once

#include <gtk/gtk.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/desktop.hpp"

namespace talmora::shell {

class GtkDesktop : public Desktop {
 public:
  // Must be created on the GTK main thread. `parent` (may be null) owns the dialogs.
  explicit GtkDesktop(GtkWindow* parent);

  Json open_file(const OpenDialog& dialog) override;
  std::optional<std::string> save_file(const SaveDialog& dialog) override;
  void message(const std::string& title, const std::string& text) override;
  bool confirm(const std::string& title, const std::string& text) override;
  void open_uri(const std::string& uri) override;

  // Before the program ends (main thread only): answers every open dialog with "cancel" (a
  // dialog runs its own loop, which quitting the main loop does not end), and from now on calls
  // fail at once instead of opening a dialog or waiting for a loop that no longer runs.
  void shut_down();

 private:
  // Runs `fn` on the main thread and waits for it; exceptions travel back to the caller.
  void on_main(const std::function<void()>& fn);

  // Runs a dialog's own loop, registered meanwhile for shut_down().
  int run_dialog(GtkDialog* dialog);
  int run_dialog(GtkNativeDialog* dialog);

  GtkWindow* parent_;
  std::vector<GObject*> open_dialogs_;  // main thread only
  std::thread::id main_thread_;
  std::mutex mutex_;
  // Browser mode: one dialog at a time. Dialogs run nested loops, so a second one opened over the
  // first would hold the first's answer back until the second was closed.
  std::mutex one_dialog_;
  std::condition_variable done_;
  bool shutting_down_ = false;
};

}  // namespace talmora::shell

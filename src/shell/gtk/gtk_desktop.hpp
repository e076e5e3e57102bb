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

  // After the main loop has ended: calls still waiting for it fail instead of waiting forever.
  void shut_down();

 private:
  // Runs `fn` on the main thread and waits for it; exceptions travel back to the caller.
  void on_main(const std::function<void()>& fn);

  GtkWindow* parent_;
  std::thread::id main_thread_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool shutting_down_ = false;
};

}  // namespace talmora::shell

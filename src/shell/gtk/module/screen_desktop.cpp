// Browser mode's native dialogs. Requests arrive on HTTP worker threads while the executable's
// main thread waits for a stop signal, so GTK gets a thread of its own: started by the first
// dialog, it opens the screen and runs the main loop that GtkDesktop hands every dialog to.
#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/error.hpp"
#include "shell/gtk/module/entries.hpp"
#include "shell/gtk/module/gtk_desktop.hpp"

namespace talmora::shell {

namespace {

class ThreadedGtkDesktop : public ScreenDesktop {
 public:
  ~ThreadedGtkDesktop() override { shut_down(); }

  Json open_file(const OpenDialog& d) override { return dialogs().open_file(d); }
  std::optional<std::string> save_file(const SaveDialog& d) override {
    return dialogs().save_file(d);
  }
  void message(const std::string& title, const std::string& text) override {
    dialogs().message(title, text);
  }
  bool confirm(const std::string& title, const std::string& text) override {
    return dialogs().confirm(title, text);
  }
  // The default program is started through GIO: no screen connection or main loop needed.
  void open_uri(const std::string& uri) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      std::string text = error ? error->message : "unbekannter Fehler";
      if (error) g_error_free(error);
      throw CommandError("Konnte nicht geöffnet werden: " + text);
    }
  }

  void shut_down() override {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    if (!thread_.joinable()) return;
    if (gtk_) {
      g_main_context_invoke(
          nullptr,
          [](gpointer gtk) -> gboolean {
            static_cast<GtkDesktop*>(gtk)->shut_down();
            gtk_main_quit();
            return G_SOURCE_REMOVE;
          },
          gtk_.get());
    }
    lock.unlock();
    thread_.join();
  }

 private:
  // The GTK dialogs, starting the GTK thread on first use; headless answers when the screen
  // cannot be opened.
  Desktop& dialogs() {
    std::unique_lock lock(mutex_);
    if (stopped_) throw CommandError("Talmora wird beendet");
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { run_gtk(); });
      ready_.wait(lock, [&] { return started_; });
    }
    if (gtk_) return *gtk_;
    return headless_;
  }

  void run_gtk() {
    bool screen = gtk_init_check(nullptr, nullptr) == TRUE;
    {
      std::lock_guard lock(mutex_);
      // Created here: GtkDesktop belongs to the thread that runs the main loop. It stays until
      // this object goes, since request threads may still hold it after the loop has ended.
      if (screen) gtk_ = std::make_unique<GtkDesktop>(nullptr);
      started_ = true;
      ready_.notify_all();
    }
    if (screen) gtk_main();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::thread thread_;
  bool started_ = false;
  bool stopped_ = false;
  std::unique_ptr<GtkDesktop> gtk_;  // set by the GTK thread when the screen opened
  HeadlessDesktop headless_;
};

}  // namespace

ScreenDesktop* new_screen_desktop() {
  return new ThreadedGtkDesktop();
}

}  // namespace talmora::shell

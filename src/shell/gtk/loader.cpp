// The Linux platform layer as the executable sees it: no GTK here. The window, and browser mode's
// native dialogs, come from the module talmora-gtk.so, loaded on first use (module_api.hpp).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "core/error.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/files.hpp"
#include "shell/desktop.hpp"
#include "shell/gtk/module_api.hpp"
#include "shell/serve.hpp"
#include "shell/shell.hpp"
#include "shell/start_trace.hpp"

namespace talmora::shell {

namespace {

namespace fs = std::filesystem;

// Where the module lies: beside the executable in the build folder, in the package's library
// folder (TALMORA_MODULE_RELDIR, relative to the installed executable) once installed. Only
// these two places are tried, never a search path.
std::vector<fs::path> module_candidates() {
  fs::path exe = platform::own_executable();
  if (exe.empty()) return {};
  fs::path dir = exe.parent_path();
  return {dir / kModuleFile, (dir / TALMORA_MODULE_RELDIR / kModuleFile).lexically_normal()};
}

// The module, loaded once; null after reporting why it cannot be loaded.
const GtkModule* load_module(std::ostream& err) {
  static std::mutex mutex;
  static const GtkModule* module = nullptr;
  static std::string failure;
  std::lock_guard lock(mutex);
  if (module) return module;
  if (failure.empty()) {
    std::error_code ec;
    fs::path found;
    for (const auto& p : module_candidates()) {
      if (fs::is_regular_file(p, ec)) {
        found = p;
        break;
      }
    }
    if (found.empty()) {
      failure = std::string("die Bildschirmbibliothek ") + kModuleFile + " fehlt";
    } else if (auto library = platform::DynamicLibrary::open(found, failure)) {
      auto entry = reinterpret_cast<const GtkModule* (*)()>(library->symbol(kModuleEntry));
      const GtkModule* m = entry ? entry() : nullptr;
      if (m && m->abi == kModuleAbi) {
        module = m;
        return module;
      }
      failure = found.string() + " gehört zu einer anderen Version von Talmora";
    }
  }
  err << "Fehler beim Starten der Anwendung: " << failure << std::endl;
  return nullptr;
}

// Browser mode's dialogs: native ones from the module once the first is asked for, as
// HeadlessDesktop when the module cannot be loaded.
class LazyDesktop : public Desktop {
 public:
  Json open_file(const OpenDialog& d) override { return target().open_file(d); }
  std::optional<std::string> save_file(const SaveDialog& d) override {
    return target().save_file(d);
  }
  void message(const std::string& title, const std::string& text) override {
    target().message(title, text);
  }
  bool confirm(const std::string& title, const std::string& text) override {
    return target().confirm(title, text);
  }
  void open_uri(const std::string& uri) override { target().open_uri(uri); }

  void shut_down() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (screen_) screen_->shut_down();
  }

 private:
  Desktop& target() {
    std::lock_guard lock(mutex_);
    if (!tried_ && !stopped_) {
      tried_ = true;
      if (const GtkModule* m = load_module(std::cerr)) screen_.reset(m->new_desktop());
    }
    if (screen_) return *screen_;
    return headless_;
  }

  std::mutex mutex_;
  bool tried_ = false;
  bool stopped_ = false;
  std::unique_ptr<ScreenDesktop> screen_;
  HeadlessDesktop headless_;
};

}  // namespace

bool screen_named() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

int run_window(AppOpener open_app) {
  const GtkModule* m = load_module(std::cerr);
  if (!m) return 1;
  trace_start("GTK module and its libraries loaded");
  return m->run_window(open_app);
}

int run_browser_mode(AppDb& app, const ServeOptions& options) {
  if (!screen_named()) return serve_headless(app, options, std::cout, std::cerr);
  LazyDesktop desktop;
  auto open_browser = [&](const std::string& address) {
    if (!options.open_browser) return;
    try {
      desktop.open_uri(address);
    } catch (const CommandError& e) {
      std::cerr << "Der Browser konnte nicht geöffnet werden (" << e.what()
                << "). Bitte die Adresse oben selbst öffnen." << std::endl;
    }
  };
  return serve(app, options, desktop, std::cout, std::cerr, open_browser,
               [&] { desktop.shut_down(); });
}

}  // namespace talmora::shell

// The Windows platform layer. The program window is Microsoft Edge in app mode (an app window
// without address bar or tabs, with a profile of its own in the data folder) showing browser mode
// on 127.0.0.1; where Edge is missing, the default browser. The start logic is plain code in
// shell/app_window.*; the system calls are in platform/desktop_windows.hpp. A WebView2 window can
// replace this file later behind the same interface (shell/shell.hpp).
//
// One instance per data folder: a named mutex. A second start sets the first one's event, which
// brings its window to the front (or opens the address again), and ends.
#include "shell/shell.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/error.hpp"
#include "platform/data_dir.hpp"
#include "platform/desktop_windows.hpp"
#include "shell/app_window.hpp"
#include "shell/browser_server.hpp"
#include "shell/serve.hpp"
#include "shell/window_state.hpp"
#include "shell/windows/windows_desktop.hpp"

namespace talmora::shell {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string utf8(const fs::path& p) {
  auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

// The browser for the app window: TALMORA_APP_BROWSER when it names a program (another
// Chromium-based browser, or the tests' stand-in), else Edge where the system says it is.
std::optional<std::string> app_browser() {
  if (auto chosen = platform::environment("TALMORA_APP_BROWSER")) {
    if (platform::is_file(*chosen)) return chosen;
  }
  EdgeSearch search;
  search.app_path_user = platform::app_path(false, "msedge.exe");
  search.app_path_machine = platform::app_path(true, "msedge.exe");
  search.program_files_x86 = platform::environment("ProgramFiles(x86)");
  search.program_files = platform::environment("ProgramFiles");
  search.local_app_data = platform::environment("LOCALAPPDATA");
  return find_edge(search, [](const std::string& p) { return platform::is_file(p); });
}

WindowState remembered_state(const fs::path& data_dir) {
  std::ifstream in(data_dir / kWindowStateFile, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  std::vector<ScreenArea> areas;
  for (const auto& s : platform::screens()) areas.push_back({s.x, s.y, s.width, s.height});
  WindowState state = parse_window_state(text.str());
  return areas.empty() ? state : fit_to_screens(state, areas);
}

void remember_state(const fs::path& data_dir, const platform::WindowPlace& place) {
  WindowState state;
  state.width = place.width;
  state.height = place.height;
  state.x = place.x;
  state.y = place.y;
  state.maximized = place.maximized;
  // Through the parser: a size out of bounds is held within them as at reading.
  state = parse_window_state(format_window_state(state));
  std::ofstream out(data_dir / kWindowStateFile, std::ios::binary | std::ios::trunc);
  out << format_window_state(state);
}

// A browser process that ends this soon after its start handed the address to one already
// running (Edge with the same profile) instead of opening a window itself.
constexpr auto kHandedOver = 4s;

// A second start: hands over to the running instance. The first may still be starting (its event
// not made yet), so it is asked for a few seconds.
int hand_over(const std::string& event) {
  for (int i = 0; i < 50; ++i) {
    if (platform::request_show(event)) return 0;
    std::this_thread::sleep_for(200ms);
  }
  return 0;
}

struct Window {
  fs::path data_dir;
  std::string data_text;
  BrowserServer& server;
  std::optional<std::string> browser;
  std::unique_ptr<platform::WatchedProcess> process;  // the browser showing the app window

  // Opens a new app window (or a browser tab) on a fresh address; false when nothing opened.
  bool open(std::unique_ptr<platform::WatchedProcess>* keep) {
    std::string address = server.new_address();
    if (browser) {
      std::string error;
      auto args = edge_app_arguments(address, data_text, remembered_state(data_dir));
      auto started = platform::start_process(*browser, windows_command_line(*browser, args), error);
      if (started) {
        if (keep) *keep = std::move(started);
        return true;
      }
      std::cerr << "Edge konnte nicht gestartet werden: " << error << std::endl;
    }
    std::string error;
    if (platform::open_with_default(address, error)) return true;
    platform::error_box("Talmora",
                        "Der Browser konnte nicht geöffnet werden (" + error +
                            "). Talmora läuft; bitte diese Adresse im Browser öffnen:\n\n" +
                            server.new_address());
    return false;
  }

  void show_again() {
    if (process && platform::bring_main_window_forward(process->id())) return;
    std::unique_ptr<platform::WatchedProcess> another;
    open(&another);  // Edge with the same profile hands the address to its running window
  }
};

}  // namespace

bool screen_named() {
  return true;
}

int run_window(AppOpener open_app) {
  auto dir = app_data_dir();
  if (!dir) {
    platform::error_box("Talmora", "Konnte App-Datenverzeichnis nicht ermitteln");
    return 1;
  }
  std::error_code ec;
  fs::path data_dir = fs::weakly_canonical(fs::absolute(*dir, ec), ec);
  if (ec) data_dir = *dir;
  const std::string data_text = utf8(data_dir);
  auto instance = platform::take_instance_mutex(instance_mutex_name(data_text));
  if (!instance) return hand_over(instance_event_name(data_text));
  auto show_requests = platform::listen_for_show_requests(instance_event_name(data_text));

  std::ostringstream failure;
  auto app = open_app(failure);
  if (!app) {
    platform::error_box("Talmora", failure.str());
    return 1;
  }
  WindowsDesktop desktop;
  BrowserServer server(*app, desktop, make_key());
  try {
    server.bind(0);
  } catch (const std::exception& e) {
    platform::error_box("Talmora", std::string("Fehler beim Starten der Anwendung: ") + e.what());
    return 1;
  }
  IdleWatch watch(kIdleLimit);
  server.watch_activity(&watch);
  std::atomic<bool> failed = false;
  std::thread serving([&] {
    if (!server.run()) {
      failed = true;
      watch.stop();
    }
  });

  Window window{data_dir, data_text, server, app_browser(), nullptr};
  window.open(&window.process);
  std::atomic<bool> done = false;
  std::thread showing([&] {
    while (show_requests && !done) {
      if (show_requests->wait(500ms) && !done) window.show_again();
    }
  });

  if (window.process) {
    // The app window: the program ends with its browser process. Its place is noted while it is
    // open and kept for the next start; it carries the program's icon.
    auto started = std::chrono::steady_clock::now();
    std::optional<platform::WindowPlace> place;
    while (!window.process->wait(1s) && !failed) {
      if (auto p = platform::main_window_place(window.process->id())) place = p;
      platform::give_main_window_icon(window.process->id());
    }
    if (place) remember_state(data_dir, *place);
    // A browser that handed the address to one already running ends at once: the page's calls
    // then tell when it is closed.
    if (!place && std::chrono::steady_clock::now() - started < kHandedOver) watch.wait(1s);
  } else {
    // The default browser: the program ends once the page has stopped calling in.
    watch.wait(1s);
  }
  done = true;
  showing.join();
  watch.stop();
  // Commands still running finish (and finish their writes) before the server's workers end.
  server.stop();
  serving.join();
  return failed ? 1 : 0;
}

int run_browser_mode(AppDb& app, const ServeOptions& options) {
  WindowsDesktop desktop;
  auto open_browser = [&](const std::string& address) {
    if (!options.open_browser) return;
    try {
      desktop.open_uri(address);
    } catch (const CommandError& e) {
      std::cerr << "Der Browser konnte nicht geöffnet werden (" << e.what()
                << "). Bitte die Adresse oben selbst öffnen." << std::endl;
    }
  };
  return serve(app, options, desktop, std::cout, std::cerr, open_browser);
}

}  // namespace talmora::shell

// The program window on Windows, built from what every Windows has: browser mode on 127.0.0.1 and
// Microsoft Edge showing it as an app window (no address bar, no tabs), with a profile of its own
// inside the data folder. Where Edge is missing the default browser shows the page instead; the
// program then ends once the page has stopped calling in (IdleWatch).
//
// Everything here is plain logic without system calls, so it is tested on every system; the
// Windows layer (src/shell/windows/) asks the registry and the file system and starts the
// processes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop.hpp"
#include "shell/window_state.hpp"

namespace talmora::shell {

// The folder inside the data folder that holds Edge's profile for the app window (its cookies,
// cache and window placement), apart from the user's own Edge profile.
inline constexpr const char* kEdgeProfileFolder = "edge-profile";

// One argument quoted so that CommandLineToArgvW and the C runtime read it back unchanged: bare
// when it holds no blank, tab or double quote, else in double quotes with backslashes doubled
// before a quote and at the end. Works on UTF-8 text (the special characters are ASCII).
std::string quote_windows_argument(std::string_view arg);

// The program and its arguments as one command line for CreateProcessW.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// A Windows path joined with one more name, with exactly one backslash between them.
std::string join_windows_path(std::string_view folder, std::string_view name);

// Edge's arguments for the app window: the address as an app, the profile folder inside the data
// folder, the remembered size, and the remembered place when there is one.
std::vector<std::string> edge_app_arguments(const std::string& url, const std::string& data_dir,
                                            const WindowState& geometry);

// Where Edge may be, as the system tells it: the App Paths registry entries (the default value of
// ...\App Paths\msedge.exe, per user and per machine) and the folders from the environment.
struct EdgeSearch {
  std::optional<std::string> app_path_user;
  std::optional<std::string> app_path_machine;
  std::optional<std::string> program_files_x86;  // %ProgramFiles(x86)%
  std::optional<std::string> program_files;      // %ProgramFiles%
  std::optional<std::string> local_app_data;     // %LOCALAPPDATA% (a per-user Edge)
};

// The places to try, in order, without duplicates. A registry value counts only when it is an
// absolute path to a file named msedge.exe (quotes around it are dropped): whatever else stands
// there is not started.
std::vector<std::string> edge_candidates(const EdgeSearch& search);

// The first candidate that is a file, or nullopt (then the default browser is used).
std::optional<std::string> find_edge(const EdgeSearch& search,
                                     const std::function<bool(const std::string&)>& is_file);

// The name of the mutex that makes the program one instance per data folder: "Local\" (this
// user's session) and the application identifier with a hash of the folder's path, compared as
// Windows compares paths (case and the kind of slash do not matter, nor a trailing one).
std::string instance_mutex_name(std::string_view data_dir);
// The event a second start sets to ask the first to show its window again.
std::string instance_event_name(std::string_view data_dir);

// What a native file dialog is asked for, from the bridge's dialog calls: the filters as
// ("CSV-Datei", "*.csv;*.CSV") pairs ("*" alone is every file), the folder it opens in and the
// suggested name, both from `defaultPath`, and the extension added to a name typed without one.
struct NativeFileDialog {
  std::vector<std::pair<std::string, std::string>> filters;
  std::string title;
  std::string folder;
  std::string file_name;
  std::string default_extension;
  bool multiple = false;
  bool directory = false;
};
NativeFileDialog native_open_dialog(const OpenDialog& dialog);
NativeFileDialog native_save_dialog(const SaveDialog& dialog);

// When the page is shown by the default browser, nothing tells the program that the user has
// closed it. The page calls in regularly while it is open; the program ends when it has not
// called for `limit` and no command is running (a command always finishes its writes first).
class IdleWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit IdleWatch(
      std::chrono::milliseconds limit, Clock now = [] { return std::chrono::steady_clock::now(); });

  void contact();  // the page called in
  void call_started();
  void call_finished();  // also counts as contact
  // True when no command runs and the last contact (or the start) is `limit` ago or more.
  bool idle() const;
  // Waits until idle() or until stop(); true when idle. Checks at least every `poll`.
  bool wait(std::chrono::milliseconds poll);
  void stop();

 private:
  std::chrono::milliseconds limit_;
  Clock now_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point last_;
  int running_ = 0;
  bool stopped_ = false;
};

// A call running for the object's lifetime, told to `watch` (nothing without one).
class RunningCall {
 public:
  explicit RunningCall(IdleWatch* watch) : watch_(watch) {
    if (watch_) watch_->call_started();
  }
  ~RunningCall() {
    if (watch_) watch_->call_finished();
  }
  RunningCall(const RunningCall&) = delete;
  RunningCall& operator=(const RunningCall&) = delete;

 private:
  IdleWatch* watch_;
};

// How long the page shown by the default browser may stay silent before the program ends. The
// page calls in (plugin:app|alive) every 15 seconds while it is open.
inline constexpr std::chrono::seconds kIdleLimit{60};

}  // namespace talmora::shell

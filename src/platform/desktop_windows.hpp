// What the Windows program window needs from the system: starting and watching the browser that
// shows the interface, the App Paths registry entries and the environment, opening an address
// with the default program, the one-instance mutex and the event a second start sets, the
// browser window's placement and icon, the screens, and the native file dialogs and message boxes.
//
// Windows only: the Linux window is the GTK module (src/shell/gtk/), which has its own. All text
// is UTF-8.
#pragma once

#ifdef _WIN32

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talmora::platform {

// A process the program started; the object holds its handle (closing it leaves the process).
class WatchedProcess {
 public:
  virtual ~WatchedProcess() = default;
  // Waits at most `timeout`; true once the process has ended.
  virtual bool wait(std::chrono::milliseconds timeout) = 0;
  virtual unsigned long id() const = 0;
};

// Starts `program` with the whole `command_line` (program included, quoted for Windows). Null,
// with the system's reason in `error`, when it cannot be started.
std::unique_ptr<WatchedProcess> start_process(const std::string& program,
                                              const std::string& command_line, std::string& error);

// The default value of ...\CurrentVersion\App Paths\<exe> under HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE; nullopt when there is none.
std::optional<std::string> app_path(bool per_machine, const std::string& exe);
// An environment variable; nullopt when unset or empty.
std::optional<std::string> environment(const std::string& name);
bool is_file(const std::string& path);

// Opens an address or file with its default program (ShellExecuteW). False, with the system's
// reason in `error`, when that fails.
bool open_with_default(const std::string& target, std::string& error);

// A named mutex held as long as the object lives. Null when another process holds it already.
class InstanceMutex {
 public:
  virtual ~InstanceMutex() = default;
};
std::unique_ptr<InstanceMutex> take_instance_mutex(const std::string& name);

// An auto-reset named event: the first instance waits on it, a second start sets it.
class ShowRequests {
 public:
  virtual ~ShowRequests() = default;
  // True when a request came within `timeout`.
  virtual bool wait(std::chrono::milliseconds timeout) = 0;
};
std::unique_ptr<ShowRequests> listen_for_show_requests(const std::string& name);
// Sets the event of a running instance and lets it take the foreground; false when none listens.
bool request_show(const std::string& name);

// A top-level window's place, in the desktop's logical pixels.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;  // the window when not maximised
  bool maximized = false;
};
// The main window of process `pid` (visible, not owned by another); nullopt while it has none.
std::optional<WindowPlace> main_window_place(unsigned long pid);
// Gives that window the program's own icon (its resource 1), once; true when it has it now.
bool give_main_window_icon(unsigned long pid);
// Brings that window to the front (restored when minimised); false when it has none.
bool bring_main_window_forward(unsigned long pid);

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The work areas of all screens.
std::vector<ScreenRect> screens();

// --- native dialogs (the common item dialogs and MessageBoxW) ------------------------------------
struct DialogFilter {
  std::string name;
  std::string patterns;  // "*.csv;*.xlsx"
};
struct FileDialogRequest {
  std::vector<DialogFilter> filters;
  std::string title;
  std::string folder;             // where it opens; empty: the dialog's own choice
  std::string file_name;          // the suggested name (save)
  std::string default_extension;  // without dot (save), added when the user types none
  bool multiple = false;
  bool directory = false;
};
// The chosen paths (one for save); nullopt when the user cancels. Throws std::runtime_error when
// the dialog cannot be shown.
std::optional<std::vector<std::string>> open_file_dialog(const FileDialogRequest& request);
std::optional<std::string> save_file_dialog(const FileDialogRequest& request);
void message_box(const std::string& title, const std::string& text);
bool confirm_box(const std::string& title, const std::string& text);
// A start-up failure, shown where no console is.
void error_box(const std::string& title, const std::string& text);

}  // namespace talmora::platform

#endif

// The Windows side of desktop_windows.hpp without the dialogs: processes, the registry, the
// default program, the one-instance mutex and event, the browser window's place and icon, screens.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/desktop_windows.hpp"

#include <filesystem>

#include "platform/text.hpp"

namespace talmora::platform {

namespace {

// A non-copyable owner of one Win32 handle, closed in the destructor; null and
// INVALID_HANDLE_VALUE mean that none is held.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Keeps the process handle open, so waiting still works after the process has exited.
class Process : public WatchedProcess {
 public:
  Process(HANDLE h, DWORD id) : handle_(h), id_(id) {}
  bool wait(std::chrono::milliseconds timeout) override {
    // Only WAIT_OBJECT_0 counts as ended; a timeout and a failed wait both give false.
    return WaitForSingleObject(handle_.h, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
  }
  unsigned long id() const override { return id_; }

 private:
  Handle handle_;
  DWORD id_;
};

// Holds the named mutex's handle; the name stays taken for as long as this object lives.
class Mutex : public InstanceMutex {
 public:
  explicit Mutex(HANDLE h) : handle_(h) {}

 private:
  Handle handle_;
};

// The event is auto-reset, so each successful wait consumes one SetEvent made by request_show.
class Event : public ShowRequests {
 public:
  explicit Event(HANDLE h) : handle_(h) {}
  bool wait(std::chrono::milliseconds timeout) override {
    return WaitForSingleObject(handle_.h, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
  }

 private:
  Handle handle_;
};

// The state handed to the EnumWindows callback through its LPARAM.
struct Search {
  DWORD pid;
  HWND found = nullptr;
};

// The process's first visible top-level window that no other window owns.
HWND main_window(unsigned long pid) {
  Search search{static_cast<DWORD>(pid)};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // Returning FALSE stops EnumWindows at the first match, so found holds the first fitting
        // window the enumeration reaches.
        if (owner != s->pid || !IsWindowVisible(w) || GetWindow(w, GW_OWNER)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::unique_ptr<WatchedProcess> start_process(const std::string& program,
                                              const std::string& command_line, std::string& error) {
  std::wstring exe = widen(program);
  std::wstring line = widen(command_line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // With handle inheritance off, the started program gets none of this process's handles.
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    error = windows_error_text(GetLastError());
    return nullptr;
  }
  // The thread handle is not needed and is closed at once; the process handle passes to the
  // Process object.
  CloseHandle(pi.hThread);
  return std::make_unique<Process>(pi.hProcess, pi.dwProcessId);
}

std::optional<std::string> app_path(bool per_machine, const std::string& exe) {
  std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + widen(exe);
  wchar_t buf[4096];
  // size is in bytes and, on success, includes the terminating null: a five-letter path gives 12
  // bytes.
  DWORD size = sizeof buf;
  // Without RRF_NOEXPAND, RegGetValueW expands environment variables in a REG_EXPAND_SZ value.
  LSTATUS rc = RegGetValueW(per_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.c_str(),
                            nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, buf, &size);
  if (rc != ERROR_SUCCESS || size < sizeof(wchar_t)) return std::nullopt;
  // The terminating null is dropped: 12 bytes give 12 / 2 - 1 = 5 characters.
  std::string value = narrow(std::wstring(buf, size / sizeof(wchar_t) - 1));
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> environment(const std::string& name) {
  std::wstring wname = widen(name);
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(wname.c_str(), buf, 32768);
  // A result of 32768 or more is the buffer size that would have been needed; 0 means the variable
  // is unset or has an empty value.
  if (n == 0 || n >= 32768) return std::nullopt;
  return narrow(std::wstring(buf, n));
}

bool is_file(const std::string& path) {
  std::error_code ec;
  // Errors such as a missing path turn into false through ec instead of an exception.
  return std::filesystem::is_regular_file(std::filesystem::path(widen(path)), ec);
}

bool open_with_default(const std::string& target, std::string& error) {
  std::wstring w = widen(target);
  HINSTANCE r = ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW signals success with a value above 32; smaller values are error codes.
  if (reinterpret_cast<INT_PTR>(r) > 32) return true;
  error = windows_error_text(GetLastError());
  return false;
}

std::unique_ptr<InstanceMutex> take_instance_mutex(const std::string& name) {
  std::wstring w = widen(name);
  HANDLE h = CreateMutexW(nullptr, TRUE, w.c_str());
  // GetLastError is read right after CreateMutexW, because it tells whether the mutex already
  // existed even when a handle came back.
  DWORD err = GetLastError();
  if (!h) return nullptr;
  // Another instance holds the name: the handle is closed, and nullptr tells the caller it is not
  // the first instance.
  if (err == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Mutex>(h);
}

std::unique_ptr<ShowRequests> listen_for_show_requests(const std::string& name) {
  std::wstring w = widen(name);
  // The event is auto-reset and starts unsignalled; if an event of that name exists, this opens it
  // instead.
  HANDLE h = CreateEventW(nullptr, FALSE, FALSE, w.c_str());
  if (!h) return nullptr;
  return std::make_unique<Event>(h);
}

bool request_show(const std::string& name) {
  std::wstring w = widen(name);
  Handle h(OpenEventW(EVENT_MODIFY_STATE, FALSE, w.c_str()));
  if (!h.h) return false;
  // The running instance may bring its window to the front: the user asked for it.
  AllowSetForegroundWindow(ASFW_ANY);
  return SetEvent(h.h) != 0;
}

std::optional<WindowPlace> main_window_place(unsigned long pid) {
  HWND w = main_window(pid);
  if (!w) return std::nullopt;
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  if (!GetWindowPlacement(w, &p)) return std::nullopt;
  WindowPlace out;
  // rcNormalPosition is in work-area coordinates; the work area of the main screen starts at its
  // top-left corner unless the task bar is at the top or left.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // With a 48-pixel task bar on the left, work.left is 48, so a normal left edge of 10 becomes
  // screen x 58.
  out.x = p.rcNormalPosition.left + work.left;
  out.y = p.rcNormalPosition.top + work.top;
  out.width = p.rcNormalPosition.right - p.rcNormalPosition.left;
  out.height = p.rcNormalPosition.bottom - p.rcNormalPosition.top;
  // The stored show state and the window's current state each count as maximized.
  out.maximized = p.showCmd == SW_SHOWMAXIMIZED || IsZoomed(w);
  return out;
}

bool give_main_window_icon(unsigned long pid) {
  HWND w = main_window(pid);
  if (!w) return false;
  HINSTANCE self = GetModuleHandleW(nullptr);
  // The static icons are loaded once per process from resource 1 and kept for its whole life; a
  // failed load stays cached as null.
  static HICON big =
      static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  static HICON small = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
  if (!big || !small) return false;
  DWORD_PTR now = 0;
  // SMTO_ABORTIFHUNG with 500 ms keeps a hung window from blocking this thread for longer than
  // that per message.
  SendMessageTimeoutW(w, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 500, &now);
  // The window already shows our icon, so nothing is sent again.
  if (reinterpret_cast<HICON>(now) == big) return true;
  SendMessageTimeoutW(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big), SMTO_ABORTIFHUNG, 500,
                      nullptr);
  SendMessageTimeoutW(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small), SMTO_ABORTIFHUNG,
                      500, nullptr);
  return true;
}

bool bring_main_window_forward(unsigned long pid) {
  HWND w = main_window(pid);
  if (!w) return false;
  // SetForegroundWindow does not restore a minimized window, so it is restored first.
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  // The result of SetForegroundWindow is ignored; true means only that the window was found.
  SetForegroundWindow(w);
  return true;
}

std::vector<ScreenRect> screens() {
  std::vector<ScreenRect> out;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(m, &info)) {
          // rcWork leaves out the task bar; each screen is stored as left, top, width and height.
          const RECT& r = info.rcWork;
          reinterpret_cast<std::vector<ScreenRect>*>(p)->push_back(
              {r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

}  // namespace talmora::platform

// What the window keeps between starts, and which window belongs to which data folder.
//
// The state lives in "window.ini" in the data folder, so each data folder (each window) keeps its
// own. It is a convenience only: a missing, damaged or foreign file gives the default window, and
// a position that would put the window off every screen is dropped (the screen may have changed
// since). Positions are absent where the desktop does not tell them (Wayland).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talmora::shell {

inline constexpr int kDefaultWidth = 1280;  // logical pixels
inline constexpr int kDefaultHeight = 800;
inline constexpr int kMinWidth = 900;
inline constexpr int kMinHeight = 600;
// Larger values are not window sizes but damage; they would ask the toolkit for huge surfaces.
inline constexpr int kMaxExtent = 32767;

inline constexpr const char* kWindowStateFile = "window.ini";

struct WindowState {
  int width = kDefaultWidth;  // size when not maximised, logical pixels
  int height = kDefaultHeight;
  std::optional<int> x;  // top-left corner on the desktop, when the desktop tells it
  std::optional<int> y;
  bool maximized = false;
};

// A screen's area on the desktop, logical pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Reads the file's text. Unknown keys are ignored; a missing or unreadable value keeps its
// default; sizes are held between the minimum and kMaxExtent; x and y count only as a pair.
WindowState parse_window_state(std::string_view text);
std::string format_window_state(const WindowState& state);

// Drops the position unless a grip of the window's top edge (64 × 32 pixels at its left end)
// lies on one of `screens`, and shrinks a window larger than the largest screen to fit it.
WindowState fit_to_screens(WindowState state, const std::vector<ScreenArea>& screens);

// The desktop's identifier of the window for a data folder: "de.talmora.app" for the usual
// folder (so the desktop links the window to the installed menu entry), otherwise
// "de.talmora.app.f" and 16 hex digits of a hash of the folder's absolute path. A second start
// with the same identifier hands over to the open window.
std::string application_id(const std::optional<std::filesystem::path>& data_dir,
                           const std::optional<std::filesystem::path>& usual_dir);

}  // namespace talmora::shell

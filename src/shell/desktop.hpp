// What the interface needs from the desktop beyond the commands: file dialogs, message and
// confirmation boxes, and opening files and addresses with the default program.
//
// The window and browser mode with a screen use the native implementation of the platform layer
// (GTK on Linux); browser mode without a screen uses HeadlessDesktop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace talmora::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dot, e.g. "csv"; "*" matches everything
};

struct OpenDialog {
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

struct SaveDialog {
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;  // a suggested file name, or a path with one
  std::optional<std::string> title;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The chosen path (an array of paths when `multiple`), or null when the user cancels.
  virtual Json open_file(const OpenDialog& dialog) = 0;
  // The chosen path, or nullopt when the user cancels.
  virtual std::optional<std::string> save_file(const SaveDialog& dialog) = 0;
  // Returns once the user has closed the box.
  virtual void message(const std::string& title, const std::string& text) = 0;
  virtual bool confirm(const std::string& title, const std::string& text) = 0;
  // Opens a checked file:, http(s):, mailto: or tel: URI with the default program. Throws
  // CommandError when that fails.
  virtual void open_uri(const std::string& uri) = 0;
};

// Browser mode without a screen: no dialog can be shown. File dialogs fail with a clear text, a
// message is dropped, and a confirmation is answered "no" so that nothing destructive happens
// unasked.
class HeadlessDesktop : public Desktop {
 public:
  Json open_file(const OpenDialog& dialog) override;
  std::optional<std::string> save_file(const SaveDialog& dialog) override;
  void message(const std::string& title, const std::string& text) override;
  bool confirm(const std::string& title, const std::string& text) override;
  void open_uri(const std::string& uri) override;
};

inline constexpr const char* kNoFileDialogText =
    "Dateiauswahl ist im Browser-Modus ohne Bildschirm nicht verfügbar";
inline constexpr const char* kNoOpenText =
    "Öffnen mit dem Standardprogramm ist im Browser-Modus ohne Bildschirm nicht verfügbar";

}  // namespace talmora::shell

/*
 * Answers the bridge's dialog calls on Windows. Open and save dialogs are described by
 * native_open_dialog or native_save_dialog, copied field by field into a platform request, and a
 * runtime_error from the platform comes back as a CommandError of kind general. Messages and
 * questions pass straight through, while a failed open_uri becomes a CommandError of kind io
 * carrying the platform's error text.
 */
#include "shell/windows/windows_desktop.hpp"

#include <stdexcept>

#include "core/error.hpp"
#include "platform/desktop_windows.hpp"
#include "shell/app_window.hpp"

namespace talmora::shell {

namespace {

platform::FileDialogRequest request(const NativeFileDialog& d) {
  platform::FileDialogRequest r;
  for (const auto& [name, patterns] : d.filters) r.filters.push_back({name, patterns});
  r.title = d.title;
  r.folder = d.folder;
  r.file_name = d.file_name;
  r.default_extension = d.default_extension;
  r.multiple = d.multiple;
  r.directory = d.directory;
  return r;
}

}  // namespace

Json WindowsDesktop::open_file(const OpenDialog& dialog) {
  std::optional<std::vector<std::string>> paths;
  try {
    paths = platform::open_file_dialog(request(native_open_dialog(dialog)));
  } catch (const std::runtime_error& e) {
    throw CommandError(e.what(), ErrorKind::general);
  }
  // Cancelling, or choosing nothing, gives JSON null; a single-choice dialog gives the first path
  // as a string; a multiple-choice one gives an array, even for one file.
  if (!paths || paths->empty()) return nullptr;
  if (!dialog.multiple) return (*paths)[0];
  Json list = Json::array();
  for (const std::string& p : *paths) list.push_back(p);
  return list;
}

std::optional<std::string> WindowsDesktop::save_file(const SaveDialog& dialog) {
  try {
    return platform::save_file_dialog(request(native_save_dialog(dialog)));
  } catch (const std::runtime_error& e) {
    throw CommandError(e.what(), ErrorKind::general);
  }
}

void WindowsDesktop::message(const std::string& title, const std::string& text) {
  platform::message_box(title, text);
}

bool WindowsDesktop::confirm(const std::string& title, const std::string& text) {
  return platform::confirm_box(title, text);
}

void WindowsDesktop::open_uri(const std::string& uri) {
  std::string error;
  if (!platform::open_with_default(uri, error)) {
    throw CommandError("Konnte nicht mit dem Standardprogramm geöffnet werden: " + error,
                       ErrorKind::io);
  }
}

}  // namespace talmora::shell

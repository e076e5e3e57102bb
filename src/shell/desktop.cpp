/*
 * Implements the desktop used without a screen: both file dialogs and open_uri throw CommandError
 * with fixed German texts, message ignores its arguments, and confirm always returns false.
 */
#include "shell/desktop.hpp"

#include "core/error.hpp"

namespace talmora::shell {

Json HeadlessDesktop::open_file(const OpenDialog&) {
  throw CommandError(kNoFileDialogText);
}

std::optional<std::string> HeadlessDesktop::save_file(const SaveDialog&) {
  throw CommandError(kNoFileDialogText);
}

void HeadlessDesktop::message(const std::string&, const std::string&) {}

bool HeadlessDesktop::confirm(const std::string&, const std::string&) {
  return false;
}

void HeadlessDesktop::open_uri(const std::string&) {
  throw CommandError(kNoOpenText);
}

}  // namespace talmora::shell

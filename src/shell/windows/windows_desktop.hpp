// The native dialogs on Windows behind the bridge's dialog calls: the common item dialogs for
// files, MessageBoxW for messages and questions, the default program for addresses and files.
#pragma once

#include "shell/desktop.hpp"

namespace talmora::shell {

class WindowsDesktop : public Desktop {
 public:
  Json open_file(const OpenDialog& dialog) override;
  std::optional<std::string> save_file(const SaveDialog& dialog) override;
  void message(const std::string& title, const std::string& text) override;
  bool confirm(const std::string& title, const std::string& text) override;
  void open_uri(const std::string& uri) override;
};

}  // namespace talmora::shell

// A library loaded while the program runs (the screen module, which only a window needs).
//
// The library stays loaded until the process ends: the module hands out function tables whose
// code must outlive every caller, so there is no unloading. Loading never searches a path list;
// callers name the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace talmora::platform {

class DynamicLibrary {
 public:
  // Loads `file` with every symbol resolved now. On failure returns nullopt and sets `why` to
  // the system loader's text (or a German text when it has none).
  static std::optional<DynamicLibrary> open(const std::filesystem::path& file, std::string& why);

  // The address of the exported symbol `name`, or null when the library has none.
  void* symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace talmora::platform

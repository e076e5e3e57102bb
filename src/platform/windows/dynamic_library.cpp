#include "platform/dynamic_library.hpp"

#include <windows.h>

#include "platform/text.hpp"

namespace talmora::platform {

std::optional<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& file,
                                                   std::string& why) {
  // Only the named file; its own dependencies are looked for beside it first.
  HMODULE handle = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (handle) return DynamicLibrary(reinterpret_cast<void*>(handle));
  DWORD error = GetLastError();
  why = narrow(file.native()) + " kann nicht geladen werden: " + windows_error_text(error);
  return std::nullopt;
}

void* DynamicLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace talmora::platform

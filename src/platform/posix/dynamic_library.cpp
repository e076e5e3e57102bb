/*
 * Loads shared libraries with dlopen and looks up their symbols with dlsym, passing the loader's
 * own error text back through `why`.
 */
#include "platform/dynamic_library.hpp"

#include <dlfcn.h>

namespace talmora::platform {

// RTLD_NOW resolves every reference at load time, so a missing one fails here rather than at a
// later call.
std::optional<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& file,
                                                   std::string& why) {
  // Local: the library's symbols never satisfy another library's references.
  if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return DynamicLibrary(handle);
  const char* text = dlerror();
  // dlerror may return null; a message naming the file is used then.
  why = text ? text : file.string() + " kann nicht geladen werden";
  return std::nullopt;
}

void* DynamicLibrary::symbol(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace talmora::platform

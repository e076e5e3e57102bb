// Windows: the folder de.talmora.app in the user's roaming application-data folder (the known
// folder, which %APPDATA% names as well). Paths are UTF-8 inside the program.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "platform/data_dir.hpp"

#include "platform/text.hpp"

namespace talmora {

std::optional<std::filesystem::path> app_data_dir() {
  return usual_app_data_dir();
}

std::optional<std::filesystem::path> usual_app_data_dir() {
  PWSTR known = nullptr;
  std::wstring folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK &&
      known) {
    folder = known;
  }
  CoTaskMemFree(known);
  if (folder.empty()) {
    // Without a profile (a service account) the environment may still name it.
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(L"APPDATA", buf, 32768);
    if (n == 0 || n >= 32768) return std::nullopt;
    folder.assign(buf, n);
  }
  std::filesystem::path dir(folder);
  if (!dir.is_absolute()) return std::nullopt;
  return dir / kAppIdentifier;
}

}  // namespace talmora

// Windows: the folder de.talmora.app in the user's roaming application-data folder (the known
// folder, which %APPDATA% names as well). Paths are UTF-8 inside the program.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "platform/data_dir.hpp"

#include "platform/text.hpp"

namespace talmora {

namespace {

std::optional<std::filesystem::path> from_environment() {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(L"APPDATA", buf, 32768);
  if (n == 0 || n >= 32768) return std::nullopt;
  std::filesystem::path dir(std::wstring(buf, n));
  if (!dir.is_absolute()) return std::nullopt;
  return dir / kAppIdentifier;
}

}  // namespace

// %APPDATA% as the process's environment names it (a program started with another one, as
// XDG_DATA_HOME on Linux), else the known folder. A relative value is ignored.
std::optional<std::filesystem::path> app_data_dir() {
  if (auto dir = from_environment()) return dir;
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
  // Without a profile (a service account) the environment may still name it.
  if (folder.empty()) return from_environment();
  std::filesystem::path dir(folder);
  if (!dir.is_absolute()) return std::nullopt;
  return dir / kAppIdentifier;
}

}  // namespace talmora

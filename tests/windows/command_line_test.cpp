// The command line the window gives Edge, read back by Windows itself (CommandLineToArgvW):
// every argument arrives whole, with blanks, umlauts, quotes and trailing backslashes.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/text.hpp"
#include "shell/app_window.hpp"

namespace talmora {
namespace {

TEST(WindowsCommandLine, WindowsReadsEveryArgumentBackWhole) {
  const std::string program = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
  shell::WindowState placed;
  placed.x = -1200;
  placed.y = 40;
  std::vector<std::string> args = shell::edge_app_arguments(
      "http://127.0.0.1:51234/?code=abc",
      "C:\\Users\\Jürgen Müller\\AppData\\Roaming\\de.talmora.app", placed);
  for (const std::string extra : {"", "sagt \"Hallo\"", "C:\\Mit Leerzeichen\\", "a\\\\\"b",
                                  "tab\tund Umlaut ÄÖÜß", "\\\\server\\Freigabe mit Blank\\"}) {
    args.push_back(extra);
  }
  std::wstring line = platform::widen(shell::windows_command_line(program, args));
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(static_cast<size_t>(argc), args.size() + 1);
  EXPECT_EQ(platform::narrow(argv[0]), program);
  for (size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(platform::narrow(argv[i + 1]), args[i]) << i;
  }
  LocalFree(argv);
}

}  // namespace
}  // namespace talmora

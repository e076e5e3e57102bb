// Every technical text a command can fail with besides the program's own German messages: the
// database's, the operating system's, the archive and spreadsheet libraries' texts, and the
// command frame's own English ones. The interface must explain each of them in German; its test
// asks this list (`talmora error-texts`) and fails for a text it has no explanation for.
#pragma once

#include <string>
#include <vector>

namespace talmora {

struct ErrorText {
  std::string source;  // "sqlite", "system", "zip", "xlsx", "frame"
  std::string text;    // as a command would return it (placeholders filled with examples)
};

std::vector<ErrorText> technical_error_texts();

}  // namespace talmora

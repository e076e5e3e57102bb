// The one failure type of the back end.
//
// Command bodies throw CommandError with the exact text the caller must see (a German message of
// our own checks, SQLite's message, or the operating system's). The command frame catches it and
// hands the text to the caller; nothing else ever leaves a command.
#pragma once

#include <stdexcept>
#include <string>

namespace talmora {

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace talmora

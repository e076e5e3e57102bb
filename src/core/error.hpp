// The one failure type of the back end.
//
// Command bodies throw CommandError with the exact text the caller must see (a German message of
// our own checks, SQLite's message, or the operating system's). The command frame catches it and
// hands the text to the caller; nothing else ever leaves a command.
//
// Beside the text every failure carries a kind, set where the failure is raised, so that the
// interface can tell what went wrong without reading the text: a record that is not there, a
// record other records still point to, a database held by another operation, a read-only data
// folder, arguments the command cannot use, a file or disk failure, or anything else (general).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace talmora {

enum class ErrorKind { general, not_found, in_use, busy, read_only, invalid_args, io };

// The kind's name in bridge replies: "general", "not_found", "in_use", "busy", "read_only",
// "invalid_args", "io".
constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::not_found:
      return "not_found";
    case ErrorKind::in_use:
      return "in_use";
    case ErrorKind::busy:
      return "busy";
    case ErrorKind::read_only:
      return "read_only";
    case ErrorKind::invalid_args:
      return "invalid_args";
    case ErrorKind::io:
      return "io";
    case ErrorKind::general:
      break;
  }
  return "general";
}

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text, ErrorKind kind = ErrorKind::general)
      : std::runtime_error(text), kind_(kind) {}

  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

}  // namespace talmora

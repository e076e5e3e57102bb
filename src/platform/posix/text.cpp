/*
 * On POSIX the arguments pass through unchanged without the program name, and neither console call
 * has anything to do.
 */
#include "platform/text.hpp"

namespace talmora::platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void use_utf8_console() {}

void attach_parent_console() {}

}  // namespace talmora::platform

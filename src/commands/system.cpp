#include "commands/system.hpp"

#include "version.hpp"

namespace talmora {

namespace {

Json get_app_info(AppDb&, const Args&) {
  // Free-form object: keys in ascending byte order.
  Json info = Json::object();
  info["name"] = kProductName;
  info["version"] = kVersion;
  return info;
}

}  // namespace

std::span<const Command> system_commands() {
  static const Command table[] = {
      {"get_app_info", "Name und Version des Programms", get_app_info},
  };
  return table;
}

}  // namespace talmora

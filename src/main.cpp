// Entry point: the command line, and (without arguments) the program window.
#include <iostream>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands/system.hpp"

int main(int argc, char** argv) {
  using namespace talmora;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
    std::cout << kProductName << " " << kVersion << std::endl;
    return 0;
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    print_help(std::cout);
    return 0;
  }
  if (!args.empty() && args[0] == "call") {
    auto app = start_app(std::cerr);
    if (!app) return 1;
    return run_call(*app, std::vector<std::string>(args.begin() + 1, args.end()), std::cin,
                    std::cout, std::cerr);
  }
  if (!args.empty()) {
    std::cerr << "Unbekannte Option: " << args[0] << "\n\n";
    print_help(std::cerr);
    return 2;
  }
  auto app = start_app(std::cerr);
  if (!app) return 1;
  std::cout << "Datenbank bereit in " << app->data_dir.string() << std::endl;
  return 0;
}

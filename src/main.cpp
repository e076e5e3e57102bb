// Entry point: the command line, browser mode, and (without arguments) the program window.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli.hpp"
#include "core/json.hpp"
#include "error_texts.hpp"
#include "platform/text.hpp"
#include "shell/serve.hpp"
#include "shell/shell.hpp"
#include "shell/start_trace.hpp"
#include "version.hpp"

namespace {

// `serve [--port N] [--no-browser]`; nullopt after printing what is wrong.
std::optional<talmora::shell::ServeOptions> parse_serve(const std::vector<std::string>& args) {
  talmora::shell::ServeOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (a == "--port" && i + 1 < args.size()) {
      value = args[++i];
    } else if (a.rfind("--port=", 0) == 0) {
      value = a.substr(7);
    } else if (a == "--no-browser") {
      options.open_browser = false;
      continue;
    } else {
      std::cerr << "Unbekannte Option für serve: " << a << "\n"
                << "Aufruf: talmora serve [--port N] [--no-browser]" << std::endl;
      return std::nullopt;
    }
    bool digits = !value.empty() && value.size() <= 5 &&
                  value.find_first_not_of("0123456789") == std::string::npos;
    int port = digits ? std::stoi(value) : -1;
    if (port < 0 || port > 65535) {
      std::cerr << "Ungültiger Port: " << value << " (erlaubt: 0 bis 65535)" << std::endl;
      return std::nullopt;
    }
    options.port = port;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talmora;
  std::vector<std::string> args = platform::utf8_arguments(argc, argv);
  // Everything but the plain start prints to the console it was typed in.
  if (!args.empty()) platform::attach_parent_console();
  platform::use_utf8_console();
  if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
    std::cout << kProductName << " " << kVersion << std::endl;
    return 0;
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    print_help(std::cout);
    return 0;
  }
  if (!args.empty() && args[0] == "error-texts") {
    // For the interface's test that every technical failure has a German explanation.
    Json list = Json::array();
    for (const ErrorText& e : technical_error_texts()) {
      list.push_back(Json{{"source", e.source}, {"text", e.text}});
    }
    std::cout << list.dump(1, ' ', false, Json::error_handler_t::replace) << std::endl;
    return 0;
  }
  if (!args.empty() && args[0] == "call") {
    auto app = start_app(std::cerr);
    if (!app) return 1;
    return run_call(*app, std::vector<std::string>(args.begin() + 1, args.end()), std::cin,
                    std::cout, std::cerr);
  }
  if (!args.empty() && args[0] == "serve") {
    auto options = parse_serve(args);
    if (!options) return 2;
    auto app = start_app(std::cerr);
    if (!app) return 1;
    return shell::run_browser_mode(*app, *options);
  }
  if (!args.empty()) {
    std::cerr << "Unbekannte Option: " << args[0] << "\n\n";
    print_help(std::cerr);
    return 2;
  }
  // The window opens the database itself, once it knows it is the data folder's only window.
  if (shell::screen_named()) {
    shell::trace_start("main");
    int status = shell::run_window(start_app);
    if (status != shell::kNoScreen) return status;
  }
  auto app = start_app(std::cerr);
  if (!app) return 1;
  std::cout << "Kein Bildschirm gefunden – Talmora startet im Browser-Modus." << std::endl;
  return shell::serve_headless(*app, {}, std::cout, std::cerr);
}

#include "cli.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "command_table.hpp"
#include "commands/system.hpp"
#include "platform/data_dir.hpp"

namespace talmora {

std::unique_ptr<AppDb> start_app(std::ostream& err) {
  auto dir = app_data_dir();
  if (!dir) {
    err << "Konnte App-Datenverzeichnis nicht ermitteln: weder XDG_DATA_HOME noch HOME ist gesetzt"
        << std::endl;
    return nullptr;
  }
  try {
    return open_app_db(*dir);
  } catch (const StartupError& e) {
    err << startup_failure_text(e, *dir) << std::endl;
    return nullptr;
  }
}

int run_call(AppDb& app, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  if (args.empty() || args.size() > 2) {
    err << "Aufruf: talmora call BEFEHL [JSON | @DATEI | -]" << std::endl;
    return 2;
  }
  std::string text;
  if (args.size() == 2) {
    const std::string& a = args[1];
    if (a == "-") {
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (!a.empty() && a[0] == '@') {
      std::ifstream f(a.substr(1), std::ios::binary);
      if (!f) {
        err << "Argumentdatei kann nicht gelesen werden: " << a.substr(1) << std::endl;
        return 1;
      }
      text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else {
      text = a;
    }
  }
  CallResult r = dispatch_text(app, args[0], text);
  if (!r.ok) {
    err << r.value.get<std::string>() << std::endl;
    return 1;
  }
  out << r.value.dump() << std::endl;
  return 0;
}

void print_help(std::ostream& out) {
  out << kProductName << " " << kVersion << " – Vereinsverwaltung\n\n"
      << "Aufruf:\n"
      << "  talmora                      öffnet das Programmfenster\n"
      << "  talmora serve [--port N]     Browser-Modus auf 127.0.0.1\n"
      << "  talmora call BEFEHL [JSON | @DATEI | -]\n"
      << "                               führt einen Befehl aus und gibt das Ergebnis als JSON "
         "aus\n"
      << "  talmora --version | --help\n\n"
      << "Befehle:\n";
  for (const auto& c : commands()) {
    std::string name(c.name);
    out << "  " << name << std::string(name.size() < 30 ? 30 - name.size() : 1, ' ') << c.summary
        << "\n";
  }
}

}  // namespace talmora

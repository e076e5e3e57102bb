#include "cli.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "command_table.hpp"
#include "core/json_limits.hpp"
#include "platform/data_dir.hpp"
#include "platform/files.hpp"
#include "version.hpp"

namespace talmora {

std::unique_ptr<AppDb> start_app(std::ostream& err) {
  // Everything the program creates (the data folder, the database, restored files, exports) is
  // the user's own: nobody else on the computer may read birth dates or bank accounts.
  platform::keep_new_files_private();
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

namespace {

// At most one byte more than the argument limit, so a huge file or stream is never held whole;
// the frame then refuses the text as too large.
std::string read_bounded(std::istream& in) {
  std::string text;
  char buf[65536];
  while (text.size() <= kMaxArgumentBytes && in.read(buf, sizeof buf).gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
  }
  if (text.size() > kMaxArgumentBytes) text.resize(kMaxArgumentBytes + 1);
  return text;
}

}  // namespace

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
      text = read_bounded(in);
    } else if (!a.empty() && a[0] == '@') {
      std::ifstream f(a.substr(1), std::ios::binary);
      if (!f) {
        err << "Argumentdatei kann nicht gelesen werden: " << a.substr(1) << std::endl;
        return 1;
      }
      text = read_bounded(f);
    } else {
      text = a;
    }
  }
  // The arguments are no longer needed while the command runs.
  EncodedResult r = dispatch_text_encoded(app, args[0], std::exchange(text, std::string()));
  if (!r.ok) {
    err << r.text << std::endl;
    return 1;
  }
  out << r.text << std::endl;
  return 0;
}

void print_help(std::ostream& out) {
  out << kProductName << " " << kVersion << " – Vereinsverwaltung\n\n"
      << "Aufruf:\n"
      << "  talmora                      öffnet das Programmfenster\n"
      << "  talmora serve [--port N]     Browser-Modus auf 127.0.0.1\n"
      << "  talmora call BEFEHL [JSON | @DATEI | -]\n"
      << "  talmora error-texts          Technische Fehlertexte (für Tests)\n"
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

// The command line: `talmora call`, `--version`, `--help`.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app_db.hpp"

namespace talmora {

// Opens the database in the platform data folder; on failure prints the start-up message and
// returns nullptr.
std::unique_ptr<AppDb> start_app(std::ostream& err);

// `talmora call NAME [JSON | @FILE | -]`: prints the result on `out` and returns 0, or prints the
// error text on `err` and returns 1.
int run_call(AppDb& app, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

void print_help(std::ostream& out);

}  // namespace talmora

#include "shell/start_trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace talmora::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Taken during static initialisation, before main: the earliest moment the program's own code
// runs.
const Clock::time_point kOrigin = Clock::now();

}  // namespace

bool start_trace_enabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("TALMORA_TRACE_START");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return enabled;
}

void trace_start(std::string_view phase) {
  if (!start_trace_enabled()) return;
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - kOrigin).count();
  // One write per line, so lines from the GTK thread and the main thread never interleave.
  std::string line = "start: " + std::to_string(ms);
  line.resize(line.find('.') + 2);
  line += " ms ";
  line += phase;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace talmora::shell

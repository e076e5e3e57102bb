// TALMORA_TRACE_START=1 writes the window's start-up phases to stderr, one line each:
//
//   start: 123.4 ms <phase>
//
// in milliseconds since the program began (its static initialisation, right after the dynamic
// loader). It shows where the time from starting the program to the dashboard's data goes (GTK,
// the database, WebKit's web process, the page's files, the interface's first calls), and it is
// what bench/window_start.sh reads. Without the variable nothing is written and the cost is one
// branch.
#pragma once

#include <string_view>

namespace talmora::shell {

bool start_trace_enabled();

// Writes one line when tracing; `phase` is free text without a line break.
void trace_start(std::string_view phase);

}  // namespace talmora::shell

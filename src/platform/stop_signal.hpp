// Ending browser mode from outside: Ctrl+C and SIGTERM on POSIX, Ctrl+C, Ctrl+Break and the
// console being closed on Windows.
#pragma once

namespace talmora::platform {

// Call before any thread is started: from then on the stop requests wait for wait_for_stop().
void catch_stop_requests();
// Blocks until a stop request arrives (or request_stop() is called).
void wait_for_stop();
// Wakes wait_for_stop() from inside the program.
void request_stop();

}  // namespace talmora::platform

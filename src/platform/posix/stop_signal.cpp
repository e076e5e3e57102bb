#include "platform/stop_signal.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace talmora::platform {

namespace {
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

// Block the stop signals before any thread exists, so every thread inherits the mask and only
// sigwait() receives them; the server is then stopped from ordinary code.
void catch_stop_requests() {
  sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void wait_for_stop() {
  sigset_t set = stop_signals();
  int sig = 0;
  sigwait(&set, &sig);
}

void request_stop() {
  kill(getpid(), SIGTERM);
}

}  // namespace talmora::platform

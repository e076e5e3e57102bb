/*
 * One manual-reset event, made on first use, carries a stop from Ctrl+C, a console close or
 * request_stop to wait_for_stop; it stays set, so later waits return at once.
 */
#include "platform/stop_signal.hpp"

#include <windows.h>

namespace talmora::platform {

namespace {

HANDLE stop_event() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI on_console_event(DWORD) {
  SetEvent(stop_event());
  return TRUE;
}

}  // namespace

void catch_stop_requests() {
  stop_event();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void wait_for_stop() {
  WaitForSingleObject(stop_event(), INFINITE);
}

void request_stop() {
  SetEvent(stop_event());
}

}  // namespace talmora::platform

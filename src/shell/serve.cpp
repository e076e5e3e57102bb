#include "shell/serve.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "shell/desktop.hpp"

namespace talmora::shell {

void print_address(std::ostream& out, BrowserServer& server) {
  out << "Talmora läuft im Browser-Modus. Diese Adresse im Browser öffnen:\n"
      << server.new_address() << "\n"
      << "Beenden mit Strg+C." << std::endl;
}

int serve(AppDb& app, const ServeOptions& options, Desktop& desktop, std::ostream& out,
          std::ostream& err, const std::function<void(const std::string&)>& started,
          const std::function<void()>& stopping) {
  // Block the stop signals before any thread exists, so every thread inherits the mask and only
  // sigwait() below receives them; the server is then stopped from ordinary code.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  BrowserServer server(app, desktop, make_key());
  try {
    server.bind(options.port);
  } catch (const std::exception& e) {
    err << "Fehler beim Starten der Anwendung: " << e.what() << std::endl;
    return 1;
  }
  print_address(out, server);
  // The browser gets an address of its own: the printed one stays good for one opening.
  if (started) started(server.new_address());

  bool failed = false;
  std::thread serving([&] {
    failed = !server.run();
    // Wake the waiting main thread when serving ends on its own.
    if (failed) kill(getpid(), SIGTERM);
  });
  int sig = 0;
  sigwait(&stop_signals, &sig);
  if (stopping) stopping();
  server.stop();
  serving.join();
  if (failed) {
    err << "Fehler beim Starten der Anwendung: der Browser-Modus wurde unerwartet beendet"
        << std::endl;
    return 1;
  }
  return 0;
}

int serve_headless(AppDb& app, const ServeOptions& options, std::ostream& out, std::ostream& err) {
  HeadlessDesktop desktop;
  return serve(app, options, desktop, out, err);
}

}  // namespace talmora::shell

// Runs the loopback test server in the foreground until SIGINT or SIGTERM.
// It answers the first contact and keeps entries (the entry store), server
// maintenance settings (full text, currency ratio sets) and definitions
// (the definition store) in memory, so that a client session can run
// against it.
//
//   qxtestserver [--versions LOW-HIGH] [--port N]
//
// Listens on 127.0.0.1 only, on port N (taken again at once after a server
// before it stopped) or on a free one. Prints "listening on
// 127.0.0.1:<port>" once it serves. It keeps no log of the calls it serves,
// so a long run stays flat.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qxtest/definition_store.h"
#include "qxtest/entry_store.h"
#include "qxtest/maintenance_store.h"
#include "qxtest/rpc_server.h"

int main(int argc, char **argv) {
  unsigned low = 7, high = 12;
  unsigned port = 0;
  for (int i = 1; i < argc; ++i) {
    char end = 0;
    if (std::strcmp(argv[i], "--versions") == 0 && i + 1 < argc &&
        std::sscanf(argv[i + 1], "%u-%u%c", &low, &high, &end) == 2 && low <= high) {
      ++i;
      continue;
    }
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && argv[i + 1][0] != '-' &&
        std::sscanf(argv[i + 1], "%u%c", &port, &end) == 1 && port >= 1 && port <= 65535) {
      ++i;
      continue;
    }
    std::fprintf(stderr, "usage: %s [--versions LOW-HIGH] [--port N]\n", argv[0]);
    return 2;
  }
  // Wait for the stop signal synchronously; block it before any thread
  // starts. A handler replaces an inherited "ignore", which would discard the
  // signal before sigwait could take it.
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigaction(SIGINT, &wake, nullptr);
  sigaction(SIGTERM, &wake, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  qxtest::EntryStore store;
  qxtest::MaintenanceStore maintenance;
  qxtest::DefinitionStore definitions;
  qxtest::RpcServer server;
  server.SetVersions(low, high);
  server.SetCallLogLimit(0);
  store.Install(server);
  maintenance.Install(server);
  definitions.Install(server);
  if (!server.Start(static_cast<uint16_t>(port))) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1%s%s\n", port != 0 ? ":" : "",
                 port != 0 ? std::to_string(port).c_str() : "");
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}

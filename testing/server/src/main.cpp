// Runs the loopback test server in the foreground until SIGINT or SIGTERM.
// It answers the first contact and keeps entries in memory (the entry
// store), so that a client session can run against it.
//
//   qxtestserver [--versions LOW-HIGH]
//
// Prints "listening on 127.0.0.1:<port>" once it serves.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"

int main(int argc, char **argv) {
  unsigned low = 7, high = 12;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--versions") == 0 && i + 1 < argc &&
        std::sscanf(argv[i + 1], "%u-%u", &low, &high) == 2 && low <= high) {
      ++i;
      continue;
    }
    std::fprintf(stderr, "usage: %s [--versions LOW-HIGH]\n", argv[0]);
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
  qxtest::RpcServer server;
  server.SetVersions(low, high);
  store.Install(server);
  if (!server.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}

// Runs the loopback test server in the foreground until SIGINT or SIGTERM.
// It answers the first contact and keeps entries (the entry store), server
// maintenance settings (full text, currency ratio sets), definitions (the
// definition store), workflow rules (the rule store) and support files (the
// support store) in memory, so that a client session can run
// against it. The definition store starts with three entry points: "Close
// Desk" (type 3, every part filled) and "Open Desk" (type 1, a label) of
// the application "Desk", and "New Trip" (type 2) of "Fleet". It also serves
// users, groups and roles (two users, two groups, one role), alerts, localized
// values, and exports and imports of the stored definitions.
//
//   qxtestserver [--versions LOW-HIGH] [--port N] [--version-file PATH]
//
// With --version-file, server information answers as the server's version
// the first line of that file when it has one (read at each request, so a
// test can change it while the server runs).
//
// Listens on 127.0.0.1 only, on port N (taken again at once after a server
// before it stopped) or on a free one. Prints "listening on
// 127.0.0.1:<port>" once it serves. It keeps no log of the calls it serves,
// so a long run stays flat, except that the user, localized-value and
// transfer stores keep what each of their calls asked (for the tests that
// install them in their own process).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qxtest/definition_store.h"
#include "qxtest/entry_store.h"
#include "qxtest/localized_values.h"
#include "qxtest/maintenance_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/rule_store.h"
#include "qxtest/server_records.h"
#include "qxtest/support_store.h"
#include "qxtest/transfer_store.h"
#include "qxtest/user_store.h"
#include "tw_containers.h"

namespace {

tw_counted Counted(const char *text) {
  return {static_cast<u_int>(std::strlen(text) + 1), const_cast<char *>(text)};
}

void SeedEntryPoints(qxtest::DefinitionStore &store) {
  static char empty[] = "", guide[] = "Guide";
  tw_permission permission{1, 2};
  tw_owner_obj owner{2, {}};
  std::strcpy(owner.name, "Form A");
  tw_reference reference{};
  reference.label = guide;
  reference.description = empty;
  reference.type = 32792;
  reference.target.kind = 0;
  std::strcpy(reference.target.tw_reference_target_u.name, "Close Guide");
  tw_pair property{};
  property.id = 5;
  property.value.data_type = 2;
  property.value.tw_value_u.integer = 7;
  struct Seed {
    const char *name, *application;
    uint32_t type;
    const char *label;
    bool full;
  } const seeds[] = {{"Close Desk", "Desk", 3, "", true},
                     {"Open Desk", "Desk", 1, "Open the desk", false},
                     {"New Trip", "Fleet", 2, "", false}};
  for (const Seed &seed : seeds) {
    tw_entry_point_record e{};
    e.type = seed.type;
    e.label = Counted(seed.label);
    std::strncpy(e.application, seed.application, sizeof e.application - 1);
    e.application_label = Counted(seed.full ? "Service desk" : "");
    e.description = Counted(seed.full ? "Closes a ticket" : "");
    e.help = Counted(seed.full ? "Help \xc3\xa9" : "");
    if (seed.full) {
      e.perms = {1, &permission};
      e.owners = {1, &owner};
      e.refs = {1, &reference};
      e.props = {1, &property};
      e.timestamp = 1700000003;
    }
    store.entryPoints[seed.name] = qxtest::Encoded(CODEC(tw_entry_point_record), &e).bytes;
  }
}

// Users, groups and roles, alerts, external candidates and an active link's
// SQL rows and process result for the administration calls.
void SeedAdministration(qxtest::UserStore &users, qxtest::MaintenanceStore &maintenance, qxtest::RuleStore &rules) {
  users.users = {{"Demo", 1700000100, 1700000200, 1, "demo@example.org"}, {"Mary", 1700000300, 0, 2, ""}};
  users.groups = {{3, 2, {"Sales", "Sales Team"}, 0}, {7, 1, {"Readers"}, 1}};
  users.roles = {{5, "Approver", 1}};
  maintenance.alertUsers = {"Demo", "Mary"};
  maintenance.schemaTypes = {1, 4};
  maintenance.fieldLimits = {{1, 9}};
  maintenance.alertCount = 4;
  rules.sqlRows = {{"1", "one"}, {"2", "two"}};
  rules.processStatus = 3;
  rules.processOutput = "ran";
}

}  // namespace

int main(int argc, char **argv) {
  unsigned low = 7, high = 12;
  unsigned port = 0;
  const char *versionFile = nullptr;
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
    if (std::strcmp(argv[i], "--version-file") == 0 && i + 1 < argc) {
      versionFile = argv[++i];
      continue;
    }
    std::fprintf(stderr, "usage: %s [--versions LOW-HIGH] [--port N] [--version-file PATH]\n", argv[0]);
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
  if (versionFile != nullptr) store.versionFile = versionFile;
  qxtest::MaintenanceStore maintenance;
  qxtest::DefinitionStore definitions;
  qxtest::RuleStore rules;
  qxtest::SupportStore support;
  qxtest::TransferStore transfer;
  qxtest::UserStore users;
  qxtest::LocalizedValues localized;
  qxtest::RpcServer server;
  server.SetVersions(low, high);
  server.SetCallLogLimit(0);
  // The user store first: the entry store answers its procedure 47.
  users.Install(server);
  store.Install(server);
  maintenance.Install(server);
  definitions.Install(server);
  store.definitionsCacheId = &definitions.cacheId;
  rules.Install(server);
  support.Install(server);
  transfer.Connect(&definitions, &rules);
  transfer.Install(server);
  localized.Install(server);
  SeedEntryPoints(definitions);
  SeedAdministration(users, maintenance, rules);
  store.localizedServer = 1;  // for the localized values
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

/*
 * Creates a unique directory under /tmp with mkdtemp, remembers the current directory and moves
 * into the new one; Leave moves back before deleting the tree, so the process never sits in a
 * removed directory.
 */
#include "session_workdir.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qxtest {

bool SessionWorkDir::Enter(const char *prefix) {
  std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return false;
  dir_ = name.data();
  char saved[4096];
  if (getcwd(saved, sizeof saved) == nullptr) return false;
  saved_ = saved;
  if (chdir(dir_.c_str()) != 0) return false;
  // Unsetting these lets each session start from its defaults.
  for (const char *variable : {"QXAPILOGGING", "QXRPC", "QXAPITIMEOUTS", "QXTCPPORT",
                               "QXPROTOCOL", "QXRPC_RESPONSE_SIZE"})
    unsetenv(variable);
  return true;
}

bool SessionWorkDir::Leave() {
  if (chdir(saved_.c_str()) != 0) return false;
  std::string command = "rm -rf '" + dir_ + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace qxtest

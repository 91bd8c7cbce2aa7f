// The test-server program as a child process: started with arguments, told
// apart by the port it prints, killed or stopped, and stopped at the latest
// when this goes out of scope.
#ifndef QX_TESTS_SUPPORT_SERVER_PROCESS_H
#define QX_TESTS_SUPPORT_SERVER_PROCESS_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  // Starts `program` with `args` and reads "listening on 127.0.0.1:<port>"
  // from its output (ten seconds at most). False when it does not start or
  // does not say so; the child is then gone.
  bool Start(const std::string &program, const std::vector<std::string> &args = {});
  // Sends `signal` and waits for the child to end.
  void Kill(int signal);
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace qxtest

#endif

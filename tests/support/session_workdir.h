// A fresh temporary working directory for a session test, with the session
// variables of the environment unset; the directory is entered on Enter()
// and removed with everything in it on Leave().
#ifndef QX_TESTS_SUPPORT_SESSION_WORKDIR_H
#define QX_TESTS_SUPPORT_SESSION_WORKDIR_H

#include <string>

namespace qxtest {

class SessionWorkDir {
 public:
  // False when the directory cannot be made or entered.
  bool Enter(const char *prefix);
  bool Leave();
  const std::string &path() const { return dir_; }

 private:
  std::string dir_;
  std::string saved_;
};

}  // namespace qxtest

#endif

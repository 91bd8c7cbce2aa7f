// Runs a program with arguments, feeding bytes to its standard input and
// collecting its standard output (standard error passes through).
#ifndef QX_TESTS_SUBPROCESS_H
#define QX_TESTS_SUBPROCESS_H

#include <string>
#include <vector>

namespace qxtest {

struct ProcessResult {
  int status = -1;  // exit code, or -1 when the program could not run
  std::string out;
};

// argv[0] is looked up in PATH. `env` entries "NAME=value" are added to the
// child's environment, in place of inherited ones of the same name.
ProcessResult RunProcess(const std::vector<std::string> &argv, const std::string &input = std::string(),
                         const std::vector<std::string> &env = {});

// The path of the running program.
std::string SelfPath();

// Runs one test of a GoogleTest program (`program`, or this program when
// empty) in a child process with `env` added. Returns its exit status, or -2
// when it exited with 0 without running that test (a filter that selects
// nothing, or a skipped test).
int RunChildTest(const std::string &program, const std::string &test, const std::vector<std::string> &env);

}  // namespace qxtest

#endif

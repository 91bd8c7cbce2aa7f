// Definition files: the first byte picks the token buffer size, the rest is
// the file, read token by token and then as statements.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "server_util.h"

namespace {

int CheckArguments(FILE *, char **arguments, void *) {
  int n = 0;
  for (char **a = arguments; *a; ++a) n += std::strlen(*a) > 0 ? 1 : 0;
  return n > 15 ? -1 : 0;
}

const DefinitionKeywordRow kTable[] = {{"END", CheckArguments}, {";", CheckArguments}, {"SKIP", nullptr},
                                       {nullptr, nullptr}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  int bufferSize = 1 + in.Byte();
  qxfuzz::BoundedRun bound(in.size());
  int fd = memfd_create("definitions", 0);
  if (fd < 0) return 0;
  FILE *f = fdopen(fd, "w+");
  if (!f) {
    close(fd);
    return 0;
  }
  std::fwrite(in.data(), 1, in.size(), f);
  std::rewind(f);
  std::vector<char> buffer(static_cast<size_t>(bufferSize));
  while (ReadDefinitionToken(f, buffer.data(), bufferSize))
    if (std::strlen(buffer.data()) >= static_cast<size_t>(bufferSize)) __builtin_trap();
  std::rewind(f);
  ReadDefinitionStatements(f, kTable, nullptr);
  std::fclose(f);
  return 0;
}

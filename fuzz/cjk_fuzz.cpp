// The CJK converters, each into a buffer of exactly its stated worst case,
// and the Japanese encoding sniffer over a file of the input's bytes. The
// first byte picks the converter (or the sniffer).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qx/utl/cjk.h"

namespace {

// A converter and its room: (times2 * input) / 2 + plus bytes.
struct Converter {
  char *(*convert)(const char *, char *);
  size_t times2;
  size_t plus;
};
const Converter kConverters[] = {
    {mbsjistoeucstr, 4, 1}, {mbeuctosjisstr, 2, 1},   {mbsjistojisstr, 9, 4},
    {mbjistosjisstr, 2, 1}, {mbjistoeucstr, 2, 1},    {mbeuctojisstr, 6, 4},
    {mbbig5toeuctwstr, 4, 1}, {mbeuctwtobig5str, 2, 2},
};
constexpr size_t kCount = sizeof kConverters / sizeof kConverters[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  size_t choice = in.Byte() % (kCount + 1);
  qxfuzz::BoundedRun bound(in.size());
  if (choice == kCount) {
    int fd = memfd_create("sniffed", 0);
    if (fd < 0) return 0;
    if (write(fd, in.data(), in.size()) == static_cast<ssize_t>(in.size()) && lseek(fd, 0, SEEK_SET) == 0)
      mbdetectjapanesefile(fd);
    close(fd);
    return 0;
  }
  std::string text = in.Rest();
  const Converter &c = kConverters[choice];
  size_t length = std::strlen(text.c_str());
  std::vector<char> out((c.times2 * length + 1) / 2 + c.plus);
  c.convert(text.c_str(), out.data());
  if (choice == 0 && std::strlen(out.data()) != mbsjistoeuclength(text.c_str())) std::abort();
  if (choice == 1 && std::strlen(out.data()) != mbeuctosjislength(text.c_str())) std::abort();
  return 0;
}

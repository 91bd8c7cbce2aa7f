// convertStrExt between every pair of character-set codes (0 to 65 and one
// code beyond): the first two bytes pick the pair. The output buffer is
// exactly the room the call's contract asks for.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qx/utl/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const CharsetCode client = InitMbutilExt(CS_UTF8);
  (void)client;
  qxfuzz::Input in(data, size);
  CharsetCode from = in.Byte() % 67;
  CharsetCode to = in.Byte() % 67;
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  size_t length = std::strlen(text.c_str());
  std::vector<char> out(3 * length + 1);
  convertStrExt(text.c_str(), from, out.data(), to);
  return 0;
}

// Reading MIME lines: quoted-printable or plain, from one character set to
// another. The first two bytes pick the sets, the third the transfer
// encoding and the line buffer size; the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "qx/utl/mime.h"

namespace {
const CharsetCode kSets[] = {CS_UTF8, CS_8859_1, CS_SJIS, CS_EUC, CS_2022_JP, CS_BIG5, CS_1251, CS_UTF16};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  CharsetCode from = kSets[in.Byte() & 7];
  CharsetCode to = kSets[in.Byte() & 7];
  uint8_t third = in.Byte();
  int transfer = (third & 1) != 0 ? QX_MIME_QUOTED_PRINTABLE : 0;
  int lineSize = 1 + (third >> 1);
  qxfuzz::BoundedRun bound(in.size());
  FILE *file = fmemopen(const_cast<uint8_t *>(in.data()), in.size(), "rb");
  if (file == nullptr) return 0;
  char buffer[256];
  for (int lines = 0; lines < 1000; ++lines) {
    std::memset(buffer, 0x55, sizeof buffer);
    if (mbfgetsdecoded(buffer, lineSize, file, from, transfer, to) == nullptr) break;
    if (std::memchr(buffer, '\0', static_cast<size_t>(lineSize)) == nullptr) std::abort();
  }
  std::fclose(file);
  return 0;
}

// The entry block of a block list. An odd first byte compresses the rest
// before it is decoded, so that the fuzzer reaches the entries behind the
// expansion; an even one hands the rest over as it is.
#include <cstdlib>

#include "fuzz_support.h"
#include "ops/entry_lists.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  bool compress = (in.Byte() & 1) != 0;
  char *block = nullptr;
  int blockLength = 0;
  const unsigned char *bytes = in.data();
  uint32_t length = static_cast<uint32_t>(in.size());
  if (compress) {
    if (cmpcompressbuffer(1, in.data(), static_cast<int>(in.size()), &block, &blockLength) != 0 ||
        block == nullptr) {
      std::free(block);
      return 0;
    }
    bytes = reinterpret_cast<const unsigned char *>(block);
    length = static_cast<uint32_t>(blockLength);
  }
  {
    qxfuzz::BoundedRun bound(in.size(), {32u << 20, 4096});
    QXEntryListFieldValueList entries{};
    DecodeEntryBlock(bytes, length, &entries);
    FreeQXEntryListFieldValueList(&entries, 0);
  }
  std::free(block);
  return 0;
}

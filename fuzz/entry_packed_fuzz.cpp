// The packed entry list (the expanded text of a list with field values).
// The first byte picks the character sets of the session.
#include <vector>

#include "fuzz_support.h"
#include "ops/entry_lists.h"
#include "qx/qxfree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  uint8_t sets = in.Byte();
  QXWireContext charsets;
  charsets.serverCharset = (sets & 1) != 0 ? CS_SJIS : CS_UTF8;
  charsets.clientCharset = (sets & 2) != 0 ? CS_8859_1 : CS_UTF8;
  qxfuzz::BoundedRun bound(in.size());
  // The parser cuts the text in place; it gets exactly the input's bytes.
  std::vector<char> text(in.data(), in.data() + in.size());
  text.push_back('\0');
  QXEntryListFieldValueList entries;
  uint32_t matches = 0;
  ParsePackedEntryList(charsets, text.data(), in.size(), &entries, &matches);
  FreeQXEntryListFieldValueList(&entries, 0);
  return 0;
}

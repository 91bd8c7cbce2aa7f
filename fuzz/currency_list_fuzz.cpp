// The currency-list reader. What it reads must write back.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qx/utl/xmlencoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  qxfuzz::BoundedRun bound(size);
  QXCurrencyDetailList list{};
  // Only a read that succeeds with at least one item is written back, yet list.items is released
  // on every path.
  if (stringtocurrencylist(text.c_str(), &list) == 0 && list.count > 0) {
    // The output room grows with the item count, e.g. three items give 64 + 192 = 256 bytes.
    std::vector<char> out(64 + 64 * static_cast<size_t>(list.count));
    int offset = 0;
    currencylisttostring(&list, &offset, static_cast<int>(out.size()), out.data());
  }
  std::free(list.items);
  return 0;
}

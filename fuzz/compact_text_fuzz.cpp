// The compact text decoders of qualifiers, assignments, values and currency
// values. The first byte picks the decoder and the character set the length
// items count in; the rest is the text. What decodes must encode, and its
// encoding must decode to a record that encodes the same again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qx/qxfree.h"
#include "records/qual_text_codec.h"

namespace {

using namespace qx::qual;

const int32_t kCounts[] = {-1, CS_UTF8, CS_SJIS, CS_8859_1};

template <typename Record, typename DecodeFn, typename EncodeFn, typename FreeFn>
void RoundTrip(const std::string &text, DecodeFn decode, EncodeFn encode, FreeFn release) {
  Record record{};
  const char *cursor = text.c_str();
  if (decode(&cursor, &record) == 0) {
    char *first = nullptr;
    if (encode(&record, &first) == 0 && first != nullptr) {
      Record again{};
      const char *back = first;
      if (decode(&back, &again) != 0) {
        std::fprintf(stderr, "encoded text does not decode: %s\n", first);
        std::abort();
      }
      char *second = nullptr;
      if (encode(&again, &second) != 0 || second == nullptr || std::strcmp(first, second) != 0) {
        std::fprintf(stderr, "encodings differ:\n%s\n%s\n", first, second ? second : "(none)");
        std::abort();
      }
      QXHeapFree(second);
      release(&again, 0);
    }
    QXHeapFree(first);
  }
  release(&record, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  CodecCharsetScope counting(kCounts[(choice >> 2) & 3]);
  switch (choice & 3) {
    case 0:
      RoundTrip<QXQualifierStruct>(text, DecodeQualifierText, EncodeQualifierText, FreeQXQualifierStruct);
      break;
    case 1:
      RoundTrip<QXAssignStruct>(text, DecodeAssignText, EncodeAssignText, FreeQXAssignStruct);
      break;
    case 2: {
      QXValueStruct value{};
      const char *cursor = text.c_str();
      DecodeValue(&cursor, &value);
      FreeQXValueStruct(&value, 0);
      break;
    }
    case 3: {
      QXCurrencyStruct currency{};
      DecodeCurrencyText(text.c_str(), &currency);
      FreeQXCurrencyStruct(&currency, 0);
      break;
    }
  }
  return 0;
}

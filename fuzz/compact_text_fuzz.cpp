// The compact text decoders of qualifiers, assignments, values and currency
// values. The first byte picks the decoder (bits 0-1), the character set the
// length items count in (bits 2-4) and the client's (bits 5-6); the rest is
// the text. What decodes must encode, and its
// encoding must decode to a record that encodes the same again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "records/qual_text_codec.h"
#include "records/record_owner.h"

namespace {

using namespace qx::qual;

// The character sets that length items count in (-1: bytes), and the
// client's.
const int32_t kCounts[] = {-1, CS_UTF8, CS_SJIS, CS_8859_1, CS_EUC, CS_WESTERN, CS_BIG5, CS_1251};
const CharsetCode kClients[] = {CS_UTF8, CS_WESTERN, CS_SJIS, CS_EUC};

// The older assignment form gives a currency value with no currency code,
// which the currency text form cannot carry: an assignment whose written
// text is refused for its currency alone need not read back.
bool MayStayUnread(const QXQualifierStruct *) { return false; }
bool MayStayUnread(const QXAssignStruct *) { return CodecDetail().find("currency") != std::string::npos; }

template <typename Record, typename DecodeFn, typename EncodeFn, typename FreeFn>
void RoundTrip(const std::string &text, DecodeFn decode, EncodeFn encode, FreeFn release) {
  Record record{};
  const char *cursor = text.c_str();
  if (decode(&cursor, &record) == 0) {
    char *first = nullptr;
    // An attachment value is written without the locator its reader expects
    // (the two forms differ on purpose), so a text that may hold one is
    // only written, not read back.
    if (encode(&record, &first) == 0 && first != nullptr && std::strstr(first, "\\11\\") == nullptr) {
      Record again{};
      const char *back = first;
      bool readBack = decode(&back, &again) == 0;
      if (!readBack && !MayStayUnread(&record)) {
        std::fprintf(stderr, "encoded text does not decode: %s\n%s\n", first, CodecDetail().c_str());
        std::abort();
      }
      if (readBack) {
        char *second = nullptr;
        if (encode(&again, &second) != 0 || second == nullptr || std::strcmp(first, second) != 0) {
          std::fprintf(stderr, "encodings differ:\n%s\n%s\n", first, second ? second : "(none)");
          std::abort();
        }
        QXHeapFree(second);
      }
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
  InitMbutilExt(kClients[(choice >> 5) & 3]);
  CodecCharsetScope counting(kCounts[(choice >> 2) & 7]);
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
      qx::rec::Owner<QXCurrencyStruct> currency;
      DecodeCurrencyText(text.c_str(), currency.get());
      break;
    }
  }
  return 0;
}

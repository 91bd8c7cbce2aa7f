// The class library's code converters, each into a buffer of exactly its
// stated room (5n + 4), the Japanese encoding detector over a stream of the
// input's bytes, the multibyte validation walk over every code, URL
// decoding, kana widening and the full-width number conversion. The first
// byte picks the routine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qx/cmn/mbconvert.h"
#include "qx/cmn/mbutil.h"

namespace {

char *(*const kConverters[])(const char *, char *) = {
    SjisToEucJp,  EucJpToSjis,    SjisToJis,     EucJpToJis,     JisToSjis,     JisToEucJp,
    Big5ToEucTw,  EucTwToBig5,    Iso88595To1251, Cp1251To88595, Iso88592To1250, Cp1250To88592,
};
constexpr size_t kCount = sizeof kConverters / sizeof kConverters[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  size_t choice = data[0] % (kCount + 3);
  ++data;
  --size;
  if (choice == kCount) {
    std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (f == nullptr) return 0;
    DetectJPCodeType(f);
    std::fclose(f);
    return 0;
  }
  // An exact copy, so a read past the terminator is caught.
  size_t length = strnlen(reinterpret_cast<const char *>(data), size);
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), data, length);
  text[length] = '\0';
  if (choice == kCount + 2) {
    char *out = nullptr;
    mbUrlDecode(text.get(), &out);
    std::free(out);
    std::free(mbHanToZenStr(text.get(), &out));
    std::vector<unsigned char> numbers(length + 1);
    for (int code : {4, 5, 7, 9, 10, 12}) {
      InitMbutilExt(code);
      ConvertMBNumberToSBNumber(reinterpret_cast<const unsigned char *>(text.get()), numbers.data());
    }
    return 0;
  }
  if (choice == kCount + 1) {
    for (int code : {4, 5, 7, 9, 10, 11, 12}) {
      unsigned offset = 0;
      mbvalidatestring(text.get(), &offset, code);
      mbidxtype(text.get(), static_cast<unsigned>(length / 2), code);
    }
    return 0;
  }
  std::vector<char> out(5 * length + 4);
  kConverters[choice](text.get(), out.data());
  return 0;
}

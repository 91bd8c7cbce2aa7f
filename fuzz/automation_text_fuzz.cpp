// The texts the automation layer reads: class and interface identifiers, and
// texts converted to numbers, truth values and dates. An identifier that
// parses writes back as the same text in capitals; an integer read from a
// text writes and reads back as the same value.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "qxwin/automation.h"

namespace {

void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  qxfuzz::BoundedRun bound(size);
  std::u16string text;
  for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i]);

  CLSID clsid;
  if (CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &clsid) == S_OK) {
    OLECHAR back[39];
    Check(StringFromGUID2(clsid, back, 39) == 39, "an identifier does not write");
    for (int i = 0; i < 38; ++i) {
      char16_t c = text[i];
      if (c >= 'a' && c <= 'f') c = static_cast<char16_t>(c - 'a' + 'A');
      Check(back[i] == c, "an identifier writes back as another text");
    }
  }

  static const VARTYPE kTypes[] = {VT_I2, VT_I4, VT_INT, VT_UI1, VT_UINT, VT_R4, VT_R8, VT_DATE, VT_BOOL, VT_BSTR};
  for (VARTYPE type : kTypes) {
    VARIANT source, out, written, again;
    VariantInit(&source);
    VariantInit(&out);
    VariantInit(&written);
    VariantInit(&again);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.data()), static_cast<UINT>(text.size()));
    if (VariantChangeType(&out, &source, 0, type) == S_OK) {
      Check(out.vt == type, "a conversion gives another type");
      Check(VariantChangeType(&written, &out, 0, VT_BSTR) == S_OK, "a value does not write as text");
      if (type == VT_I2 || type == VT_I4 || type == VT_INT || type == VT_UI1 || type == VT_UINT) {
        Check(VariantChangeType(&again, &written, 0, type) == S_OK, "an integer's text does not read back");
        // Both values started zeroed, so the whole 32-bit word compares.
        Check(again.lVal == out.lVal, "an integer reads back as another value");
      }
    }
    VariantClear(&source);
    VariantClear(&out);
    VariantClear(&written);
    VariantClear(&again);
  }
  return 0;
}

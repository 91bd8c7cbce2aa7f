// Strings from arbitrary bytes through the escape decoders, the quote and
// URL decoders, the charset declaration replacement and the UTF-8 byte
// budget, in a single-byte and a double-byte code set.
#include <cstdint>
#include <string>

#include "qx/charset_codes.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/lineformat.h"
#include "qx/cmn/mbutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  InitMbutilExt(data[0] % 2 ? CS_SJIS : CS_WESTERN);
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  CGNString s(text.c_str()), locale("ja_JP");
  s.UnexpandSpecials();
  s.ExpandSpecials();
  s.UnexpandQuotes('\'');
  s.EncodeHtmlString();
  s.ReplaceEncodingStringInHTML(locale);
  s.ConvertRomanjiToASCII();
  s.UrlDecode();
  FindUTF8StringLength(&text[0], static_cast<int>(data[0]));
  return 0;
}

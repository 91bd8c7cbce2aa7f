// UTF-8 <-> UTF-16 conversion through ICU, shared by the registry's wide forms
// and the code-page layer.
#ifndef QXWIN_UTF16_H
#define QXWIN_UTF16_H

#include <cstdint>
#include <string>
#include <string_view>

namespace qxwin {

// Both return the number of ill-formed sequences replaced by U+FFFD (0 for
// well-formed input), or -1 when the input is too long to convert.
int32_t Utf8ToUtf16(std::string_view in, std::u16string *out);
int32_t Utf16ToUtf8(std::u16string_view in, std::string *out);

}  // namespace qxwin

#endif

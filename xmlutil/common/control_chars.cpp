/*
 * Turns mapped private-use code points back into control characters, in place or in a fresh copy
 * made only when at least one is present.
 */
#include "common/control_chars.h"

#include <cstdlib>

#include "common/xml_exception.h"

namespace qx::xml {

XMLCh *UnmapPrivateUseControls(const XMLCh *text, size_t count) {
  size_t i = 0;
  while (i < count && !IsMappedControl(text[i])) ++i;
  if (i == count) return nullptr;
  auto *copy = static_cast<XMLCh *>(std::malloc((count + 1) * sizeof(XMLCh)));
  if (!copy) throw QXXMLException(kErrNoMemory);
  for (size_t k = 0; k < count; ++k) copy[k] = text[k];
  copy[count] = 0;
  RestoreControlChars(copy, count);
  return copy;
}

void RestoreControlChars(XMLCh *text, size_t count) {
  // Adding 0x0721 modulo 0x10000 maps U+F8E0 to 0x01 and U+F8FE to 0x1F.
  for (size_t k = 0; k < count; ++k)
    if (IsMappedControl(text[k])) text[k] = static_cast<XMLCh>((text[k] + 0x0721) & 0xFFFF);
}

}  // namespace qx::xml

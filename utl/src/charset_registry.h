// The per-code rows of the registry (display name and descriptor).
#ifndef QX_UTL_SRC_CHARSET_REGISTRY_H
#define QX_UTL_SRC_CHARSET_REGISTRY_H

#include "charset_internal.h"

namespace qxutl {
struct CharsetRow {
  const char *display_name;  // nullptr: none
  const CharsetDescriptor *desc;
};
extern const CharsetRow kCharsetRows[kCharsetCount];
}  // namespace qxutl

#endif

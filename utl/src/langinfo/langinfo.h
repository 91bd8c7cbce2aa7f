// Set-up and release of the locale-information cache, for the library's
// attach and detach.
#ifndef QX_UTL_SRC_LANGINFO_LANGINFO_H
#define QX_UTL_SRC_LANGINFO_LANGINFO_H

namespace qxutl {
void InitLangInfoLock();
void ReleaseLangInfo();
}  // namespace qxutl

#endif

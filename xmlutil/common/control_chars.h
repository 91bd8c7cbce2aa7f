// The mapping of control bytes through private-use code points: the emitter
// writes a byte 0x01..0x1F other than TAB, LF and CR as a reference to
// U+F8E0..U+F8FE, and the reader maps those code points back.
#ifndef QX_XMLUTIL_COMMON_CONTROL_CHARS_H
#define QX_XMLUTIL_COMMON_CONTROL_CHARS_H

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>

namespace qx::xml {

// True for the code points the emitter produces (U+F8E8, U+F8E9, U+F8EC are
// never produced and stay as they are).
inline bool IsMappedControl(XMLCh c) { return c >= 0xF8E0 && c <= 0xF8FE && c != 0xF8E8 && c != 0xF8E9 && c != 0xF8EC; }

// Null when the text holds no mapped code point; else a malloc'd,
// zero-terminated copy with each one turned back into its control
// character. Throws QXXMLException 300.
XMLCh *UnmapPrivateUseControls(const XMLCh *text, size_t count);
// The same on a text in place (DOM strings are rewritten through a copy).
void RestoreControlChars(XMLCh *text, size_t count);

}  // namespace qx::xml

#endif

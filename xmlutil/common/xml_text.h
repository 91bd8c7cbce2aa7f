// Text between Xerces' UTF-16 and the process's 8-bit character set (the
// client character set, UTF-8 when the utility library runs in UTF-8 mode).
// The character set is named explicitly; nothing depends on the parser
// library's default transcoder.
#ifndef QX_XMLUTIL_COMMON_XML_TEXT_H
#define QX_XMLUTIL_COMMON_XML_TEXT_H

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <string>

namespace qx::xml {

// The IANA name of the process's character set ("utf-8", "windows-1252" ...).
std::string ProcessCharsetName();
// The name the document header declares: ISO-8859 names that have a Windows
// superset are written as that Windows name.
std::string DeclaredCharsetName();

// UTF-16 to the process character set; characters it cannot hold become
// '?'. Pure ASCII takes a fast path.
void AppendLocal(std::string *out, const XMLCh *text, size_t length);
std::string ToLocal(const XMLCh *text);
std::string ToLocal(const XMLCh *text, size_t length);
// The process character set to UTF-16; bytes it cannot read become U+FFFD.
std::u16string FromLocal(const char *text, size_t length);
std::u16string FromLocal(const std::string &text);
// UTF-8 to the process character set with unrepresentable characters as
// numeric character references (for XML text produced by the transforms).
std::string Utf8ToLocalXml(const std::string &utf8);

}  // namespace qx::xml

#endif

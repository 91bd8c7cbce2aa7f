// Binding the XML library and the session's parser handle, behind the
// exports of qx/api/xml.h (one table, qx/api/xml_wrappers.def, one engine).
#ifndef QX_API_OPS_XML_BINDING_H
#define QX_API_OPS_XML_BINDING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qx/api/session.h"
#include "qx/qxstatus.h"
#include "qx/qxxml.h"

struct QXSessionState;

constexpr int32_t kMsgXMLLibraryMissing = 8953;

// The kind and insert columns of the table.
namespace qxapi {
namespace xmlrow {
enum Kind : int { SessionParser, Direct, InitFirst, Free, FreeIfBound };
enum Insert : int { NoInsert, FlagSecond, ZeroThird };
}  // namespace xmlrow
}  // namespace qxapi

// One row of the wrapper table.
struct XMLWrapperRow {
  const char *exportName;
  uint32_t ordinal;
  const char *bound;   // the XML library's export it forwards to
  int kind;            // qxapi::xmlrow::Kind
  int parameters;      // of the export (the frees: 2)
  int insert;          // qxapi::xmlrow::Insert
};

namespace qxapi {

// The wrapper rows in table order, the frees last.
const XMLWrapperRow *XMLWrapperTable(size_t *count);
// The 51 bound names in binding order.
const char *const *XMLBoundNames(size_t *count);

// 0 once all 51 names are bound, else 8953 (tried again by the next call).
int32_t BindXMLLibrary();

// The address of the session's parser handle, made on first use: 0, 3
// without a session (ERROR 161 added), the binding failure (ERROR 8953
// added; 4 without a status list), or what InitXMLParser or
// CreateXMLParserHandle returned (2 or more).
int32_t GetSessionXMLParser(QXControlStruct *control, QXXMLParserHandle **handle,
                            QXStatusList *status);

// Releases the session's parser handle through the bound free; nothing when
// the library was never bound.
void ReleaseSessionXMLParser(QXSessionState *session);

// The library files tried, in order: the API library's own directory, then
// the plain name the loader searches for. Tests of the binding replace them
// (an empty list restores the defaults) before the first XML call.
std::vector<std::string> XMLLibraryFiles();
void SetXMLLibraryFiles(std::vector<std::string> files);

}  // namespace qxapi

#endif

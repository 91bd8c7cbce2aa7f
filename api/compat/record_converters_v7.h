// Converters between the records of protocol 7 and those of protocol 8:
// names, name lists, workflow connections, export items, qualifier trees,
// assignments, field and push assignments, and filter and active-link
// actions.
//
// The kit keeps one in-memory record for both layouts; the codecs of
// protocol 7 send the narrower fields. A downward converter (V8ToV7) makes a
// deep copy that protocol 7 can carry and that says what the caller asked
// for: a kind, type, tag or operation that layout lacks is refused with 310
// (a qualifier operation 5, an assignment of type 8, the filter actions
// call guide, exit guide and go to guide; an active-link window, close-all
// or guide action using what protocol 8 added), a value of a data type it lacks
// with 283, and a name that identifies an object and does not fit its
// 31-byte field with 103 (never cut). Free texts are cut at a whole
// character (the notify text at 255 bytes). An upward converter (V7ToV8)
// makes a deep copy and refuses what protocol 7 cannot have sent (310).
//
// Every converter takes the source first and the target second, clears the
// target, and returns 0, 233 for a missing source or target, 154 when
// memory runs out, or the refusal's number. The target owns everything it
// points to (a currency part below a field assignment is duplicated, never
// shared); after a failure it is empty and owns nothing, so releasing it is
// always safe. Qualifier trees of any depth are converted without
// recursion. The source is never changed.
#ifndef QX_API_COMPAT_RECORD_CONVERTERS_V7_H
#define QX_API_COMPAT_RECORD_CONVERTERS_V7_H

#include <cstdint>

#include "qx/qxrecords.h"
#include "rpc/wire_core.h"

namespace qx::compat {

constexpr int kV7NoMemory = 154;
constexpr int kV7Missing = 233;
constexpr int kV7UnknownKind = 310;
constexpr int kV7DataTypeUnknown = 283;
constexpr int kV7NameTooLong = 103;
// A name of protocol 7: 30 bytes and the terminator.
constexpr size_t kV7NameChars = 30;
// The longest notify text protocol 7 takes.
constexpr size_t kV7NotifyTextChars = 255;

// The first bytes of `text` that fit `chars`, cut at a whole character of
// the client character set.
size_t WholeCharacters(const char *text, size_t chars);

// `text` narrowed into `name`: at most 30 bytes, cut at a whole character,
// then zero bytes. A missing text or buffer leaves the buffer as it is.
void ConvertNameV8ToV7(const char *text, char (*name)[31]);
// Name lists: only the names that fit 30 bytes whole are kept, so the
// target may be shorter than the source.
int ConvertNameListV8ToV7(const QXNameList *source, QXNameList *target);
int ConvertWireNamesToShortNameList(const QXCountedTextList *source, QXNameList *target);
// Each name as a counted text with its NUL (released with free()).
int ConvertShortNameListToWireNames(const QXNameList *source, QXCountedTextList *target);

// Type 0 gives {0, null}; type 1 a new list of the form names (103 when one
// does not fit, downward); any other type 310.
int ConvertQXWorkflowConnectStructV8ToV7(const QXWorkflowConnectStruct *source,
                                         QXWorkflowConnectStruct *target);
int ConvertQXWorkflowConnectStructV7ToV8(const QXWorkflowConnectStruct *source,
                                         QXWorkflowConnectStruct *target);
// Export items: the type and the name (103 when it does not fit); the
// selected elements are not carried.
int ConvertQXStructItemListV8ToV7(const QXStructItemList *source, QXStructItemList *target);

#define QX_V7_CONVERTERS(Type)                                                       \
  int Convert##Type##V8ToV7(const Type *source, Type *target);                       \
  int Convert##Type##V7ToV8(const Type *source, Type *target);
QX_V7_CONVERTERS(QXQualifierStruct)
QX_V7_CONVERTERS(QXFieldValueOrArithStruct)
QX_V7_CONVERTERS(QXAssignStruct)
QX_V7_CONVERTERS(QXAssignFieldStruct)
QX_V7_CONVERTERS(QXFieldAssignList)
QX_V7_CONVERTERS(QXPushFieldsList)
QX_V7_CONVERTERS(QXFilterActionStruct)
QX_V7_CONVERTERS(QXFilterActionList)
QX_V7_CONVERTERS(QXActiveLinkActionStruct)
QX_V7_CONVERTERS(QXActiveLinkActionList)
#undef QX_V7_CONVERTERS

}  // namespace qx::compat

#endif

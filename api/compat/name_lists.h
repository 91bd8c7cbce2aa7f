// Name and text lists between their wire form (counted texts) and the API
// records: reply name lists become QXNameList, request name lists become
// counted texts, reply text lists become QXTextStringList. Each routine
// takes over the source list and leaves it {0, null}; after a failure the
// target list is {0, null} as well, so a caller never frees a half-built
// list.
#ifndef QX_API_COMPAT_NAME_LISTS_H
#define QX_API_COMPAT_NAME_LISTS_H

#include <cstdint>

#include "rpc/wire_core.h"
#include "rpc/wire_transfer_records.h"

constexpr int32_t kMsgNameTooLong = 103;
constexpr int32_t kMsgListNoMemory = 154;

// 0, 103 for a name of more than 254 bytes, 154 for no memory.
int32_t WireNamesToNameList(QXCountedTextList *wire, QXNameList *names);
// 0 or 154. Each name travels with its NUL (a byte count of its length + 1).
int32_t NameListToWireNames(QXNameList *names, QXCountedTextList *wire);
// 0 or 154; the items take over the wire texts.
int32_t WireTextsToTextList(QXCountedTextList *wire, QXTextStringList *texts);
// The items of an export or import request: each item's selected-element
// names as counted texts; the caller's list is left as it is. 0, or 154
// with `wire` empty. FreeWireStructItems releases the result.
int32_t ConvertStructItemsRequest(const QXStructItemList *items, WireStructItemList *wire);
void FreeWireStructItems(WireStructItemList *items);
// The form-name list of a rule's workflow connection, in place: a request's
// names become counted texts, a reply's counted texts names (whatever the
// connection's type; a connection without a list gives 0). After a failure
// the list is empty. The list form converts every item (each failed one
// left empty) and gives the first non-zero code.
int32_t ConvertWorkflowConnectRequest(QXWorkflowConnectStruct *connect);
int32_t ConvertWorkflowConnectReply(QXWorkflowConnectStruct *connect);
int32_t ConvertWorkflowConnectReplyList(QXWorkflowConnectList *list);

// The forms a filter, active link or escalation is attached to. The list
// header that `formList` points to is shared by both forms: 255-byte names
// for the caller, counted texts on the wire; these turn it over in place.
// A reply's list (decoded as counted texts) into names: 0, 103 or 154.
int32_t ConvertWorkflowConnectReply(QXWorkflowConnectStruct *connect);
// Every item of a reply's list; every item is turned over (a failed one is
// left empty), and the first non-zero code is returned.
int32_t ConvertWorkflowConnectReplyList(QXWorkflowConnectList *connects);
// The entry point's own copy of the caller's record, names into counted
// texts: 0 or 154.
int32_t ConvertWorkflowConnectRequest(QXWorkflowConnectStruct *connect);

#endif

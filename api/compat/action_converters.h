// Converters of the workflow actions and character menus between the
// layouts of protocols 8, 9 and 10.
//
// The kit keeps one in-memory record for every layout; the older codecs
// send what their layout has. A converter makes the record that a layout
// can carry: it checks the kind against the target layout (310 for a kind
// the target layout has no arm for: filter kinds above 11, active-link kinds
// above 17, menu types above 6, field mappings above 4 below protocol 10)
// and leaves empty what the target layout lacks:
//   10 -> 9  set fields and push fields lose their sample server and form; a
//            call guide loses its field lists and sample names; the change-
//            field action loses its option word;
//   9 -> 8   a filter notify loses its behaviour, permission and advanced
//            block;
//   up       the same members start empty.
// The close-window flag of active-link kind 12 travels in every layout.
//
// Action converters take the source first and the target second, clear
// the target, and copy the rest word for word: the target shares its texts
// and sub-lists with the source. List converters allocate the target's item
// array (154 when it cannot be made) and release only that array after a
// failure. Menu converters make deep copies (items recurse), released with
// FreeQXCharMenuStruct. Every converter returns 0, 233 for a missing source
// or target, 154, or 310; after a failure the target is all zero. The
// source is never changed.
#ifndef QX_API_COMPAT_ACTION_CONVERTERS_H
#define QX_API_COMPAT_ACTION_CONVERTERS_H

#include <cstdint>

#include "qx/qxrecords.h"

struct QXSessionState;

namespace qx::compat {

constexpr int kActionConvertOk = 0;
constexpr int kActionNoMemory = 154;
constexpr int kActionMissing = 233;
constexpr int kActionUnknownKind = 310;

#define QX_ACTION_CONVERTER(Type, From, To)                                      \
  int Convert##Type##StructV##From##ToV##To(const Type##Struct *source,          \
                                            Type##Struct *target);               \
  int Convert##Type##ListV##From##ToV##To(const Type##List *source, Type##List *target);
#include "compat/action_converters.def"
#undef QX_ACTION_CONVERTER

// Character menus between protocols 9 and 10: whole menus (items recurse),
// item lists, single items, query menus, and the list of whole menus of the
// get-several reply.
int ConvertQXCharMenuStructV10ToV9(const QXCharMenuStruct *source, QXCharMenuStruct *target);
int ConvertQXCharMenuStructV9ToV10(const QXCharMenuStruct *source, QXCharMenuStruct *target);
int ConvertQXCharMenuItemListV10ToV9(const QXCharMenuList *source, QXCharMenuList *target);
int ConvertQXCharMenuItemListV9ToV10(const QXCharMenuList *source, QXCharMenuList *target);
int ConvertQXCharMenuItemV10ToV9(const QXCharMenuItemStruct *source, QXCharMenuItemStruct *target);
int ConvertQXCharMenuItemV9ToV10(const QXCharMenuItemStruct *source, QXCharMenuItemStruct *target);
int ConvertQXCharMenuQueryStructV10ToV9(const QXCharMenuQueryStruct *source,
                                        QXCharMenuQueryStruct *target);
int ConvertQXCharMenuQueryStructV9ToV10(const QXCharMenuQueryStruct *source,
                                        QXCharMenuQueryStruct *target);
int ConvertQXCharMenuListV9ToV10(const QXCharMenuStructList *source, QXCharMenuStructList *target);

// ---- Request scratch records ---------------------------------------------
//
// A request step that rebuilds a rule's action lists for the layout below
// `from` (the filter actions of a filter or an escalation, the actions of
// an active link) puts them into the session's scratch record of that step
// and points the request at them. The record is made at the first such step
// (154 when it cannot be made) and reused by every later call: each
// conversion first releases what the slot held from the previous call, so
// a request never sees another call's actions. A request that already holds
// the slot's lists (a retry) keeps them. The record goes with the session.
// The step from 8 puts deep copies there (record_converters_v7.h): the
// older lists own their narrowed texts, and a slot is released whole.
int32_t StepFilterActionsDown(QXSessionState *session, uint32_t from, QXFilterActionList *actions,
                              QXFilterActionList *elseActions);
int32_t StepActiveLinkActionsDown(QXSessionState *session, uint32_t from,
                                  QXActiveLinkActionList *actions,
                                  QXActiveLinkActionList *elseActions);
// Releases the session's scratch record (session end).
void ReleaseActionScratch(QXSessionState *session);

}  // namespace qx::compat

#endif

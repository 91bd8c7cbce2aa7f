// Lists of workflow actions as `action` elements, and the sort list that
// forms and open-window actions share.
#ifndef QX_XMLUTIL_WRITER_ACTIONS_H
#define QX_XMLUTIL_WRITER_ACTIONS_H

#include "qx/qxrecords.h"
#include "writer/rows.h"

namespace qx::xml::rows {

// Items of a QXFilterActionList (135 for an unknown kind), of the same list
// in an escalation (422), and of a QXActiveLinkActionList (190).
extern const ListSpec kFilterActions;
extern const ListSpec kEscalationActions;
extern const ListSpec kActiveLinkActions;

// Items of a QXSortList: `sort` holding `fieldID` and `sortOrder`.
extern const ListSpec kSortItems;

}  // namespace qx::xml::rows

#endif

// Tables of the shared pieces of definitions: typed values, change history
// and property lists, qualifiers and their operands, assignments.
#ifndef QX_XMLUTIL_WRITER_EXPRESSIONS_H
#define QX_XMLUTIL_WRITER_EXPRESSIONS_H

#include "writer/rows.h"

namespace qx::xml::rows {

// Tagged records: QXValueStruct by data type, QXQualifierStruct by
// operation, QXFieldValueOrArithStruct by tag, QXAssignStruct by kind.
extern const ArmSet kValue;
extern const ArmSet kQualifier;
extern const ArmSet kOperand;
extern const ArmSet kAssign;

// Records written into an element the caller names.
extern const RowSet kStatusHistoryRows;  // QXStatusHistoryValue
extern const RowSet kFieldAssignRows;    // QXFieldAssignStruct
extern const RowSet kAssignFieldRows;    // QXAssignFieldStruct
extern const RowSet kDdeRows;            // QXDDEStruct
extern const RowSet kComValueRows;       // QXCOMValueStruct
// The currency record of a value (its reader gives it a value text, empty
// when the element holds none).
extern const RowSet kCurrencyRows;       // QXCurrencyStruct

// Items of a QXPropList: `property` holding `value` and `tag`.
extern const ListSpec kPropertyItems;

// Fills a `changeHistory` element from a change diary (member: the diary
// text). Reads the text only; 339 for a record cut short.
int WriteChangeHistory(Ctx &ctx, xercesc::DOMElement *element, const void *diary);

}  // namespace qx::xml::rows

#endif

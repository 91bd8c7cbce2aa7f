// The parser of the qualification language: text to qualifier tree, with
// field references resolved against the form's field table.
#ifndef QX_API_RECORDS_QUAL_PARSER_H
#define QX_API_RECORDS_QUAL_PARSER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qx/api/qualtext.h"
#include "qx/api/session.h"
#include "qx/qxrecords.h"

namespace qx::qual {

constexpr int32_t kMsgNoStatusField = 1579;
constexpr int32_t kMsgTextAfterQualifier = 1581;
constexpr int32_t kMsgBadTokenAfterRelation = 1582;
constexpr int32_t kMsgNoRelationalOperator = 1583;
constexpr int32_t kMsgOperandExpected = 1584;
constexpr int32_t kMsgTooManyParentheses = 1585;
constexpr int32_t kMsgParenthesesOpen = 1586;
constexpr int32_t kMsgUnknownField = 1587;
constexpr int32_t kMsgUnknownEnumName = 1588;
constexpr int32_t kMsgBadStatusHistory = 1589;
constexpr int32_t kMsgBadTimeText = 1590;

// One field of the form as the parser sees it.
struct QualifierFieldEntry {
  QXInternalId fieldId = 0;
  QXDataType dataType = 0;
  std::string referenceName;  // at most 254 bytes
  std::vector<std::pair<std::string, uint32_t>> enumNames;  // name, value; in position order
};
using QualifierFieldTable = std::vector<QualifierFieldEntry>;

// Parses text into *qualifier (which starts empty). Result 0 or an error
// number; *errorPosition receives the offset where parsing stopped and
// *deferredError 154 when a keyword expansion ran out of memory. On an error
// the parts built so far stay attached for the caller to free.
int32_t LoadQualifierFromText(QXControlStruct *control, const QualifierLoadContext *context,
                              const QualifierFieldTable &table, const char *text, QXQualifierStruct *qualifier,
                              int32_t *errorPosition, int32_t *deferredError);

// One field as the server describes it; the record members are owned.
struct QualifierFieldDescription {
  bool present = false;  // false: the server reported the field missing
  QXName fieldName = {};
  QXDataType dataType = 0;
  QXFieldLimitStruct limits = {};
  QXDisplayInstanceList displayInstances = {};
};

// The server calls the field table is built from. Results are those of the
// API calls: below 2 success, 2 or more an error (with entries in status).
class QualifierFieldCalls {
 public:
  virtual ~QualifierFieldCalls() = default;
  // The ids of the form's fields and of its views, in the server's order.
  virtual int32_t getListField(QXControlStruct *control, const char *form, QXInternalIdList *ids,
                               QXStatusList *status) = 0;
  virtual int32_t getListVUI(QXControlStruct *control, const char *form, QXInternalIdList *vuiIds,
                             QXStatusList *status) = 0;
  // The property list of one view.
  virtual int32_t getVUI(QXControlStruct *control, const char *form, QXInternalId vuiId, QXPropList *properties,
                         QXStatusList *status) = 0;
  // All fields at once (one description per id, in order), or one field.
  virtual int32_t getMultipleFields(QXControlStruct *control, const char *form, const QXInternalIdList &ids,
                                    std::vector<QualifierFieldDescription> *out, QXStatusList *status) = 0;
  virtual int32_t getField(QXControlStruct *control, const char *form, QXInternalId id,
                           QualifierFieldDescription *out, QXStatusList *status) = 0;
};

// Fills *table with the form's fields, their reference names in the view
// labelled vuiLabel (or the form's default view) and their enumeration
// names. *chosenLabel receives the label of the view used when vuiLabel is
// given. Result 0, an error of the calls, or 154.
int32_t LoadFieldLookupTable(QualifierFieldCalls &calls, QXControlStruct *control, const char *form,
                             const char *vuiLabel, std::string *chosenLabel, QualifierFieldTable *table,
                             QXStatusList *status);

}  // namespace qx::qual

#endif

// The workflow rules on the server (filters, active links, escalations): one
// engine for the get, set, create, delete and list calls of the three
// families. A family is a table of the members of its rule, in the order of
// the get call's outputs, each row with its kind, its bit in the get mask
// and in the change mask, and the rule of its checks; the engine walks the
// rows for every step.
#ifndef QX_API_OPS_DEFINITIONS_WORKFLOW_RULES_H
#define QX_API_OPS_DEFINITIONS_WORKFLOW_RULES_H

#include <cstddef>
#include <cstdint>

#include "ops/definitions/definition_body.h"
#include "rpc/wire_rule_records.h"

namespace workflow {

enum class Kind : uint8_t {
  Number,         // uint32_t (or QXInternalId)
  Connect,        // QXWorkflowConnectStruct
  Ids,            // QXInternalIdList (the groups of an active link)
  Query,          // QXQualifierStruct
  FilterActions,  // QXFilterActionList
  LinkActions,    // QXActiveLinkActionList
  Time,           // QXEscalationTmStruct
};

struct MemberRow {
  Kind kind;
  size_t offset;      // in the family's rule record
  uint32_t getBit;    // 0: always returned
  uint32_t setBit;    // the change-mask bit of a set call
  uint32_t limit;     // a number above it is refused with limitError (0: none)
  int32_t limitError;
  uint32_t absent;    // a number's value when the caller gives none
  bool elseList;      // the else list of actions
  bool byPointer;     // a number the create call takes by pointer
};

// The outputs and inputs every rule call shares besides the rows: the get
// call's trailer, and the set and create calls' texts and properties.
struct TrailerOutputs {
  char **helpText;
  QXTimestamp *timestamp;
  char *owner;
  char *lastChanged;
  char **changeDiary;
  QXPropList *properties;
};
struct TrailerInputs {
  const char *helpText;
  const char *owner;
  const char *changeDiary;
  QXPropList *properties;
};

}  // namespace workflow

#endif

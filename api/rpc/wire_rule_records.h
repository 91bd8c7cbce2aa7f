// The protocol-12 records of filters, active links and escalations: the
// assignment records of set-field and push-field actions, the actions of
// both families, the workflow connection of a rule, the escalation time,
// and the requests and replies of get (21, 38, 48), set (22, 39, 49),
// create (23, 40, 50), get several (83, 82, 84) and of an active link's SQL
// (116) and process (117) run on the server.
//
// Every union is one table of arms {kind, member, codec} walked by one
// engine: a kind the table does not list fails encoding, decoding and
// freeing alike. Assignments and qualifiers nest; a record nested deeper
// than kMaxRuleDepth levels fails its codec.
#ifndef QX_API_RPC_WIRE_RULE_RECORDS_H
#define QX_API_RPC_WIRE_RULE_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_values.h"

constexpr int kMaxRuleDepth = 1000;

bool_t xdr_QXAssignStruct(XDR *stream, QXAssignStruct *assign);
bool_t xdr_QXAssignFieldStruct(XDR *stream, QXAssignFieldStruct *field);
bool_t xdr_QXFieldAssignStruct(XDR *stream, QXFieldAssignStruct *assign);
bool_t xdr_QXFieldAssignList(XDR *stream, QXFieldAssignList *list);
bool_t xdr_QXPushFieldsList(XDR *stream, QXPushFieldsList *list);
bool_t xdr_QXFilterActionStruct(XDR *stream, QXFilterActionStruct *action);
bool_t xdr_QXFilterActionList(XDR *stream, QXFilterActionList *list);
bool_t xdr_QXFilterActionListList(XDR *stream, QXFilterActionListList *list);
bool_t xdr_QXActiveLinkActionStruct(XDR *stream, QXActiveLinkActionStruct *action);
bool_t xdr_QXActiveLinkActionList(XDR *stream, QXActiveLinkActionList *list);
bool_t xdr_QXActiveLinkActionListList(XDR *stream, QXActiveLinkActionListList *list);
// Protocol 9: set fields and push fields without their sample names, call
// guides without field lists and sample names. Protocol 8 also sends the
// notify without its behaviour, permission and advanced block. Active-link
// actions of protocols 8 and 9 share one layout: the field characteristics
// have no option word; set fields, push fields and call guides as filters'.
bool_t xdr_QXFilterActionStruct_v9(XDR *stream, QXFilterActionStruct *action);
bool_t xdr_QXFilterActionList_v9(XDR *stream, QXFilterActionList *list);
bool_t xdr_QXFilterActionListList_v9(XDR *stream, QXFilterActionListList *list);
bool_t xdr_QXFilterActionStruct_v8(XDR *stream, QXFilterActionStruct *action);
bool_t xdr_QXFilterActionList_v8(XDR *stream, QXFilterActionList *list);
bool_t xdr_QXFilterActionListList_v8(XDR *stream, QXFilterActionListList *list);
bool_t xdr_QXActiveLinkActionStruct_v8(XDR *stream, QXActiveLinkActionStruct *action);
bool_t xdr_QXActiveLinkActionList_v8(XDR *stream, QXActiveLinkActionList *list);
bool_t xdr_QXActiveLinkActionListList_v8(XDR *stream, QXActiveLinkActionListList *list);
// Protocol 7: assignments without type 8, with 31-byte form names and the
// version-7 qualifier; filter actions without kinds 9 to 11 and with a
// notify text of at most 256 characters; active-link actions with 31-byte
// names, no close-window flag, a window opened without what protocol 8
// added after its field lists, a call guide without its loop-table field.
bool_t xdr_QXAssignStruct_v7(XDR *stream, QXAssignStruct *assign);
bool_t xdr_QXAssignFieldStruct_v7(XDR *stream, QXAssignFieldStruct *field);
bool_t xdr_QXFieldAssignStruct_v7(XDR *stream, QXFieldAssignStruct *assign);
bool_t xdr_QXFieldAssignList_v7(XDR *stream, QXFieldAssignList *list);
bool_t xdr_QXPushFieldsList_v7(XDR *stream, QXPushFieldsList *list);
bool_t xdr_QXFilterActionStruct_v7(XDR *stream, QXFilterActionStruct *action);
bool_t xdr_QXFilterActionList_v7(XDR *stream, QXFilterActionList *list);
bool_t xdr_QXActiveLinkActionStruct_v7(XDR *stream, QXActiveLinkActionStruct *action);
bool_t xdr_QXActiveLinkActionList_v7(XDR *stream, QXActiveLinkActionList *list);
// A rule's form names in protocol 7: fixed names of 31 bytes (in memory the
// counted texts of the newer forms, through xdr_QXCountedTextList_v7).
bool_t xdr_QXWorkflowConnectStruct_v7(XDR *stream, QXWorkflowConnectStruct *connect);
// The form names of a rule travel as counted texts: the entry points turn
// the caller's name list into that form first (ConvertWorkflowConnectRequest).
bool_t xdr_QXWorkflowConnectStruct(XDR *stream, QXWorkflowConnectStruct *connect);
bool_t xdr_QXWorkflowConnectList(XDR *stream, QXWorkflowConnectList *list);
bool_t xdr_QXEscalationTmStruct(XDR *stream, QXEscalationTmStruct *time);
bool_t xdr_QXEscalationTmList(XDR *stream, QXEscalationTmList *list);

// A rule's own members, between the head and the trailer of its get reply
// and of its set and create requests.
struct FilterRule {
  uint32_t order;
  QXWorkflowConnectStruct forms;
  uint32_t operations;
  uint32_t enable;
  QXQualifierStruct query;
  QXFilterActionList actions;
  QXFilterActionList elseActions;
};

struct ActiveLinkRule {
  uint32_t order;
  QXWorkflowConnectStruct forms;
  QXInternalIdList groups;
  uint32_t executeMask;
  QXInternalId controlField;
  QXInternalId focusField;
  uint32_t enable;
  QXQualifierStruct query;
  QXActiveLinkActionList actions;
  QXActiveLinkActionList elseActions;
};

struct EscalationRule {
  QXEscalationTmStruct time;
  QXWorkflowConnectStruct forms;
  uint32_t enable;
  QXQualifierStruct query;
  QXFilterActionList actions;
  QXFilterActionList elseActions;
};

bool_t xdr_FilterRule(XDR *stream, FilterRule *rule);
bool_t xdr_ActiveLinkRule(XDR *stream, ActiveLinkRule *rule);
bool_t xdr_EscalationRule(XDR *stream, EscalationRule *rule);

// The get reply of a rule (21, 38, 48).
template <typename Rule>
struct RuleResult {
  WireControlRecord control;
  Rule rule;
  QXCountedText helpText;
  QXTimestamp timestamp;
  QXName owner;
  QXName lastChanged;
  QXCountedText changeDiary;
  QXPropList properties;
  QXStatusList status;
};
using GetFilterResult = RuleResult<FilterRule>;
using GetActiveLinkResult = RuleResult<ActiveLinkRule>;
using GetEscalationResult = RuleResult<EscalationRule>;

// The set request of a rule (22, 39, 49: with the change mask and the new
// name) and its create request (23, 40, 50: neither).
template <typename Rule>
struct RuleDefinitionArgs {
  WireControlRecord control;
  char *name;
  uint32_t changeMask;
  char *newName;
  Rule rule;
  char *helpText;
  char *owner;
  char *changeDiary;
  QXPropList properties;
};
using FilterDefinitionArgs = RuleDefinitionArgs<FilterRule>;
using ActiveLinkDefinitionArgs = RuleDefinitionArgs<ActiveLinkRule>;
using EscalationDefinitionArgs = RuleDefinitionArgs<EscalationRule>;

// The lists every get-several reply of rules ends with.
#define QX_RULE_TRAILER_LISTS        \
  QXCountedTextList helpTexts;       \
  QXTimestampList timestamps;        \
  QXNameList owners;                 \
  QXNameList lastChanged;            \
  QXCountedTextList changeDiaries;   \
  QXPropListList properties;         \
  QXStatusList status

struct GetMultipleFiltersResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXNameList names;
  QXUnsignedIntList orders;
  QXWorkflowConnectList forms;
  QXUnsignedIntList operations;
  QXUnsignedIntList enables;
  QXQualifierList queries;
  QXFilterActionListList actions;
  QXFilterActionListList elseActions;
  QX_RULE_TRAILER_LISTS;
};

struct GetMultipleActiveLinksResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXNameList names;
  QXUnsignedIntList orders;
  QXWorkflowConnectList forms;
  QXInternalIdListList groups;
  QXUnsignedIntList executeMasks;
  QXInternalIdList controlFields;
  QXInternalIdList focusFields;
  QXUnsignedIntList enables;
  QXQualifierList queries;
  QXActiveLinkActionListList actions;
  QXActiveLinkActionListList elseActions;
  QX_RULE_TRAILER_LISTS;
};

struct GetMultipleEscalationsResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXNameList names;
  QXEscalationTmList times;
  QXWorkflowConnectList forms;
  QXUnsignedIntList enables;
  QXQualifierList queries;
  QXFilterActionListList actions;
  QXFilterActionListList elseActions;
  QX_RULE_TRAILER_LISTS;
};
#undef QX_RULE_TRAILER_LISTS

// The replies of procedures 116 and 117.
struct ActiveLinkSQLResult {
  WireControlRecord control;
  QXValueListList rows;
  uint32_t matches;
  QXCountedText command;
  QXStatusList status;
};

struct ActiveLinkProcessResult {
  WireControlRecord control;
  int32_t returnStatus;
  QXCountedText output;
  QXCountedText command;
  QXStatusList status;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_rule_records.def"
#undef QX_WIRE_RECORD

#endif

// The line forms of the command log: one method per element of the grammar
// and one per record type. Every line ends with one line feed.
#ifndef QX_API_RECORDING_COMMAND_OUT_H
#define QX_API_RECORDING_COMMAND_OUT_H

#include <cstdint>
#include <cstdio>

#include "qx/qxrecords.h"
#include "recording/command_log.h"

struct QXSessionState;

namespace qxapi::recording {

// Starts a command record of the session: the call's name into apiName,
// the pause record, and the head up to the code line.
void BeginCommandRecord(QXSessionState *session, const char *apiName, const char *code);

class CommandOut {
 public:
  explicit CommandOut(FILE *file) : file_(file) {}

  // Elements.
  void U(uint32_t value);
  void D(int32_t value);
  void R(double value);
  void X(unsigned char value);
  void S(const char *text);  // absent: an empty line
  void L(const char *text);  // at most 1023 bytes, line breaks as blanks
  void B(bool value);
  void Line(const char *text) { S(text); }
  void EmptyLine() { S(nullptr); }
  void OptS(const char *text);
  void OptL(const char *text);
  void OptU(const uint32_t *value);
  void Bits(uint32_t mask, int n);

  // Values.
  void ValuePart(const QXValueStruct &value);
  void Value(const QXValueStruct &value);  // U data type, then the value part

  // Records; a null pointer is the record's absent form.
  void Record(RecordTag tag, const void *record);
  void EntryIdList(const QXEntryIdList *list);
  void EntryIdListList(const QXEntryIdListList *list);
  void IdList(const QXInternalIdList *list);
  void NameList(const QXNameList *list);
  void ValueList(const QXValueList *list);
  void SortList(const QXSortList *list);
  void EntryListFieldList(const QXEntryListFieldList *list);
  void DiaryList(const QXDiaryList *list);
  void StatusHistoryList(const QXStatusHistoryList *list);
  void EnumItemList(const QXEnumItemList *list);
  void ContainerOwnerList(const QXContainerOwnerObjList *list);
  void IndexList(const QXIndexList *list);
  void PropList(const QXPropList *list);
  void PermissionList(const QXPermissionList *list);
  void DisplayInstanceList(const QXDisplayInstanceList *list);
  void FieldValueList(const QXFieldValueList *list);
  void ServerInfoList(const QXServerInfoList *list);
  void FullTextInfoList(const QXFullTextInfoList *list);
  void ReferenceList(const QXReferenceList *list);
  void StructItemList(const QXStructItemList *list);
  void Qualifier(const QXQualifierStruct *qualifier);
  void Operand(const QXFieldValueOrArithStruct &operand);
  void Assignment(const QXAssignStruct &assignment);
  void AssignField(const QXAssignFieldStruct &field);
  void FieldAssignList(const QXFieldAssignList &list);
  void Dde(const QXDDEStruct &dde);
  void FilterActionList(const QXFilterActionList *list);
  void ActiveLinkActionList(const QXActiveLinkActionList *list);
  void CharMenu(const QXCharMenuStruct *menu);
  void ServerSideMenu(const QXCharMenuSSStruct &menu);
  void CompoundSchema(const QXCompoundSchema *schema);
  void ArchiveInfo(const QXArchiveInfoStruct *info);
  void AuditInfo(const QXAuditInfoStruct *info);
  void FieldMapping(const QXFieldMappingStruct *mapping);
  void FieldLimit(const QXFieldLimitStruct *limit);
  void WorkflowConnect(const QXWorkflowConnectStruct *connect);
  void EscalationTime(const QXEscalationTmStruct *time);
  void Locator(const QXLocStruct *locator);
  void LocalizedRequest(const QXLocalizedRequestStruct *request);
  void LocalizedRequestList(const QXLocalizedRequestList *list);
  void SignalList(const QXSignalList *list);
  void WorkflowLock(const QXWorkflowLockStruct *lock);

 private:
  void Notify(const QXNotifyAction &notify);
  void PushFields(const QXPushFieldsActionStruct &push);
  void SetFields(const QXSetFieldsActionStruct &set);
  void CallGuide(const QXCallGuideStruct &guide);
  void Message(const QXMessageStruct &message);
  void OpenDialog(const QXOpenDialogStruct &dialog);
  void DaySchedule(const QXDaySchedule &schedule);
  void LabelIds(const int32_t *ids);  // up to five, stopping at the first 0
  void LabelIds(const uint32_t *ids);
  void CurrencyPart(const QXCurrencyPart *part);
  template <typename List, typename Each>
  void Items(const List *list, Each each);
  void MaskedValue();  // a secret value's stand-in: character data "****"
  void Print(const char *format, ...) __attribute__((format(printf, 2, 3)));

  FILE *file_;
};

}  // namespace qxapi::recording

#endif  // QX_API_RECORDING_COMMAND_OUT_H

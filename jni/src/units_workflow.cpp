// Converter units of the workflow actions and the assignments they carry:
// the tagged unions ActiveLinkActionInfo, FilterActionInfo and AssignInfo
// (one row per kind), and their member classes, from macros and automation
// calls to notifications, dialogs, pushed and set fields, SQL and the
// assignment operands. Every unit is a row table run by the column engine
// (record_columns.h); AssignFieldInfo and FieldAssignInfo, whose objects
// hold a member chosen by a tag or an id object updated in place, are the
// two written out.
#include <string.h>

#include <iterator>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "record_columns.h"
#include "units.h"

namespace qxjni {
namespace workflow {

// Units of records, lists of them, and the lists of the other converters.
template <const Unit &U>
jobject UnitTo(const void *m) {
  // Gives each record unit its own converter with the plain (const void *) signature that a
  // column's Sub slot and NewItemArray take; U is a template reference, so every unit used here
  // gets a separate instantiation.
  return NewUnitObject(U, m);
}
// Reverse of UnitTo: fills the record at m from the Java object o by running the unit's columns
// through GetUnitRecord.
template <const Unit &U>
void UnitFrom(jobject o, void *m) {
  GetUnitRecord(U, o, m);
}
template <const Unit &U>
jobject UnitListTo(const void *list) {
  // The unit's record size is the stride through the C list, and the array's element class is the
  // unit's cached class, so a list of QXMacroParmStruct becomes an array of MacroParmInfo objects,
  // one converted by UnitTo<U> per item.
  return NewItemArray(*U.cls, list, U.size, UnitTo<U>);
}
template <const Unit &U>
void UnitListFrom(jobject array, void *list) {
  // The column engine hands every member over as a jobject, so the array is cast back here before
  // GetItemList walks it with the same stride as the To side.
  GetItemList(static_cast<jobjectArray>(array), list, U.size, UnitFrom<U>);
}
template <const UnionUnit &U, size_t N>
jobject UnionTo(const void *m) {
  // N is not needed to build the object; it is a template parameter here so that UnionTo and
  // UnionFrom are always instantiated as a matching pair with the same arguments.
  return NewUnionObject(U, m);
}
template <const UnionUnit &U, size_t N>
void UnionFrom(jobject o, void *m) {
  // N is the byte size of the record behind m, passed on so GetUnionRecord knows how much of it
  // belongs to this union record.
  GetUnionRecord(U, o, m, N);
}
template <const UnionUnit &U, size_t N>
jobject UnionListTo(const void *list) {
  // N doubles as the stride through the C list, so it must be sizeof the action or assignment
  // struct that the list holds.
  return NewItemArray(*U.cls, list, N, UnionTo<U, N>);
}
template <const UnionUnit &U, size_t N>
void UnionListFrom(jobject array, void *list) {
  // Same stride as UnionListTo, so an array read back fills items of the same layout that
  // UnionListTo wrote out.
  GetItemList(static_cast<jobjectArray>(array), list, N, UnionFrom<U, N>);
}

// Adapters from here to AssignFieldFrom wrap the other converters in the (const void *) and
// (jobject, void *) shapes that Sub columns and arms expect, casting m to the member type at that
// offset.
jobject PropsTo(const void *m) { return JPropInfo::NewObjects(static_cast<const QXPropList *>(m)); }
void PropsFrom(jobject o, void *m) { JPropInfo::GetQXList(static_cast<jobjectArray>(o), *static_cast<QXPropList *>(m)); }
jobject ValueTo(const void *m) { return JValue::NewObject(static_cast<const QXValueStruct *>(m)); }
void ValueFrom(jobject o, void *m) { JValue::GetValue(o, static_cast<QXValueStruct *>(m)); }
jobject IdsTo(const void *m) { return NewInternalIDs(static_cast<const QXInternalIdList *>(m)); }
void IdsFrom(jobject o, void *m) { GetInternalIdList(static_cast<jobjectArray>(o), static_cast<QXInternalIdList *>(m)); }
jobject QueryTo(const void *m) { return JQualifierInfo::NewObject(static_cast<const QXQualifierStruct *>(m)); }
void QueryFrom(jobject o, void *m) {
  // A qualifier that fails to convert leaves a pending Java exception; clearing it lets the
  // remaining columns of the record keep making JNI calls, and the qualifier keeps whatever
  // GetQualifierTree had written.
  if (!GetQualifierTree(o, static_cast<QXQualifierStruct *>(m))) ClearPendingJavaException();
}
jobject SortTo(const void *m) { return NewSortInfos(static_cast<const QXSortList *>(m)); }
void SortFrom(jobject o, void *m) { GetSortList(static_cast<jobjectArray>(o), *static_cast<QXSortList *>(m)); }

jobject FieldAssignTo(const void *m) { return NewFieldAssign(static_cast<const QXFieldAssignStruct *>(m)); }
void FieldAssignFrom(jobject o, void *m) { GetFieldAssign(o, static_cast<QXFieldAssignStruct *>(m)); }
jobject FieldAssignsTo(const void *list) {
  // Elements are QXFieldAssignStruct records walked with their own size, and each becomes a
  // FieldAssignInfo object through NewFieldAssign.
  return NewItemArray(cache::FieldAssignInfo, list, sizeof(QXFieldAssignStruct), FieldAssignTo);
}
void FieldAssignsFrom(jobject array, void *list) {
  // Each array element is read into the next QXFieldAssignStruct slot by GetFieldAssign, which
  // first zeroes that slot.
  GetItemList(static_cast<jobjectArray>(array), list, sizeof(QXFieldAssignStruct), FieldAssignFrom);
}
jobject AssignFieldTo(const void *m) { return NewAssignField(static_cast<const QXAssignFieldStruct *>(m)); }
// Used both for the target of a push pair and for assignment kind 2.
void AssignFieldFrom(jobject o, void *m) { GetAssignField(o, static_cast<QXAssignFieldStruct *>(m)); }

// The advanced notify settings: a null pointer gives a null object; from
// Java the record is always there, its texts null for a null object.
extern const Unit kNotifyAdvanced;
jobject AdvancedTo(const void *m) {
  const QXNotifyAdvancedStruct *advanced;
  // The member at m is a pointer to the advanced record, not the record itself; memcpy reads that
  // pointer out of the parent record without assuming its alignment.
  memcpy(&advanced, m, sizeof advanced);
  return NewUnitObject(kNotifyAdvanced, advanced);
}
void AdvancedFrom(jobject o, void *m) {
  // A zeroed record is allocated for every incoming object, and its address is written into the
  // parent's member before it is filled, so the member refers to the allocation whatever
  // GetUnitRecord does afterwards; if the allocation fails the member is left null and nothing is
  // read.
  void *advanced = QXHeapCalloc(1, sizeof(QXNotifyAdvancedStruct));
  memcpy(m, &advanced, sizeof advanced);
  if (advanced != nullptr) GetUnitRecord(kNotifyAdvanced, o, advanced);
}

// Defines the column array name##Columns and the Unit name from it: the cached Java class, the
// constructor row, the class's init row, the columns, their count taken with std::size so that
// adding a column updates it, and sizeof(Record), which UnitListTo and UnitListFrom use as the
// list stride.
#define QX_UNIT(name, Class, ctor, Record, ...)                                                       \
  const Column name##Columns[] = {__VA_ARGS__};                                                         \
  const Unit name = {&cache::Class, ctor, row::Class::init, name##Columns, int(std::size(name##Columns)), \
                     sizeof(Record)}

// ---- the member units of the actions --------------------------------------------

namespace MP = row::MacroParmInfo;
// Declared first so that it can be named as the template argument of kMacro's parameter list.
extern const Unit kMacroParm;
// Fixed columns copy a fixed-width char array of the given size (here sizeof(QXName)), while Text
// columns carry a text member whose length is not fixed.
QX_UNIT(kMacroParm, MacroParmInfo, MP::init_2, QXMacroParmStruct,
        Col(Carry::Fixed, offsetof(QXMacroParmStruct, name), Field(MP::m_name), sizeof(QXName)),
        Col(Carry::Text, offsetof(QXMacroParmStruct, value), Field(MP::m_value)));

namespace AM = row::ActiveLinkMacroInfo;
// Unlike the other units, this one passes -1 where they give an init_2 constructor row; its
// parameters are a list of kMacroParm records converted by UnitListTo and UnitListFrom.
QX_UNIT(kMacro, ActiveLinkMacroInfo, -1, QXActiveLinkMacroStruct,
        Col(Carry::FixedName, offsetof(QXActiveLinkMacroStruct, macroName), Field(AM::m_macroName), sizeof(QXName)),
        Col(Carry::Text, offsetof(QXActiveLinkMacroStruct, macroText), Field(AM::m_macroText)),
        Sub(offsetof(QXActiveLinkMacroStruct, macroParms), Field(AM::m_macroParms), UnitListTo<kMacroParm>,
            UnitListFrom<kMacroParm>));

namespace CV = row::COMValueInfo;
// fieldId and value share the union u, so each is guarded by When on valueType: with valueType 1
// only u.fieldId is carried, with 2 only u.value goes through ValueTo and ValueFrom, and with any
// other number neither is. The valueType column is listed before the two columns that test it.
QX_UNIT(kComValue, COMValueInfo, CV::init_2, QXCOMValueStruct,
        Col(Carry::Text, offsetof(QXCOMValueStruct, valueIId), Field(CV::m_valueIId)),
        Col(Carry::IdNumber, offsetof(QXCOMValueStruct, transId), Getter(CV::getTransId, 'L')),
        Col(Carry::Int, offsetof(QXCOMValueStruct, valueType), Getter(CV::getValueType, 'I')),
        When(Col(Carry::IdNumber, offsetof(QXCOMValueStruct, u.fieldId), Getter(CV::getFieldId, 'L')),
             offsetof(QXCOMValueStruct, valueType), 1),
        When(Sub(offsetof(QXCOMValueStruct, u.value), Field(CV::m_value), ValueTo, ValueFrom),
             offsetof(QXCOMValueStruct, valueType), 2));

namespace CP = row::COMMethodParmInfo;
// The parameter value is a whole QXCOMValueStruct embedded in the record, converted in place
// through the kComValue unit.
QX_UNIT(kComParm, COMMethodParmInfo, CP::init_2, QXCOMMethodParmStruct,
        Col(Carry::Text, offsetof(QXCOMMethodParmStruct, parmName), Field(CP::m_parmName)),
        Col(Carry::Word, offsetof(QXCOMMethodParmStruct, parmType), Getter(CP::getParmType, 'J')),
        Sub(offsetof(QXCOMMethodParmStruct, parmValue), Field(CP::m_parmValue), UnitTo<kComValue>,
            UnitFrom<kComValue>));

namespace CM = row::COMMethodInfo;
// A method carries one embedded value (the kComValue unit) and a list of parameters (kComParm), so
// the nesting is automation, then methods, then parameters, then values.
QX_UNIT(kComMethod, COMMethodInfo, CM::init_2, QXCOMMethodStruct,
        Col(Carry::Text, offsetof(QXCOMMethodStruct, methodName), Field(CM::m_methodName)),
        Col(Carry::Text, offsetof(QXCOMMethodStruct, methodIId), Field(CM::m_methodIId)),
        Col(Carry::Word, offsetof(QXCOMMethodStruct, methodType), Getter(CM::getMethodType, 'J')),
        Sub(offsetof(QXCOMMethodStruct, methodValue), Field(CM::m_methodValue), UnitTo<kComValue>,
            UnitFrom<kComValue>),
        Sub(offsetof(QXCOMMethodStruct, parameterList), Field(CM::m_parameterList), UnitListTo<kComParm>,
            UnitListFrom<kComParm>));

namespace AU = row::AutomationInfo;
// The top of the COM nesting: the method list is converted item by item with kComMethod's record
// size as the stride.
QX_UNIT(kAutomation, AutomationInfo, AU::init_2, QXAutomationStruct,
        Col(Carry::Text, offsetof(QXAutomationStruct, autoServerName), Field(AU::m_autoServerName)),
        Col(Carry::Text, offsetof(QXAutomationStruct, clsId), Field(AU::m_clsId)),
        Col(Carry::Text, offsetof(QXAutomationStruct, action), Field(AU::m_action)),
        Col(Carry::Flag, offsetof(QXAutomationStruct, isVisible), Getter(AU::getIsVisible, 'Z')),
        Sub(offsetof(QXAutomationStruct, methodList), Field(AU::m_methodList), UnitListTo<kComMethod>,
            UnitListFrom<kComMethod>));

namespace CG = row::CallGuideInfo;
// The input and output pairs are both lists of field assignments and go through the written-out
// FieldAssignInfo converters; the server and guide names are fixed arrays sized QXServerName and
// QXName.
QX_UNIT(kCallGuide, CallGuideInfo, CG::init_2, QXCallGuideStruct,
        Col(Carry::Fixed, offsetof(QXCallGuideStruct, serverName), Field(CG::m_serverName), sizeof(QXServerName)),
        Col(Carry::Fixed, offsetof(QXCallGuideStruct, guideName), Field(CG::m_guideName), sizeof(QXName)),
        Col(Carry::Int, offsetof(QXCallGuideStruct, guideMode), Getter(CG::getGuideMode, 'I')),
        Col(Carry::FieldIdObject, offsetof(QXCallGuideStruct, guideTableId), Field(CG::m_guideTableId)),
        Sub(offsetof(QXCallGuideStruct, inputValueFieldPairs), Field(CG::m_inputValueFieldPairs), FieldAssignsTo,
            FieldAssignsFrom),
        Sub(offsetof(QXCallGuideStruct, outputValueFieldPairs), Field(CG::m_outputValueFieldPairs), FieldAssignsTo,
            FieldAssignsFrom),
        Col(Carry::Fixed, offsetof(QXCallGuideStruct, sampleServer), Field(CG::m_sampleServer), sizeof(QXServerName)),
        Col(Carry::Fixed, offsetof(QXCallGuideStruct, sampleGuide), Field(CG::m_sampleGuide), sizeof(QXName)));

// A single flag column; kExitGuide below has the same shape on its own struct.
QX_UNIT(kCloseWindow, CloseWindowInfo, row::CloseWindowInfo::init_2, QXCloseWindowStruct,
        Col(Carry::Flag, offsetof(QXCloseWindowStruct, closeAll), Getter(row::CloseWindowInfo::getCloseAll, 'Z')));

// The schema name is a fixed QXName array copied by length.
QX_UNIT(kCommitChanges, CommitChangesInfo, row::CommitChangesInfo::init_2, QXCommitChangesStruct,
        Col(Carry::Fixed, offsetof(QXCommitChangesStruct, schemaName), Field(row::CommitChangesInfo::m_schemaName),
            sizeof(QXName)));

namespace DD = row::DDEInfo;
// Serves both as active link action 6 and, through Owned<kDde>(), as assignment kind 6, so a
// change to its columns affects both unions.
QX_UNIT(kDde, DDEInfo, DD::init_2, QXDDEStruct,
        Col(Carry::Text, offsetof(QXDDEStruct, serviceName), Field(DD::m_serviceName)),
        Col(Carry::Text, offsetof(QXDDEStruct, topic), Field(DD::m_topic)),
        Col(Carry::Text, offsetof(QXDDEStruct, item), Field(DD::m_item)),
        Col(Carry::Word, offsetof(QXDDEStruct, action), Getter(DD::getAction, 'J')),
        Col(Carry::Text, offsetof(QXDDEStruct, pathToProgram), Field(DD::m_pathToProgram)),
        Col(Carry::Text, offsetof(QXDDEStruct, command), Field(DD::m_command)));

// Same single flag as kCloseWindow, read from its own record type.
QX_UNIT(kExitGuide, ExitGuideInfo, row::ExitGuideInfo::init_2, QXExitGuideStruct,
        Col(Carry::Flag, offsetof(QXExitGuideStruct, closeAll), Getter(row::ExitGuideInfo::getCloseAll, 'Z')));

namespace FC = row::FieldCharacteristicsInfo;
// The field id is read from the object's field directly, while the option, focus and access option
// come from getters; the property list goes through JPropInfo.
QX_UNIT(kCharacteristics, FieldCharacteristicsInfo, FC::init_2, QXFieldCharacteristicsStruct,
        Col(Carry::Int, offsetof(QXFieldCharacteristicsStruct, option), Getter(FC::getOption, 'I')),
        Col(Carry::IdNumber, offsetof(QXFieldCharacteristicsStruct, fieldId), Field(FC::m_fieldId)),
        Col(Carry::Text, offsetof(QXFieldCharacteristicsStruct, charMenu), Field(FC::m_charMenu)),
        Sub(offsetof(QXFieldCharacteristicsStruct, props), Field(FC::m_props), PropsTo, PropsFrom),
        Col(Carry::Word, offsetof(QXFieldCharacteristicsStruct, focus), Getter(FC::getFocus, 'J')),
        Col(Carry::Word, offsetof(QXFieldCharacteristicsStruct, accessOption), Getter(FC::getAccessOption, 'J')));

namespace FS = row::FilterStatusInfo;
// messageNum uses SignedWord where messageType uses Word, so a negative message number keeps its
// sign when widened to the Java long.
QX_UNIT(kFilterStatus, FilterStatusInfo, FS::init_2, QXFilterStatusStruct,
        Col(Carry::Word, offsetof(QXFilterStatusStruct, messageType), Getter(FS::getMessageType, 'J')),
        Col(Carry::SignedWord, offsetof(QXFilterStatusStruct, messageNum), Getter(FS::getMessageNum, 'J')),
        Col(Carry::Text, offsetof(QXFilterStatusStruct, messageText), Field(FS::m_messageText)));

// Both members are plain words carried through getters.
QX_UNIT(kGoto, GotoActionInfo, row::GotoActionInfo::init_2, QXGotoActionStruct,
        Col(Carry::Word, offsetof(QXGotoActionStruct, tag), Getter(row::GotoActionInfo::getTag, 'J')),
        Col(Carry::Word, offsetof(QXGotoActionStruct, fieldIdOrValue),
            Getter(row::GotoActionInfo::getFieldIdOrValue, 'J')));

// One text column for the label.
QX_UNIT(kGuideLabel, GotoGuideLabelInfo, row::GotoGuideLabelInfo::init_2, QXGotoGuideLabelStruct,
        Col(Carry::Text, offsetof(QXGotoGuideLabelStruct, label), Field(row::GotoGuideLabelInfo::m_label)));

namespace NA = row::NotifyActionInfoAdvanced;
// Nine text columns; AdvancedTo and AdvancedFrom above refer to this unit through the earlier
// extern declaration, since they come before this definition.
QX_UNIT(kNotifyAdvanced, NotifyActionInfoAdvanced, NA::init_2, QXNotifyAdvancedStruct,
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, from), Field(NA::m_from)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, replyTo), Field(NA::m_replyTo)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, cc), Field(NA::m_cc)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, bcc), Field(NA::m_bcc)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, organization), Field(NA::m_organization)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, mailboxName), Field(NA::m_mailboxName)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, headerTemplate), Field(NA::m_headerTemplate)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, footerTemplate), Field(NA::m_footerTemplate)),
        Col(Carry::Text, offsetof(QXNotifyAdvancedStruct, contentTemplate), Field(NA::m_contentTemplate)));

namespace NO = row::NotifyActionInfo;
// The advanced settings member is a pointer, so it is carried by AdvancedTo and AdvancedFrom
// rather than an in-place unit; the field id list goes through the internal id list converters.
QX_UNIT(kNotify, NotifyActionInfo, NO::init_2, QXNotifyAction,
        Col(Carry::Text, offsetof(QXNotifyAction, user), Field(NO::m_user)),
        Col(Carry::Text, offsetof(QXNotifyAction, notifyText), Field(NO::m_notifyText)),
        Col(Carry::Word, offsetof(QXNotifyAction, notifyPriority), Getter(NO::getNotifyPriority, 'J')),
        Col(Carry::Word, offsetof(QXNotifyAction, notifyMechanism), Getter(NO::getNotifyMechanism, 'J')),
        Col(Carry::IdNumber, offsetof(QXNotifyAction, notifyMechanismXRef), Getter(NO::getNotifyMechanismXRef, 'L')),
        Col(Carry::Text, offsetof(QXNotifyAction, subjectText), Field(NO::m_subjectText)),
        Col(Carry::Word, offsetof(QXNotifyAction, fieldIdListType), Getter(NO::getFieldIdListType, 'J')),
        Sub(offsetof(QXNotifyAction, fieldIdList), Field(NO::m_fieldIdList), IdsTo, IdsFrom),
        Col(Carry::Word, offsetof(QXNotifyAction, notifyBehavior), Getter(NO::getNotifyBehavior, 'J')),
        Col(Carry::Word, offsetof(QXNotifyAction, notifyPermission), Getter(NO::getNotifyPermission, 'J')),
        Sub(offsetof(QXNotifyAction, notifyAdvanced), Field(NO::m_notifyActionInfoAdvanced), AdvancedTo,
            AdvancedFrom));

// Type, number and text are the members of its base class FilterStatusInfo.
QX_UNIT(kMessage, MessageInfo, row::MessageInfo::init_2, QXMessageStruct,
        Col(Carry::Word, offsetof(QXMessageStruct, messageType),
            Getter(FS::getMessageType, 'J', &cache::FilterStatusInfo)),
        Col(Carry::SignedWord, offsetof(QXMessageStruct, messageNum),
            Getter(FS::getMessageNum, 'J', &cache::FilterStatusInfo)),
        Col(Carry::Text, offsetof(QXMessageStruct, messageText),
            Field(FS::m_messageText, 'L', &cache::FilterStatusInfo)),
        Col(Carry::Flag, offsetof(QXMessageStruct, usePromptingPane),
            Getter(row::MessageInfo::getUsePromptingPane, 'Z')));

namespace OD = row::OpenDialogInfo;
// The message member is a whole MessageInfo record converted in place; the query goes through
// QueryFrom, which clears a pending exception on failure, and the sort order through the sort list
// converters.
QX_UNIT(kOpenDialog, OpenDialogInfo, OD::init_2, QXOpenDialogStruct,
        Col(Carry::Fixed, offsetof(QXOpenDialogStruct, serverName), Field(OD::m_serverName), sizeof(QXServerName)),
        Col(Carry::Fixed, offsetof(QXOpenDialogStruct, schemaName), Field(OD::m_schemaName), sizeof(QXName)),
        Col(Carry::Fixed, offsetof(QXOpenDialogStruct, vuiLabel), Field(OD::m_vuiLabel), sizeof(QXName)),
        Col(Carry::Flag, offsetof(QXOpenDialogStruct, closeBox), Getter(OD::getCloseBox, 'Z')),
        Sub(offsetof(QXOpenDialogStruct, inputValueFieldPairs), Field(OD::m_inputValueFieldPairs), FieldAssignsTo,
            FieldAssignsFrom),
        Sub(offsetof(QXOpenDialogStruct, outputValueFieldPairs), Field(OD::m_outputValueFieldPairs), FieldAssignsTo,
            FieldAssignsFrom),
        Col(Carry::Int, offsetof(QXOpenDialogStruct, windowMode), Getter(OD::getWindowMode, 'I')),
        Sub(offsetof(QXOpenDialogStruct, query), Field(OD::m_query), QueryTo, QueryFrom),
        Col(Carry::Flag, offsetof(QXOpenDialogStruct, noMatchContinue), Getter(OD::getNoMatchContinue, 'Z')),
        Sub(offsetof(QXOpenDialogStruct, msg), Field(OD::m_msg), UnitTo<kMessage>, UnitFrom<kMessage>),
        Col(Carry::Word, offsetof(QXOpenDialogStruct, pollingInterval), Getter(OD::getPollinginterval, 'J')),
        Col(Carry::Text, offsetof(QXOpenDialogStruct, reportString), Field(OD::m_reportString)),
        Sub(offsetof(QXOpenDialogStruct, sortOrderList), Field(OD::m_sortOrderList), SortTo, SortFrom),
        Col(Carry::Text, offsetof(QXOpenDialogStruct, targetLocation), Field(OD::m_targetLocation)),
        Col(Carry::Flag, offsetof(QXOpenDialogStruct, suppressEmptyLst), Getter(OD::getSuppressEmptyLst, 'Z')));

// The assignment union is self-referential: push pairs, arithmetic operands, function parameters
// and filter API inputs all hold assignments, so kAssign and its converters are declared here and
// defined after the arms table.
extern const UnionUnit kAssign;
jobject AssignTo(const void *m);
void AssignFrom(jobject o, void *m);

namespace PF = row::PushFieldsInfo;
// Each pair has an assigned field as target and an assignment as source, the latter converted
// through the forward-declared AssignTo and AssignFrom.
QX_UNIT(kPushPair, PushFieldsInfo, PF::init_2, QXPushFieldsStruct,
        Sub(offsetof(QXPushFieldsStruct, target), Field(PF::m_field), AssignFieldTo, AssignFieldFrom),
        Sub(offsetof(QXPushFieldsStruct, source), Field(PF::m_assign), AssignTo, AssignFrom));

namespace PA = row::PushFieldsActionInfo;
// The sample schema and server use FixedName and FixedServer, sized QXName and QXServerName, and
// the pairs are a list of kPushPair records.
QX_UNIT(kPushFields, PushFieldsActionInfo, PA::init_2, QXPushFieldsActionStruct,
        Col(Carry::FixedName, offsetof(QXPushFieldsActionStruct, sampleSchema), Field(PA::m_sampleSchema),
            sizeof(QXName)),
        Col(Carry::FixedServer, offsetof(QXPushFieldsActionStruct, sampleServer), Field(PA::m_sampleServer),
            sizeof(QXServerName)),
        Sub(offsetof(QXPushFieldsActionStruct, pushFieldsList), Field(PA::m_pushFieldsList), UnitListTo<kPushPair>,
            UnitListFrom<kPushPair>));

namespace SF = row::SetFieldsActionInfo;
// Shared by active link arm 2 and filter arm 4; its field list goes through the FieldAssignInfo
// converters.
QX_UNIT(kSetFields, SetFieldsActionInfo, SF::init_2, QXSetFieldsActionStruct,
        Col(Carry::FixedName, offsetof(QXSetFieldsActionStruct, sampleSchema), Field(SF::m_sampleSchema),
            sizeof(QXName)),
        Col(Carry::FixedServer, offsetof(QXSetFieldsActionStruct, sampleServer), Field(SF::m_sampleServer),
            sizeof(QXServerName)),
        Sub(offsetof(QXSetFieldsActionStruct, fieldList), Field(SF::m_fieldList), FieldAssignsTo, FieldAssignsFrom));

// The text is read through a getter with 'L' rather than through a field.
QX_UNIT(kWait, WaitInfo, row::WaitInfo::init_2, QXWaitStruct,
        Col(Carry::Text, offsetof(QXWaitStruct, continueButtonTitle),
            Getter(row::WaitInfo::getContinueButtonTitle, 'L')));

// A fixed server name and a text command; the same members as the first two of kAssignSql.
QX_UNIT(kSql, SQLInfo, row::SQLInfo::init_2, QXSQLStruct,
        Col(Carry::Fixed, offsetof(QXSQLStruct, server), Field(row::SQLInfo::m_server), sizeof(QXServerName)),
        Col(Carry::Text, offsetof(QXSQLStruct, command), Field(row::SQLInfo::m_command)));

// ---- the member units of the assignments -----------------------------------------

namespace AS = row::AssignSQLInfo;
// Three options are carried as words alongside the server and the command.
QX_UNIT(kAssignSql, AssignSQLInfo, AS::init_2, QXAssignSQLStruct,
        Col(Carry::Fixed, offsetof(QXAssignSQLStruct, server), Field(AS::m_server), sizeof(QXServerName)),
        Col(Carry::Text, offsetof(QXAssignSQLStruct, sqlCommand), Field(AS::m_sqlCommand)),
        Col(Carry::Word, offsetof(QXAssignSQLStruct, valueIndex), Getter(AS::getValueIndex, 'J')),
        Col(Carry::Word, offsetof(QXAssignSQLStruct, noMatchOption), Getter(AS::getNoMatchOption, 'J')),
        Col(Carry::Word, offsetof(QXAssignSQLStruct, multiMatchOption), Getter(AS::getMultiMatchOption, 'J')));

// The stride through any list of assignments; AssignsTo and AssignsFrom use it for the parameter
// and input lists.
constexpr size_t kAssignSize = sizeof(QXAssignStruct);
jobject AssignsTo(const void *list) { return NewItemArray(cache::AssignInfo, list, kAssignSize, AssignTo); }
void AssignsFrom(jobject array, void *list) {
  // Each array element is converted into the next assignment slot through AssignFrom, and so
  // through the kAssign union.
  GetItemList(static_cast<jobjectArray>(array), list, kAssignSize, AssignFrom);
}

namespace FA = row::AssignFilterApiInfo;
// The input values are an assignment list, which makes this arm recursive through AssignsTo and
// AssignsFrom.
QX_UNIT(kFilterApi, AssignFilterApiInfo, FA::init_2, QXAssignFilterApiStruct,
        Col(Carry::Fixed, offsetof(QXAssignFilterApiStruct, serviceName), Field(FA::m_service), sizeof(QXName)),
        Sub(offsetof(QXAssignFilterApiStruct, inputValues), Field(FA::m_inputValues), AssignsTo, AssignsFrom),
        Col(Carry::Word, offsetof(QXAssignFilterApiStruct, valueIndex), Getter(FA::getValueIndex, 'J')));

namespace AO = row::ArithOpAssignInfo;
// Both operands are assignments, so an expression such as (a + b) * c converts depth first: the
// outer record's left operand is itself an arithmetic record whose operands are a and b.
QX_UNIT(kArithOp, ArithOpAssignInfo, AO::init_2, QXArithOpAssignStruct,
        Col(Carry::Word, offsetof(QXArithOpAssignStruct, operation), Getter(AO::getOperation, 'J')),
        Sub(offsetof(QXArithOpAssignStruct, operandLeft), Field(AO::m_operandLeft), AssignTo, AssignFrom),
        Sub(offsetof(QXArithOpAssignStruct, operandRight), Field(AO::m_operandRight), AssignTo, AssignFrom));

namespace FN = row::FunctionAssignInfo;
// The parameter list recurses into the assignment union through AssignsTo and AssignsFrom.
QX_UNIT(kFunction, FunctionAssignInfo, FN::init_2, QXFunctionAssignStruct,
        Col(Carry::Word, offsetof(QXFunctionAssignStruct, functionCode), Getter(FN::getFunctionCode, 'J')),
        Sub(offsetof(QXFunctionAssignStruct, parameterList), Field(FN::m_parameterList), AssignsTo, AssignsFrom));

#undef QX_UNIT

// ---- the tagged unions: row k is kind k ----------------------------------------------

template <const Unit &U>
constexpr Arm InPlace() {
  // An arm whose union member is a record of unit U; the size comes from the unit, -1 means no
  // text setter row, and the converters are the unit's own.
  return {Arm::InPlace, U.size, -1, UnitTo<U>, UnitFrom<U>};
}
template <const Unit &U>
constexpr Arm Owned() {
  // The same as InPlace but marked Owned; the assignment union uses it for kinds 4 to 8.
  return {Arm::Owned, U.size, -1, UnitTo<U>, UnitFrom<U>};
}
// A text arm has no size or converters, only the Java setter row through which the text is passed.
constexpr Arm Text(int setter) { return {Arm::Text, 0, setter, nullptr, nullptr}; }
// The arm for kind 0, carrying nothing.
constexpr Arm kNone = {Arm::None, 0, -1, nullptr, nullptr};

// The index of each arm is the action kind, so kind 3 is carried as text through setProcess and
// kind 10 goes through the kOpenDialog unit; inserting or reordering a row shifts every kind after
// it.
const Arm kActiveLinkArms[] = {
    kNone,                                     // 0: no action
    InPlace<kMacro>(),                         // 1
    InPlace<kSetFields>(),                     // 2
    Text(row::ActiveLinkActionInfo::setProcess),  // 3
    InPlace<kMessage>(),                       // 4
    InPlace<kCharacteristics>(),               // 5
    InPlace<kDde>(),                           // 6
    InPlace<kPushFields>(),                    // 7
    InPlace<kSql>(),                           // 8
    InPlace<kAutomation>(),                    // 9
    InPlace<kOpenDialog>(),                    // 10
    InPlace<kCommitChanges>(),                 // 11
    InPlace<kCloseWindow>(),                   // 12
    InPlace<kCallGuide>(),                     // 13
    InPlace<kExitGuide>(),                     // 14
    InPlace<kGuideLabel>(),                    // 15
    InPlace<kWait>(),                          // 16
    InPlace<kGoto>(),                          // 17
};
// Only the count is checked against row::ActiveLinkActionInfo::init, so this catches a missing or
// extra row but not two swapped rows.
static_assert(std::size(kActiveLinkArms) == row::ActiveLinkActionInfo::init, "one arm per field row");

// Filter actions number differently from active link ones: set fields are kind 4 here but 2 there,
// and kind 3 is the log file text.
const Arm kFilterArms[] = {
    kNone,                                 // 0: no action
    InPlace<kNotify>(),                    // 1
    InPlace<kFilterStatus>(),              // 2
    Text(row::FilterActionInfo::setLogFile),  // 3
    InPlace<kSetFields>(),                 // 4
    Text(row::FilterActionInfo::setProcess),  // 5
    InPlace<kPushFields>(),                // 6
    InPlace<kSql>(),                       // 7
    InPlace<kGoto>(),                      // 8
    InPlace<kCallGuide>(),                 // 9
    InPlace<kExitGuide>(),                 // 10
    InPlace<kGuideLabel>(),                // 11
};
// Like the active link check, this compares only the number of rows with the init row index.
static_assert(std::size(kFilterArms) == row::FilterActionInfo::init, "one arm per field row");

// Kind 1 embeds a whole QXValueStruct in the union, and kind 2 is an assigned field converted by
// the written-out NewAssignField and GetAssignField.
const Arm kAssignArms[] = {
    kNone,                                                    // 0: none
    {Arm::InPlace, sizeof(QXValueStruct), -1, ValueTo, ValueFrom},  // 1
    {Arm::Owned, sizeof(QXAssignFieldStruct), -1, AssignFieldTo, AssignFieldFrom},  // 2
    Text(row::AssignInfo::setProcess),                        // 3
    Owned<kArithOp>(),                                        // 4
    Owned<kFunction>(),                                       // 5
    Owned<kDde>(),                                            // 6
    Owned<kAssignSql>(),                                      // 7
    Owned<kFilterApi>(),                                      // 8
};
// Only the row count is compared, with row::AssignInfo::init; the order of kinds is kept by the
// row comments alone.
static_assert(std::size(kAssignArms) == row::AssignInfo::init, "one arm per field row");

// The union unit gives the cached class, the init row (passed twice), the setter and getter rows
// for the action kind, the offset of the union u inside the record, and the arms with their count.
const UnionUnit kActiveLinkAction = {&cache::ActiveLinkActionInfo,
                                     row::ActiveLinkActionInfo::init,
                                     row::ActiveLinkActionInfo::setAction,
                                     row::ActiveLinkActionInfo::getAction,
                                     row::ActiveLinkActionInfo::init,
                                     offsetof(QXActiveLinkActionStruct, u),
                                     kActiveLinkArms,
                                     int(std::size(kActiveLinkArms))};
// The filter union has the same shape as the active link one, with its own offset of u and its own
// arms.
const UnionUnit kFilterAction = {&cache::FilterActionInfo,
                                 row::FilterActionInfo::init,
                                 row::FilterActionInfo::setAction,
                                 row::FilterActionInfo::getAction,
                                 row::FilterActionInfo::init,
                                 offsetof(QXFilterActionStruct, u),
                                 kFilterArms,
                                 int(std::size(kFilterArms))};
// The kind is set and read through setAssignType and getAssignType; the arms include the recursive
// kinds 4, 5 and 8.
const UnionUnit kAssign = {&cache::AssignInfo,
                           row::AssignInfo::init,
                           row::AssignInfo::setAssignType,
                           row::AssignInfo::getAssignType,
                           row::AssignInfo::init,
                           offsetof(QXAssignStruct, u),
                           kAssignArms,
                           int(std::size(kAssignArms))};

// Defined here, after kAssign is complete, to satisfy the declarations that the units above use;
// the record size passed to GetUnionRecord is that of QXAssignStruct.
jobject AssignTo(const void *m) { return NewUnionObject(kAssign, m); }
void AssignFrom(jobject o, void *m) { GetUnionRecord(kAssign, o, m, sizeof(QXAssignStruct)); }

}  // namespace workflow

using namespace workflow;

// ---- the two units written out ----------------------------------------------------------

// An assigned field holds a currency part for tag 6 only: that is the tag
// whose part the record's free routine releases (the operand tags 54 to 56
// name no member of an assigned field, and a part allocated for them would
// never be freed).

namespace AF = row::AssignFieldInfo;

// Builds the union member first, by tag: an internal id for tag 1, a status history value for tag
// 4, a currency part for the currency tag; any other tag passes a null member to the constructor.
jobject NewAssignField(const QXAssignFieldStruct *record) {
  if (record == nullptr) return nullptr;
  jobject member = nullptr;
  switch (record->tag) {
    case 1: member = NewInternalID(record->u.fieldId); break;
    case 4: member = NewStatusHistoryValue(&record->u.statusHistory); break;
    case QX_CURRENCY_FLD: member = NewCurrencyPart(record->u.currencyField); break;
    default: break;
  }
  // One byte longer than the fixed arrays and zero-filled, so a name that fills all of QXName
  // still reaches CharToJString with a terminating zero after it.
  char server[sizeof(QXServerName) + 1] = {};
  char form[sizeof(QXName) + 1] = {};
  memcpy(server, record->server, sizeof(QXServerName));
  memcpy(form, record->schema, sizeof(QXName));
  jstring serverText = CharToJString(server);
  jstring formText = CharToJString(form);
  jobject qualifier = JQualifierInfo::NewObject(&record->qualifier);
  // Arguments in init_2 order: server, form, qualifier, the tag as jint, the member, then the two
  // match options widened to jlong.
  jobject object = Construct(cache::AssignFieldInfo, AF::init_2, serverText, formText, qualifier,
                             static_cast<jint>(record->tag), member, static_cast<jlong>(record->noMatchOption),
                             static_cast<jlong>(record->multiMatchOption));
  // The local references are released once the constructed object holds its own references to
  // them.
  DeleteLocal(serverText);
  DeleteLocal(formText);
  DeleteLocal(qualifier);
  DeleteLocal(member);
  return object;
}

// The record is zeroed before any check, so a null object or one of another class returns an empty
// record with a null currency pointer.
void GetAssignField(jobject object, QXAssignFieldStruct *record) {
  if (record == nullptr) return;
  memset(record, 0, sizeof *record);
  if (object == nullptr || !IsInstance(object, cache::AssignFieldInfo)) return;
  const ClassCache &c = cache::AssignFieldInfo;
  jstring server = static_cast<jstring>(GetObjectField(object, Fid(c, AF::m_server)));
  // The server name is copied into the fixed array with at most sizeof(QXServerName) bytes.
  jStringToChars(server, record->server, sizeof(QXServerName));
  DeleteLocal(server);
  jobject form = GetObjectField(object, Fid(c, AF::m_schema));
  GetNameStruct(form, record->schema);
  DeleteLocal(form);
  jobject qualifier = GetObjectField(object, Fid(c, AF::m_qualifier));
  // As in QueryFrom, a failed qualifier clears the pending exception so the tag and match options
  // below can still be read.
  if (!GetQualifierTree(qualifier, &record->qualifier)) ClearPendingJavaException();
  DeleteLocal(qualifier);
  // The tag is read after the common members and chooses which single member of u is filled.
  record->tag = static_cast<uint32_t>(CallInt(object, Mid(c, AF::getTag)));
  switch (record->tag) {
    case 1: record->u.fieldId = static_cast<QXInternalId>(CallLong(object, Mid(c, AF::getFieldId))); break;
    case 4: {
      jobject history = GetObjectField(object, Fid(c, AF::m_statHistory));
      // The history is read only when the field holds a StatusHistoryValue; otherwise
      // u.statusHistory stays zeroed.
      if (IsInstance(history, cache::StatusHistoryValue)) GetStatusHistoryValue(history, &record->u.statusHistory);
      DeleteLocal(history);
      break;
    }
    case QX_CURRENCY_FLD: {
      jobject part = GetObjectField(object, Fid(c, AF::m_currencyPart));
      // After the memset the pointer is zero, so a new part is allocated here; if that allocation
      // fails the part is skipped and the pointer stays null.
      if (record->u.currencyField == nullptr)
        record->u.currencyField = static_cast<QXCurrencyPart *>(QXHeapCalloc(1, sizeof(QXCurrencyPart)));
      // A part that is null or not a CurrencyPartInfo leaves the newly allocated part zeroed but
      // still attached to the record.
      if (record->u.currencyField != nullptr && IsInstance(part, cache::CurrencyPartInfo))
        GetCurrencyPart(part, record->u.currencyField);
      DeleteLocal(part);
      break;
    }
    default: break;
  }
  // The two options are read through getters as longs and narrowed to 32 bits.
  record->noMatchOption = static_cast<uint32_t>(CallLong(object, Mid(c, AF::getNoMatchOption)));
  record->multiMatchOption = static_cast<uint32_t>(CallLong(object, Mid(c, AF::getMultiMatchOption)));
}

// The field id goes into the InternalID the object holds (a new one when it
// holds none), then the assignment.
jobject NewFieldAssign(const QXFieldAssignStruct *record) {
  // A null record gives a null object, as in NewAssignField.
  if (record == nullptr) return nullptr;
  const ClassCache &c = cache::FieldAssignInfo;
  // The object is built with its no-argument constructor, and a failed construction returns null
  // before any field is touched.
  jobject object = Construct(c, row::FieldAssignInfo::init);
  if (object == nullptr) return nullptr;
  jobject id = GetObjectField(object, Fid(c, row::FieldAssignInfo::m_fieldId));
  if (id == nullptr) {
    id = NewInternalID(0);
    SetObjectField(object, Fid(c, row::FieldAssignInfo::m_fieldId), id);
  }
  // The value is written into the InternalID object through its setter, widened to jlong.
  CallVoid(id, Mid(cache::InternalID, row::InternalID::setValue), static_cast<jlong>(record->fieldId));
  DeleteLocal(id);
  // The assignment is converted through the kAssign union and handed over by setter, not by
  // writing the field.
  jobject assignment = NewAssign(&record->assignment);
  CallVoid(object, Mid(c, row::FieldAssignInfo::setAssignment), assignment);
  DeleteLocal(assignment);
  return object;
}

// Zeroes the record first, so a null object or one of another class yields field id 0 and an empty
// assignment.
void GetFieldAssign(jobject object, QXFieldAssignStruct *record) {
  if (record == nullptr) return;
  memset(record, 0, sizeof *record);
  if (object == nullptr || !IsInstance(object, cache::FieldAssignInfo)) return;
  const ClassCache &c = cache::FieldAssignInfo;
  jobject id = GetObjectField(object, Fid(c, row::FieldAssignInfo::m_fieldId));
  // A null or non-InternalID field gives field id 0 instead of an error.
  record->fieldId = IsInstance(id, cache::InternalID) ? InternalIdOf(id) : 0;
  DeleteLocal(id);
  jobject assignment = GetObjectField(object, Fid(c, row::FieldAssignInfo::m_assignment));
  // The assignment is read straight from the field and converted by GetAssign, through the same
  // union as the lists of assignments.
  GetAssign(assignment, &record->assignment);
  DeleteLocal(assignment);
}

// ---- entry points of the units ---------------------------------------------------------

jobject NewActiveLinkAction(const QXActiveLinkActionStruct *action) { return NewUnionObject(kActiveLinkAction, action); }
void GetActiveLinkAction(jobject object, QXActiveLinkActionStruct *action) {
  // The size of the action struct tells GetUnionRecord how large the record at action is.
  GetUnionRecord(kActiveLinkAction, object, action, sizeof *action);
}
jobjectArray NewActiveLinkActions(const QXActiveLinkActionList *list) {
  // The stride and the N of UnionTo are both sizeof(QXActiveLinkActionStruct), so the list walk
  // and the per-item converter agree on the layout.
  return NewItemArray(cache::ActiveLinkActionInfo, list, sizeof(QXActiveLinkActionStruct),
                      UnionTo<kActiveLinkAction, sizeof(QXActiveLinkActionStruct)>);
}
void GetActiveLinkActionList(jobjectArray array, QXActiveLinkActionList &list) {
  // The list is taken by reference but handed on by address, the form GetItemList and the list Sub
  // columns use.
  GetItemList(array, &list, sizeof(QXActiveLinkActionStruct),
              UnionFrom<kActiveLinkAction, sizeof(QXActiveLinkActionStruct)>);
}

// The filter entry points mirror the active link ones, with the filter union and struct sizes.
jobject NewFilterAction(const QXFilterActionStruct *action) { return NewUnionObject(kFilterAction, action); }
void GetFilterAction(jobject object, QXFilterActionStruct *action) {
  // As for active links, the struct size is passed so GetUnionRecord knows the extent of the
  // record.
  GetUnionRecord(kFilterAction, object, action, sizeof *action);
}
jobjectArray NewFilterActions(const QXFilterActionList *list) {
  // Elements are FilterActionInfo objects, and the stride matches the N given to UnionTo.
  return NewItemArray(cache::FilterActionInfo, list, sizeof(QXFilterActionStruct),
                      UnionTo<kFilterAction, sizeof(QXFilterActionStruct)>);
}
void GetFilterActionList(jobjectArray array, QXFilterActionList &list) {
  // Fills the filter action list item by item through the filter union.
  GetItemList(array, &list, sizeof(QXFilterActionStruct), UnionFrom<kFilterAction, sizeof(QXFilterActionStruct)>);
}

// Single assignments go straight through the kAssign union, as AssignTo and AssignFrom do inside
// the units.
jobject NewAssign(const QXAssignStruct *assign) { return NewUnionObject(kAssign, assign); }
void GetAssign(jobject object, QXAssignStruct *assign) { GetUnionRecord(kAssign, object, assign, sizeof *assign); }
// AssignsTo returns a plain jobject for use in columns, so the result is cast to the array type
// this entry point declares.
jobjectArray NewAssigns(const QXAssignList *list) { return static_cast<jobjectArray>(AssignsTo(list)); }
void GetAssignList(jobjectArray array, QXAssignList &list) { AssignsFrom(array, &list); }
// The field assignment list entry points reuse the column adapters, so their stride and element
// class are those of FieldAssignsTo and FieldAssignsFrom.
jobjectArray NewFieldAssigns(const QXFieldAssignList *list) { return static_cast<jobjectArray>(FieldAssignsTo(list)); }
void GetFieldAssignList(jobjectArray array, QXFieldAssignList &list) { FieldAssignsFrom(array, &list); }

}  // namespace qxjni

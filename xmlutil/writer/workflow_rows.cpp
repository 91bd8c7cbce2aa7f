// Rows of active links, filters and escalations: their run conditions,
// execute masks, escalation times, action lists and support files.
#include <cstddef>
#include <cstdlib>

#include "qxcrypto/base64.h"
#include "writer/actions.h"
#include "writer/expressions.h"
#include "writer/objects.h"

namespace qx::xml::rows {

using xercesc::DOMElement;

namespace {

// Active-link execute bits in the order their words are written: the menu
// choice bit (0x80) before the menu open bit (0x40).
constexpr XmlNameId kActiveLinkExecuteW[] = {
    N_button,     N_return,     N_submit,      N_modify,     N_display,    N_modifyAll,   N_menuChoice,
    N_menuOpen,   N_loseFocus,  N_setDefault,  N_query,      N_afterModify, N_afterSubmit, N_gainFocus,
    N_windowOpen, N_windowClose, N_undisplay,  N_copySubmit, N_windowLoaded, N_onInterval, N_onEvent};
// Each bit sits at the same index as its word in kActiveLinkExecuteW, so 0x80 comes before 0x40.
// Both arrays hold 21 entries and must stay the same length and order.
constexpr uint32_t kActiveLinkExecuteBits[] = {0x1,    0x2,    0x4,    0x8,    0x10,    0x20,    0x80,
                                               0x40,   0x100,  0x200,  0x400,  0x800,   0x1000,  0x2000,
                                               0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000};
// Pairs each word with the bit at its index. For example, menuChoice (index 6) maps to 0x80 and
// menuOpen (index 7) maps to 0x40.
constexpr WordTable kActiveLinkExecute = MaskWords(kActiveLinkExecuteW, kActiveLinkExecuteBits, N_none);
constexpr XmlNameId kFilterExecuteW[] = {N_getEntry, N_modify, N_submit, N_delete, N_merge, N_guide};
constexpr WordTable kFilterExecute = Words(0, kFilterExecuteW);
constexpr XmlNameId kWeekdayW[] = {N_sunday, N_monday, N_tuesday, N_wednesday, N_thursday, N_friday, N_saturday};
constexpr WordTable kWeekdays = Words(0, kWeekdayW);
// Days of the month start their numbering at 1, while hours of the day below start at 0.
constexpr WordTable kMonthDays = BitNumbers(1, 31);
constexpr WordTable kHours = BitNumbers(0, 24);

// The row keeps the word table by address, so the table must outlive it. Every table passed here
// is a namespace-scope constexpr.
constexpr Row kMaskRow(XmlNameId name, uint32_t offset, const WordTable &words, Conv conv, When when, uint8_t flags) {
  return {name, offset, conv, when, flags, &words, nullptr};
}

// The form names of a workflow connection, when it has any.
int WriteWorkflowConnect(Ctx &ctx, DOMElement *object, const void *member) {
  // The hook receives the member at the row's offset, so here it points at the record's connect
  // struct.
  const auto *connect = static_cast<const QXWorkflowConnectStruct *>(member);
  const QXNameList *names = connect->u.formList;
  // A missing or empty list writes no workflowConnect element at all, so the object then has none.
  if (!names || names->count == 0) return 0;
  // Builds workflowConnect/formNameList. For example, two names "A" and "B" give two formName
  // children under one formNameList.
  DOMElement *list = ctx.Append(ctx.Append(object, N_workflowConnect), N_formNameList);
  // The items check keeps a non-zero count with a null array from being read. In that case only
  // the empty formNameList is written.
  for (uint32_t i = 0; names->items && i < names->count; ++i) ctx.AppendText(list, N_formName, names->items[i]);
  return 0;
}

// Read back: the form names into a name list the record points to (its
// reader sets the kind when the element ends).
constexpr Row kFormNameItem = R(N_formName, 0, Conv::Name);
// The list is read in entries of sizeof(QXName), so the item row's offset 0 addresses each name.
constexpr ListSpec kFormNames = {&kFormNameItem, sizeof(QXName)};
constexpr Row kConnectR[] = {L(N_formNameList, offsetof(QXWorkflowConnectStruct, u.formList), kFormNames,
                               When::Always, kPtr)};
}  // namespace
// This lies outside the unnamed namespace to give it external linkage. kConnectRead below refers
// to it.
const RowSet kWorkflowConnectRows = Set(kConnectR);
namespace {
// The hook rows use this as their reader. It nests the connect rows inside a workflowConnect
// element at offset 0 of the connect struct.
constexpr Row kConnectReadR[] = {N(N_workflowConnect, 0, kWorkflowConnectRows, When::Always, kPtr)};
constexpr RowSet kConnectRead = Set(kConnectReadR);

// A support file's bytes in base64 lines; nothing when they cannot be encoded.
int WriteSupportContent(Ctx &ctx, DOMElement *file, const void *member) {
  const auto *info = static_cast<const QXSupportFileInfoStruct *>(member);
  char *text = nullptr;
  // When fileData is null, a size of 0 is passed, so the stated fileSize is not used for a null
  // pointer.
  int32_t rc = qx::crypto::Base64EncodeLines(info->fileData, info->fileData ? info->fileSize : 0, &text);
  // If encoding fails, its code is returned and no content element is written.
  if (rc) return rc;
  ctx.AppendText(file, N_content, text);
  // The encoded text is released with std::free only after it has been appended.
  std::free(text);
  return 0;
}

constexpr XmlNameId kFileTypeW[] = {N_none, N_externalReport};
constexpr WordTable kFileTypes = Words(0, kFileTypeW);
constexpr Row kSupportFileR[] = {
    W(N_fileType, offsetof(QXSupportFileInfoStruct, fileType), kFileTypes),
    R(N_fileID, offsetof(QXSupportFileInfoStruct, fileId), Conv::Signed),
    H(N_content, 0, Conv::Hook, WriteSupportContent),  // read by a reader hook
};
constexpr RowSet kSupportFile = Set(kSupportFileR);
constexpr Row kSupportFileItem = N(N_supportFile, 0, kSupportFile);
// Each entry is read and written in steps of the full struct size, each wrapped in its own
// supportFile element.
constexpr ListSpec kSupportFiles = {&kSupportFileItem, sizeof(QXSupportFileInfoStruct)};

#define QX_AL(m) offsetof(ActiveLinkArgs, m)
// Active links carry an access list, a control field, a focus field and support files, which
// filters and escalations lack. Their execute mask uses the 21-bit table.
constexpr Row kActiveLinkR[] = {
    QX_VERSION(ActiveLinkArgs),
    R(N_activeLinkName, QX_AL(name), Conv::Text, When::NonEmpty),
    QX_COMMON(ActiveLinkArgs),
    R(N_executionOrder, QX_AL(order), Conv::Signed, When::Always, kPtr),
    H(N_workflowConnect, QX_AL(connect), Conv::Hook, WriteWorkflowConnect, When::Always, kPtr, &kConnectRead),
    L(N_accessList, QX_AL(groups), kGroupIds, When::NonZero, kPtr),
    kMaskRow(N_executeOn, QX_AL(executeMask), kActiveLinkExecute, Conv::Mask, When::Always, kPtr),
    R(N_controlFieldID, QX_AL(controlField), Conv::Signed, When::Always, kPtr),
    R(N_focusFieldID, QX_AL(focusField), Conv::Signed, When::Always, kPtr),
    R(N_enabled, QX_AL(enabled), Conv::Flag32, When::Always, kPtr),
    A(N_runIfQualification, QX_AL(query), kQualifier, When::Qualified, kPtr),
    L(N_ifActions, QX_AL(ifActions), kActiveLinkActions, When::Listed, kPtr),
    L(N_elseActions, QX_AL(elseActions), kActiveLinkActions, When::Listed, kPtr),
    L(N_supportFileList, QX_AL(supportFiles), kSupportFiles, When::Listed, kPtr),
};
#undef QX_AL

#define QX_FL(m) offsetof(FilterArgs, m)
// Filters use the six-word execute table and list kFilterActions where active links list
// kActiveLinkActions.
constexpr Row kFilterR[] = {
    QX_VERSION(FilterArgs),
    R(N_filterName, QX_FL(name), Conv::Text, When::NonEmpty),
    QX_COMMON(FilterArgs),
    R(N_executionOrder, QX_FL(order), Conv::Signed, When::Always, kPtr),
    H(N_workflowConnect, QX_FL(connect), Conv::Hook, WriteWorkflowConnect, When::Always, kPtr, &kConnectRead),
    kMaskRow(N_executeOn, QX_FL(executeMask), kFilterExecute, Conv::Mask, When::Always, kPtr),
    R(N_enabled, QX_FL(enabled), Conv::Flag32, When::Always, kPtr),
    A(N_runIfQualification, QX_FL(query), kQualifier, When::Qualified, kPtr),
    L(N_ifActions, QX_FL(ifActions), kFilterActions, When::Listed, kPtr),
    L(N_elseActions, QX_FL(elseActions), kFilterActions, When::Listed, kPtr),
};
#undef QX_FL

#define QX_DS(m) offsetof(QXDaySchedule, m)
// These rows carry flags 0, unlike the object rows' kPtr. Each mask row is written only under
// When::TextNotEmpty.
constexpr Row kDayScheduleR[] = {
    kMaskRow(N_daysOfMonth, QX_DS(monthday), kMonthDays, Conv::BitNumbers, When::TextNotEmpty, 0),
    kMaskRow(N_daysOfWeek, QX_DS(weekday), kWeekdays, Conv::Mask, When::TextNotEmpty, 0),
    kMaskRow(N_hoursOfDay, QX_DS(hourmask), kHours, Conv::BitNumbers, When::TextNotEmpty, 0),
    R(N_minute, QX_DS(minute), Conv::Signed),
};
#undef QX_DS
// The arm is chosen by escalationTmType. A type of 1 writes interval from u.interval; a type of 2
// writes a time element with the day-schedule rows from u.date.
constexpr Arm kEscalationTimeArms[] = {
    {1, R(N_interval, offsetof(QXEscalationTmStruct, u.interval), Conv::Signed)},
    {2, N(N_time, offsetof(QXEscalationTmStruct, u.date), kDayScheduleRows)},
};
// Gives the offset of the discriminant that picks between the arms above.
constexpr ArmSet kEscalationTimes = Arms(kEscalationTimeArms, offsetof(QXEscalationTmStruct, escalationTmType));

#define QX_ES(m) offsetof(EscalationArgs, m)
// Escalations have no execute mask. Their timing comes from the escalationTime arms instead.
constexpr Row kEscalationR[] = {
    QX_VERSION(EscalationArgs),
    R(N_escalationName, QX_ES(name), Conv::Text, When::NonEmpty),
    QX_COMMON(EscalationArgs),
    A(N_escalationTime, QX_ES(time), kEscalationTimes, When::Always, kPtr),
    H(N_workflowConnect, QX_ES(connect), Conv::Hook, WriteWorkflowConnect, When::Always, kPtr, &kConnectRead),
    R(N_enabled, QX_ES(enabled), Conv::Flag32, When::Always, kPtr),
    A(N_runIfQualification, QX_ES(query), kQualifier, When::Qualified, kPtr),
    L(N_ifActions, QX_ES(ifActions), kEscalationActions, When::Listed, kPtr),
    L(N_elseActions, QX_ES(elseActions), kEscalationActions, When::Listed, kPtr),
};
#undef QX_ES

}  // namespace

// This is defined after kEscalationTimeArms refers to it; those arms use only its address.
const RowSet kDayScheduleRows = Set(kDayScheduleR);
const RowSet kActiveLinkObject = Set(kActiveLinkR);
const RowSet kFilterObject = Set(kFilterR);
const RowSet kEscalationObject = Set(kEscalationR);

}  // namespace qx::xml::rows

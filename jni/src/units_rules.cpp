// Converter units of the rule objects ActiveLink, Filter and Escalation, with
// the escalation time (EscalationTmInfo) and the workflow connection
// (WorkflowConnectInfo) they hold.
//
// The API hands a rule's parts as separate values (a single get) or as
// parallel lists (a multiple get); each part is one row of its class's table
// {part, how the object stores it, where the object gives it back}, and one
// engine builds an object from whichever parts are given, reads one part
// back, and builds the array of a multiple get from the rows of the criteria
// bytes that were asked for.
#include "rule_units.h"

#include <string.h>

#include <iterator>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

namespace qxjni {

// ---- escalation time and workflow connection ----------------------------------------

namespace ET = row::EscalationTmInfo;

jobject NewEscalationTm(const QXEscalationTmStruct *time) {
  if (time == nullptr) return nullptr;
  const ClassCache &c = cache::EscalationTmInfo;
  jobject object = Construct(c, ET::init);
  JNIEnv *env = Env();
  if (object == nullptr || env == nullptr) return object;
  env->SetIntField(object, Fid(c, ET::m_escalationTmType), static_cast<jint>(time->escalationTmType));
  // Type 1 is an interval stored as a long. Type 2 is a date converted by NewDayInfo. Any other
  // type leaves only the type field set on the object.
  if (time->escalationTmType == 1) env->SetLongField(object, Fid(c, ET::m_interval), static_cast<jlong>(time->u.interval));
  if (time->escalationTmType == 2) {
    jobject day = NewDayInfo(&time->u.date);
    env->SetObjectField(object, Fid(c, ET::m_date), day);
    // The field keeps its own reference to the day, so the local one is released here.
    DeleteLocal(day);
  }
  return object;
}

// The struct is zeroed first, so a null or foreign object gives type 0 and an empty union.
void GetEscalationTm(jobject object, QXEscalationTmStruct *time) {
  if (time == nullptr) return;
  memset(time, 0, sizeof *time);
  if (!IsInstance(object, cache::EscalationTmInfo)) return;
  const ClassCache &c = cache::EscalationTmInfo;
  time->escalationTmType = static_cast<uint32_t>(CallInt(object, Mid(c, ET::getEscalationTmType)));
  // The getter returns a long, and it is narrowed to the 32-bit interval of the struct.
  if (time->escalationTmType == 1) time->u.interval = static_cast<int32_t>(CallLong(object, Mid(c, ET::getInterval)));
  if (time->escalationTmType == 2) {
    jobject day = GetObjectField(object, Fid(c, ET::m_date));
    // The date is filled only when the field holds a DayInfo; otherwise it stays zeroed from the
    // memset.
    if (IsInstance(day, cache::DayInfo)) GetDaySchedule(day, &time->u.date);
    DeleteLocal(day);
  }
}

namespace WC = row::WorkflowConnectInfo;

// Type 1 is a list of forms, the only kind the record holds.
jobject NewWorkflowConnect(const QXWorkflowConnectStruct *connect) {
  if (connect == nullptr) return nullptr;
  const ClassCache &c = cache::WorkflowConnectInfo;
  jobject object = Construct(c, WC::init);
  CallVoid(object, Mid(c, WC::setType), static_cast<jint>(connect->type));
  // The schema list is set only for type 1 with a non-null form list; other types carry just the
  // type.
  if (connect->type == 1 && connect->u.formList != nullptr) {
    jobjectArray forms = JNameID::NewObjects(connect->u.formList);
    CallVoid(object, Mid(c, WC::setSchemaList), forms);
    DeleteLocal(forms);
  }
  return object;
}

// The struct is zeroed first, so anything but a WorkflowConnectInfo gives type 0 and a null form
// list.
void GetWorkflowConnect(jobject object, QXWorkflowConnectStruct *connect) {
  if (connect == nullptr) return;
  memset(connect, 0, sizeof *connect);
  if (!IsInstance(object, cache::WorkflowConnectInfo)) return;
  const ClassCache &c = cache::WorkflowConnectInfo;
  connect->type = static_cast<uint32_t>(CallInt(object, Mid(c, WC::getType)));
  if (connect->type != 1) return;
  // For type 1 a QXNameList is allocated on the QX heap. It is released with the struct, as
  // RuleRecord's destructor does through FreeQXWorkflowConnectStruct. If the allocation fails, the
  // type stays 1 with a null list.
  connect->u.formList = static_cast<QXNameList *>(QXHeapCalloc(1, sizeof(QXNameList)));
  if (connect->u.formList == nullptr) return;
  jobjectArray forms = static_cast<jobjectArray>(CallObject(object, Mid(c, WC::getSchemaList)));
  JNameID::GetQXList(forms, connect->u.formList);
  DeleteLocal(forms);
}

namespace {

// ---- how each part travels ---------------------------------------------------------------

enum class How : uint8_t {
  Text,        // char *                   <-> String
  Name,        // QXName                   <-> NameID
  AccessName,  // QXName                   <-> AccessNameID
  Time,        // QXTimestamp              <-> long (set), Timestamp (read)
  Word,        // uint32_t                 <-> long, low 32 bits
  Id,          // QXInternalId             <-> long
  Ids,         // QXInternalIdList         <-> InternalID[]
  Connect,     // QXWorkflowConnectStruct  <-> WorkflowConnectInfo
  Query,       // QXQualifierStruct        <-> QualifierInfo
  Props,       // QXPropList               <-> PropInfo[]
  LinkActions,    // QXActiveLinkActionList <-> ActiveLinkActionInfo[]
  FilterActions,  // QXFilterActionList     <-> FilterActionInfo[]
  EscTime,     // QXEscalationTmStruct     <-> EscalationTmInfo
};

// itemSize is the stride NewRuleObjects uses to step to the i-th item of a part's parallel list.
struct PartKind {
  How how;
  size_t itemSize;  // of one item of the part's list in a multiple get
};

// Indexed by RulePart.
const PartKind kPartKinds[] = {
    {How::Name, sizeof(QXName)},                      // Name
    {How::Text, sizeof(char *)},                      // HelpText
    {How::Time, sizeof(QXTimestamp)},                 // Timestamp
    {How::AccessName, sizeof(QXName)},                // Owner
    {How::AccessName, sizeof(QXName)},                // LastChanged
    {How::Text, sizeof(char *)},                      // Diary
    {How::Word, sizeof(uint32_t)},                    // Order
    {How::Ids, sizeof(QXInternalIdList)},             // Groups
    {How::Word, sizeof(uint32_t)},                    // ExecuteMask
    {How::Id, sizeof(QXInternalId)},                  // ControlField
    {How::Id, sizeof(QXInternalId)},                  // FocusField
    {How::Word, sizeof(uint32_t)},                    // Enable
    {How::Word, sizeof(uint32_t)},                    // OpSet
    {How::EscTime, sizeof(QXEscalationTmStruct)},     // EscalationTime
    {How::Connect, sizeof(QXWorkflowConnectStruct)},  // Connect
    {How::Query, sizeof(QXQualifierStruct)},          // Query
    {How::Props, sizeof(QXPropList)},                 // Properties
    {How::Word, 0},                                   // Actions: by class
    {How::Word, 0},                                   // ElseActions: by class
};
// This keeps the table and RulePart in step; adding a part without a row here fails to compile.
static_assert(std::size(kPartKinds) == kRuleParts, "one kind per part");

// Actions and ElseActions have no fixed kind. The class's filterActions flag picks filter action
// lists, and active-link action lists otherwise. Every other part takes its kind from kPartKinds.
How HowOf(const RuleType &t, RulePart p) {
  if (p == RulePart::Actions || p == RulePart::ElseActions) return t.filterActions ? How::FilterActions : How::LinkActions;
  return kPartKinds[static_cast<int>(p)].how;
}
// Both action parts use the active-link list size. The static_assert below guarantees that this
// equals the filter list size, so one stride serves both classes.
size_t ItemSize(RulePart p) {
  if (p == RulePart::Actions || p == RulePart::ElseActions) return sizeof(QXActiveLinkActionList);
  return kPartKinds[static_cast<int>(p)].itemSize;
}
static_assert(sizeof(QXActiveLinkActionList) == sizeof(QXFilterActionList), "action lists share one shape");

// The Java value of a part: a long, or an object (a local reference).
struct JavaValue {
  // isObject decides whether number or object is passed to the setter or field, and so which JNI
  // variant StorePart uses.
  bool isObject;
  jlong number;
  jobject object;
};

// The part is read from its raw address with memcpy, so `at` needs no alignment. The default value
// is an object with a null reference, which is what a kind producing no object leaves behind.
JavaValue ToJava(How how, const void *at) {
  JavaValue v{true, 0, nullptr};
  auto word = [&] {
    uint32_t w;
    memcpy(&w, at, sizeof w);
    return w;
  };
  switch (how) {
    case How::Text: {
      const char *text;
      memcpy(&text, at, sizeof text);
      v.object = CharToJString(text);
      break;
    }
    case How::Name: {
      // QXName is copied into a buffer one byte longer and zero-filled, so a name that fills the
      // whole array still ends in a NUL.
      char name[sizeof(QXName) + 1] = {};
      memcpy(name, at, sizeof(QXName));
      v.object = NewNameID(name);
      break;
    }
    case How::AccessName: {
      char name[sizeof(QXName) + 1] = {};
      memcpy(name, at, sizeof(QXName));
      v.object = JAccessNameID::NewObject(name);
      break;
    }
    // A timestamp is sign-extended through int32_t, so 0xFFFFFFFF becomes -1. Word and Id values
    // are zero-extended, so the same bits become 4294967295.
    case How::Time: v = {false, static_cast<jlong>(static_cast<int32_t>(word())), nullptr}; break;
    case How::Word:
    case How::Id: v = {false, static_cast<jlong>(word()), nullptr}; break;
    case How::Ids: v.object = NewInternalIDs(static_cast<const QXInternalIdList *>(at)); break;
    case How::Connect: v.object = NewWorkflowConnect(static_cast<const QXWorkflowConnectStruct *>(at)); break;
    case How::Query: v.object = JQualifierInfo::NewObject(static_cast<const QXQualifierStruct *>(at)); break;
    case How::Props: v.object = JPropInfo::NewObjects(static_cast<const QXPropList *>(at)); break;
    case How::LinkActions: v.object = NewActiveLinkActions(static_cast<const QXActiveLinkActionList *>(at)); break;
    case How::FilterActions: v.object = NewFilterActions(static_cast<const QXFilterActionList *>(at)); break;
    case How::EscTime: v.object = NewEscalationTm(static_cast<const QXEscalationTmStruct *>(at)); break;
  }
  return v;
}

// This is a linear search of the class's rows. It gives null when the class has no row for the
// part, for example Groups on a Filter.
const RuleRow *RowOf(const RuleType &t, RulePart p) {
  for (int i = 0; i < t.rowCount; ++i)
    if (t.rows[i].part == p) return &t.rows[i];
  return nullptr;
}

// Stores one part into the object through the row's setter, or its field.
void StorePart(const RuleType &t, const RuleRow &r, jobject object, const void *at) {
  // Common rows name ObjectBase as their owner, and every other row uses the type's class. The
  // field or method id is resolved on that owner.
  JavaValue v = ToJava(HowOf(t, r.part), at);
  const ClassCache &owner = r.owner != nullptr ? *r.owner : *t.cls;
  JNIEnv *env = Env();
  if (env != nullptr && object != nullptr) {
    if (r.storeIsField) {
      jfieldID f = Fid(owner, r.store);
      // A numeric part stored into a field is always written as a long, and an object part as an
      // object reference.
      if (f != nullptr) v.isObject ? env->SetObjectField(object, f, v.object) : env->SetLongField(object, f, v.number);
    } else {
      jmethodID m = Mid(owner, r.store);
      if (m != nullptr) v.isObject ? env->CallVoidMethod(object, m, v.object) : env->CallVoidMethod(object, m, v.number);
    }
    // A Java exception thrown by the setter is taken here, so the next row can still make JNI
    // calls.
    TakeException(env);
  }
  // The converted local reference is released whether or not it was stored.
  DeleteLocal(v.object);
}

}  // namespace

// ---- the parts of one rule ----------------------------------------------------------------

RuleRecord::~RuleRecord() {
  // Only the heap-owning parts are freed here. Names, numbers, the timestamp and the escalation
  // time are held inline.
  QXHeapFree(helpText);
  QXHeapFree(diary);
  FreeQXInternalIdList(&groups, 0);
  FreeQXWorkflowConnectStruct(&connect, 0);
  FreeQXQualifierStruct(&query, 0);
  FreeQXPropList(&props, 0);
  FreeQXActiveLinkActionList(&linkActions, 0);
  FreeQXActiveLinkActionList(&linkElse, 0);
  FreeQXFilterActionList(&filterActions, 0);
  FreeQXFilterActionList(&filterElse, 0);
}

// Name, Owner and LastChanged are arrays, so they decay to their own address. Every other part
// returns the address of its member. Actions and ElseActions resolve to the filter or active-link
// list according to filterKind.
void *RuleRecord::At(RulePart p) {
  switch (p) {
    case RulePart::Name: return name;
    case RulePart::HelpText: return &helpText;
    case RulePart::Timestamp: return &timestamp;
    case RulePart::Owner: return owner;
    case RulePart::LastChanged: return lastChanged;
    case RulePart::Diary: return &diary;
    case RulePart::Order: return &order;
    case RulePart::Groups: return &groups;
    case RulePart::ExecuteMask: return &executeMask;
    case RulePart::ControlField: return &controlField;
    case RulePart::FocusField: return &focusField;
    case RulePart::Enable: return &enable;
    case RulePart::OpSet: return &opSet;
    case RulePart::EscalationTime: return &time;
    case RulePart::Connect: return &connect;
    case RulePart::Query: return &query;
    case RulePart::Properties: return &props;
    case RulePart::Actions: return filterKind ? static_cast<void *>(&filterActions) : &linkActions;
    case RulePart::ElseActions: return filterKind ? static_cast<void *>(&filterElse) : &linkElse;
  }
  return nullptr;
}

// ---- the engine --------------------------------------------------------------------------------

void SetRuleParts(const RuleType &t, jobject object, const void *const parts[kRuleParts]) {
  // parts is indexed by RulePart, and null entries are skipped. A part given for which the class
  // has no row is ignored. Rows are stored in their table order.
  if (!IsInstance(object, *t.cls)) return;
  for (int i = 0; i < t.rowCount; ++i) {
    const void *at = parts[static_cast<int>(t.rows[i].part)];
    if (at != nullptr) StorePart(t, t.rows[i], object, at);
  }
}

// The object comes from the class's plain constructor, and then every given part the class knows
// is stored into it.
jobject NewRuleObject(const RuleType &t, const void *const parts[kRuleParts]) {
  jobject object = Construct(*t.cls, t.plain);
  SetRuleParts(t, object, parts);
  return object;
}

// The result is false only when the class has no row for the part or out is null. In every other
// case out is first zeroed over the part's item size. A foreign object, a missing JNIEnv or a
// thrown exception therefore still returns true with a zeroed value. Heap results such as text and
// lists belong to the caller.
bool GetRulePart(const RuleType &t, jobject object, RulePart part, void *out) {
  const RuleRow *r = RowOf(t, part);
  if (r == nullptr || out == nullptr) return false;
  How how = HowOf(t, part);
  memset(out, 0, ItemSize(part));
  if (!IsInstance(object, *t.cls)) return true;
  const ClassCache &owner = r->owner != nullptr ? *r->owner : *t.cls;
  JNIEnv *env = Env();
  if (env == nullptr) return true;
  jlong number = 0;
  jobject held = nullptr;
  // Time counts as numeric, but it is read as a Timestamp object. Only Word and Id are read as a
  // long.
  bool numeric = how == How::Word || how == How::Id || how == How::Time;
  if (r->readIsField) {
    jfieldID f = Fid(owner, r->read);
    if (f != nullptr) {
      if (numeric && how != How::Time)
        number = env->GetLongField(object, f);
      else
        held = env->GetObjectField(object, f);
    }
  } else {
    jmethodID m = Mid(owner, r->read);
    if (m != nullptr) {
      if (numeric && how != How::Time)
        number = env->CallLongMethod(object, m);
      else
        held = env->CallObjectMethod(object, m);
    }
  }
  // After an exception, whatever was read is dropped, so the conversion below yields zero or empty
  // values.
  if (TakeException(env)) held = nullptr, number = 0;
  // Only the low 32 bits are kept, so 0x100000005 is stored as 5.
  uint32_t word = static_cast<uint32_t>(number);  // the low 32 bits
  switch (how) {
    case How::Text: {
      char *text = JStringToBytes(static_cast<jstring>(held), nullptr);
      memcpy(out, &text, sizeof text);
      break;
    }
    case How::Name: NameOf(held, static_cast<char *>(out), static_cast<int>(sizeof(QXName))); break;
    case How::AccessName:
      // The name is read only from an AccessNameID; any other value leaves the zeroed buffer.
      if (IsInstance(held, cache::AccessNameID))
        JAccessNameID::toString(held, static_cast<char *>(out), static_cast<int>(sizeof(QXName)));
      break;
    case How::Time: {
      // A null Timestamp is stored as 0 seconds.
      QXTimestamp seconds = held != nullptr ? TimestampSeconds(held) : 0;
      memcpy(out, &seconds, sizeof seconds);
      break;
    }
    case How::Word:
    case How::Id: memcpy(out, &word, sizeof word); break;
    case How::Ids: GetInternalIdList(static_cast<jobjectArray>(held), static_cast<QXInternalIdList *>(out)); break;
    case How::Connect: GetWorkflowConnect(held, static_cast<QXWorkflowConnectStruct *>(out)); break;
    case How::Query:
      // A failed qualifier conversion clears the pending Java exception so that later JNI calls
      // can run.
      if (!GetQualifierTree(held, static_cast<QXQualifierStruct *>(out))) ClearPendingJavaException();
      break;
    case How::Props: JPropInfo::GetQXList(static_cast<jobjectArray>(held), *static_cast<QXPropList *>(out)); break;
    case How::LinkActions:
      GetActiveLinkActionList(static_cast<jobjectArray>(held), *static_cast<QXActiveLinkActionList *>(out));
      break;
    case How::FilterActions:
      GetFilterActionList(static_cast<jobjectArray>(held), *static_cast<QXFilterActionList *>(out));
      break;
    case How::EscTime: GetEscalationTm(held, static_cast<QXEscalationTmStruct *>(out)); break;
  }
  // Any exception left pending by the converters above is cleared before returning.
  ClearPendingJavaException();
  DeleteLocal(held);
  return true;
}

// The array has one element per exists flag, and a null or empty exists list gives null. Each
// criteria byte n maps through t.criteria to a part. Bytes past either count, zero bytes and
// kNoPart slots ask for nothing.
jobjectArray NewRuleObjects(const RuleType &t, const unsigned char *criteria, int criteriaCount,
                            const QXBooleanList *exists, const void *const lists[kRuleParts]) {
  if (exists == nullptr || exists->count == 0) return nullptr;
  // The parts asked for: those whose criteria byte is set.
  bool asked[kRuleParts] = {};
  for (int n = 0; n < criteriaCount && n < t.criteriaCount; ++n)
    if (criteria[n] != 0 && t.criteria[n] != kNoPart) asked[static_cast<int>(t.criteria[n])] = true;
  return BuildArray(*t.cls, static_cast<int>(exists->count), 16, OnMissing::Stop, [&](int i) {
    // A missing flag, or a null flag array, gives a plain object marked not present. No parts are
    // set on it.
    if (exists->items == nullptr || !exists->items[i]) {
      jobject absent = Construct(*t.cls, t.plain);
      CallVoid(absent, Mid(*t.cls, t.setPresent), static_cast<jboolean>(JNI_FALSE));
      return absent;
    }
    const void *parts[kRuleParts] = {};
    for (int p = 0; p < kRuleParts; ++p) {
      if (!asked[p] || lists[p] == nullptr) continue;
      // Every part list is read through the QXNameList layout, with a count followed by items.
      // Items are then stepped by the part's own item size.
      const QXNameList *list = static_cast<const QXNameList *>(lists[p]);  // count, then items
      // For example, item 2 of the Order list starts 2 * sizeof(uint32_t) = 8 bytes into its
      // items. A list shorter than the element index leaves that part unset for the element.
      if (static_cast<uint32_t>(i) < list->count && list->items != nullptr)
        parts[p] = reinterpret_cast<const char *>(list->items) + static_cast<size_t>(i) * ItemSize(static_cast<RulePart>(p));
    }
    return NewRuleObject(t, parts);
  });
}

// ---- the three classes ----------------------------------------------------------------------

namespace {

namespace OB = row::ObjectBase;
namespace AL = row::ActiveLink;
namespace FI = row::Filter;
namespace ES = row::Escalation;
using P = RulePart;

// The common parts, kept by the base class ObjectBase.
#define QX_COMMON_ROWS                                                                       \
  {P::Name, OB::setName, false, OB::getName, false, &cache::ObjectBase},                     \
      {P::HelpText, OB::setHelpText, false, OB::getHelpText, false, &cache::ObjectBase},     \
      {P::Timestamp, OB::setLastUpdateTime, false, OB::getLastUpdateTime, false, &cache::ObjectBase}, \
      {P::Owner, OB::setOwner, false, OB::getOwner, false, &cache::ObjectBase},              \
      {P::LastChanged, OB::setLastChangedBy, false, OB::getLastChangedBy, false, &cache::ObjectBase}, \
      {P::Diary, OB::m_diaryStr, true, OB::m_diaryStr, true, &cache::ObjectBase}

// Rows in the order the builder sets the parts.
const RuleRow kActiveLinkRows[] = {
    QX_COMMON_ROWS,
    {P::Order, AL::setOrder, false, AL::m_order, true, nullptr},
    {P::Groups, AL::setGroupList, false, AL::getGroupList, false, nullptr},
    {P::ExecuteMask, AL::setExecuteMask, false, AL::m_executeMask, true, nullptr},
    {P::ControlField, AL::setControlField, false, AL::getControlField, false, nullptr},
    {P::FocusField, AL::setFocusField, false, AL::getFocusField, false, nullptr},
    {P::Enable, AL::setEnable, false, AL::m_enable, true, nullptr},
    {P::Connect, AL::setWorkflowConnect, false, AL::getWorkflowConnect, false, nullptr},
    {P::Query, AL::setQualifier, false, AL::getQualifier, false, nullptr},
    {P::Properties, AL::setObjPropList, false, AL::getObjPropList, false, nullptr},
    {P::Actions, AL::setActionList, false, AL::getActionList, false, nullptr},
    {P::ElseActions, AL::setElseList, false, AL::getElseList, false, nullptr},
};
// A Filter has no Groups, ExecuteMask, ControlField, FocusField or EscalationTime rows, so
// GetRulePart returns false for them. Order, OpSet and Enable are set through methods but read
// straight from long fields.
const RuleRow kFilterRows[] = {
    QX_COMMON_ROWS,
    {P::Order, FI::setOrder, false, FI::m_order, true, nullptr},
    {P::OpSet, FI::setOpSet, false, FI::m_opSet, true, nullptr},
    {P::Enable, FI::setEnable, false, FI::m_enable, true, nullptr},
    {P::Connect, FI::setWorkflowConnect, false, FI::getWorkflowConnect, false, nullptr},
    {P::Query, FI::setQualifier, false, FI::getQualifier, false, nullptr},
    {P::Properties, FI::setObjPropList, false, FI::getObjPropList, false, nullptr},
    {P::Actions, FI::setActionList, false, FI::getActionList, false, nullptr},
    {P::ElseActions, FI::setElseList, false, FI::getElseList, false, nullptr},
};
// An Escalation adds the escalation time and has no Order, OpSet, Groups or field rows.
const RuleRow kEscalationRows[] = {
    QX_COMMON_ROWS,
    {P::EscalationTime, ES::setEscalationTm, false, ES::getEscalationTm, false, nullptr},
    {P::Enable, ES::setEnable, false, ES::m_enable, true, nullptr},
    {P::Connect, ES::setWorkflowConnect, false, ES::getWorkflowConnect, false, nullptr},
    {P::Query, ES::setQualifier, false, ES::getQualifier, false, nullptr},
    {P::Properties, ES::setObjPropList, false, ES::getObjPropList, false, nullptr},
    {P::Actions, ES::setActionList, false, ES::getActionList, false, nullptr},
    {P::ElseActions, ES::setElseList, false, ES::getElseList, false, nullptr},
};
#undef QX_COMMON_ROWS

// The part of each criteria byte, by its number.
const RulePart kActiveLinkCriteria[] = {P::Name,        P::Groups,       P::HelpText,   P::Owner,     P::Diary,
                                        P::Order,       P::Connect,      P::ExecuteMask, P::ControlField,
                                        P::FocusField,  P::Enable,       P::Query,      P::Actions,   P::ElseActions,
                                        P::Timestamp,   P::LastChanged,  P::Properties};
// Byte 1 is kNoPart here, so a set byte in that slot asks for nothing on a filter, while it means
// Groups for an active link. Byte 7 is OpSet.
const RulePart kFilterCriteria[] = {P::Name,    kNoPart,    P::HelpText, P::Owner,       P::Diary,     P::Order,
                                    P::Connect, P::OpSet,    P::Enable,      P::Query,     P::Actions,
                                    P::ElseActions, P::Timestamp, P::LastChanged, P::Properties};
// Byte 5 is the escalation time, and the later bytes shift by one from the filter's order.
const RulePart kEscalationCriteria[] = {P::Name,    kNoPart,    P::HelpText, P::Owner,      P::Diary,       P::EscalationTime,
                                        P::Connect, P::Enable,   P::Query,      P::Actions,     P::ElseActions,
                                        P::Timestamp, P::LastChanged, P::Properties};

}  // namespace

// The flag is false, so the Actions and ElseActions of an active link travel as active-link action
// lists.
const RuleType kActiveLinkType = {&cache::ActiveLink, AL::init,        AL::setPresent,
                                  false,              kActiveLinkRows, int(std::size(kActiveLinkRows)),
                                  kActiveLinkCriteria, int(std::size(kActiveLinkCriteria))};
// The flag is true, so filter actions are converted with the filter action-list functions.
const RuleType kFilterType = {&cache::Filter, FI::init,    FI::setPresent,         true,
                              kFilterRows,    int(std::size(kFilterRows)), kFilterCriteria, int(std::size(kFilterCriteria))};
// Escalations also set the flag, so their actions are converted as filter action lists.
const RuleType kEscalationType = {&cache::Escalation, ES::init,
                                  ES::setPresent,     true,
                                  kEscalationRows,    int(std::size(kEscalationRows)),
                                  kEscalationCriteria, int(std::size(kEscalationCriteria))};

}  // namespace qxjni

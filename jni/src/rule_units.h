// Converter units of the rule objects (ActiveLink, Filter, Escalation): one
// table per class, run by one engine (units_rules.cpp).
#ifndef QX_JNI_RULE_UNITS_H
#define QX_JNI_RULE_UNITS_H

#include <jni.h>

#include "member_runtime.h"
#include "qx/qxrecords.h"

namespace qxjni {

// The parts of a rule. A part is given as the address of its value: names
// (QXName) and the owner and last changer (QXName) as their buffers, texts
// as the address of their pointer, numbers and ids as the address of their
// 32-bit word, and the other parts as their records or lists.
enum class RulePart : int {
  Name, HelpText, Timestamp, Owner, LastChanged, Diary,
  Order, Groups, ExecuteMask, ControlField, FocusField, Enable, OpSet, EscalationTime,
  Connect, Query, Properties, Actions, ElseActions,
};
constexpr int kRuleParts = static_cast<int>(RulePart::ElseActions) + 1;
constexpr RulePart kNoPart = static_cast<RulePart>(-1);  // a criteria number no part has

// One part of a class: the setter (or field) that stores it, and the field
// or getter that gives it back, of the class or of `owner` (its base class).
struct RuleRow {
  RulePart part;
  int store;
  bool storeIsField;
  int read;
  bool readIsField;
  const ClassCache *owner;
};

struct RuleType {
  const ClassCache *cls;
  int plain;       // constructor without arguments
  int setPresent;  // setPresent(Z)
  bool filterActions;  // its actions are FilterActionInfo (else ActiveLinkActionInfo)
  const RuleRow *rows;  // in the order the builder sets the parts
  int rowCount;
  const RulePart *criteria;  // the part of criteria byte n
  int criteriaCount;
};

// The value of every part of a rule, the addresses the engine hands
// around (At), and the release of whatever calls or converters filled.
struct RuleRecord {
  QXName name = "";
  char *helpText = nullptr;
  QXTimestamp timestamp = 0;
  QXName owner = "";
  QXName lastChanged = "";
  char *diary = nullptr;
  uint32_t order = 0, executeMask = 0, enable = 0, opSet = 0;
  QXInternalIdList groups{0, nullptr};
  QXInternalId controlField = 0, focusField = 0;
  QXEscalationTmStruct time{};
  QXWorkflowConnectStruct connect{};
  QXQualifierStruct query{};
  QXPropList props{0, nullptr};
  QXActiveLinkActionList linkActions{0, nullptr}, linkElse{0, nullptr};
  QXFilterActionList filterActions{0, nullptr}, filterElse{0, nullptr};
  bool filterKind;

  explicit RuleRecord(bool filterActions) : filterKind(filterActions) {}
  ~RuleRecord();
  RuleRecord(const RuleRecord &) = delete;
  RuleRecord &operator=(const RuleRecord &) = delete;
  void *At(RulePart p);
};

extern const RuleType kActiveLinkType;
extern const RuleType kFilterType;
extern const RuleType kEscalationType;

// One object from the parts given (null entries are left out), and the
// parts given set into an object of the class.
jobject NewRuleObject(const RuleType &t, const void *const parts[kRuleParts]);
void SetRuleParts(const RuleType &t, jobject object, const void *const parts[kRuleParts]);
// Reads one part into `out` (zeroed first; a part's storage as above): the
// numbers keep their low 32 bits. False for a part the class does not have.
bool GetRulePart(const RuleType &t, jobject object, RulePart part, void *out);
// The objects of a multiple get: null for no existence flags; object i
// built from item i of every list (`lists`, by part, each a QX list) whose
// criteria byte is set, or made empty with setPresent(false) when flag i
// is clear.
jobjectArray NewRuleObjects(const RuleType &t, const unsigned char *criteria, int criteriaCount,
                            const QXBooleanList *exists, const void *const lists[kRuleParts]);

jobject NewEscalationTm(const QXEscalationTmStruct *time);
void GetEscalationTm(jobject object, QXEscalationTmStruct *time);  // zeroed first
jobject NewWorkflowConnect(const QXWorkflowConnectStruct *connect);
void GetWorkflowConnect(jobject object, QXWorkflowConnectStruct *connect);  // zeroed first

}  // namespace qxjni

#endif

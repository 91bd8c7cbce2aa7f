// The workflow-rule natives of Proxy (rule_natives.def): Create, Set, Get,
// Delete, GetList and GetList...Objects of active links, filters and
// escalations, one engine for the three types. A type's row gives its
// converter table, which numbers the criteria positions and reads and sets
// the object's parts, and its API hooks, which hand the parts to the type's
// calls. Every native makes its API calls through a Call each and reports
// each once; a failed call is reported with its status and ends the native.
#include <string.h>

#include <initializer_list>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/workflow.h"
#include "qx/qxfree.h"
#include "rule_units.h"
#include "units.h"

using namespace qxjni;

namespace {

using P = RulePart;

// The parallel lists of a multiple get.
struct RuleLists {
  // Every list starts at count 0 with no items, and the destructor frees all of them, so parts
  // that were never asked for are freed the same way as those the multiple get filled.
  QXNameList names{0, nullptr};
  QXTextStringList helpTexts{0, nullptr}, diaries{0, nullptr};
  QXTimestampList timestamps{0, nullptr};
  QXAccessNameList owners{0, nullptr}, lastChanged{0, nullptr};
  QXUnsignedIntList orders{0, nullptr}, executeMasks{0, nullptr}, enables{0, nullptr}, opSets{0, nullptr};
  QXInternalIdListList groups{0, nullptr};
  QXInternalIdList controlFields{0, nullptr}, focusFields{0, nullptr};
  QXEscalationTmList times{0, nullptr};
  QXWorkflowConnectList connects{0, nullptr};
  QXQualifierList queries{0, nullptr};
  QXPropListList props{0, nullptr};
  QXActiveLinkActionListList linkActions{0, nullptr}, linkElse{0, nullptr};
  QXFilterActionListList filterActions{0, nullptr}, filterElse{0, nullptr};
  // Set from the type's filterActions; it decides whether At hands out the filter or the
  // active-link action lists for Actions and ElseActions.
  bool filterKind;

  explicit RuleLists(const RuleType &t) : filterKind(t.filterActions) {}
  // Runs when a multiple get ends, after NewRuleObjects has read the lists, and frees every list
  // the call may have filled.
  ~RuleLists() {
    FreeQXNameList(&names, 0);
    FreeQXTextStringList(&helpTexts, 0);
    FreeQXTextStringList(&diaries, 0);
    FreeQXTimestampList(&timestamps, 0);
    FreeQXAccessNameList(&owners, 0);
    FreeQXAccessNameList(&lastChanged, 0);
    for (QXUnsignedIntList *l : {&orders, &executeMasks, &enables, &opSets}) FreeQXUnsignedIntList(l, 0);
    FreeQXInternalIdListList(&groups, 0);
    FreeQXInternalIdList(&controlFields, 0);
    FreeQXInternalIdList(&focusFields, 0);
    QXHeapFree(times.items);  // schedule days own nothing
    FreeQXWorkflowConnectList(&connects, 0);
    FreeQXQualifierList(&queries, 0);
    FreeQXPropListList(&props, 0);
    FreeQXActiveLinkActionListList(&linkActions, 0);
    FreeQXActiveLinkActionListList(&linkElse, 0);
    FreeQXFilterActionListList(&filterActions, 0);
    FreeQXFilterActionListList(&filterElse, 0);
  }
  // Copying is deleted so that each list is freed only once.
  RuleLists(const RuleLists &) = delete;
  RuleLists &operator=(const RuleLists &) = delete;

  // Maps a part to the address of its list. The multiple-get hooks cast that address back with
  // Part to the list type of the same part, so each case here must match the type the hooks
  // expect. Any value outside the switch gives nullptr.
  void *At(P p) {
    switch (p) {
      case P::Name: return &names;
      case P::HelpText: return &helpTexts;
      case P::Timestamp: return &timestamps;
      case P::Owner: return &owners;
      case P::LastChanged: return &lastChanged;
      case P::Diary: return &diaries;
      case P::Order: return &orders;
      case P::Groups: return &groups;
      case P::ExecuteMask: return &executeMasks;
      case P::ControlField: return &controlFields;
      case P::FocusField: return &focusFields;
      case P::Enable: return &enables;
      case P::OpSet: return &opSets;
      case P::EscalationTime: return &times;
      case P::Connect: return &connects;
      case P::Query: return &queries;
      case P::Properties: return &props;
      case P::Actions: return filterKind ? static_cast<void *>(&filterActions) : &linkActions;
      case P::ElseActions: return filterKind ? static_cast<void *>(&filterElse) : &linkElse;
    }
    return nullptr;
  }
};

// ---- the API hooks of each type ------------------------------------------------------

using Parts = void *const *;  // by RulePart; null: not asked or not sent

// Reads the slot of a part as a pointer to T. A null slot stays null, so the API receives null for
// each part that was not asked for or not sent.
template <typename T>
T *Part(Parts p, P part) {
  return static_cast<T *>(p[static_cast<int>(part)]);
}
// HelpText and Diary slots hold the address of a char pointer. Text follows it, and an unset slot
// gives a null text.
const char *Text(Parts p, P part) {
  char **text = Part<char *>(p, part);
  return text != nullptr ? *text : nullptr;
}
// The create calls take order, execute mask, enable and op set by value, so an unsent part reaches
// them as 0.
uint32_t Word(Parts p, P part) {
  uint32_t *w = Part<uint32_t>(p, part);
  return w != nullptr ? *w : 0;
}

// One function pointer per engine operation. Create, set, get and multiple get take the slot array
// indexed by RulePart. remove and list are bound directly to the API functions, so their
// signatures must match those functions exactly.
struct RuleApi {
  int32_t (*create)(QXControlStruct *, const char *name, Parts, QXStatusList *);
  int32_t (*set)(QXControlStruct *, const char *name, const char *newName, Parts, QXStatusList *);
  int32_t (*get)(QXControlStruct *, const char *name, Parts, QXStatusList *);
  int32_t (*remove)(QXControlStruct *, const char *, uint32_t, QXStatusList *);
  int32_t (*list)(QXControlStruct *, const char *, QXTimestamp, QXPropList *, QXNameList *, QXStatusList *);
  int32_t (*multiple)(QXControlStruct *, QXTimestamp, QXNameList *, QXBooleanList *, Parts, QXStatusList *);
};

const RuleApi kActiveLinkApi = {
    [](QXControlStruct *c, const char *name, Parts p, QXStatusList *s) {
      // Scalar parts go by value through Word, and texts through Text. The Owner slot is passed as
      // the char buffer itself rather than through a pointer to a pointer.
      return QXCreateActiveLink(c, name, Word(p, P::Order), Part<QXWorkflowConnectStruct>(p, P::Connect),
                                Part<QXInternalIdList>(p, P::Groups), Word(p, P::ExecuteMask),
                                Part<QXInternalId>(p, P::ControlField), Part<QXInternalId>(p, P::FocusField),
                                Word(p, P::Enable), Part<QXQualifierStruct>(p, P::Query),
                                Part<QXActiveLinkActionList>(p, P::Actions),
                                Part<QXActiveLinkActionList>(p, P::ElseActions), Text(p, P::HelpText),
                                Part<char>(p, P::Owner), Text(p, P::Diary), Part<QXPropList>(p, P::Properties), s);
    },
    [](QXControlStruct *c, const char *name, const char *newName, Parts p, QXStatusList *s) {
      // Unlike create, set passes order, execute mask and enable as pointers, so a slot left null
      // by the criteria reaches the call as null.
      return QXSetActiveLink(c, name, newName, Part<uint32_t>(p, P::Order), Part<QXWorkflowConnectStruct>(p, P::Connect),
                             Part<QXInternalIdList>(p, P::Groups), Part<uint32_t>(p, P::ExecuteMask),
                             Part<QXInternalId>(p, P::ControlField), Part<QXInternalId>(p, P::FocusField),
                             Part<uint32_t>(p, P::Enable), Part<QXQualifierStruct>(p, P::Query),
                             Part<QXActiveLinkActionList>(p, P::Actions),
                             Part<QXActiveLinkActionList>(p, P::ElseActions), Text(p, P::HelpText),
                             Part<char>(p, P::Owner), Text(p, P::Diary), Part<QXPropList>(p, P::Properties), s);
    },
    [](QXControlStruct *c, const char *name, Parts p, QXStatusList *s) {
      // Get passes the address of the HelpText and Diary pointers so the call can set them. It
      // also passes Timestamp and LastChanged, which create and set never send.
      return QXGetActiveLink(c, name, Part<uint32_t>(p, P::Order), Part<QXWorkflowConnectStruct>(p, P::Connect),
                             Part<QXInternalIdList>(p, P::Groups), Part<uint32_t>(p, P::ExecuteMask),
                             Part<QXInternalId>(p, P::ControlField), Part<QXInternalId>(p, P::FocusField),
                             Part<uint32_t>(p, P::Enable), Part<QXQualifierStruct>(p, P::Query),
                             Part<QXActiveLinkActionList>(p, P::Actions),
                             Part<QXActiveLinkActionList>(p, P::ElseActions), Part<char *>(p, P::HelpText),
                             Part<QXTimestamp>(p, P::Timestamp), Part<char>(p, P::Owner),
                             Part<char>(p, P::LastChanged), Part<char *>(p, P::Diary),
                             Part<QXPropList>(p, P::Properties), s);
    },
    QXDeleteActiveLink,
    QXGetListActiveLink,
    [](QXControlStruct *c, QXTimestamp since, QXNameList *names, QXBooleanList *exists, Parts l, QXStatusList *s) {
      // Every slot here points into a RuleLists, and the argument order must follow the API's
      // order, one parallel list per part.
      return QXGetMultipleActiveLinks(
          c, since, names, exists, Part<QXNameList>(l, P::Name), Part<QXUnsignedIntList>(l, P::Order),
          Part<QXWorkflowConnectList>(l, P::Connect), Part<QXInternalIdListList>(l, P::Groups),
          Part<QXUnsignedIntList>(l, P::ExecuteMask), Part<QXInternalIdList>(l, P::ControlField),
          Part<QXInternalIdList>(l, P::FocusField), Part<QXUnsignedIntList>(l, P::Enable),
          Part<QXQualifierList>(l, P::Query), Part<QXActiveLinkActionListList>(l, P::Actions),
          Part<QXActiveLinkActionListList>(l, P::ElseActions), Part<QXTextStringList>(l, P::HelpText),
          Part<QXTimestampList>(l, P::Timestamp), Part<QXAccessNameList>(l, P::Owner),
          Part<QXAccessNameList>(l, P::LastChanged), Part<QXTextStringList>(l, P::Diary),
          Part<QXPropListList>(l, P::Properties), s);
    },
};

// Same shape as the active-link hooks, with OpSet in place of groups, execute mask, control field
// and focus field.
const RuleApi kFilterApi = {
    [](QXControlStruct *c, const char *name, Parts p, QXStatusList *s) {
      return QXCreateFilter(c, name, Word(p, P::Order), Part<QXWorkflowConnectStruct>(p, P::Connect), Word(p, P::OpSet),
                            Word(p, P::Enable), Part<QXQualifierStruct>(p, P::Query),
                            Part<QXFilterActionList>(p, P::Actions), Part<QXFilterActionList>(p, P::ElseActions),
                            Text(p, P::HelpText), Part<char>(p, P::Owner), Text(p, P::Diary),
                            Part<QXPropList>(p, P::Properties), s);
    },
    [](QXControlStruct *c, const char *name, const char *newName, Parts p, QXStatusList *s) {
      return QXSetFilter(c, name, newName, Part<uint32_t>(p, P::Order), Part<QXWorkflowConnectStruct>(p, P::Connect),
                         Part<uint32_t>(p, P::OpSet), Part<uint32_t>(p, P::Enable), Part<QXQualifierStruct>(p, P::Query),
                         Part<QXFilterActionList>(p, P::Actions), Part<QXFilterActionList>(p, P::ElseActions),
                         Text(p, P::HelpText), Part<char>(p, P::Owner), Text(p, P::Diary),
                         Part<QXPropList>(p, P::Properties), s);
    },
    [](QXControlStruct *c, const char *name, Parts p, QXStatusList *s) {
      return QXGetFilter(c, name, Part<uint32_t>(p, P::Order), Part<QXWorkflowConnectStruct>(p, P::Connect),
                         Part<uint32_t>(p, P::OpSet), Part<uint32_t>(p, P::Enable), Part<QXQualifierStruct>(p, P::Query),
                         Part<QXFilterActionList>(p, P::Actions), Part<QXFilterActionList>(p, P::ElseActions),
                         Part<char *>(p, P::HelpText), Part<QXTimestamp>(p, P::Timestamp), Part<char>(p, P::Owner),
                         Part<char>(p, P::LastChanged), Part<char *>(p, P::Diary), Part<QXPropList>(p, P::Properties),
                         s);
    },
    QXDeleteFilter,
    QXGetListFilter,
    [](QXControlStruct *c, QXTimestamp since, QXNameList *names, QXBooleanList *exists, Parts l, QXStatusList *s) {
      return QXGetMultipleFilters(
          c, since, names, exists, Part<QXNameList>(l, P::Name), Part<QXUnsignedIntList>(l, P::Order),
          Part<QXWorkflowConnectList>(l, P::Connect), Part<QXUnsignedIntList>(l, P::OpSet),
          Part<QXUnsignedIntList>(l, P::Enable), Part<QXQualifierList>(l, P::Query),
          Part<QXFilterActionListList>(l, P::Actions), Part<QXFilterActionListList>(l, P::ElseActions),
          Part<QXTextStringList>(l, P::HelpText), Part<QXTimestampList>(l, P::Timestamp),
          Part<QXAccessNameList>(l, P::Owner), Part<QXAccessNameList>(l, P::LastChanged),
          Part<QXTextStringList>(l, P::Diary), Part<QXPropListList>(l, P::Properties), s);
    },
};

// Escalations send an EscalationTime where the other types send an order, and they have no op set.
const RuleApi kEscalationApi = {
    [](QXControlStruct *c, const char *name, Parts p, QXStatusList *s) {
      return QXCreateEscalation(c, name, Part<QXEscalationTmStruct>(p, P::EscalationTime),
                                Part<QXWorkflowConnectStruct>(p, P::Connect), Word(p, P::Enable),
                                Part<QXQualifierStruct>(p, P::Query), Part<QXFilterActionList>(p, P::Actions),
                                Part<QXFilterActionList>(p, P::ElseActions), Text(p, P::HelpText),
                                Part<char>(p, P::Owner), Text(p, P::Diary), Part<QXPropList>(p, P::Properties), s);
    },
    [](QXControlStruct *c, const char *name, const char *newName, Parts p, QXStatusList *s) {
      return QXSetEscalation(c, name, newName, Part<QXEscalationTmStruct>(p, P::EscalationTime),
                             Part<QXWorkflowConnectStruct>(p, P::Connect), Part<uint32_t>(p, P::Enable),
                             Part<QXQualifierStruct>(p, P::Query), Part<QXFilterActionList>(p, P::Actions),
                             Part<QXFilterActionList>(p, P::ElseActions), Text(p, P::HelpText),
                             Part<char>(p, P::Owner), Text(p, P::Diary), Part<QXPropList>(p, P::Properties), s);
    },
    [](QXControlStruct *c, const char *name, Parts p, QXStatusList *s) {
      return QXGetEscalation(c, name, Part<QXEscalationTmStruct>(p, P::EscalationTime),
                             Part<QXWorkflowConnectStruct>(p, P::Connect), Part<uint32_t>(p, P::Enable),
                             Part<QXQualifierStruct>(p, P::Query), Part<QXFilterActionList>(p, P::Actions),
                             Part<QXFilterActionList>(p, P::ElseActions), Part<char *>(p, P::HelpText),
                             Part<QXTimestamp>(p, P::Timestamp), Part<char>(p, P::Owner),
                             Part<char>(p, P::LastChanged), Part<char *>(p, P::Diary),
                             Part<QXPropList>(p, P::Properties), s);
    },
    QXDeleteEscalation,
    QXGetListEscalation,
    [](QXControlStruct *c, QXTimestamp since, QXNameList *names, QXBooleanList *exists, Parts l, QXStatusList *s) {
      return QXGetMultipleEscalations(
          c, since, names, exists, Part<QXNameList>(l, P::Name), Part<QXEscalationTmList>(l, P::EscalationTime),
          Part<QXWorkflowConnectList>(l, P::Connect), Part<QXUnsignedIntList>(l, P::Enable),
          Part<QXQualifierList>(l, P::Query), Part<QXFilterActionListList>(l, P::Actions),
          Part<QXFilterActionListList>(l, P::ElseActions), Part<QXTextStringList>(l, P::HelpText),
          Part<QXTimestampList>(l, P::Timestamp), Part<QXAccessNameList>(l, P::Owner),
          Part<QXAccessNameList>(l, P::LastChanged), Part<QXTextStringList>(l, P::Diary),
          Part<QXPropListList>(l, P::Properties), s);
    },
};

// ---- the engine -------------------------------------------------------------------------

// The criteria bytes of a CriteriaFlags (none for null).
struct Criteria {
  // Criteria bytes read from the flags object, one per criteria position; a nonzero byte asks for
  // that position's part.
  unsigned char *bytes = nullptr;
  int count = 0;
  // getParameters fills bytes and count; when the flags are null they stay null and 0, and Asked
  // then sets nothing.
  explicit Criteria(jobject flags) { JCriteriaFlags::getParameters(flags, &bytes, &count); }
  // The bytes are released with the QX heap free.
  ~Criteria() { QXHeapFree(bytes); }
  Criteria(const Criteria &) = delete;
  Criteria &operator=(const Criteria &) = delete;
  // The part of each position set, on the addresses of `at`.
  template <typename Store>
  void Asked(const RuleType &t, Store &store, void *parts[kRuleParts], bool includeOutputsOnly) const {
    // Bounded by both the byte count and the table's criteriaCount, so bytes beyond the table are
    // ignored. For example, with 20 bytes and a table of 15 positions, only 15 are read.
    for (int n = 0; n < count && n < t.criteriaCount; ++n) {
      RulePart p = t.criteria[n];
      // A zero byte, or a position with no part (kNoPart), leaves its slot null.
      if (bytes[n] == 0 || p == kNoPart) continue;
      // Timestamp and LastChanged are only asked when includeOutputsOnly is true. Get and the
      // multiple get pass true; Set passes false, so it never sends them.
      if (!includeOutputsOnly && (p == P::Timestamp || p == P::LastChanged)) continue;
      // The slot points into the caller's store, a RuleRecord or a RuleLists, which must outlive
      // the API call that fills or reads it.
      parts[static_cast<int>(p)] = store.At(p);
    }
  }
};

// Bundles a type's converter table, its API hooks, and the kind that the get-multiple support
// check is asked about.
struct Type {
  const RuleType &rule;
  const RuleApi &api;
  MultipleKind kind;
};

// Reads every part in the table's rows from the Java object into one RuleRecord and points each
// part's slot at it.
void Create(const Type &t, jobject proxy, jobject user, jobject object) {
  RuleRecord r(t.rule.filterActions);
  void *parts[kRuleParts] = {};
  for (int i = 0; i < t.rule.rowCount; ++i) {
    RulePart p = t.rule.rows[i].part;
    // Only the existing comment's exclusion applies here; every other row part is sent on create.
    if (p == P::Timestamp || p == P::LastChanged) continue;  // the server's
    GetRulePart(t.rule, object, p, r.At(p));
    parts[static_cast<int>(p)] = r.At(p);
  }
  Call call(proxy, user);
  // When RefuseTooDeepQualifier reports a refusal, rc is set to 2 and the API is never called.
  // Finish then reports the status it wrote.
  int rc = RefuseTooDeepQualifier(&call.status) ? 2 : t.api.create(&call.control, r.name, parts, &call.status);
  Finish(user, call, rc);
}

// Position 0 is the new name; the others send only the parts they name.
void Set(const Type &t, jobject proxy, jobject user, jobject object, jobject flags) {
  // With bytes {1,0,1} and a table whose position 2 is Order, newName is read from m_newName and
  // only the Order slot is sent. With bytes {0,0,1}, the same Order slot is sent and newName goes
  // as null.
  Criteria criteria(flags);
  RuleRecord r(t.rule.filterActions);
  // The current name is always read, since the set call needs it as the key whether or not the
  // rule is renamed.
  GetRulePart(t.rule, object, P::Name, r.name);
  void *parts[kRuleParts] = {};
  criteria.Asked(t.rule, r, parts, false);
  // Asked may point the Name slot at r.name. It is cleared because the name travels as its own
  // argument, and the loop below would otherwise read it from the object again.
  parts[static_cast<int>(P::Name)] = nullptr;
  QXName newName = "";
  // Renaming is decided by byte 0 alone, whatever part the table puts at that position.
  bool renamed = criteria.count > 0 && criteria.bytes[0] != 0;
  if (renamed) {
    jobject held = GetObjectField(object, Fid(cache::ObjectBase, row::ObjectBase::m_newName));
    // NameOf is bounded by sizeof(QXName), so a longer Java name cannot overrun newName.
    NameOf(held, newName, static_cast<int>(sizeof(QXName)));
    DeleteLocal(held);
  }
  // Asked only chooses the slots. The values are read from the object afterwards, one GetRulePart
  // per slot that was set.
  for (int p = 0; p < kRuleParts; ++p)
    if (parts[p] != nullptr) GetRulePart(t.rule, object, static_cast<RulePart>(p), parts[p]);
  Call call(proxy, user);
  // A refused qualifier gives rc 2 without a call, as in Create. Otherwise the new name is passed
  // only when byte 0 asked for it.
  int rc = RefuseTooDeepQualifier(&call.status)
               ? 2
               : t.api.set(&call.control, r.name, renamed ? newName : nullptr, parts, &call.status);
  Finish(user, call, rc);
}

// Every part is set into the object, those not asked for empty; the name
// is the key's.
void Get(const Type &t, jobject proxy, jobject user, jobject key, jobject flags, jobject object) {
  Criteria criteria(flags);
  RuleRecord r(t.rule.filterActions);
  // The key's name is what the get call looks up, and it is also what the object receives back
  // through r.name.
  NameOf(key, r.name, static_cast<int>(sizeof(QXName)));
  void *parts[kRuleParts] = {};
  // Outputs are included, so Timestamp and LastChanged can be asked for and filled.
  criteria.Asked(t.rule, r, parts, true);
  parts[static_cast<int>(P::Name)] = nullptr;
  Call call(proxy, user);
  int rc = t.api.get(&call.control, r.name, parts, &call.status);
  // Any rc below 2 counts as a result. At or above 2, the object is left untouched and only the
  // status is reported.
  if (rc < 2) {
    const void *all[kRuleParts];
    // Every slot of the record is handed over, not only those asked for. Parts the call did not
    // fill are written as the fresh record holds them.
    for (int p = 0; p < kRuleParts; ++p) all[p] = r.At(static_cast<RulePart>(p));
    SetRuleParts(t.rule, object, all);
  }
  Finish(user, call, rc);
}

void Delete(const Type &t, jobject proxy, jobject user, jobject name, jint option) {
  QXName text = "";
  NameOf(name, text, static_cast<int>(sizeof(QXName)));
  Call call(proxy, user);
  // The Java int option is passed on as an unsigned 32-bit value without a range check.
  int rc = t.api.remove(&call.control, text, static_cast<uint32_t>(option), &call.status);
  VerifyStatus(user, &call.status, rc);  // a delete writes back no context
}

// The names of interest of a list criteria and its form.
struct ListCriteria {
  // An empty form means the criteria named no form, and the list call is then sent a null form.
  QXName form = "";
  QXNameList named{0, nullptr};
  QXTimestamp changedSince = 0;
  explicit ListCriteria(jobject criteria) {
    // Any criteria that is not a WorkflowObjectListCriteria leaves all three fields empty: no
    // form, no names, and a changedSince of 0.
    if (!IsInstance(criteria, cache::WorkflowObjectListCriteria)) return;
    const ClassCache &c = cache::WorkflowObjectListCriteria;
    jobject form = CallObject(criteria, Mid(c, row::WorkflowObjectListCriteria::getSchema));
    NameOf(form, this->form, static_cast<int>(sizeof(QXName)));
    DeleteLocal(form);
    jobjectArray names =
        static_cast<jobjectArray>(CallObject(criteria, Mid(c, row::WorkflowObjectListCriteria::getWorkflowNames)));
    // JNameID::GetQXList fills named; the destructor frees it, so a names pointer aimed at it
    // stays valid only within Objects.
    JNameID::GetQXList(names, &named);
    DeleteLocal(names);
    // Only a ListCriteriaBase carries m_changedSince; other criteria keep a changedSince of 0.
    if (IsInstance(criteria, cache::ListCriteriaBase)) {
      jobject since = GetObjectField(criteria, Fid(cache::ListCriteriaBase, row::ListCriteriaBase::m_changedSince));
      changedSince = TimestampSeconds(since);
      DeleteLocal(since);
    }
  }
  ~ListCriteria() { FreeQXNameList(&named, 0); }
  ListCriteria(const ListCriteria &) = delete;
  ListCriteria &operator=(const ListCriteria &) = delete;
};

// Two stages: one list call gives the rule names, then, when flags are given, the objects are
// fetched for the chosen names. The fetch uses a single multiple get where the server supports it,
// and otherwise one Get per name.
jobjectArray Objects(const Type &t, jobject proxy, jobject user, jobject listCriteria, jobject flags) {
  ListCriteria list(listCriteria);
  bool formGiven = list.form[0] != '\0';
  QXNameList listed{0, nullptr};
  {
    Call call(proxy, user);
    // The list call is reported by Finish before anything else happens. On rc 2 or above, the
    // names are freed and null is returned.
    int rc = t.api.list(&call.control, formGiven ? list.form : nullptr, list.changedSince, nullptr, &listed,
                        &call.status);
    Finish(user, call, rc);
    if (rc >= 2) {
      FreeQXNameList(&listed, 0);
      return nullptr;
    }
  }
  // From here on, every return frees the listed names through this guard, including the return
  // inside the multiple-get branch.
  struct Release {
    QXNameList *l;
    ~Release() { FreeQXNameList(l, 0); }
  } release{&listed};
  // With null flags (the GetList native), only the listed names are turned into objects.
  if (flags == nullptr) return JNameID::NewObjects(&listed);

  // The names to fetch: with a form, those of the criteria that the form
  // lists (all listed when the criteria names none); without, the
  // criteria's names as they are.
  QXNameList *names = &listed;
  // For example, with a form that lists {A, B, C} and criteria naming {B, D}, FilterNameList is
  // handed both lists. When the criteria name nothing, the full listed {A, B, C} is used.
  if (!formGiven) names = &list.named;
  else if (list.named.count > 0) names = FilterNameList(&listed, static_cast<int>(list.named.count), list.named.items);
  // A null filter result, or an empty result when a form was given, returns null. Without a form,
  // an empty named list is not stopped here.
  if (names == nullptr || (formGiven && names->count == 0)) return nullptr;

  // A negative cached value means support is not yet known. It is then decided with a separate
  // Call on this user, and the answer is used as 1 or 0.
  int supported = JQXServerUser::getGetMultipleSupported(user, t.kind);
  if (supported < 0) {
    Call decide(proxy, user);
    supported = DecideGetMultipleSupport(t.kind, &decide.control, user) ? 1 : 0;
  }
  if (supported == 1) {
    Criteria criteria(flags);
    // Flags with no bytes return null before any fetch is made.
    if (criteria.count == 0) return nullptr;
    RuleLists lists(t.rule);
    void *asked[kRuleParts] = {};
    criteria.Asked(t.rule, lists, asked, true);
    QXBooleanList exists{0, nullptr};
    Call call(proxy, user);
    // names may point at listed, at list.named or at the filtered list, and each of these must
    // still be alive during this call.
    int rc = t.api.multiple(&call.control, list.changedSince, names, &exists, asked, &call.status);
    jobjectArray array = nullptr;
    if (rc < 2) {
      const void *read[kRuleParts];
      // Copied into a const array for NewRuleObjects; a slot that was not asked for stays null.
      for (int p = 0; p < kRuleParts; ++p) read[p] = asked[p];
      // NewRuleObjects builds one object per name from the parallel lists, guided by the criteria
      // bytes and the exists flags.
      array = NewRuleObjects(t.rule, criteria.bytes, criteria.count, &exists, read);
    }
    // The exists flags are freed and the call is reported. The RuleLists destructor then frees the
    // parallel lists after the array has been built.
    FreeQXBooleanList(&exists, 0);
    Finish(user, call, rc);
    return array;
  }

  // One Get per name: a failing Get ends the loop, its exception cleared,
  // the failure left as the last status of the QXServerUser.
  int count = static_cast<int>(names->count);
  // The array is created before PushFrame, so PopFrame does not release it.
  jobjectArray array = ::NewObjects(t.rule.cls->ref, count);
  // Each name costs two local references, its NameID and its object, plus 2 to spare; for 10 names
  // the frame holds 22. If creating the array or pushing the frame fails, the array is returned as
  // it is.
  if (array == nullptr || !PushFrame(count * 2 + 2)) return array;
  JNIEnv *env = Env();
  for (int i = 0; i < count; ++i) {
    // One byte longer than QXName and zeroed, so a name that fills all of QXName still ends with a
    // NUL.
    char text[sizeof(QXName) + 1] = {};
    memcpy(text, names->items[i], sizeof(QXName));
    jobject name = NewNameID(text);
    jobject object = Construct(*t.rule.cls, t.rule.plain);
    // Each Get makes and reports its own Call, so a name whose Get fails leaves its status on the
    // user.
    Get(t, proxy, user, name, flags, object);
    // The loop stops when there is no JNIEnv, when an exception is pending (TakeException clears
    // it), or when storing fails. Later elements then stay null.
    if (env == nullptr || TakeException(env, false) || !StoreElement(array, i, object)) break;
    DeleteLocal(name);
  }
  // Releases every local reference made in the loop, including objects already stored in the
  // array.
  PopFrame(nullptr);
  return array;
}

// Expanded once per row of rule_natives.def, this defines the Type constant that the exported
// natives below refer to by name.
#define QX_RULE_TYPE(Name, rule, api, kind) const Type k##Name##Type_ = {rule, api, MultipleKind::kind};
#include "rule_natives.def"
#undef QX_RULE_TYPE

}  // namespace

// Expanded a second time, each row defines its six JNI entry points. QXGetList passes null flags
// to Objects, so it returns names only.
#define QX_RULE_TYPE(Name, rule, api, kind)                                                                      \
  JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXCreate##Name(JNIEnv *, jobject proxy, jobject user,   \
                                                                          jobject object) {                      \
    Create(k##Name##Type_, proxy, user, object);                                                                 \
  }                                                                                                              \
  JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSet##Name(JNIEnv *, jobject proxy, jobject user,      \
                                                                       jobject object, jobject criteria) {       \
    Set(k##Name##Type_, proxy, user, object, criteria);                                                          \
  }                                                                                                              \
  JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGet##Name(JNIEnv *, jobject proxy, jobject user,      \
                                                                       jobject key, jobject criteria,            \
                                                                       jobject object) {                         \
    Get(k##Name##Type_, proxy, user, key, criteria, object);                                                     \
  }                                                                                                              \
  JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDelete##Name(JNIEnv *, jobject proxy, jobject user,   \
                                                                          jobject name, jint option) {           \
    Delete(k##Name##Type_, proxy, user, name, option);                                                           \
  }                                                                                                              \
  JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetList##Name(JNIEnv *, jobject proxy,        \
                                                                                   jobject user,                 \
                                                                                   jobject criteria) {           \
    return Objects(k##Name##Type_, proxy, user, criteria, nullptr);                                              \
  }                                                                                                              \
  JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetList##Name##Objects(                      \
      JNIEnv *, jobject proxy, jobject user, jobject listCriteria, jobject criteria) {                            \
    return Objects(k##Name##Type_, proxy, user, listCriteria, criteria);                                         \
  }
#include "rule_natives.def"
#undef QX_RULE_TYPE

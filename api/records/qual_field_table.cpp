// The field table a qualification is read against: field ids, reference
// names in the chosen view, data types and enumeration names.
#include <cstring>

#include "qx/qxfree.h"
#include "records/keywords.h"
#include "records/qual_parser.h"

namespace qx::qual {
namespace {

// Property tag looked up on each view's property list; a view whose entry is an enumeration with
// value 1 counts as a default view.
constexpr uint32_t kPropDefaultVui = 161;
constexpr uint32_t kPropLabel = 20;
// Reference names longer than this many bytes are cut to it in EntryOf.
constexpr size_t kMaxReferenceName = 254;

// Linear search that returns the first property carrying the tag, or nullptr when none does (also
// for an empty list).
const QXPropStruct *FindProp(const QXPropList &list, uint32_t tag) {
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.items[i].propertyTag == tag) return &list.items[i];
  return nullptr;
}

// The label text of a property 20: empty unless it is a non-null character
// value.
std::string LabelOf(const QXPropStruct *prop) {
  if (!prop || prop->value.dataType != QX_DATA_TYPE_CHAR || !prop->value.value.text) return {};
  return prop->value.value.text;
}

// any is false when no view was picked, for example when the form has no views; EntryOf then skips
// the per-view labels and uses only the common ones.
struct VuiChoice {
  bool any = false;
  QXInternalId id = 0;
  std::string label;
};

// Frees the id list on every return path of LoadFieldLookupTable, including the early error
// returns.
struct Owned {
  QXInternalIdList list{};
  ~Owned() { FreeQXInternalIdList(&list, 0); }
};

// Frees only the record members a description owns; the description object itself stays and can be
// reused or destroyed.
void Release(QualifierFieldDescription *d) {
  FreeQXFieldLimitStruct(&d->limits, 0);
  FreeQXDisplayInstanceList(&d->displayInstances, 0);
}

// Picks a view in this order: the first whose label equals wanted, then the first default view,
// then the first view. Example: views A (no default), B (default, label "main"), C (label "alt").
// With wanted "alt" the loop ends at C. With wanted "x" all three are read and B is chosen, and
// *chosenLabel becomes "main". With wanted null the loop stops at B. A getVUI result of 2 or more
// ends the search with the out-of-memory keyword error.
int32_t ChooseVui(QualifierFieldCalls &calls, QXControlStruct *control, const char *form, const QXInternalIdList &vuis,
                  const char *wanted, VuiChoice *chosen, std::string *chosenLabel, QXStatusList *status) {
  VuiChoice first, byDefault;
  for (uint32_t i = 0; i < vuis.count; ++i) {
    QXPropList props{};
    int32_t rc = calls.getVUI(control, form, vuis.items[i], &props, status);
    if (rc >= 2) {
      FreeQXPropList(&props, 0);
      return kw::kMsgKeywordNoMemory;
    }
    const QXPropStruct *def = FindProp(props, kPropDefaultVui);
    VuiChoice here{true, vuis.items[i], LabelOf(FindProp(props, kPropLabel))};
    bool isDefault = def && def->value.dataType == QX_DATA_TYPE_ENUM && def->value.value.enumValue == 1;
    FreeQXPropList(&props, 0);
    if (!first.any) first = here;
    if (isDefault && !byDefault.any) byDefault = here;
    if (wanted && here.label == wanted) {
      *chosen = here;
      *chosenLabel = here.label;
      return 0;
    }
    // Without a wanted label the first default view is final, so later views are never fetched.
    if (!wanted && byDefault.any) break;
  }
  *chosen = byDefault.any ? byDefault : first;
  // *chosenLabel is written only when a label was asked for; it may then be the label of a
  // fallback view or empty.
  if (wanted) *chosenLabel = chosen->label;
  return 0;
}

// Builds one parser entry. The reference name is the chosen view's label, else the label among the
// common display properties, else the field's own name, cut to kMaxReferenceName bytes.
QualifierFieldEntry EntryOf(QXInternalId id, const QualifierFieldDescription &d, const VuiChoice &vui) {
  QualifierFieldEntry e;
  e.fieldId = id;
  e.dataType = d.dataType;
  const QXPropStruct *label = nullptr;
  bool found = false;
  if (vui.any) {
    // Takes the first display instance of the chosen view that has a label; an instance of that
    // view without a label does not end the search.
    for (uint32_t i = 0; i < d.displayInstances.count && !found; ++i) {
      if (d.displayInstances.items[i].vuiId == vui.id) {
        label = FindProp(d.displayInstances.items[i].properties, kPropLabel);
        found = label != nullptr;
      }
    }
  }
  if (!found) {
    label = FindProp(d.displayInstances.commonProperties, kPropLabel);
    found = label != nullptr;
  }
  // fieldName is a fixed array that may be full without a terminator, so its length is bounded by
  // the array size.
  e.referenceName = found ? LabelOf(label) : std::string(d.fieldName, strnlen(d.fieldName, sizeof d.fieldName));
  if (e.referenceName.size() > kMaxReferenceName) e.referenceName.resize(kMaxReferenceName);
  // Names are read only when both the field and its limits are enumerations. Style 1 numbers names
  // by position (0, 1, 2...); style 2 takes each item's own number. Any other style leaves the
  // list empty.
  if (d.dataType == QX_DATA_TYPE_ENUM && d.limits.dataType == QX_DATA_TYPE_ENUM) {
    const QXEnumLimits &limits = d.limits.u.enumLimit;
    if (limits.listStyle == 1) {
      for (uint32_t i = 0; i < limits.u.enumRegularLimits.count; ++i)
        e.enumNames.emplace_back(limits.u.enumRegularLimits.items[i], i);
    } else if (limits.listStyle == 2) {
      for (uint32_t i = 0; i < limits.u.enumCustomLimits.count; ++i)
        e.enumNames.emplace_back(limits.u.enumCustomLimits.items[i].itemName,
                                 limits.u.enumCustomLimits.items[i].itemNumber);
    }
  }
  return e;
}

}  // namespace

// Steps run in a fixed order: field ids, view ids, view choice, field descriptions, then one entry
// per id in the server's id order.
int32_t LoadFieldLookupTable(QualifierFieldCalls &calls, QXControlStruct *control, const char *form,
                             const char *vuiLabel, std::string *chosenLabel, QualifierFieldTable *table,
                             QXStatusList *status) {
  // Cleared first, so every error return leaves the table empty.
  table->clear();
  Owned ids, vuis;
  int32_t rc = calls.getListField(control, form, &ids.list, status);
  if (rc >= 2) return rc;
  rc = calls.getListVUI(control, form, &vuis.list, status);
  if (rc >= 2) return rc;
  VuiChoice vui;
  std::string label;
  if (int32_t err = ChooseVui(calls, control, form, vuis.list, vuiLabel, &vui, &label, status)) return err;
  // The label is copied out only when the caller both asked for a view and gave somewhere to put
  // it.
  if (vuiLabel && chosenLabel) *chosenLabel = label;

  std::vector<QualifierFieldDescription> described;
  rc = calls.getMultipleFields(control, form, ids.list, &described, status);
  // The batch result is kept only when the call succeeded, returned exactly one description per id
  // and every description is present. Otherwise each field is fetched again on its own.
  bool whole = rc < 2 && described.size() == ids.list.count;
  for (const auto &d : described) whole = whole && d.present;
  if (!whole) {
    for (auto &d : described) Release(&d);
    // The partial batch results are released before being replaced by empty descriptions, so
    // nothing they own is leaked or freed twice.
    described.assign(ids.list.count, QualifierFieldDescription{});
    for (uint32_t i = 0; i < ids.list.count; ++i) {
      rc = calls.getField(control, form, ids.list.items[i], &described[i], status);
      // A single failing field fails the whole load; every description fetched so far is released
      // and the table stays empty.
      if (rc >= 2) {
        for (auto &d : described) Release(&d);
        return rc;
      }
    }
  }
  for (uint32_t i = 0; i < ids.list.count; ++i) table->push_back(EntryOf(ids.list.items[i], described[i], vui));
  for (auto &d : described) Release(&d);
  return 0;
}

}  // namespace qx::qual

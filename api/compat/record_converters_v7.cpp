/*
 * Converts records between the protocol-8 and protocol-7 layouts, in both directions. The tree and
 * list converters go through CopyAndWalk, which first deep-copies the source into the target using
 * the record descriptions. A Walk then visits the copy's qualifiers, operands, assignments and
 * actions from a work stack, refusing kinds the older layout lacks and, going down, cutting texts
 * in place. Name lists, wire names, workflow connections and export items are built by hand, and
 * their names are checked before anything is copied. The macros at the end emit a V8ToV7 and
 * V7ToV8 pair per type that differ only in the `down` flag.
 */
#include "compat/record_converters_v7.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::compat {

// When the text already fits, its full length is returned: "abc" with 30 gives 3. Otherwise mbidx
// places the cut at `chars`, and a negative result keeps no bytes at all.
size_t WholeCharacters(const char *text, size_t chars) {
  size_t length = std::strlen(text);
  if (length <= chars) return length;
  int cut = mbidx(text, static_cast<int>(chars));
  return cut < 0 ? 0 : static_cast<size_t>(cut);
}

namespace {

// Reads at most 31 bytes, so a long name is never scanned to its end. A 30-byte name fits; a
// 31-byte one measures 31 and fails.
bool FitsV7(const char *name) { return strnlen(name, kV7NameChars + 1) <= kV7NameChars; }

// ---- The walk over a copied tree ----------------------------------------------------
//
// The converters copy their source whole (the record descriptions copy
// qualifier trees without recursion), then walk the copy from a work list,
// never by recursion, checking every node against the older layout and
// narrowing it in place: the copy is the target's own, so nothing the
// caller holds is written.

enum class Node : uint8_t { Qualifier, Operand, Assign, AssignField, FilterAction, LinkAction };

// One pending visit, in which the kind decides how Visit casts `record`.
struct Work {
  Node node;
  void *record;
};

// `down_` is true for V8ToV7. Only then are names held to 30 bytes, the notify text cut, and the
// window, close-all and guide-table options refused. Unknown kinds and data types are refused in
// both directions.
class Walk {
 public:
  explicit Walk(bool down) : down_(down) {}

  // Pops the last node pushed, so the walk is depth-first. The first non-zero result ends the walk
  // and drops the rest of the stack, and CopyAndWalk then clears the whole target.
  int Run(Node node, void *record) {
    Push(node, record);
    while (!work_.empty()) {
      Work next = work_.back();
      work_.pop_back();
      int rc = Visit(next);
      if (rc != 0) return rc;
    }
    return 0;
  }

 private:
  // Null sub-records are skipped here, so the walk itself never reports a missing child, relation
  // or operand.
  void Push(Node node, void *record) {
    if (record != nullptr) work_.push_back({node, record});
  }
  // A name that does not fit gives 103 and is never cut.
  int Name(const char *name) const { return !down_ || FitsV7(name) ? 0 : kV7NameTooLong; }

  int Visit(const Work &w) {
    switch (w.node) {
      case Node::Qualifier: return Qualifier(*static_cast<QXQualifierStruct *>(w.record));
      case Node::Operand: return Operand(*static_cast<QXFieldValueOrArithStruct *>(w.record));
      case Node::Assign: return Assign(*static_cast<QXAssignStruct *>(w.record));
      case Node::AssignField: return AssignField(*static_cast<QXAssignFieldStruct *>(w.record));
      case Node::FilterAction: return FilterAction(*static_cast<QXFilterActionStruct *>(w.record));
      case Node::LinkAction: return LinkAction(*static_cast<QXActiveLinkActionStruct *>(w.record));
    }
    // Reached only for a Node value outside the listed ones.
    return kV7UnknownKind;
  }

  // Operations 0 to 4; operation 5 (a qualification held in a field) has
  // no version-7 form and is refused rather than sent as something else.
  int Qualifier(QXQualifierStruct &q) {
    // Operations 1 and 2 use both andor children, 3 the notQualifier, and 4 the two operands of
    // the relation; 0 carries nothing to visit.
    switch (q.operation) {
      case 0: return 0;
      case 1: case 2:
        // The right child is pushed last and so is visited first, which decides which refusal is
        // returned when both sides fail.
        Push(Node::Qualifier, q.u.andor.left);
        Push(Node::Qualifier, q.u.andor.right);
        return 0;
      case 3: Push(Node::Qualifier, q.u.notQualifier); return 0;
      case 4:
        if (q.u.relationalOperation != nullptr) {
          Push(Node::Operand, &q.u.relationalOperation->operandLeft);
          Push(Node::Operand, &q.u.relationalOperation->operandRight);
        }
        return 0;
      default: return kV7UnknownKind;
    }
  }

  // Data types 12 to 14, 37, 42 and 43 give false; every other number passes, including any above
  // 43.
  static bool TypeKnown(QXDataType dataType) {
    uint32_t type = static_cast<uint32_t>(dataType);
    return !(type >= 12 && type <= 14) && type != 37 && type != 42 && type != 43;
  }
  // A value set fails at its first item of such a type. A null items pointer counts as empty
  // whatever the count says.
  static int Values(const QXValueList &values) {
    for (uint32_t i = 0; values.items != nullptr && i < values.count; ++i)
      if (!TypeKnown(values.items[i].dataType)) return kV7DataTypeUnknown;
    return 0;
  }

  // The tags of protocol 7: fields (1, 12 to 23, 50, 51, 99), values,
  // arithmetic, status history, value sets, variables and queries.
  int Operand(QXFieldValueOrArithStruct &o) {
    // These tags carry nothing the walk examines, so they pass in both directions.
    uint32_t tag = o.tag;
    if (tag == 0 || tag == 1 || (tag >= 12 && tag <= 23) || tag == 50 || tag == 51 || tag == 52 ||
        tag == 99)
      return 0;
    switch (tag) {
      case 2: return TypeKnown(o.u.value.dataType) ? 0 : kV7DataTypeUnknown;
      case 4: return 0;
      case 5: return Values(o.u.valueSet);
      case 3:
        if (o.u.arithOp != nullptr) {
          // A negation has only its right operand: nothing is carried on
          // its left.
          if (o.u.arithOp->operation == 6) {
            // Releases what the copy made for the left operand and then zeroes it, so the target
            // neither owns it nor points to it.
            qx::rec::clearRecord(qx::rec::dFieldValueOrArithStruct, &o.u.arithOp->operandLeft);
            std::memset(&o.u.arithOp->operandLeft, 0, sizeof o.u.arithOp->operandLeft);
          } else {
            Push(Node::Operand, &o.u.arithOp->operandLeft);
          }
          Push(Node::Operand, &o.u.arithOp->operandRight);
        }
        return 0;
      case 53:
        if (o.u.query != nullptr) {
          // Going down, the query's schema must fit 30 bytes before its qualifier is queued.
          if (int rc = Name(o.u.query->schema)) return rc;
          Push(Node::Qualifier, o.u.query->qualifier);
        }
        return 0;
      default: return kV7UnknownKind;
    }
  }

  // Types 0 to 7; type 8 (a filter API call) has no version-7 form.
  int Assign(QXAssignStruct &a) {
    switch (a.assignType) {
      case 0: case 3: case 6: case 7: return 0;
      // Type 1 checks the value's data type, 2 queues the field, 4 queues both arithmetic operands
      // as assignments, and 5 queues the function's parameters.
      case 1: return TypeKnown(a.u.value.dataType) ? 0 : kV7DataTypeUnknown;
      case 2: Push(Node::AssignField, a.u.field); return 0;
      case 4:
        if (a.u.arithOp != nullptr) {
          Push(Node::Assign, &a.u.arithOp->operandLeft);
          Push(Node::Assign, &a.u.arithOp->operandRight);
        }
        return 0;
      case 5:
        // The parameters are only pushed here; their results come from later pops of the work
        // stack.
        if (a.u.function != nullptr) Assigns(a.u.function->parameterList);
        return 0;
      default: return kV7UnknownKind;
    }
  }
  void Assigns(const QXAssignList &list) {
    for (uint32_t i = 0; list.items != nullptr && i < list.count; ++i)
      Push(Node::Assign, &list.items[i]);
  }

  // The qualifier is held inside the record, so it is always queued once the schema name passes.
  int AssignField(QXAssignFieldStruct &f) {
    if (int rc = Name(f.schema)) return rc;
    Push(Node::Qualifier, &f.qualifier);
    return 0;
  }

  void FieldAssigns(const QXFieldAssignList &list) {
    for (uint32_t i = 0; list.items != nullptr && i < list.count; ++i)
      Push(Node::Assign, &list.items[i].assignment);
  }
  // Each push item queues its target field and its source assignment.
  void Pushes(const QXPushFieldsList &list) {
    for (uint32_t i = 0; list.items != nullptr && i < list.count; ++i) {
      Push(Node::AssignField, &list.items[i].target);
      Push(Node::Assign, &list.items[i].source);
    }
  }

  // Kinds 0 to 8. The call guide, exit guide and go to guide (9 to 11) are
  // refused: sent as nothing, the rule would not do what the caller asked.
  int FilterAction(QXFilterActionStruct &a) {
    // Only the notify (1), set-fields (4) and push-fields (6) kinds are looked into; the other
    // accepted kinds pass as they are.
    switch (a.action) {
      case 0: case 2: case 3: case 5: case 7: case 8: return 0;
      case 1:
        // Cut in the copy: with 300 single-byte characters, WholeCharacters gives 255 and byte 255
        // becomes the terminator. Going up, the text stays whole.
        if (down_ && a.u.notify.notifyText != nullptr)
          a.u.notify.notifyText[WholeCharacters(a.u.notify.notifyText, kV7NotifyTextChars)] = '\0';
        return 0;
      case 4: FieldAssigns(a.u.setFields.fieldList); return 0;
      case 6: Pushes(a.u.pushFields.pushFieldsList); return 0;
      default: return kV7UnknownKind;
    }
  }

  // What protocol 8 added to an active-link action cannot travel to 7: a
  // window opened with a mode, target, query, message, report, polling or
  // sort order, all windows closed at once, a guide run over a table. Sent
  // without it, the action would do less than the caller asked: refused.
  static bool WindowFitsV7(const QXOpenDialogStruct &d) {
    // A null text and "" count alike as empty.
    auto empty = [](const char *text) { return text == nullptr || text[0] == '\0'; };
    return d.windowMode == 0 && empty(d.targetLocation) && d.query.operation == 0 &&
           !d.noMatchContinue && !d.suppressEmptyLst && empty(d.msg.messageText) &&
           d.msg.messageNum == 0 && d.pollingInterval == 0 && empty(d.reportString) &&
           d.sortOrderList.count == 0;
  }

  int LinkAction(QXActiveLinkActionStruct &a) {
    // Examined kinds are macro (1), set fields (2), characteristics (5), push fields (7), open
    // window (10), close window (12) and call guide (13). Other kinds up to 17 pass, and those
    // above 17 give 310.
    switch (a.action) {
      case 1: {
        if (int rc = Name(a.u.macro.macroName)) return rc;
        const QXMacroParmList &parms = a.u.macro.macroParms;
        for (uint32_t i = 0; parms.items != nullptr && i < parms.count; ++i)
          if (int rc = Name(parms.items[i].name)) return rc;
        return 0;
      }
      case 2: FieldAssigns(a.u.setFields.fieldList); return 0;
      case 5: {
        const char *menu = a.u.characteristics.charMenu;
        // A bounded string of 31 characters.
        return !down_ || menu == nullptr || std::strlen(menu) <= kV7NameChars + 1 ? 0
                                                                                  : kV7NameTooLong;
      }
      case 7: Pushes(a.u.pushFields.pushFieldsList); return 0;
      case 10: {
        QXOpenDialogStruct &d = a.u.openDlg;
        // The options are checked before the names, so a window that also has a name too long
        // gives 310.
        if (down_ && !WindowFitsV7(d)) return kV7UnknownKind;
        if (int rc = Name(d.schemaName)) return rc;
        if (int rc = Name(d.vuiLabel)) return rc;
        FieldAssigns(d.inputValueFieldPairs);
        FieldAssigns(d.outputValueFieldPairs);
        return 0;
      }
      case 12: return down_ && a.u.closeWnd.closeAll ? kV7UnknownKind : 0;
      case 13:
        // Going down, a guide run over a table is refused before its name is looked at.
        if (down_ && a.u.callGuide.guideTableId != 0) return kV7UnknownKind;
        return Name(a.u.callGuide.guideName);
      default: return a.action <= 17 ? 0 : kV7UnknownKind;
    }
  }

  bool down_;
  std::vector<Work> work_;
};

// A deep copy's failure as a converter's number.
int CopyResult(int copied) { return copied == QX_COPY_OK ? 0 : kV7NoMemory; }

// The engine of every tree converter: the deep copy, then `walk` over the
// copy; after a failure the target is released and left empty.
template <typename T, typename WalkCopy>
int CopyAndWalk(const qx::rec::TypeDesc &type, const T *source, T *target, WalkCopy walk) {
  // These return before the target is touched, so a non-null target keeps its old contents.
  if (source == nullptr || target == nullptr) return kV7Missing;
  // The copy starts from a zeroed record, so a release after a failure finds nothing stale.
  std::memset(static_cast<void *>(target), 0, sizeof *target);
  int rc;
  try {
    rc = CopyResult(qx::rec::copyRecord(type, target, source));
    // The walk runs over the target's own copy, so narrowing never writes to the source.
    if (rc == 0) rc = walk(*target);
  } catch (const std::bad_alloc &) {
    rc = kV7NoMemory;
  }
  if (rc != 0) {
    // Releases whatever the copy and the walk left owned; the memset then leaves the target zero.
    qx::rec::clearRecord(type, target);
    std::memset(static_cast<void *>(target), 0, sizeof *target);
  }
  return rc;
}

template <typename T>
int ConvertTree(const qx::rec::TypeDesc &type, Node node, bool down, const T *source, T *target) {
  return CopyAndWalk(type, source, target, [&](T &copy) { return Walk(down).Run(node, &copy); });
}

// Action lists are walked item by item.
template <typename L, Node N>
int ConvertList(const qx::rec::TypeDesc &type, bool down, const L *source, L *target) {
  // Each item gets its own Walk. The first failing item ends the loop, and CopyAndWalk clears the
  // whole list.
  return CopyAndWalk(type, source, target, [&](L &copy) {
    for (uint32_t i = 0; copy.items != nullptr && i < copy.count; ++i)
      if (int rc = Walk(down).Run(N, &copy.items[i])) return rc;
    return 0;
  });
}

// Field and push assignment lists are walked through an action of the
// matching kind that borrows the copied list.
template <typename L>
int ConvertAssignList(const qx::rec::TypeDesc &type, bool down, const L *source, L *target) {
  return CopyAndWalk(type, source, target, [&](L &copy) {
    // `borrowed` holds the copied list by value and is never released, so the list stays owned by
    // `copy`. Action 4 leads the walk to FieldAssigns and action 6 to Pushes.
    QXFilterActionStruct borrowed{};
    if constexpr (std::is_same_v<L, QXFieldAssignList>) {
      borrowed.action = 4;
      borrowed.u.setFields.fieldList = copy;
    } else {
      borrowed.action = 6;
      borrowed.u.pushFields.pushFieldsList = copy;
    }
    return Walk(down).Run(Node::FilterAction, &borrowed);
  });
}

// A list of names kept whole: `count` names read by `name(i)`, each kept
// only when it fits 30 bytes.
template <typename Name>
int KeepFitting(uint32_t count, Name name, QXNameList *target) {
  *target = QXNameList{};
  if (count == 0) return 0;
  // heapCalloc zeroes the array, so each name copied without its terminator still ends in a zero.
  // The array has room for `count` names even when fewer are kept.
  auto *items = static_cast<QXName *>(qx::rec::heapCalloc(count, sizeof(QXName)));
  if (items == nullptr) return kV7NoMemory;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char *text = name(i);
    // Null names and names over 30 bytes are dropped, not cut: of three names whose middle one is
    // 40 bytes, two are kept.
    if (text == nullptr || !FitsV7(text)) continue;
    std::memcpy(items[kept++], text, std::strlen(text));
  }
  target->count = kept;
  target->items = items;
  return 0;
}

}  // namespace

void ConvertNameV8ToV7(const char *text, char (*name)[31]) {
  if (text == nullptr || name == nullptr) return;
  // Zeroing first leaves every byte after the cut zero; even a 30-byte cut keeps the 31st byte as
  // terminator.
  std::memset(*name, 0, sizeof *name);
  std::memcpy(*name, text, WholeCharacters(text, kV7NameChars));
}

int ConvertNameListV8ToV7(const QXNameList *source, QXNameList *target) {
  if (source == nullptr || target == nullptr) return kV7Missing;
  // A null items pointer is read as zero names, whatever the count.
  return KeepFitting(source->items != nullptr ? source->count : 0,
                     [source](uint32_t i) -> const char * { return source->items[i]; }, target);
}

int ConvertWireNamesToShortNameList(const QXCountedTextList *source, QXNameList *target) {
  if (source == nullptr || target == nullptr) return kV7Missing;
  return KeepFitting(source->items != nullptr ? source->count : 0,
                     [source](uint32_t i) -> const char * { return source->items[i].text; },
                     target);
}

int ConvertShortNameListToWireNames(const QXNameList *source, QXCountedTextList *target) {
  if (source == nullptr || target == nullptr) return kV7Missing;
  *target = QXCountedTextList{};
  if (source->count == 0 || source->items == nullptr) return 0;
  // The array and texts come from std::calloc and malloc rather than the record heap, matching the
  // header's release with free().
  auto *items = static_cast<QXCountedText *>(std::calloc(source->count, sizeof(QXCountedText)));
  if (items == nullptr) return kV7NoMemory;
  for (uint32_t i = 0; i < source->count; ++i) {
    size_t length = strnlen(source->items[i], sizeof(QXName) - 1);
    items[i].text = static_cast<char *>(std::malloc(length + 1));
    if (items[i].text == nullptr) {
      // On a failed text allocation, every text made so far and the array are freed, leaving the
      // target cleared.
      for (uint32_t k = 0; k < i; ++k) std::free(items[k].text);
      std::free(items);
      return kV7NoMemory;
    }
    std::memcpy(items[i].text, source->items[i], length);
    items[i].text[length] = '\0';
    // The length counts the terminator: "ab" gets 3.
    items[i].length = static_cast<uint32_t>(length + 1);
  }
  target->count = source->count;
  target->items = items;
  return 0;
}

namespace {

int ConvertConnect(const QXWorkflowConnectStruct *source, QXWorkflowConnectStruct *target,
                   bool down) {
  if (source == nullptr || target == nullptr) return kV7Missing;
  *target = QXWorkflowConnectStruct{};
  if (source->type == 0) return 0;
  if (source->type != 1) return kV7UnknownKind;
  target->type = 1;
  if (source->u.formList == nullptr) return 0;
  const QXNameList &names = *source->u.formList;
  // Only going down are names checked. A form name that is too long leaves the target empty with
  // 103, before anything is copied.
  for (uint32_t i = 0; down && names.items != nullptr && i < names.count; ++i)
    if (!FitsV7(names.items[i])) {
      *target = QXWorkflowConnectStruct{};
      return kV7NameTooLong;
    }
  // Only now is the record deep-copied; a failed copy resets the target to empty.
  int rc = CopyResult(qx::rec::copyRecord(qx::rec::dWorkflowConnectStruct, target, source));
  if (rc != 0) *target = QXWorkflowConnectStruct{};
  return rc;
}

}  // namespace

int ConvertQXWorkflowConnectStructV8ToV7(const QXWorkflowConnectStruct *source,
                                         QXWorkflowConnectStruct *target) {
  return ConvertConnect(source, target, true);
}
int ConvertQXWorkflowConnectStructV7ToV8(const QXWorkflowConnectStruct *source,
                                         QXWorkflowConnectStruct *target) {
  return ConvertConnect(source, target, false);
}

int ConvertQXStructItemListV8ToV7(const QXStructItemList *source, QXStructItemList *target) {
  if (source == nullptr || target == nullptr) return kV7Missing;
  *target = QXStructItemList{};
  if (source->count == 0 || source->items == nullptr) return 0;
  // Every name is checked before any allocation, so a refusal leaves nothing to release.
  for (uint32_t i = 0; i < source->count; ++i)
    if (!FitsV7(source->items[i].itemName)) return kV7NameTooLong;
  auto *items = static_cast<QXStructItemStruct *>(
      qx::rec::heapCalloc(source->count, sizeof(QXStructItemStruct)));
  if (items == nullptr) return kV7NoMemory;
  for (uint32_t i = 0; i < source->count; ++i) {
    items[i].itemType = source->items[i].itemType;
    // Only the type and the whole name buffer are copied; the other members of each item stay zero
    // from heapCalloc.
    std::memcpy(items[i].itemName, source->items[i].itemName, sizeof items[i].itemName);
  }
  target->count = source->count;
  target->items = items;
  return 0;
}

// The two converters of a pair differ only in `down`.
#define QX_V7_TREE(Type, desc, node)                                                   \
  int Convert##Type##V8ToV7(const Type *source, Type *target) {                        \
    return ConvertTree(qx::rec::desc, Node::node, true, source, target);               \
  }                                                                                    \
  int Convert##Type##V7ToV8(const Type *source, Type *target) {                        \
    return ConvertTree(qx::rec::desc, Node::node, false, source, target);              \
  }
QX_V7_TREE(QXQualifierStruct, dQualifierStruct, Qualifier)
QX_V7_TREE(QXFieldValueOrArithStruct, dFieldValueOrArithStruct, Operand)
QX_V7_TREE(QXAssignStruct, dAssignStruct, Assign)
QX_V7_TREE(QXAssignFieldStruct, dAssignFieldStruct, AssignField)
QX_V7_TREE(QXFilterActionStruct, dFilterActionStruct, FilterAction)
QX_V7_TREE(QXActiveLinkActionStruct, dActiveLinkActionStruct, LinkAction)
#undef QX_V7_TREE

#define QX_V7_LIST(Type, desc, Engine)                                               \
  int Convert##Type##V8ToV7(const Type *source, Type *target) {                      \
    return Engine(qx::rec::desc, true, source, target);                              \
  }                                                                                  \
  int Convert##Type##V7ToV8(const Type *source, Type *target) {                      \
    return Engine(qx::rec::desc, false, source, target);                             \
  }
QX_V7_LIST(QXFieldAssignList, dFieldAssignList, ConvertAssignList)
QX_V7_LIST(QXPushFieldsList, dPushFieldsList, ConvertAssignList)
QX_V7_LIST(QXFilterActionList, dFilterActionList, (ConvertList<QXFilterActionList, Node::FilterAction>))
QX_V7_LIST(QXActiveLinkActionList, dActiveLinkActionList,
           (ConvertList<QXActiveLinkActionList, Node::LinkAction>))
#undef QX_V7_LIST

}  // namespace qx::compat

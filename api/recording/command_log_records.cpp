// The line forms of the command log's elements and record types.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "qx/utl/mbstring.h"
#include "recording/command_out.h"
#include "recording/result_log.h"

namespace qxapi::recording {

namespace {

// Field values whose value is a password: never written.
constexpr uint32_t kLoginPasswordField = 102;
constexpr uint32_t kStoredPasswordField = 123;

// Server options whose values are passwords or keys: never written.
constexpr uint32_t kSecretServerOptions[] = {10, 129, 151, 152, 153, 154, 161, 163, 164, 165};

// Linear scan over the ten listed options.
bool IsSecretServerOption(uint32_t option) {
  for (uint32_t secret : kSecretServerOptions)
    if (option == secret) return true;
  return false;
}

// Signal codes from here on are the server's own and carry nothing to log.
constexpr uint32_t kFirstInternalSignal = 2147483600u;

// A long text goes through a buffer of this many bytes.
constexpr int kLongTextBuffer = 1024;

// Qualifier walks keep this many pending sub-qualifiers on the stack.
constexpr size_t kQualifierStack = 64;

// Only null counts as missing; an empty text is still given and gets its own line.
bool Has(const char *text) { return text != nullptr; }

}  // namespace

// Every element writer ends up here, so with no open file the whole record writes nothing.
void CommandOut::Print(const char *format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
}

// ---- Elements --------------------------------------------------------------

void CommandOut::U(uint32_t value) { Print("%u\n", value); }
void CommandOut::D(int32_t value) { Print("%d\n", value); }
void CommandOut::R(double value) { Print("%f\n", value); }
void CommandOut::X(unsigned char value) { Print("%x\n", value); }
// A null text still takes exactly one line, so the reader's line count stays the same.
void CommandOut::S(const char *text) { Print("%s\n", Has(text) ? text : ""); }
void CommandOut::B(bool value) { Print("%s\n", value ? "T" : "F"); }

// A null text becomes one empty line, just as S writes it.
void CommandOut::L(const char *text) {
  if (!Has(text)) return EmptyLine();
  char buffer[kLongTextBuffer];
  mbstrlcpy(buffer, text, kLongTextBuffer);  // whole characters only
  // Both kinds of line-break byte are turned into spaces, so a text of several lines stays on one
  // log line; for example "a\r\nb" is written as "a  b".
  for (int breakByte : {'\n', '\r'})
    for (char *p = mbstrchr(buffer, breakByte); p != nullptr; p = mbstrchr(p + 1, breakByte))
      *p = ' ';
  Print("%s\n", buffer);
}

// A T or F line first tells the reader whether a text line follows.
void CommandOut::OptS(const char *text) {
  B(Has(text));
  if (Has(text)) S(text);
}

void CommandOut::OptL(const char *text) {
  B(Has(text));
  if (Has(text)) L(text);
}

// As with OptS, a T or F line comes first and the number only when the pointer is given.
void CommandOut::OptU(const uint32_t *value) {
  B(value != nullptr);
  if (value != nullptr) U(*value);
}

void CommandOut::Bits(uint32_t mask, int n) {
  uint32_t set = 0;
  for (int bit = 0; bit < n; ++bit)
    if (mask & (1u << bit)) ++set;
  U(set);
  for (int bit = 0; bit < n; ++bit)
    if (mask & (1u << bit)) U(static_cast<uint32_t>(bit));
}

// A fixed-size name member, never read past its size.
#define QX_NAME(member) Print("%.*s\n", static_cast<int>(sizeof(member)), (member))

// ---- Values ----------------------------------------------------------------

void CommandOut::ValuePart(const QXValueStruct &value) {
  // Writes only the payload for the value's data type; Value writes the type line ahead of it.
  const auto &v = value.value;
  switch (value.dataType) {
    case QX_DATA_TYPE_KEYWORD: return U(v.keyword);
    case QX_DATA_TYPE_ULONG: return U(v.unsignedValue);
    case QX_DATA_TYPE_INTEGER: return D(v.integerValue);
    case QX_DATA_TYPE_ENUM: return D(static_cast<int32_t>(v.enumValue));
    case QX_DATA_TYPE_TIME: return D(v.timeValue);
    case QX_DATA_TYPE_BITMASK: return D(static_cast<int32_t>(v.bitmask));
    case QX_DATA_TYPE_DATE: return D(v.dateValue);
    case QX_DATA_TYPE_TIME_OF_DAY: return D(v.timeOfDay);
    case QX_DATA_TYPE_REAL: return R(v.realValue);
    case QX_DATA_TYPE_CHAR:
    case QX_DATA_TYPE_DIARY:
    case QX_DATA_TYPE_DECIMAL:
    case QX_DATA_TYPE_VIEW:
    case QX_DATA_TYPE_DISPLAY: return L(v.text);
    // The bytes are written as the list's type, the count, one hex line per byte, and then an
    // empty line that closes the run; with a count of 0 that closing line is left out.
    case QX_DATA_TYPE_BYTES: {
      const QXByteList *bytes = v.byteList;
      // A missing list, or a list without an array, is written with type 0 and count 0.
      uint32_t count = bytes != nullptr && bytes->bytes != nullptr ? bytes->count : 0;
      U(bytes != nullptr ? bytes->type : 0);
      U(count);
      if (count == 0) return;
      for (uint32_t i = 0; i < count; ++i) X(bytes->bytes[i]);
      return EmptyLine();
    }
    case QX_DATA_TYPE_ATTACH: {
      const QXAttachStruct *attach = v.attachment;
      // A missing attachment is written as a single 0 line; otherwise the name line appears only
      // when a name is given, and the file name only for location type 1.
      if (attach == nullptr) return U(0);
      if (Has(attach->name)) S(attach->name);
      U(attach->location.locationType);
      if (attach->location.locationType == 1 && Has(attach->location.u.fileName))
        S(attach->location.u.fileName);
      return;
    }
    case QX_DATA_TYPE_CURRENCY: {
      const QXCurrencyStruct *currency = v.currency;
      // A missing currency takes one empty line; otherwise the value, the code and the conversion
      // date follow.
      if (currency == nullptr) return EmptyLine();
      L(currency->value);
      // The buffer is one byte longer than the fixed code member and zero-filled, so a code that
      // fills its member is still terminated.
      char code[sizeof currency->currencyCode + 1] = {};
      std::memcpy(code, currency->currencyCode, sizeof currency->currencyCode);
      L(code);
      return D(currency->conversionDate);
    }
    case QX_DATA_TYPE_COORDS: {
      const QXCoordList *coords = v.coordList;
      // The count comes first, then an x line and a y line for each point.
      uint32_t count = coords != nullptr && coords->items != nullptr ? coords->count : 0;
      U(count);
      for (uint32_t i = 0; i < count; ++i) {
        D(coords->items[i].x);
        D(coords->items[i].y);
      }
      return;
    }
    // For these types only the type line that Value writes appears.
    default: return;  // null, the display-only types and unknown types
  }
}

void CommandOut::Value(const QXValueStruct &value) {
  U(value.dataType);
  ValuePart(value);
}

// ---- Lists -----------------------------------------------------------------

// The items of a list, or none when the array is missing.
template <typename List>
static uint32_t CountOf(const List *list) {
  // A list whose array is missing counts as empty even when its count is nonzero.
  return list != nullptr && list->items != nullptr ? list->count : 0;
}

// A list: U its count, then each item (an absent list is the count 0).
template <typename List, typename Each>
void CommandOut::Items(const List *list, Each each) {
  // A missing list is written as the count 0 with no items, so every list takes at least one line.
  U(CountOf(list));
  for (uint32_t i = 0; i < CountOf(list); ++i) each(list->items[i]);
}

void CommandOut::EntryIdList(const QXEntryIdList *list) {
  Items(list, [&](const auto &item) { QX_NAME(item); });
}

void CommandOut::EntryIdListList(const QXEntryIdListList *list) {
  Items(list, [&](const auto &item) { EntryIdList(&item); });
}

void CommandOut::IdList(const QXInternalIdList *list) {
  Items(list, [&](const auto &item) { U(item); });
}

void CommandOut::NameList(const QXNameList *list) {
  Items(list, [&](const auto &item) { QX_NAME(item); });
}

void CommandOut::ValueList(const QXValueList *list) {
  Items(list, [&](const auto &item) { Value(item); });
}

void CommandOut::SortList(const QXSortList *list) {
  Items(list, [&](const auto &item) {
    U(item.fieldId);
    U(item.sortOrder);
  });
}

void CommandOut::EntryListFieldList(const QXEntryListFieldList *list) {
  Items(list, [&](const auto &item) {
    U(item.fieldId);
    U(item.columnWidth);
    QX_NAME(item.separator);
  });
}

void CommandOut::DiaryList(const QXDiaryList *list) {
  Items(list, [&](const auto &item) {
    QX_NAME(item.user);
    // The timestamp is written unsigned.
    U(static_cast<uint32_t>(item.timestamp));
    S(item.text);
  });
}

void CommandOut::StatusHistoryList(const QXStatusHistoryList *list) {
  Items(list, [&](const auto &item) {
    QX_NAME(item.user);
    U(static_cast<uint32_t>(item.timestamp));
  });
}

void CommandOut::EnumItemList(const QXEnumItemList *list) {
  Items(list, [&](const auto &item) {
    QX_NAME(item.itemName);
    U(item.itemNumber);
  });
}

void CommandOut::ContainerOwnerList(const QXContainerOwnerObjList *list) {
  Items(list, [&](const auto &item) {
    U(item.ownerType);
    // The owner name follows only for owner types above 1.
    if (item.ownerType > 1) QX_NAME(item.ownerName);
  });
}

void CommandOut::IndexList(const QXIndexList *list) {
  Items(list, [&](const auto &index) {
    // Clamped so fieldIds is never read past its fixed array: a count above QX_MAX_INDEX_FIELDS is
    // written as that maximum.
    uint32_t fields = index.fieldCount < QX_MAX_INDEX_FIELDS ? index.fieldCount : QX_MAX_INDEX_FIELDS;
    U(fields);
    for (uint32_t f = 0; f < fields; ++f) U(index.fieldIds[f]);
    B(index.unique != 0);
  });
}

void CommandOut::PropList(const QXPropList *list) {
  Items(list, [&](const auto &item) {
    U(item.propertyTag);
    Value(item.value);
  });
}

void CommandOut::PermissionList(const QXPermissionList *list) {
  Items(list, [&](const auto &item) {
    D(static_cast<int32_t>(item.groupId));
    D(static_cast<int32_t>(item.permission));
  });
}

void CommandOut::DisplayInstanceList(const QXDisplayInstanceList *list) {
  // A missing list gives two zero lines, the same lines an empty common property list plus zero
  // instances would give.
  if (list == nullptr) {
    U(0);
    return U(0);
  }
  PropList(&list->commonProperties);
  Items(list, [&](const auto &item) {
    U(item.vuiId);
    PropList(&item.properties);
  });
}

// Stands in for a secret value: the char type and four asterisks, so the item keeps its usual
// shape.
void CommandOut::MaskedValue() {
  U(QX_DATA_TYPE_CHAR);
  Line("****");
}

void CommandOut::FieldValueList(const QXFieldValueList *list) {
  Items(list, [&](const auto &item) {
    U(item.fieldId);
    // The login and stored password fields are masked, whatever their data type.
    if (item.fieldId == kLoginPasswordField || item.fieldId == kStoredPasswordField) MaskedValue();
    else Value(item.value);
  });
}

void CommandOut::ServerInfoList(const QXServerInfoList *list) {
  Items(list, [&](const auto &item) {
    U(item.operation);
    // Options in kSecretServerOptions get the masked value instead of their real one.
    if (IsSecretServerOption(item.operation)) MaskedValue();
    else Value(item.value);
  });
}

void CommandOut::FullTextInfoList(const QXFullTextInfoList *list) {
  Items(list, [&](const auto &item) {
    U(item.infoType);
    switch (item.infoType) {
      // These info types carry a single value and type 2 a value list; any other type writes only
      // its number.
      case 1: case 3: case 4: case 5: case 6: case 9: Value(item.u.value); break;
      case 2: ValueList(&item.u.valueList); break;
      default: break;
    }
  });
}

void CommandOut::ReferenceList(const QXReferenceList *list) {
  Items(list, [&](const auto &item) {
    L(item.label);
    L(item.description);
    U(item.type);
    U(item.reference.dataType);
    // Reference data type 0 writes a name, copied into a terminated buffer; type 1 writes the
    // group list and then the value without its type line; any other type writes nothing more.
    if (item.reference.dataType == 0) {
      char name[sizeof item.reference.u.name + 1] = {};
      std::memcpy(name, item.reference.u.name, sizeof item.reference.u.name);
      L(name);
    } else if (item.reference.dataType == 1) {
      IdList(&item.reference.u.externalReference.groupList);
      ValuePart(item.reference.u.externalReference.value);
    }
  });
}

void CommandOut::StructItemList(const QXStructItemList *list) {
  // An empty or missing list is a single 0 line; otherwise a format line comes first, 2 when the
  // first item's type has bit 0x40000000 set and 1 otherwise, then the count and the items.
  if (CountOf(list) == 0) return U(0);
  U((list->items[0].itemType & 0x40000000u) != 0 ? 2 : 1);
  U(list->count);
  for (uint32_t i = 0; i < list->count; ++i) {
    const QXStructItemStruct &item = list->items[i];
    U(item.itemType);
    QX_NAME(item.itemName);
    // Selected elements are written only when there are some, so an item with none ends after its
    // name.
    if (item.selectedElements.count != 0) NameList(&item.selectedElements);
  }
}

// ---- Qualifiers, operands and assignments ----------------------------------

void CommandOut::Qualifier(const QXQualifierStruct *qualifier) {
  // Prefix order without recursion: pending sub-qualifiers wait on a stack,
  // the right one below the left one.
  const QXQualifierStruct *pending[kQualifierStack];
  // Takes the entries past the fixed stack; depth still counts them, so pop hands them back in
  // last-in, first-out order.
  std::vector<const QXQualifierStruct *> deeper;
  size_t depth = 0;
  auto push = [&](const QXQualifierStruct *q) {
    if (depth < kQualifierStack) pending[depth] = q;
    else deeper.push_back(q);
    ++depth;
  };
  auto pop = [&]() {
    --depth;
    if (depth < kQualifierStack) return pending[depth];
    const QXQualifierStruct *q = deeper.back();
    deeper.pop_back();
    return q;
  };
  push(qualifier);
  // The right side is pushed before the left, so the left comes off first: an AND of A and NOT B
  // writes 1, then A's lines, then 3, then B's lines.
  while (depth > 0) {
    const QXQualifierStruct *q = pop();
    // A missing sub-qualifier is written as the operation 0.
    if (q == nullptr) {
      U(0);
      continue;
    }
    U(q->operation);
    switch (q->operation) {
      case 1:
      case 2:
        push(q->u.andor.right);
        push(q->u.andor.left);
        break;
      case 3: push(q->u.notQualifier); break;
      case 4:
        if (const QXRelOpStruct *relation = q->u.relationalOperation) {
          U(relation->operation);
          Operand(relation->operandLeft);
          Operand(relation->operandRight);
        }
        break;
      default: break;
    }
  }
}

void CommandOut::CurrencyPart(const QXCurrencyPart *part) {
  // A missing currency part writes nothing at all, not even a placeholder line.
  if (part == nullptr) return;
  U(part->fieldId);
  U(part->partTag);
  // The currency code follows only for part tag 4.
  if (part->partTag == 4) QX_NAME(part->currencyCode);
}

void CommandOut::Operand(const QXFieldValueOrArithStruct &operand) {
  U(operand.tag);
  switch (operand.tag) {
    case 1: case 50: case 51: case 99: return U(operand.u.fieldId);
    case 52: return U(operand.u.variableNumber);
    case 2: return Value(operand.u.value);
    case 3:
      if (const QXArithOpStruct *arith = operand.u.arithOp) {
        U(arith->operation);
        // For operation 6 only the right operand is written.
        if (arith->operation != 6) Operand(arith->operandLeft);
        Operand(arith->operandRight);
      }
      return;
    case 4:
      // The status-history operand writes its user-or-time selector and then the enum value.
      U(operand.u.statusHistory.userOrTime);
      return U(operand.u.statusHistory.enumValue);
    case 5: return ValueList(&operand.u.valueSet);
    case 6: case 54: case 55: case 56: return CurrencyPart(operand.u.currencyField);
    case 53:
      if (const QXQueryOperand *query = operand.u.query) {
        QX_NAME(query->schema);
        QX_NAME(query->server);
        // The nested qualifier runs its own walk with its own stack.
        Qualifier(query->qualifier);
        U(query->valueField);
        U(query->multiValueCode);
      }
      return;
    default: return;
  }
}

void CommandOut::AssignField(const QXAssignFieldStruct &field) {
  QX_NAME(field.server);
  QX_NAME(field.schema);
  U(field.tag);
  switch (field.tag) {
    case 1: U(field.u.fieldId); break;
    case 4:
      U(field.u.statusHistory.userOrTime);
      U(field.u.statusHistory.enumValue);
      break;
    case 6: CurrencyPart(field.u.currencyField); break;
    default: break;
  }
  // The qualifier is always written, after the tag's own lines and before both match options.
  Qualifier(&field.qualifier);
  U(field.noMatchOption);
  U(field.multiMatchOption);
}

void CommandOut::Dde(const QXDDEStruct &dde) {
  S(dde.serviceName);
  S(dde.topic);
  U(dde.action);
  S(dde.pathToProgram);
  // For action 3 the command line is left out.
  if (dde.action != 3) S(dde.command);
  // The item gets a T or F flag line ahead of its text.
  OptS(dde.item);
}

void CommandOut::Assignment(const QXAssignStruct &assignment) {
  U(assignment.assignType);
  const auto &u = assignment.u;
  switch (assignment.assignType) {
    case 1: return Value(u.value);
    case 2:
      if (u.field != nullptr) AssignField(*u.field);
      return;
    case 3: return S(u.process);
    case 4:
      if (u.arithOp != nullptr) {
        U(u.arithOp->operation);
        // The same rule as Operand: operation 6 writes only the right assignment.
        if (u.arithOp->operation != 6) Assignment(u.arithOp->operandLeft);
        Assignment(u.arithOp->operandRight);
      }
      return;
    case 5:
      if (u.function != nullptr) {
        U(u.function->functionCode);
        const QXAssignList &parameters = u.function->parameterList;
        // The function's parameters are written as a counted list of nested assignments.
        Items(&parameters, [&](const auto &item) { Assignment(item); });
      }
      return;
    case 6:
      if (u.dde != nullptr) Dde(*u.dde);
      return;
    case 7:
      if (u.sql != nullptr) {
        QX_NAME(u.sql->server);
        S(u.sql->sqlCommand);
        U(u.sql->valueIndex);
        U(u.sql->noMatchOption);
        U(u.sql->multiMatchOption);
      }
      return;
    case 8:
      if (u.filterApi != nullptr) {
        QX_NAME(u.filterApi->serviceName);
        const QXAssignList &inputs = u.filterApi->inputValues;
        Items(&inputs, [&](const auto &item) { Assignment(item); });
        U(u.filterApi->valueIndex);
      }
      return;
    default: return;
  }
}

void CommandOut::FieldAssignList(const QXFieldAssignList &list) {
  Items(&list, [&](const auto &item) {
    U(item.fieldId);
    Assignment(item.assignment);
  });
}

// ---- Workflow actions ------------------------------------------------------

void CommandOut::Notify(const QXNotifyAction &notify) {
  S(notify.user);
  S(notify.notifyText);
  D(static_cast<int32_t>(notify.notifyPriority));
  S(notify.subjectText);
  D(static_cast<int32_t>(notify.notifyBehavior));
  D(static_cast<int32_t>(notify.notifyPermission));
  U(notify.notifyMechanism);
  // The cross-reference follows only for mechanism 99.
  if (notify.notifyMechanism == 99) U(notify.notifyMechanismXRef);
  // The nine advanced texts appear only when the advanced block exists; otherwise no line stands
  // in for them.
  if (const QXNotifyAdvancedStruct *advanced = notify.notifyAdvanced) {
    for (const char *text : {advanced->from, advanced->replyTo, advanced->cc, advanced->bcc,
                             advanced->organization, advanced->mailboxName, advanced->headerTemplate,
                             advanced->footerTemplate, advanced->contentTemplate})
      S(text);
  }
  U(notify.fieldIdListType);
  // The field id list follows only for list type 2.
  if (notify.fieldIdListType == 2) IdList(&notify.fieldIdList);
}

void CommandOut::SetFields(const QXSetFieldsActionStruct &set) {
  FieldAssignList(set.fieldList);
  QX_NAME(set.sampleServer);
  QX_NAME(set.sampleSchema);
}

void CommandOut::PushFields(const QXPushFieldsActionStruct &push) {
  const QXPushFieldsList &list = push.pushFieldsList;
  // Unlike Items, an empty or missing push list writes no count line at all; the sample names
  // follow at once.
  if (CountOf(&list) != 0) {
    U(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
      AssignField(list.items[i].target);
      Assignment(list.items[i].source);
    }
  }
  QX_NAME(push.sampleServer);
  QX_NAME(push.sampleSchema);
}

void CommandOut::CallGuide(const QXCallGuideStruct &guide) {
  QX_NAME(guide.serverName);
  QX_NAME(guide.guideName);
  D(static_cast<int32_t>(guide.guideMode));
  QX_NAME(guide.sampleServer);
  QX_NAME(guide.sampleGuide);
}

void CommandOut::Message(const QXMessageStruct &message) {
  U(message.messageType);
  D(message.messageNum);
  S(message.messageText);
  B(message.usePromptingPane != 0);
}

void CommandOut::OpenDialog(const QXOpenDialogStruct &dialog) {
  QX_NAME(dialog.serverName);
  QX_NAME(dialog.schemaName);
  QX_NAME(dialog.vuiLabel);
  B(dialog.closeBox != 0);
  FieldAssignList(dialog.inputValueFieldPairs);
  FieldAssignList(dialog.outputValueFieldPairs);
  D(dialog.windowMode);
  S(dialog.targetLocation);
  Qualifier(&dialog.query);
  B(dialog.noMatchContinue != 0);
  B(dialog.suppressEmptyLst != 0);
  Message(dialog.msg);
  U(static_cast<uint32_t>(dialog.pollingInterval));
  S(dialog.reportString);
  SortList(&dialog.sortOrderList);
}

void CommandOut::FilterActionList(const QXFilterActionList *list) {
  Items(list, [&](const auto &action) {
    const auto &u = action.u;
    U(action.action);
    switch (action.action) {
      case 1: Notify(u.notify); break;
      case 2:
        // A filter message writes type, number and text, without the prompting-pane flag that
        // Message adds.
        U(u.message.messageType);
        D(u.message.messageNum);
        S(u.message.messageText);
        break;
      case 3: S(u.logFile); break;
      case 4: SetFields(u.setFields); break;
      case 5: S(u.process); break;
      case 6: PushFields(u.pushFields); break;
      case 7:
        QX_NAME(u.sqlCommand.server);
        S(u.sqlCommand.command);
        break;
      case 8:
        U(u.gotoAction.tag);
        U(u.gotoAction.fieldIdOrValue);
        break;
      case 9: CallGuide(u.callGuide); break;
      case 10: B(u.exitGuide.closeAll != 0); break;
      case 11: S(u.gotoGuide.label); break;
      default: break;
    }
  });
}

void CommandOut::ActiveLinkActionList(const QXActiveLinkActionList *list) {
  Items(list, [&](const auto &action) {
    const auto &u = action.u;
    U(action.action);
    switch (action.action) {
      case 1: {
        QX_NAME(u.macro.macroName);
        S(u.macro.macroText);
        Items(&u.macro.macroParms, [&](const QXMacroParmStruct &parm) {
          QX_NAME(parm.name);
          S(parm.value);
        });
        break;
      }
      case 2: SetFields(u.setFields); break;
      case 3: S(u.process); break;
      case 4: Message(u.message); break;
      case 5:
        U(u.characteristics.option);
        U(u.characteristics.fieldId);
        OptS(u.characteristics.charMenu);
        PropList(&u.characteristics.props);
        B(u.characteristics.focus == 1);
        U(u.characteristics.accessOption);
        break;
      case 6: Dde(u.dde); break;
      case 7: PushFields(u.pushFields); break;
      case 10: OpenDialog(u.openDlg); break;
      // Only whether a schema name is set is written, as T or F.
      case 11: B(u.commitChanges.schemaName[0] != '\0'); break;
      case 12: B(u.closeWnd.closeAll != 0); break;
      case 13: CallGuide(u.callGuide); break;
      case 14: B(u.exitGuide.closeAll != 0); break;
      case 15: S(u.gotoGuide.label); break;
      case 16: S(u.waitAction.continueButtonTitle); break;
      default: break;  // 8 direct SQL, 9 automation, 17 goto: nothing more
    }
  });
}

// ---- Character menus -------------------------------------------------------

template <typename Id>
static void LabelText(const Id *ids, char (&text)[64]) {
  // Builds space-separated ids from the start of the array, stopping at the first 0 or after
  // QX_MAX_MENU_LABEL_FIELDS ids: {5, 7, 0} gives "5 7".
  size_t used = 0;
  text[0] = '\0';
  for (int i = 0; i < QX_MAX_MENU_LABEL_FIELDS && ids[i] != 0; ++i)
    used += static_cast<size_t>(std::snprintf(text + used, sizeof text - used, i == 0 ? "%lld" : " %lld",
                                              static_cast<long long>(ids[i])));
}

// The signed and unsigned id arrays share LabelText and both come out as one text line.
void CommandOut::LabelIds(const int32_t *ids) {
  char text[64];
  LabelText(ids, text);
  S(text);
}

void CommandOut::LabelIds(const uint32_t *ids) {
  char text[64];
  LabelText(ids, text);
  S(text);
}

void CommandOut::ServerSideMenu(const QXCharMenuSSStruct &menu) {
  QX_NAME(menu.menuName);
  FieldValueList(&menu.keywordList);
  FieldValueList(&menu.parameterList);
  Items(&menu.qualifierList, [&](const auto &item) { Qualifier(&item); });
  S(menu.serverName);
  S(menu.schemaName);
}

void CommandOut::CharMenu(const QXCharMenuStruct *menu) {
  // A missing menu is written as the menu type 0.
  if (menu == nullptr) return U(0);
  U(menu->menuType);
  const auto &u = menu->u;
  switch (menu->menuType) {
    case 1:
      Items(&u.listMenu, [&](const auto &item) {
        QX_NAME(item.label);
        U(item.itemType);
        // Item type 1 writes its value text, and type 2 writes its submenu recursively; any other
        // type ends after the type line.
        if (item.itemType == 1) S(item.u.value);
        else if (item.itemType == 2 && item.u.subMenu != nullptr) CharMenu(item.u.subMenu);
      });
      return;
    case 2:
      QX_NAME(u.queryMenu.schema);
      QX_NAME(u.queryMenu.server);
      Qualifier(&u.queryMenu.qualifier);
      LabelIds(u.queryMenu.labelField);
      U(u.queryMenu.valueField);
      B(u.queryMenu.sortOnLabel != 0);
      QX_NAME(u.queryMenu.sampleSchema);
      QX_NAME(u.queryMenu.sampleServer);
      return;
    case 3:
      U(u.fileMenu.fileLocation);
      return S(u.fileMenu.filename);
    case 4:
      QX_NAME(u.sqlMenu.server);
      // The SQL command goes through LoggedSqlCommand before it is written.
      S(LoggedSqlCommand(u.sqlMenu.sqlCommand));
      LabelIds(u.sqlMenu.labelIndex);
      return D(u.sqlMenu.valueIndex);
    case 5: return ServerSideMenu(u.serverSideMenu);
    case 6: {
      const QXCharMenuDDStruct &dd = u.dataDictionaryMenu;
      QX_NAME(dd.server);
      U(dd.nameType);
      U(dd.valueFormat);
      U(dd.structType);
      if (dd.structType == 1) {
        U(dd.u.formMenu.schemaType);
        B(dd.u.formMenu.includeHidden != 0);
      } else if (dd.structType == 2) {
        U(dd.u.fieldMenu.fieldType);
        QX_NAME(dd.u.fieldMenu.schema);
      }
      return;
    }
    default: return;
  }
}

// ---- Form parts and field parts --------------------------------------------

void CommandOut::CompoundSchema(const QXCompoundSchema *schema) {
  if (schema == nullptr) return U(1);
  U(schema->schemaType);
  const auto &u = schema->u;
  // One byte longer than the table name and zero-filled, so the copied name is always terminated.
  char table[QX_MAX_TABLE_NAME_SIZE + 1] = {};
  switch (schema->schemaType) {
    case 2:
      QX_NAME(u.join.joinMemberA);
      QX_NAME(u.join.joinMemberB);
      Qualifier(&u.join.joinQualifier);
      return U(u.join.option);
    case 3:
      // The view's table name is copied into the terminated buffer before being written.
      std::memcpy(table, u.view.tableName, QX_MAX_TABLE_NAME_SIZE);
      L(table);
      return QX_NAME(u.view.keyFieldName);
    case 5: {
      char vendor[QX_MAX_NAME_SIZE + 1] = {};
      std::memcpy(vendor, u.vendor.vendorName, QX_MAX_NAME_SIZE);
      L(vendor);
      std::memcpy(table, u.vendor.tableName, QX_MAX_TABLE_NAME_SIZE);
      return L(table);
    }
    default: return;
  }
}

void CommandOut::DaySchedule(const QXDaySchedule &schedule) {
  // The day of the month takes 31 bits, the weekday 7 and the hour 24, each as a count followed by
  // the set indexes.
  Bits(static_cast<uint32_t>(schedule.monthday), 31);
  Bits(static_cast<uint32_t>(schedule.weekday), 7);
  Bits(static_cast<uint32_t>(schedule.hourmask), 24);
  U(schedule.minute);
}

void CommandOut::ArchiveInfo(const QXArchiveInfoStruct *info) {
  if (info == nullptr) return;
  U(info->archiveType);
  // The destination form name is written only when bit 0x1 of the archive type is set.
  if (info->archiveType & 0x1u) QX_NAME(info->archiveDest.formName);
  U(info->enable);
  Qualifier(&info->query);
  // A constant F line always follows the qualifier.
  Line("F");
  DaySchedule(info->archiveTmInfo);
}

void CommandOut::AuditInfo(const QXAuditInfoStruct *info) {
  if (info == nullptr) return;
  U(info->enable);
  U(info->auditType);
  QX_NAME(info->formName);
  Qualifier(&info->query);
}

void CommandOut::FieldMapping(const QXFieldMappingStruct *mapping) {
  if (mapping == nullptr) return EmptyLine();
  U(mapping->fieldType);
  if (mapping->fieldType == 2) {
    U(mapping->u.join.formIndex);
    U(mapping->u.join.memberFieldId);
  } else if (mapping->fieldType == 3 || mapping->fieldType == 4) {
    QX_NAME(mapping->u.externalFieldName);
  }
}

void CommandOut::FieldLimit(const QXFieldLimitStruct *limit) {
  // T means no limit and ends the record; otherwise F comes first and then the lines for the data
  // type.
  if (limit == nullptr || limit->dataType == QX_DATA_TYPE_NULL) return B(true);
  B(false);
  const auto &u = limit->u;
  switch (limit->dataType) {
    case QX_DATA_TYPE_INTEGER:
      D(u.integerLimit.lowRange);
      return D(u.integerLimit.highRange);
    case QX_DATA_TYPE_DATE:
      D(u.dateLimit.minimumDate);
      return D(u.dateLimit.maximumDate);
    case QX_DATA_TYPE_REAL:
      R(u.realLimit.lowRange);
      R(u.realLimit.highRange);
      return D(u.realLimit.precision);
    case QX_DATA_TYPE_CHAR:
      U(u.charLimit.maximumLength);
      U(u.charLimit.menuStyle);
      U(u.charLimit.queryByExample);
      QX_NAME(u.charLimit.charMenu);
      S(u.charLimit.pattern);
      return U(u.charLimit.fullTextOption);
    case QX_DATA_TYPE_DIARY: return U(u.diaryLimit.fullTextOption);
    case QX_DATA_TYPE_VIEW: return U(u.viewLimit.maximumLength);
    case QX_DATA_TYPE_DISPLAY: return U(u.displayLimit.maximumLength);
    case QX_DATA_TYPE_ENUM:
    case QX_DATA_TYPE_BITMASK: {
      // Enum and bitmask limits share one layout; the list style picks the form, and any other
      // style writes nothing after the F.
      const QXEnumLimits &e = limit->dataType == QX_DATA_TYPE_ENUM ? u.enumLimit : u.bitmaskLimit;
      if (e.listStyle == 1) return NameList(&e.u.enumRegularLimits);
      if (e.listStyle == 2) return EnumItemList(&e.u.enumCustomLimits);
      if (e.listStyle == 3) {
        QX_NAME(e.u.enumQueryLimits.schema);
        QX_NAME(e.u.enumQueryLimits.server);
        Qualifier(&e.u.enumQueryLimits.qualifier);
        U(e.u.enumQueryLimits.nameFieldId);
        U(e.u.enumQueryLimits.numberFieldId);
      }
      return;
    }
    case QX_DATA_TYPE_DECIMAL:
      S(u.decimalLimit.lowRange);
      S(u.decimalLimit.highRange);
      return D(u.decimalLimit.precision);
    case QX_DATA_TYPE_CURRENCY:
      S(u.currencyLimit.lowRange);
      S(u.currencyLimit.highRange);
      return D(u.currencyLimit.precision);
    case QX_DATA_TYPE_ATTACH:
      U(u.attachmentLimit.maximumSize);
      return U(u.attachmentLimit.fullTextOption);
    case QX_DATA_TYPE_TABLE:
      QX_NAME(u.tableLimit.schema);
      QX_NAME(u.tableLimit.server);
      Qualifier(&u.tableLimit.qualifier);
      U(u.tableLimit.maximumRows);
      U(u.tableLimit.numberOfColumns);
      QX_NAME(u.tableLimit.sampleSchema);
      return QX_NAME(u.tableLimit.sampleServer);
    case QX_DATA_TYPE_COLUMN:
      U(u.columnLimit.parent);
      U(u.columnLimit.dataField);
      D(static_cast<int32_t>(u.columnLimit.dataSource));
      return U(u.columnLimit.colLength);
    default: return;
  }
}

// ---- Workflow connection, escalation time and the rest ---------------------

void CommandOut::WorkflowConnect(const QXWorkflowConnectStruct *connect) {
  // A missing connection gives 0 and then F.
  if (connect == nullptr) {
    U(0);
    return B(false);
  }
  D(static_cast<int32_t>(connect->type));
  if (connect->type == 1) NameList(connect->u.formList);
}

void CommandOut::EscalationTime(const QXEscalationTmStruct *time) {
  if (time == nullptr) return;
  U(time->escalationTmType);
  // Type 1 writes the interval; any other type writes a day schedule.
  if (time->escalationTmType == 1) return U(static_cast<uint32_t>(time->u.interval));
  DaySchedule(time->u.date);
}

void CommandOut::Locator(const QXLocStruct *locator) {
  // Only a file locator writes its actual name; a null or memory locator writes a fixed note line
  // instead.
  if (locator == nullptr || locator->locationType == 0) return Line("<Call was made with NULL locator>");
  if (locator->locationType == 1) return S(locator->u.fileName);
  if (locator->locationType == 2) return Line("<Call was made with memory buffer>");
}

void CommandOut::LocalizedRequest(const QXLocalizedRequestStruct *request) {
  if (request == nullptr) {
    U(0);
    return EmptyLine();
  }
  U(request->messageType);
  QX_NAME(request->name);
  switch (request->messageType) {
    // The if-else value is written only for these message types.
    case 1: case 2: case 5: case 8: case 14: U(static_cast<uint32_t>(request->ifElse)); break;
    default: break;
  }
}

void CommandOut::LocalizedRequestList(const QXLocalizedRequestList *list) {
  Items(list, [&](const auto &item) { LocalizedRequest(&item); });
}

void CommandOut::SignalList(const QXSignalList *list) {
  Items(list, [&](const auto &signal) {
    // Codes at or above kFirstInternalSignal become two empty lines, keeping two lines per signal.
    if (signal.signalType >= kFirstInternalSignal) {
      EmptyLine();
      EmptyLine();
    } else {
      U(signal.signalType);
      S(signal.signalArgument);
    }
  });
}

void CommandOut::WorkflowLock(const QXWorkflowLockStruct *lock) {
  if (lock == nullptr || lock->lockType == 0) return U(0);
  U(static_cast<uint32_t>(lock->lockType));
  Line("****");  // the key that unlocks the definitions is never written
}

// ---- One record by its tag -------------------------------------------------

void CommandOut::Record(RecordTag tag, const void *record) {
  // List writers handle a null record themselves, while writers that take a reference are guarded
  // here, each with its own placeholder.
  switch (tag) {
#define QX_AS(type) static_cast<const type *>(record)
    case RecordTag::EntryIdList: return EntryIdList(QX_AS(QXEntryIdList));
    case RecordTag::EntryIdListList: return EntryIdListList(QX_AS(QXEntryIdListList));
    case RecordTag::IdList: return IdList(QX_AS(QXInternalIdList));
    case RecordTag::NameList: return NameList(QX_AS(QXNameList));
    case RecordTag::FieldValueList: return FieldValueList(QX_AS(QXFieldValueList));
    case RecordTag::EntryListFieldList: return EntryListFieldList(QX_AS(QXEntryListFieldList));
    case RecordTag::SortList: return SortList(QX_AS(QXSortList));
    case RecordTag::Qualifier: return Qualifier(QX_AS(QXQualifierStruct));
    case RecordTag::Operand:
      // A missing operand is one empty line.
      if (record == nullptr) return EmptyLine();
      return Operand(*QX_AS(QXFieldValueOrArithStruct));
    case RecordTag::PropList: return PropList(QX_AS(QXPropList));
    case RecordTag::PermissionList: return PermissionList(QX_AS(QXPermissionList));
    case RecordTag::IndexList: return IndexList(QX_AS(QXIndexList));
    case RecordTag::ArchiveInfo: return ArchiveInfo(QX_AS(QXArchiveInfoStruct));
    case RecordTag::AuditInfo: return AuditInfo(QX_AS(QXAuditInfoStruct));
    case RecordTag::CompoundSchema: return CompoundSchema(QX_AS(QXCompoundSchema));
    case RecordTag::FieldMapping: return FieldMapping(QX_AS(QXFieldMappingStruct));
    case RecordTag::FieldLimit: return FieldLimit(QX_AS(QXFieldLimitStruct));
    case RecordTag::DisplayInstanceList: return DisplayInstanceList(QX_AS(QXDisplayInstanceList));
    case RecordTag::CharMenu: return CharMenu(QX_AS(QXCharMenuStruct));
    case RecordTag::ServerSideMenu:
      // A missing server-side menu writes nothing.
      if (record == nullptr) return;
      return ServerSideMenu(*QX_AS(QXCharMenuSSStruct));
    case RecordTag::WorkflowConnect: return WorkflowConnect(QX_AS(QXWorkflowConnectStruct));
    case RecordTag::FilterActionList: return FilterActionList(QX_AS(QXFilterActionList));
    case RecordTag::ActiveLinkActionList: return ActiveLinkActionList(QX_AS(QXActiveLinkActionList));
    case RecordTag::EscalationTime: return EscalationTime(QX_AS(QXEscalationTmStruct));
    case RecordTag::ContainerOwnerList: return ContainerOwnerList(QX_AS(QXContainerOwnerObjList));
    case RecordTag::ReferenceList: return ReferenceList(QX_AS(QXReferenceList));
    case RecordTag::ServerInfoList: return ServerInfoList(QX_AS(QXServerInfoList));
    case RecordTag::FullTextInfoList: return FullTextInfoList(QX_AS(QXFullTextInfoList));
    case RecordTag::SignalList: return SignalList(QX_AS(QXSignalList));
    case RecordTag::StructItemList: return StructItemList(QX_AS(QXStructItemList));
    case RecordTag::WorkflowLock: return WorkflowLock(QX_AS(QXWorkflowLockStruct));
    case RecordTag::LocalizedRequest: return LocalizedRequest(QX_AS(QXLocalizedRequestStruct));
    case RecordTag::LocalizedRequestList: return LocalizedRequestList(QX_AS(QXLocalizedRequestList));
    case RecordTag::DiaryList: return DiaryList(QX_AS(QXDiaryList));
    case RecordTag::StatusHistoryList: return StatusHistoryList(QX_AS(QXStatusHistoryList));
    case RecordTag::Assignment:
      // A missing assignment is written as the type 0.
      if (record == nullptr) return U(0);
      return Assignment(*QX_AS(QXAssignStruct));
    case RecordTag::Locator: return Locator(QX_AS(QXLocStruct));
    case RecordTag::Value:
      // A missing value writes nothing, not even its type.
      if (record == nullptr) return;
      return Value(*QX_AS(QXValueStruct));
    // Records without a known layout are only ever checked for being given, so nothing is written
    // for them.
    case RecordTag::None: return;
#undef QX_AS
  }
}

}  // namespace qxapi::recording

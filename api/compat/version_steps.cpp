#include "compat/version_steps.h"

#include "compat/action_converters.h"
#include "compat/name_lists.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ops/users_internal.h"
#include "session/password_fields.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/text_cipher.h"
#include "rpc/wire_container_records.h"
#include "rpc/wire_entry_records.h"
#include "rpc/wire_field_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_rule_records.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_transfer_records.h"
#include "rpc/wire_user_records.h"
#include "rpc/wire_vui_records.h"
#include "session/session_state.h"
#include "qx/api/forms.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"

namespace qx::compat {

namespace {

constexpr int32_t kMsgUnknownKind = 310;
constexpr int32_t kMsgNoMemoryForReply = 154;
// The form list with aliases (101) exists from protocol 8 on; below, the
// emulation serves it.
constexpr uint32_t kListSchemaWithAlias = 101;
constexpr uint32_t kFirstAliasVersion = 8;
constexpr uint32_t kNewestStepVersion = 12;
// A fixed name of 31 bytes holds 30 and its NUL; a bounded string of 31
// holds 31.
constexpr size_t kFixedNameChars = 30;
constexpr size_t kBoundedNameChars = 31;

const StubInfo kFailedCall{"FailedCall", 0, 0, 0, 0, nullptr, 0, nullptr,
                           StubDirect | StubNoControl | StubPseudo, kNoReplyStatus};

struct ProcedureRange {
  uint32_t first, last, firstVersion, lastVersion;
};
const ProcedureRange kRanges[] = {
#define QX_PROCEDURES(first, last, low, high) {first, last, low, high},
#include "compat/procedure_versions.def"
#undef QX_PROCEDURES
};

// What a step works with: the session, the caller's control record, and the
// version the step goes down from.
struct Step {
  QXSessionState *session;
  const QXControlStruct *caller;
  uint32_t from;
};

bool Fits(const char *text, size_t chars) { return text == nullptr || std::strlen(text) <= chars; }

// `text` into the zeroed field `to`: at most N - 1 bytes, cut at a whole
// character of the session's client character set, in which the text is
// held until the codec converts it.
template <size_t N>
void CutAtCharacter(const Step &step, const char *text, char (&to)[N]) {
  std::memset(to, 0, N);
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  if (length > N - 1)
    length = static_cast<size_t>(
        mbidxtype(text, static_cast<int>(N - 1), step.session->wire.clientCharset));
  std::memcpy(to, text, length);
}

// The control record's fields of the generation below `from`: generation 2
// (below 12) names the user and the scrambled password in 31-byte fields;
// generation 1 (below 11) adds the locale in 16 bytes, cut at a whole
// character.
int32_t FillControl(const Step &step, WireControlRecord *control) {
  if (step.from == 12) {
    if (!Fits(control->user, kFixedNameChars)) return kMsgNameTooLong;
    std::memset(control->userName31, 0, sizeof control->userName31);
    if (control->user != nullptr) std::memcpy(control->userName31, control->user, std::strlen(control->user));
    OPENSSL_cleanse(control->password31, sizeof control->password31);
    char *converted = nullptr;
    const char *password = step.caller != nullptr ? step.caller->password : "";
    int32_t error = qxapi::TranscodePassword(step.session, password, &converted);
    if (error == 0) {
      const char *text = converted != nullptr ? converted : password;
      size_t length = std::strlen(text);
      if (length > kFixedNameChars) length = kFixedNameChars;
      std::memcpy(control->password31, text, length);
      qx::crypto::ScrambleText(qx::crypto::OperationTimeScrambleKey(control->operationTime),
                               control->password31);
    }
    if (converted != nullptr) {
      OPENSSL_cleanse(converted, std::strlen(converted));
      std::free(converted);
    }
    return error;
  }
  if (step.from == 10) StripLengthPrefix(&control->authenticationBlock);
  if (step.from == 11) CutAtCharacter(step, control->locale, control->locale16);
  return 0;
}

}  // namespace

// The client-identity block "n:identity:host" of the control record
// becomes the n bytes of the identity, then zero bytes to the block's end.
// n is clamped to the bytes after the colon. Only a block that holds one
// text ending at its last byte is rewritten: a block without the leading
// number or the colon, or one already rewritten, is left alone.
void StripLengthPrefix(QXByteList *block) {
  if (block == nullptr || block->bytes == nullptr || block->count == 0) return;
  char *text = reinterpret_cast<char *>(block->bytes);
  size_t count = block->count;
  if (text[count - 1] != '\0' || std::strlen(text) != count - 1) return;
  size_t digits = 0;
  size_t n = 0;
  while (digits < count && text[digits] >= '0' && text[digits] <= '9') {
    if (n <= count) n = n * 10 + static_cast<size_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return;
  const char *colon = mbstrchr(text, ':');
  if (colon == nullptr) return;
  size_t from = static_cast<size_t>(colon - text) + 1;
  size_t available = count - from;
  if (n > available) n = available;
  std::memmove(text, text + from, n);
  std::memset(text + n, 0, count - n);
}

namespace {

using Check = int32_t (*)(const Step &, void *args);

int32_t NoCheck(const Step &, void *) { return 0; }

template <typename R, QXName R::*Name>
int32_t FixedUser(const Step &, void *args) {
  return Fits(static_cast<R *>(args)->*Name, kFixedNameChars) ? 0 : kMsgNameTooLong;
}
const Check ListGroupUser = FixedUser<GetListGroupArgs, &GetListGroupArgs::user>;
const Check ImpersonatedUser = FixedUser<SetImpersonatedUserArgs, &SetImpersonatedUserArgs::user>;
const Check ListRoleUser = FixedUser<GetListRoleArgs, &GetListRoleArgs::user>;

template <size_t Chars, typename R, char *R::*... Names>
int32_t NamesWithin(const Step &, void *args) {
  auto *record = static_cast<R *>(args);
  return (Fits(record->*Names, Chars) && ...) ? 0 : kMsgNameTooLong;
}
// Names that travel as bounded strings of 31.
template <typename R, char *R::*... Names>
int32_t BoundedNames(const Step &step, void *args) {
  return NamesWithin<kBoundedNameChars, R, Names...>(step, args);
}
// Names that protocol 7 narrows into a fixed field of 31 bytes: 30 and the
// NUL. A longer name would be cut to another name, so it is refused.
template <typename R, char *R::*... Names>
int32_t NarrowedNamesV7(const Step &step, void *args) {
  return NamesWithin<kFixedNameChars, R, Names...>(step, args);
}
const Check CreateUserNames =
    BoundedNames<CreateUserArgs, &CreateUserArgs::user, &CreateUserArgs::argument5,
                 &CreateUserArgs::argument11>;
const Check UtilityName = BoundedNames<UtilityNameArgs, &UtilityNameArgs::name>;
const Check CreateGroupName = BoundedNames<CreateGroupArgs, &CreateGroupArgs::name>;
const Check VuiOwner = BoundedNames<VUIDefinitionArgs, &VUIDefinitionArgs::owner>;
const Check ContainerOwner = BoundedNames<ContainerDefinitionArgs, &ContainerDefinitionArgs::owner>;

// A form definition for protocol 11: a form kind the older form knows, and
// view and vendor table names of at most 255 bytes (256 with the NUL).
constexpr size_t kOlderTableNameChars = 255;
constexpr uint32_t kLastFormKind = 5;

int32_t OlderFormKind(const QXCompoundSchema &schema) {
  if (schema.schemaType > kLastFormKind) return kMsgUnknownKind;
  const char *table = schema.schemaType == 3   ? schema.u.view.tableName
                      : schema.schemaType == 5 ? schema.u.vendor.tableName
                                               : nullptr;
  if (table != nullptr && strnlen(table, sizeof schema.u.view.tableName) > kOlderTableNameChars)
    return kMsgNameTooLong;
  return 0;
}

int32_t SchemaDefinition(const Step &step, void *args) {
  int32_t error = OlderFormKind(static_cast<SchemaDefinitionArgs *>(args)->schema);
  if (error != 0) return error;
  return BoundedNames<SchemaDefinitionArgs, &SchemaDefinitionArgs::owner>(step, args);
}

// The form whose external field candidates are asked for, in the older form.
int32_t CandidateForm(const Step &, void *args) {
  return OlderFormKind(static_cast<ExtFieldCandidatesArgs *>(args)->form);
}

const Check MenuOwner = BoundedNames<CharMenuDefinitionArgs, &CharMenuDefinitionArgs::owner>;
const Check FilterOwner = BoundedNames<FilterDefinitionArgs, &FilterDefinitionArgs::owner>;
const Check ActiveLinkOwner =
    BoundedNames<ActiveLinkDefinitionArgs, &ActiveLinkDefinitionArgs::owner>;
const Check EscalationOwner =
    BoundedNames<EscalationDefinitionArgs, &EscalationDefinitionArgs::owner>;

// The action lists of a rule below protocol 10 (and of filters and
// escalations below 9), rebuilt in the session's scratch record: kinds the
// older layout lacks are refused with 310.
template <typename R>
int32_t FilterActionsDown(const Step &step, void *args) {
  auto *request = static_cast<R *>(args);
  return StepFilterActionsDown(step.session, step.from, &request->rule.actions,
                               &request->rule.elseActions);
}
const Check FilterActions = FilterActionsDown<FilterDefinitionArgs>;
const Check EscalationActions = FilterActionsDown<EscalationDefinitionArgs>;

int32_t ActiveLinkActions(const Step &step, void *args) {
  auto *request = static_cast<ActiveLinkDefinitionArgs *>(args);
  return StepActiveLinkActionsDown(step.session, step.from, &request->rule.actions,
                                   &request->rule.elseActions);
}

// A field definition for protocol 11: limits of a data type the older form
// knows, an owner of at most 31 characters.
int32_t FieldDefinition(const Step &step, void *args) {
  auto *record = static_cast<FieldDefinitionArgs *>(args);
  switch (static_cast<uint32_t>(record->limit.dataType)) {
    case 0: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 12: case 13: case 33: case 34: case 42: case 43:
      break;
    default:
      return kMsgUnknownKind;
  }
  return BoundedNames<FieldDefinitionArgs, &FieldDefinitionArgs::owner>(step, args);
}

// The name of procedure 58 for protocol 10: at most 31 bytes, cut at a
// whole character (the record keeps the caller's text for a retry at 11).

int32_t Proc58Name(const Step &step, void *args) {
  auto *record = static_cast<Proc58Args *>(args);
  CutAtCharacter(step, record->name, record->name31);
  return 0;
}

// Entry values below protocol 9 know no data types 12 to 14 (currency,
// date, time of day).
constexpr int32_t kMsgDataTypeUnknown = 283;

bool TypeKnownToV8(QXDataType dataType) {
  uint32_t type = static_cast<uint32_t>(dataType);
  return type < 12 || type > 14;
}

bool KnownToV8(const QXFieldValueList &values) {
  for (uint32_t i = 0; i < values.count; ++i)
    if (!TypeKnownToV8(values.items[i].value.dataType)) return false;
  return true;
}

// A field definition below protocol 9: its data type, limit and default
// value of a type protocol 8 knows.
int32_t FieldKnownToV8(const Step &, void *args) {
  auto *field = static_cast<FieldDefinitionArgs *>(args);
  return TypeKnownToV8(static_cast<QXDataType>(field->dataType)) &&
                 TypeKnownToV8(field->limit.dataType) &&
                 TypeKnownToV8(field->defaultValue.dataType)
             ? 0
             : kMsgDataTypeUnknown;
}

// A field mapping below protocol 10: kinds 0 to 4.
int32_t MappingBefore10(const Step &, void *args) {
  return static_cast<FieldDefinitionArgs *>(args)->mapping.fieldType <= kLastMappingV8
             ? 0
             : kMsgUnknownKind;
}

template <typename R>
int32_t EntryValuesKnownToV8(const Step &, void *args) {
  return KnownToV8(static_cast<R *>(args)->values) ? 0 : kMsgDataTypeUnknown;
}

const Check SetEntryValues = EntryValuesKnownToV8<SetEntryArgs>;
const Check CreateEntryValues = EntryValuesKnownToV8<CreateEntryArgs>;
const Check MergeEntryValues = EntryValuesKnownToV8<MergeEntryArgs>;

// Protocol 7 knows none of the data types that protocol 8 lacks, nor 37
// (attachment pool), 42 (view) and 43 (display).
bool TypeKnownToV7(QXDataType dataType) {
  uint32_t type = static_cast<uint32_t>(dataType);
  return TypeKnownToV8(dataType) && type != 37 && type != 42 && type != 43;
}

// The step 8 -> 7 of the entry calls: a form name of at most 30 bytes
// (103), and values of data types protocol 7 knows (283).
template <typename R>
int32_t EntryFormV7(const Step &step, void *args) {
  return NarrowedNamesV7<R, &R::form>(step, args);
}
const Check GetEntryFormV7 = EntryFormV7<GetEntryArgs>;
const Check DeleteEntryFormV7 = EntryFormV7<DeleteEntryArgs>;

template <typename R>
int32_t EntryValuesKnownToV7(const Step &step, void *args) {
  int32_t error = EntryFormV7<R>(step, args);
  if (error != 0) return error;
  return FieldValuesKnownToV7(&static_cast<R *>(args)->values) ? 0 : kMsgDataTypeUnknown;
}
const Check SetEntryValuesV7 = EntryValuesKnownToV7<SetEntryArgs>;
const Check CreateEntryValuesV7 = EntryValuesKnownToV7<CreateEntryArgs>;

// Whether an operand of a version-7 qualifier can travel: tags of fields,
// values, arithmetic, status history, value sets, variables and queries;
// values of data types protocol 7 knows; query forms of at most 30 bytes.
int32_t OperandKnownToV7(const QXFieldValueOrArithStruct &operand,
                         std::vector<const QXFieldValueOrArithStruct *> &operands,
                         std::vector<const QXQualifierStruct *> &qualifiers) {
  uint32_t tag = operand.tag;
  if (tag == 6 || (tag >= 24 && tag <= 26) || (tag >= 54 && tag <= 56)) return kMsgUnknownKind;
  if (tag == 2 && !TypeKnownToV7(operand.u.value.dataType)) return kMsgDataTypeUnknown;
  if (tag == 5)
    for (uint32_t i = 0; i < operand.u.valueSet.count; ++i)
      if (!TypeKnownToV7(operand.u.valueSet.items[i].dataType)) return kMsgDataTypeUnknown;
  if (tag == 3 && operand.u.arithOp != nullptr) {
    operands.push_back(&operand.u.arithOp->operandLeft);
    operands.push_back(&operand.u.arithOp->operandRight);
  }
  if (tag == 53 && operand.u.query != nullptr) {
    if (!Fits(operand.u.query->schema, kFixedNameChars)) return kMsgNameTooLong;
    qualifiers.push_back(operand.u.query->qualifier);
  }
  return 0;
}

// Walks a qualifier tree and an operand (either may be null) without
// recursion (a tree may be very deep): an operation 5 (a qualification held
// in a field) or an operand the version-7 form lacks is refused with 310
// rather than sent as something else.
int32_t QualifierKnownToV7(const QXQualifierStruct *root,
                           const QXFieldValueOrArithStruct *operand = nullptr) {
  // Room for the pending nodes of a common qualifier, grown only for a
  // larger one.
  std::vector<const QXQualifierStruct *> qualifiers;
  std::vector<const QXFieldValueOrArithStruct *> operands;
  qualifiers.reserve(16);
  operands.reserve(16);
  qualifiers.push_back(root);
  if (operand != nullptr) operands.push_back(operand);
  while (!qualifiers.empty() || !operands.empty()) {
    if (!operands.empty()) {
      const QXFieldValueOrArithStruct *operand = operands.back();
      operands.pop_back();
      int32_t error = OperandKnownToV7(*operand, operands, qualifiers);
      if (error != 0) return error;
      continue;
    }
    const QXQualifierStruct *qualifier = qualifiers.back();
    qualifiers.pop_back();
    if (qualifier == nullptr) continue;
    switch (qualifier->operation) {
      case 0: break;
      case 1: case 2:
        qualifiers.push_back(qualifier->u.andor.left);
        qualifiers.push_back(qualifier->u.andor.right);
        break;
      case 3: qualifiers.push_back(qualifier->u.notQualifier); break;
      case 4:
        if (qualifier->u.relationalOperation != nullptr) {
          operands.push_back(&qualifier->u.relationalOperation->operandLeft);
          operands.push_back(&qualifier->u.relationalOperation->operandRight);
        }
        break;
      default: return kMsgUnknownKind;
    }
  }
  return 0;
}

int32_t ListEntryV7(const Step &step, void *args) {
  int32_t error = EntryFormV7<ListEntryArgs>(step, args);
  if (error != 0) return error;
  return QualifierKnownToV7(&static_cast<ListEntryArgs *>(args)->qualifier);
}

// The rest of the step 8 -> 7 of the entry procedures: merges carry values
// of the data types protocol 7 knows; the statistics' qualifier and the
// operand they compute travel in their version-7 forms.
const Check MergeEntryValuesV7 = EntryValuesKnownToV7<MergeEntryArgs>;
const Check MultipleEntriesFormV7 = EntryFormV7<MultipleEntriesArgs>;
const Check EntryBLOBFormV7 = EntryFormV7<GetEntryBLOBArgs>;

int32_t EntryStatisticsV7(const Step &step, void *args) {
  int32_t error = EntryFormV7<EntryStatisticsArgs>(step, args);
  if (error != 0) return error;
  auto *request = static_cast<EntryStatisticsArgs *>(args);
  return QualifierKnownToV7(&request->qualifier, &request->target);
}

// Procedure 60's name is narrowed to 30 bytes; the form of the form-cache
// check travels as a bounded string of 31.
const Check NameV7 = NarrowedNamesV7<NameArgs, &NameArgs::name>;
const Check FormCacheFormV7 = BoundedNames<ValidateFormCacheArgs, &ValidateFormCacheArgs::form>;

// The items of an export or import for protocol 7: a name of at most 30
// bytes in its fixed field (103), and no selected elements, which the
// version-7 item cannot carry (310: the whole object would travel instead).
template <typename R>
int32_t StructItemsV7(const Step &, void *args) {
  const WireStructItemList &items = static_cast<R *>(args)->items;
  for (uint32_t i = 0; items.items != nullptr && i < items.count; ++i) {
    if (strnlen(items.items[i].itemName, sizeof(QXName)) > kFixedNameChars) return kMsgNameTooLong;
    if (items.items[i].selectedElements.count != 0) return kMsgUnknownKind;
  }
  return 0;
}
const Check ExportItemsV7 = StructItemsV7<ExportArgs>;
const Check ImportItemsV7 = StructItemsV7<ImportArgs>;

// The password block of an SQL or process command for protocol 7: a
// command that begins with "+" carries the user's password in its bytes 1
// to 30, scrambled under a key of the byte sum of the text from byte 31 on,
// or 30 blanks for an empty password. The block is written into the
// session's own copy of the command, which the request then points to; the
// caller's text is never written. A "+" command shorter than 31 bytes has
// no room for the block (310). A request that already points to the copy
// (a retry) keeps it.
constexpr int32_t kMsgNoMemory = 154;
constexpr size_t kPasswordBlockEnd = 31;

template <typename R>
int32_t PasswordBlockV7(const Step &step, void *args) {
  auto *request = static_cast<R *>(args);
  const char *command = request->command;
  char *&copy = step.session->passwordBlockCommand;
  if (command == nullptr || command[0] != '+' || command == copy) return 0;
  size_t length = std::strlen(command);
  if (length < kPasswordBlockEnd) return kMsgUnknownKind;
  int sum = AccumulateAsciiForStr(command + kPasswordBlockEnd);
  if (sum < 0) return kMsgNoMemory;
  auto *made = static_cast<char *>(std::malloc(length + 1));
  if (made == nullptr) return kMsgNoMemory;
  std::memcpy(made, command, length + 1);
  char password[kFixedNameChars + 1] = {};
  std::memcpy(password, request->control.password31, kFixedNameChars);
  qx::crypto::UnscrambleText(qx::crypto::OperationTimeScrambleKey(request->control.operationTime),
                             password);
  if (password[0] == '\0') {
    std::memset(made + 1, ' ', kFixedNameChars);
  } else {
    std::string sumText = std::to_string(sum);
    qx::crypto::ScrambleText(qx::crypto::ScrambleKeyFromText(sumText.c_str()), password);
    std::memcpy(made + 1, password, kFixedNameChars);
  }
  OPENSSL_cleanse(password, sizeof password);
  ReleasePasswordBlock(step.session);
  copy = made;
  request->command = made;
  return 0;
}
const Check SqlPasswordBlockV7 = PasswordBlockV7<GetListSQLArgs>;
const Check ProcessPasswordBlockV7 = PasswordBlockV7<ExecuteProcessArgs>;
// The step 8 -> 7 of the filter, active-link and escalation calls: names of
// at most 30 bytes (103), except the name of an escalation's delete, which
// travels as a bounded string of 31; a rule's form names of at most 30 bytes
// (103), its query in the version-7 form, its action lists rebuilt as deep
// copies that protocol 7 can carry (310 for what it lacks, 103 for a name
// that does not fit, notify texts cut at a whole character).
const Check RuleNameV7 = NarrowedNamesV7<NameOptionArgs, &NameOptionArgs::name>;
const Check DeleteEscalationNameV7 = BoundedNames<NameOptionArgs, &NameOptionArgs::name>;
const Check RuleListFormV7 = NarrowedNamesV7<GetListWorkflowArgs, &GetListWorkflowArgs::form>;

int32_t FormNamesV7(const QXWorkflowConnectStruct &forms) {
  if (forms.type != 1 || forms.u.formList == nullptr) return 0;
  // The entry point turned the names into counted texts.
  const auto *names = reinterpret_cast<const QXCountedTextList *>(forms.u.formList);
  for (uint32_t i = 0; names->items != nullptr && i < names->count; ++i)
    if (!Fits(names->items[i].text, kFixedNameChars)) return kMsgNameTooLong;
  return 0;
}

template <typename R>
int32_t RuleV7(const Step &step, void *args) {
  auto *request = static_cast<R *>(args);
  int32_t error = NarrowedNamesV7<R, &R::name, &R::newName>(step, args);
  if (error == 0) error = FormNamesV7(request->rule.forms);
  if (error == 0) error = QualifierKnownToV7(&request->rule.query);
  if (error != 0) return error;
  if constexpr (std::is_same_v<R, ActiveLinkDefinitionArgs>)
    return StepActiveLinkActionsDown(step.session, step.from, &request->rule.actions,
                                     &request->rule.elseActions);
  else
    return StepFilterActionsDown(step.session, step.from, &request->rule.actions,
                                 &request->rule.elseActions);
}
const Check FilterV7 = RuleV7<FilterDefinitionArgs>;
const Check ActiveLinkV7 = RuleV7<ActiveLinkDefinitionArgs>;
const Check EscalationV7 = RuleV7<EscalationDefinitionArgs>;
// ---- 8 -> 7 of the definition procedures -----------------------------------

// A fixed name of protocol 7 holds 30 bytes and its NUL.
bool FitsFixedV7(const QXName &name) { return strnlen(name, sizeof name) <= kFixedNameChars; }

const Check NameOptionV7 = NarrowedNamesV7<NameOptionArgs, &NameOptionArgs::name>;
const Check ListSchemaV7 = NarrowedNamesV7<ListSchemaArgs, &ListSchemaArgs::name>;
const Check ListFieldV7 = NarrowedNamesV7<GetListFieldArgs, &GetListFieldArgs::form>;
const Check FormObjectV7 = NarrowedNamesV7<FormObjectArgs, &FormObjectArgs::form>;
const Check FormIdListV7 = NarrowedNamesV7<FormIdListArgs, &FormIdListArgs::form>;
const Check FormTimeV7 = NarrowedNamesV7<FormTimeArgs, &FormTimeArgs::form>;
const Check SupportFileV7 = NarrowedNamesV7<SupportFileArgs, &SupportFileArgs::name>;
const Check GetContainerV7 = NarrowedNamesV7<GetContainerArgs, &GetContainerArgs::name>;
// A view of protocol 7 has neither a locale nor a type: a request that sets
// either would make a view other than the one asked for (310).
int32_t VuiDefinitionV7(const Step &step, void *args) {
  int32_t error =
      NarrowedNamesV7<VUIDefinitionArgs, &VUIDefinitionArgs::form, &VUIDefinitionArgs::name>(step, args);
  if (error == 0) error = BoundedNames<VUIDefinitionArgs, &VUIDefinitionArgs::owner>(step, args);
  if (error != 0) return error;
  const auto *request = static_cast<const VUIDefinitionArgs *>(args);
  bool locale = request->locale != nullptr && request->locale[0] != '\0';
  return locale || request->vuiType != 0 ? kMsgUnknownKind : 0;
}

// Protocol 7 carries one container owner: more than one cannot travel
// (310), and its name must fit the 31-byte field (103).
int32_t OwnerV7(const QXContainerOwnerObjList &owners) {
  if (owners.count > 1 || (owners.count == 1 && owners.items == nullptr)) return kMsgUnknownKind;
  return owners.count == 0 || FitsFixedV7(owners.items[0].ownerName) ? 0 : kMsgNameTooLong;
}

// References name server objects in 31 bytes.
int32_t ReferencesV7(const QXReferenceList &references) {
  if (references.count != 0 && references.items == nullptr) return kMsgUnknownKind;
  for (uint32_t i = 0; i < references.count; ++i) {
    const QXReferenceData &data = references.items[i].reference;
    if (data.dataType > 1) return kMsgUnknownKind;
    if (data.dataType == 0 && !FitsFixedV7(data.u.name)) return kMsgNameTooLong;
  }
  return 0;
}

int32_t ContainerDefinitionV7(const Step &step, void *args) {
  auto *request = static_cast<ContainerDefinitionArgs *>(args);
  int32_t error = NarrowedNamesV7<ContainerDefinitionArgs, &ContainerDefinitionArgs::name,
                                  &ContainerDefinitionArgs::newName>(step, args);
  if (error == 0) error = BoundedNames<ContainerDefinitionArgs, &ContainerDefinitionArgs::owner>(step, args);
  if (error == 0) error = OwnerV7(request->owners);
  if (error == 0) error = ReferencesV7(request->references);
  return error;
}

int32_t ListContainerV7(const Step &, void *args) {
  return OwnerV7(static_cast<GetListContainerArgs *>(args)->owners);
}

// A form definition of protocol 7: a form kind it knows, member forms, key
// fields and vendors in 31 bytes, table names in 256 characters, the join
// qualification in its version-7 form.
int32_t SchemaKindV7(const QXCompoundSchema &schema) {
  int32_t error = OlderFormKind(schema);
  if (error != 0) return error;
  switch (schema.schemaType) {
    case 2:
      if (!FitsFixedV7(schema.u.join.joinMemberA) || !FitsFixedV7(schema.u.join.joinMemberB))
        return kMsgNameTooLong;
      return QualifierKnownToV7(&schema.u.join.joinQualifier);
    case 3: return FitsFixedV7(schema.u.view.keyFieldName) ? 0 : kMsgNameTooLong;
    case 5: return FitsFixedV7(schema.u.vendor.vendorName) ? 0 : kMsgNameTooLong;
    default: return 0;
  }
}

// A form of protocol 7 has no default view: a request that names one is
// refused (310) rather than sent without it.
int32_t SchemaDefinitionV7(const Step &step, void *args) {
  int32_t error = NarrowedNamesV7<SchemaDefinitionArgs, &SchemaDefinitionArgs::form,
                                  &SchemaDefinitionArgs::newName>(step, args);
  if (error == 0) error = BoundedNames<SchemaDefinitionArgs, &SchemaDefinitionArgs::owner>(step, args);
  if (error != 0) return error;
  const auto *request = static_cast<const SchemaDefinitionArgs *>(args);
  if (request->defaultVui != nullptr && request->defaultVui[0] != '\0') return kMsgUnknownKind;
  return SchemaKindV7(request->schema);
}

// Field limits of protocol 7: data types it knows (310 for the others),
// enumerations of the regular style (8949 for the others) whose names fit
// 31 bytes, menu and table form names of 31 bytes, the table's
// qualification in its version-7 form.
constexpr int32_t kMsgEnumStyle = 8949;

int32_t EnumNamesV7(const QXEnumLimits &limits) {
  if (limits.listStyle != 1) return kMsgEnumStyle;
  const QXNameList &names = limits.u.enumRegularLimits;
  if (names.count != 0 && names.items == nullptr) return kMsgUnknownKind;
  for (uint32_t i = 0; i < names.count; ++i)
    if (!FitsFixedV7(names.items[i])) return kMsgNameTooLong;
  return 0;
}

int32_t LimitV7(const QXFieldLimitStruct &limit) {
  switch (static_cast<uint32_t>(limit.dataType)) {
    case 0: case 2: case 3: case 5: case 7: case 9: case 10: case 11: return 0;
    // A column of protocol 7 has no data source.
    case 34: return limit.u.columnLimit.dataSource == 0 ? 0 : kMsgUnknownKind;
    case 4: return FitsFixedV7(limit.u.charLimit.charMenu) ? 0 : kMsgNameTooLong;
    case 6: return EnumNamesV7(limit.u.enumLimit);
    case 8: return EnumNamesV7(limit.u.bitmaskLimit);
    case 33:
      if (!FitsFixedV7(limit.u.tableLimit.schema)) return kMsgNameTooLong;
      return QualifierKnownToV7(&limit.u.tableLimit.qualifier);
    default: return kMsgUnknownKind;
  }
}

// Field mappings of protocol 7: kinds 0 to 3 (a vendor field or the fifth
// kind would change what the field is), a view field of 31 bytes.
int32_t MappingV7(const QXFieldMappingStruct &mapping) {
  if (mapping.fieldType > 3) return kMsgUnknownKind;
  return mapping.fieldType != 3 || FitsFixedV7(mapping.u.externalFieldName) ? 0
                                                                            : kMsgNameTooLong;
}

// A changed field of protocol 7 carries no mapping: a change that asks for
// one is refused (310).
constexpr uint32_t kMappingChanged = 0x400;

template <bool Create>
int32_t FieldDefinitionV7(const Step &step, void *args) {
  auto *field = static_cast<FieldDefinitionArgs *>(args);
  int32_t error =
      NarrowedNamesV7<FieldDefinitionArgs, &FieldDefinitionArgs::form, &FieldDefinitionArgs::name>(step, args);
  if (error == 0) error = BoundedNames<FieldDefinitionArgs, &FieldDefinitionArgs::owner>(step, args);
  if (error == 0 && Create && !TypeKnownToV7(static_cast<QXDataType>(field->dataType)))
    error = kMsgDataTypeUnknown;
  if (error == 0 && Create) error = MappingV7(field->mapping);
  if (error == 0 && !Create && (field->changeMask & kMappingChanged) != 0)
    error = kMsgUnknownKind;
  if (error == 0) error = LimitV7(field->limit);
  return error;
}
const Check SetFieldV7 = FieldDefinitionV7<false>;
const Check CreateFieldV7 = FieldDefinitionV7<true>;

// Protocol 7 carries one label field (or SQL column) of a menu: a menu that
// names more levels would build other labels than the caller asked for
// (310).
template <typename T, size_t N>
bool OneLabelLevel(const T (&levels)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (levels[i] != 0) return false;
  return true;
}

// A query menu of protocol 7: a form of 30 bytes, one label field, the
// qualification in its version-7 form.
int32_t QueryMenuV7(const QXCharMenuQueryStruct &query) {
  if (!FitsFixedV7(query.schema)) return kMsgNameTooLong;
  if (!OneLabelLevel(query.labelField)) return kMsgUnknownKind;
  return QualifierKnownToV7(&query.qualifier);
}

int32_t ExpandQueryMenuV7(const Step &, void *args) {
  return QueryMenuV7(static_cast<ExpandQueryMenuArgs *>(args)->query);
}

// Character menus of protocol 7: types 0 to 4 (310 for server-side and
// data-dictionary menus, which would arrive as something else), labels of
// 31 bytes, query menus as above, SQL menus of one label column. Child
// menus are walked without recursion.
int32_t MenuV7(const QXCharMenuStruct &root) {
  std::vector<const QXCharMenuStruct *> menus{&root};
  while (!menus.empty()) {
    const QXCharMenuStruct *menu = menus.back();
    menus.pop_back();
    if (menu == nullptr) continue;
    switch (menu->menuType) {
      case 0: case 3: break;
      case 1: {
        const QXCharMenuList &items = menu->u.listMenu;
        if (items.count != 0 && items.items == nullptr) return kMsgUnknownKind;
        for (uint32_t i = 0; i < items.count; ++i) {
          const QXCharMenuItemStruct &item = items.items[i];
          if (!FitsFixedV7(item.label)) return kMsgNameTooLong;
          if (item.itemType > 2) return kMsgUnknownKind;
          if (item.itemType == 2) menus.push_back(item.u.subMenu);
        }
        break;
      }
      case 2: {
        int32_t error = QueryMenuV7(menu->u.queryMenu);
        if (error != 0) return error;
        break;
      }
      case 4:
        if (!OneLabelLevel(menu->u.sqlMenu.labelIndex)) return kMsgUnknownKind;
        break;
      default: return kMsgUnknownKind;
    }
  }
  return 0;
}

int32_t MenuDefinitionV7(const Step &step, void *args) {
  int32_t error = NarrowedNamesV7<CharMenuDefinitionArgs, &CharMenuDefinitionArgs::name,
                                  &CharMenuDefinitionArgs::newName>(step, args);
  if (error == 0) error = BoundedNames<CharMenuDefinitionArgs, &CharMenuDefinitionArgs::owner>(step, args);
  return error != 0 ? error : MenuV7(static_cast<CharMenuDefinitionArgs *>(args)->menu);
}

// An export below protocol 10 carries no workflow lock: a request that asks
// for one is refused rather than sent without it.
constexpr int32_t kMsgLockNotExported = 8830;

int32_t ExportLock(const Step &, void *args) {
  return static_cast<ExportArgs *>(args)->lock.lockType == 0 ? 0 : kMsgLockNotExported;
}

// An import below protocol 10 knows the low four option bits only.
constexpr uint32_t kImportOptionsBefore10 = 0xF;

int32_t ImportOptionBits(const Step &, void *args) {
  static_cast<ImportArgs *>(args)->option &= kImportOptionsBefore10;
  return 0;
}

// The group-list password below protocol 10: a text of more than 30 bytes is
// the enciphered block and is deciphered first; the password is then
// scrambled under the request's operation time into the session's 32-byte
// buffer, which the request sends. The deciphered text is wiped at once.
// A request already re-formed (a retry) keeps its buffer.
constexpr size_t kScrambledChars = 30;

int32_t ListGroupPassword(const Step &step, void *args) {
  auto *request = static_cast<GetListGroupArgs *>(args);
  char *scrambled = step.session->groupPassword31;
  if (request->password == nullptr || request->password == scrambled) return 0;
  char text[qxapi::kUserPasswordBlock] = {};
  std::strncpy(text, request->password, sizeof text - 1);
  int32_t error = 0;
  if (std::strlen(text) > kScrambledChars) error = qxapi::DecipherUserPassword(text);
  if (error == 0) {
    std::memset(scrambled, 0, sizeof step.session->groupPassword31);
    std::memcpy(scrambled, text, strnlen(text, kScrambledChars));
    qx::crypto::ScrambleText(qx::crypto::OperationTimeScrambleKey(request->control.operationTime),
                             scrambled);
    request->password = scrambled;
  }
  OPENSSL_cleanse(text, sizeof text);
  return error;
}

// Every queued call of a bulk transaction carries its own control record,
// of the generation of the transaction's.
int32_t BulkCalls(const Step &step, void *args) {
  auto *request = static_cast<EndBulkEntryTransactionArgs *>(args);
  for (uint32_t i = 0; i < request->calls.count; ++i) {
    BulkEntryCallArgs &call = request->calls.items[i];
    if (call.callType < kBulkCreate || call.callType > kBulkXMLDelete) return kMsgUnknownKind;
    // Every arm begins with its control record.
    int32_t error = FillControl(step, reinterpret_cast<WireControlRecord *>(&call.u));
    if (error != 0) return error;
  }
  return 0;
}

enum Action { Swap, RefuseOlder, Refuse };

struct StepRow {
  uint32_t from;
  uint32_t procedure;
  Action action;
  Check check;
};

const StepRow kSteps[] = {
#define QX_STEP(from, procedure, action, check) {from, procedure, action, check},
#include "compat/version_steps.def"
#undef QX_STEP
};

// The rows by procedure, step and action, made once: every call looks up
// a few rows per step, all of its own procedure, which lie together.
constexpr uint32_t kIndexedProcedures = 256;
constexpr uint32_t kIndexedVersions = kNewestStepVersion + 1;
constexpr int kActions = Refuse + 1;
struct StepIndex {
  const StepRow *rows[kIndexedProcedures][kIndexedVersions][kActions] = {};
  StepIndex() {
    for (const StepRow &row : kSteps) {
      if (row.from >= kIndexedVersions || row.procedure >= kIndexedProcedures) continue;
      const StepRow *&slot = rows[row.procedure][row.from][row.action];
      if (slot == nullptr) slot = &row;  // the first row of its kind holds
    }
  }
};

const StepRow *FindStep(uint32_t from, uint32_t procedure, Action action) {
  static const StepIndex index;
  if (from >= kIndexedVersions || procedure >= kIndexedProcedures) return nullptr;
  return index.rows[procedure][from][action];
}

}  // namespace

void ReleasePasswordBlock(QXSessionState *session) {
  char *&copy = session->passwordBlockCommand;
  if (copy == nullptr) return;
  OPENSSL_cleanse(copy, std::strlen(copy));
  std::free(copy);
  copy = nullptr;
}

bool FieldValuesKnownToV7(const QXFieldValueList *values) {
  if (values == nullptr) return true;
  for (uint32_t i = 0; i < values->count; ++i)
    if (!TypeKnownToV7(values->items[i].value.dataType)) return false;
  return true;
}

const StubInfo *FailedCallStub() { return &kFailedCall; }

int32_t QXFailCall(QXSessionState *session, const StubInfo **stub, int32_t number) {
  if (session != nullptr) session->storedCallError = number;
  *stub = &kFailedCall;
  return number;
}

bool ProcedureInVersion(uint32_t procedure, uint32_t version) {
  for (const ProcedureRange &range : kRanges)
    if (procedure >= range.first && procedure <= range.last)
      return version >= range.firstVersion && version <= range.lastVersion;
  return false;
}

int32_t StepRequestDown(QXSessionState *session, const QXControlStruct *caller,
                        const StubInfo **stub, void *args, uint32_t version) {
  if (((*stub)->flags & StubPseudo) != 0) return session->storedCallError;
  uint32_t procedure = (*stub)->procedure;
  // A protocol-7 server lacks the form list with aliases: the request goes
  // down to protocol 8 and the emulation answers it.
  if (procedure == kListSchemaWithAlias && version < kFirstAliasVersion) {
    int32_t error = StepRequestDown(session, caller, stub, args, kFirstAliasVersion);
    if (error != 0) return error;
    const StubInfo *emulated = FindStub(procedure, version);
    if (emulated == nullptr || (emulated->flags & StubPseudo) == 0)
      return QXFailCall(session, stub, kMsgCallNotSupported);
    *stub = emulated;
    return 0;
  }
  if (!ProcedureInVersion(procedure, version))
    return QXFailCall(session, stub, kMsgCallNotSupported);
  for (uint32_t from = kNewestStepVersion; from > version; --from) {
    if ((*stub)->version == from - 1 && FindStep(from, procedure, RefuseOlder) != nullptr)
      return QXFailCall(session, stub, kMsgCallNotSupported);
    if ((*stub)->version != from) continue;  // not this step's layout: passes
    if (FindStep(from, procedure, Refuse) != nullptr)
      return QXFailCall(session, stub, kMsgCallNotSupported);
    const StepRow *row = FindStep(from, procedure, Swap);
    const StubInfo *older = FindStub(procedure, from - 1);
    if (row == nullptr || older == nullptr) return QXFailCall(session, stub, kMsgNoOlderStub);
    Step step{session, caller, from};
    int32_t error = row->check(step, args);
    if (error == 0 && ((*stub)->flags & StubNoControl) == 0)
      error = FillControl(step, static_cast<WireControlRecord *>(args));
    if (error != 0) return QXFailCall(session, stub, error);
    *stub = older;
  }
  return 0;
}

void *EmulateGetListSchemaWithAlias(QXSessionState *session, QXControlStruct *control,
                                    const StubInfo *stub, void *args) {
  if (session == nullptr || control == nullptr || stub == nullptr || args == nullptr ||
      stub->replySize != sizeof(CountedNamesResult))
    return nullptr;
  auto *reply = static_cast<CountedNamesResult *>(
      GetStubResultBuffer(stub->replySize, stub->slot, kStubTableSize));
  if (reply == nullptr) return nullptr;
  std::memset(reply, 0, sizeof *reply);
  const auto *request = static_cast<const ListSchemaArgs *>(args);
  QXInternalIdList fieldIds = request->fieldIds;
  QXNameList names{};
  QXStatusList inner{};
  // A full call on this thread, with its own steps down to protocol 7; the
  // session's call lock is re-entrant for its owner.
  int32_t result = QXGetListSchema(control, request->changedSince, request->formType,
                                   request->name, fieldIds.count != 0 ? &fieldIds : nullptr,
                                   nullptr, &names, &inner);
  if (result <= QX_RETURN_WARNING) {
    reply->control.cacheId = request->control.cacheId;
    reply->control.operationTime = request->control.operationTime;
    int32_t error = NameListToWireNames(&names, &reply->names);
    // One empty alias per name.
    if (error == 0 && reply->names.count != 0) {
      reply->aliases.items =
          static_cast<QXCountedText *>(std::calloc(reply->names.count, sizeof(QXCountedText)));
      error = reply->aliases.items != nullptr ? 0 : kMsgNoMemoryForReply;
      for (uint32_t i = 0; error == 0 && i < reply->names.count; ++i) {
        reply->aliases.items[i].text = static_cast<char *>(std::calloc(1, 1));
        if (reply->aliases.items[i].text == nullptr) error = kMsgNoMemoryForReply;
        reply->aliases.items[i].length = 1;
        reply->aliases.count = i + 1;
      }
    }
    if (error != 0) {
      qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_QXCountedTextList), &reply->names);
      qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_QXCountedTextList),
                     &reply->aliases);
      reply->names = QXCountedTextList{};
      reply->aliases = QXCountedTextList{};
      AppendStatus(&reply->status, QX_MSG_ERROR, error, "");
    }
  }
  MergeStatusLists(&inner, &reply->status, &reply->status);
  FreeQXNameList(&names, 0);
  FreeQXStatusList(&inner, 0);
  return reply;
}

QXStatusList *LocateReplyStatus(const StubInfo *stub, void *reply) {
  if (stub == nullptr || reply == nullptr || stub->statusOffset == kNoReplyStatus) return nullptr;
  return reinterpret_cast<QXStatusList *>(static_cast<char *>(reply) + stub->statusOffset);
}

}  // namespace qx::compat

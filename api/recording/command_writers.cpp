// The command writers of the API calls: one row per call in
// command_writers.def, run by one routine.
#include <cassert>
#include <cstring>
#include <vector>

#include "recording/command_log.h"
#include "recording/command_out.h"
#include "session/session_state.h"

namespace qxapi::recording {

namespace {

enum class Op : uint8_t {
  U, D, S, L, B, Given, At, OptS, OptU, OptL, Rec, Opt, IfGiven, Fixed,
  TrimmedS,         // a text without its leading blanks and tabs
  FormType,         // a form type reduced below 1024, the name of types 4 and 5
  FormTypes,        // a list of reduced form types without a count line
  ValueType,        // the data type of a value, 0 when absent
  OptValuePart,     // "F", or "T" and a value's value part
  TypedValuePart,   // "T" and the value part when the value has a type, else "F"
  TypedLimits,      // "T" and the limits when they have a type, else "F"
  References,       // "F", or "T", the references and the remove flag
  UserAndPassword,  // "F", or "T", the user and the password's stand-in
  ViewTag,          // the display tag and VUI type when a view is exported
};

struct Element {
  Op op;
  uint8_t first;
  uint8_t second = 0;
  RecordTag tag = RecordTag::None;
  const char *text = nullptr;
};

enum class HeadForm : uint8_t { Name, Number, Empty, None };
struct Head {
  HeadForm form;
  uint8_t position;
};

// When a call writes no record at all.
enum class Skip : uint8_t {
  Never,
  BlankText4,       // the text (4) is absent or holds only blanks and tabs
  NoSqlOrResult,    // the command (2) is absent or empty, or no result out-parameter (4)
  InternalCommand,  // (3) is 9999 and (2) names one of the server's own commands
  NoText2,          // the text (2) is absent or empty
};

struct Command {
  const char *call;
  const char *code;
  Head head;
  Skip skip;
  std::vector<Element> elements;
};

// ---- The table -------------------------------------------------------------

#define Head(n) Head{HeadForm::Name, n}
#define Number(n) Head{HeadForm::Number, n}
#define EmptyLine() Head{HeadForm::Empty, 0}
#define NoLine() Head{HeadForm::None, 0}
#define SkipNever Skip::Never
#define SkipBlankText4 Skip::BlankText4
#define SkipNoSqlOrResult Skip::NoSqlOrResult
#define SkipInternalCommand Skip::InternalCommand
#define SkipNoText2 Skip::NoText2
#define QX_EL(op, n) Element{Op::op, n}
#define U(n) QX_EL(U, n)
#define D(n) QX_EL(D, n)
#define S(n) QX_EL(S, n)
#define L(n) QX_EL(L, n)
#define B(n) QX_EL(B, n)
#define Given(n) QX_EL(Given, n)
#define At(n) QX_EL(At, n)
#define OptS(n) QX_EL(OptS, n)
#define OptU(n) QX_EL(OptU, n)
#define OptL(n) QX_EL(OptL, n)
#define TrimmedS(n) QX_EL(TrimmedS, n)
#define FormTypes(n) QX_EL(FormTypes, n)
#define ValueType(n) Element{Op::ValueType, n, 0, RecordTag::Value}
#define OptValuePart(n) Element{Op::OptValuePart, n, 0, RecordTag::Value}
#define TypedValuePart(n) Element{Op::TypedValuePart, n, 0, RecordTag::Value}
#define TypedLimits(n) Element{Op::TypedLimits, n, 0, RecordTag::FieldLimit}
#define FormType(n, name) Element{Op::FormType, n, name}
#define References(n, flag) Element{Op::References, n, flag, RecordTag::ReferenceList}
#define UserAndPassword(user, password) Element{Op::UserAndPassword, user, password}
#define ViewTag(items, tag, type) Element{Op::ViewTag, items, tag, RecordTag::StructItemList, nullptr}, Element{Op::ViewTag, type}
#define Rec(tag, n) Element{Op::Rec, n, 0, RecordTag::tag}
#define Opt(tag, n) Element{Op::Opt, n, 0, RecordTag::tag}
#define IfGiven(tag, n) Element{Op::IfGiven, n, 0, RecordTag::tag}
#define Fixed(line) Element{Op::Fixed, 0, 0, RecordTag::None, line}

#define QX_COMMAND(call, code, head, skip, ...) {#call, code, head, skip, {__VA_ARGS__}},
const Command kCommands[] = {
#include "recording/command_writers.def"
};
#undef QX_COMMAND

#undef Head
#undef Number
#undef EmptyLine
#undef NoLine
#undef SkipNever
#undef SkipBlankText4
#undef SkipNoSqlOrResult
#undef SkipInternalCommand
#undef SkipNoText2
#undef QX_EL
#undef U
#undef D
#undef S
#undef L
#undef B
#undef Given
#undef At
#undef OptS
#undef OptU
#undef OptL
#undef TrimmedS
#undef FormTypes
#undef ValueType
#undef OptValuePart
#undef TypedValuePart
#undef TypedLimits
#undef FormType
#undef References
#undef UserAndPassword
#undef ViewTag
#undef Rec
#undef Opt
#undef IfGiven
#undef Fixed

enum CommandIndex : size_t {
#define QX_COMMAND(call, ...) k##call,
#include "recording/command_writers.def"
#undef QX_COMMAND
  kCommandCount
};
static_assert(sizeof kCommands / sizeof kCommands[0] == kCommandCount, "one row per writer");

// ---- Reading the arguments -------------------------------------------------

// Form types from this value on ask for the forms with their hidden ones.
constexpr uint32_t kHiddenFormTypes = 1024;
// The server's own commands run through the process call; never recorded.
constexpr uint32_t kInternalCommandCode = 9999;
const char *const kInternalCommands[] = {"MirovexDeleteAlert", "MirovexApplicationCommand",
                                         "MirovexDeleteUserCentralFile"};

uint32_t NumberOf(const Arg &arg) {
  switch (arg.kind) {
    case Arg::Kind::Unsigned: return arg.u;
    case Arg::Kind::Signed: return static_cast<uint32_t>(arg.d);
    default: return 0;
  }
}

const char *TextOf(const Arg &arg) { return arg.kind == Arg::Kind::Text ? arg.text : nullptr; }

const uint32_t *NumberPointerOf(const Arg &arg) {
  return arg.kind == Arg::Kind::NumberPointer ? arg.number : nullptr;
}

// The record an argument points to; a record of another layout than the
// writer expects is a wiring fault of the caller.
template <typename T = void>
const T *RecordOf(const Arg &arg, RecordTag expected) {
  if (arg.kind != Arg::Kind::Record || arg.record == nullptr) return nullptr;
  assert(arg.tag == expected && "argument of another record type");
  return arg.tag == expected ? static_cast<const T *>(arg.record) : nullptr;
}

bool BlankOrAbsent(const char *text) {
  if (text == nullptr) return true;
  while (*text == ' ' || *text == '\t') ++text;
  return *text == '\0';
}

bool Skipped(Skip skip, const CallArgs &args) {
  switch (skip) {
    case Skip::Never: return false;
    case Skip::BlankText4: return BlankOrAbsent(TextOf(args.at[4]));
    case Skip::NoSqlOrResult: {
      const char *sql = TextOf(args.at[2]);
      return sql == nullptr || *sql == '\0' || !args.at[4].given();
    }
    case Skip::NoText2: {
      const char *text = TextOf(args.at[2]);
      return text == nullptr || *text == '\0';
    }
    case Skip::InternalCommand: {
      const char *text = TextOf(args.at[2]);
      if (NumberOf(args.at[3]) != kInternalCommandCode || text == nullptr || *text == '\0') return false;
      for (const char *name : kInternalCommands)
        if (std::strcmp(text + 1, name) == 0) return true;
      return false;
    }
  }
  return false;
}

bool ExportsView(const QXStructItemList *items) {
  if (items == nullptr || items->items == nullptr) return false;
  for (uint32_t i = 0; i < items->count; ++i)
    if (items->items[i].itemType == 3 || items->items[i].itemType == 103) return true;
  return false;
}

void FormTypeElement(CommandOut &out, uint32_t type) {
  out.U(type >= kHiddenFormTypes ? type - kHiddenFormTypes : type);
  out.B(type >= kHiddenFormTypes);
}

// ---- Running one row -------------------------------------------------------

void WriteElement(CommandOut &out, const Element &e, const CallArgs &args, const Element *&next) {
  const Arg &arg = args.at[e.first];
  switch (e.op) {
    case Op::U: return out.U(NumberOf(arg));
    case Op::D: return out.D(static_cast<int32_t>(NumberOf(arg)));
    case Op::S: return out.S(TextOf(arg));
    case Op::L: return out.L(TextOf(arg));
    case Op::B: return out.B(NumberOf(arg) != 0);
    case Op::Given: return out.B(arg.given());
    case Op::At: {
      const uint32_t *number = NumberPointerOf(arg);
      return out.U(number != nullptr ? *number : 0);
    }
    case Op::OptS: return out.OptS(TextOf(arg));
    case Op::OptL: return out.OptL(TextOf(arg));
    case Op::OptU: return out.OptU(NumberPointerOf(arg));
    case Op::Rec: return out.Record(e.tag, RecordOf(arg, e.tag));
    case Op::Opt:
    case Op::IfGiven: {
      const void *record = RecordOf(arg, e.tag);
      if (record == nullptr && e.op == Op::IfGiven) return;
      out.B(record != nullptr);
      if (record != nullptr) out.Record(e.tag, record);
      return;
    }
    case Op::Fixed: return out.Line(e.text);
    case Op::TrimmedS: {
      const char *text = TextOf(arg);
      while (text != nullptr && (*text == ' ' || *text == '\t')) ++text;
      return out.S(text);
    }
    case Op::FormType: {
      uint32_t type = NumberOf(arg);
      FormTypeElement(out, type);
      uint32_t reduced = type >= kHiddenFormTypes ? type - kHiddenFormTypes : type;
      if (reduced == 4 || reduced == 5) out.S(TextOf(args.at[e.second]));
      return;
    }
    case Op::FormTypes: {
      const auto *types = RecordOf<QXInternalIdList>(arg, RecordTag::IdList);
      out.B(types != nullptr);
      if (types != nullptr && types->items != nullptr)
        for (uint32_t i = 0; i < types->count; ++i) FormTypeElement(out, types->items[i]);
      return;
    }
    case Op::ValueType: {
      const auto *value = RecordOf<QXValueStruct>(arg, e.tag);
      return out.U(value != nullptr ? value->dataType : 0);
    }
    case Op::OptValuePart:
    case Op::TypedValuePart: {
      const auto *value = RecordOf<QXValueStruct>(arg, e.tag);
      bool written = value != nullptr && (e.op == Op::OptValuePart || value->dataType != QX_DATA_TYPE_NULL);
      out.B(written);
      if (written) out.ValuePart(*value);
      return;
    }
    case Op::TypedLimits: {
      const auto *limits = RecordOf<QXFieldLimitStruct>(arg, e.tag);
      bool written = limits != nullptr && limits->dataType != QX_DATA_TYPE_NULL;
      out.B(written);
      if (written) out.FieldLimit(limits);
      return;
    }
    case Op::References: {
      const auto *references = RecordOf<QXReferenceList>(arg, e.tag);
      out.B(references != nullptr);
      if (references == nullptr) return;
      out.ReferenceList(references);
      return out.B(NumberOf(args.at[e.second]) != 0);
    }
    case Op::UserAndPassword: {
      const char *user = TextOf(arg);
      out.B(user != nullptr);
      if (user == nullptr) return;
      out.S(user);
      const char *password = TextOf(args.at[e.second]);
      // The password itself is never written.
      return out.S(password != nullptr && *password != '\0' ? "<password here>" : nullptr);
    }
    case Op::ViewTag: {
      // Two elements: the list and display tag, then the VUI type.
      const Element &type = *next++;
      if (!ExportsView(RecordOf<QXStructItemList>(arg, e.tag))) return;
      out.S(TextOf(args.at[e.second]));
      return out.U(NumberOf(args.at[type.first]));
    }
  }
}

void RunCommand(const Command &command, const CallArgs &args) {
  QXSessionState *session = GetSessionState(nullptr, nullptr);
  if (session == nullptr || Skipped(command.skip, args)) return;
  // The whole record at once: another thread's record on the session never
  // lands inside it, and the logs stay open until it ends.
  RecordingHold hold(session);
  BeginCommandRecord(session, command.call, command.code);
  CommandOut out(CommandDestination(session));
  switch (command.head.form) {
    case HeadForm::Name: out.S(TextOf(args.at[command.head.position])); break;
    case HeadForm::Number: out.U(NumberOf(args.at[command.head.position])); break;
    case HeadForm::Empty: out.EmptyLine(); break;
    case HeadForm::None: break;
  }
  const Element *end = command.elements.data() + command.elements.size();
  for (const Element *e = command.elements.data(); e != end;) {
    const Element &element = *e++;
    WriteElement(out, element, args, e);
  }
}

}  // namespace

const CommandRow *CommandTable(size_t *count) {
  static const CommandRow rows[] = {
#define QX_COMMAND(call, code, ...) {#call, code, Record##call},
#include "recording/command_writers.def"
#undef QX_COMMAND
  };
  *count = sizeof rows / sizeof rows[0];
  return rows;
}

}  // namespace qxapi::recording

#define QX_COMMAND(call, ...)                                        \
  void Record##call(const qxapi::recording::CallArgs &args) {        \
    qxapi::recording::RunCommand(qxapi::recording::kCommands[qxapi::recording::k##call], args); \
  }
#include "recording/command_writers.def"
#undef QX_COMMAND

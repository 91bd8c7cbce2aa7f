// The command log of call recording: the record frame (head, pause and
// timing lines), the line forms of every argument type, and one command
// writer per API call.
//
// A command record is "#", "# <call name>", "#", the call's short code, an
// optional third head line, and then the call's arguments, one element after
// the other. The writers take their session from the calling thread and
// write nothing when the thread has none or the session has no log open.
// Nothing is allocated while recording (qualifier trees deeper than a
// fixed stack are the one exception).
#ifndef QX_API_RECORDING_COMMAND_LOG_H
#define QX_API_RECORDING_COMMAND_LOG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "qx/qxrecords.h"
#include "qx/utl/osprim.h"

struct QXSessionState;

namespace qxapi::recording {

// The flags word of a recording session.
constexpr int32_t kPauseSeconds = 0x02;
constexpr int32_t kPauseMilliseconds = 0x04;
constexpr int32_t kTimingLines = 0x08;
constexpr int32_t kOneLogFile = 0x10;
constexpr int32_t kNoResultData = 0x20;
constexpr int32_t kBufferedLogs = 0x40;
constexpr int32_t kClockFlags = kPauseSeconds | kPauseMilliseconds | kTimingLines;

// The clock the recording reads; tests replace it to pin pauses and times.
using ClockFunction = void (*)(QXTimeOfDay *now);
void SetRecordingClock(ClockFunction clock);  // null: the time of day

// Where command records of `session` go: the command log, or the result
// log when both share one file; null when none is open.
FILE *CommandDestination(const QXSessionState *session);

// The record types a command writer takes, one per layout.
enum class RecordTag : uint8_t {
  None,
  EntryIdList,
  EntryIdListList,
  IdList,  // QXInternalIdList and the other lists of 32-bit numbers
  NameList,
  FieldValueList,
  EntryListFieldList,
  SortList,
  Qualifier,
  Operand,  // QXFieldValueOrArithStruct
  PropList,
  PermissionList,
  IndexList,
  ArchiveInfo,
  AuditInfo,
  CompoundSchema,
  FieldMapping,
  FieldLimit,
  DisplayInstanceList,
  CharMenu,
  ServerSideMenu,
  WorkflowConnect,
  FilterActionList,
  ActiveLinkActionList,
  EscalationTime,
  ContainerOwnerList,
  ReferenceList,
  ServerInfoList,
  FullTextInfoList,
  SignalList,
  StructItemList,
  WorkflowLock,
  LocalizedRequest,
  LocalizedRequestList,
  DiaryList,
  StatusHistoryList,
  Assignment,
  Locator,
  Value,
};

// Out-parameters of other types are only ever checked for being given.
template <typename T>
struct RecordTagOf {
  static constexpr RecordTag value = RecordTag::None;
};
#define QX_RECORD_TAG(type, tag) \
  template <>                    \
  struct RecordTagOf<type> {     \
    static constexpr RecordTag value = RecordTag::tag; \
  };
QX_RECORD_TAG(QXEntryIdList, EntryIdList)
QX_RECORD_TAG(QXEntryIdListList, EntryIdListList)
QX_RECORD_TAG(QXInternalIdList, IdList)
QX_RECORD_TAG(QXServerInfoRequestList, IdList)
QX_RECORD_TAG(QXFullTextInfoRequestList, IdList)
QX_RECORD_TAG(QXReferenceTypeList, IdList)
QX_RECORD_TAG(QXContainerTypeList, IdList)
QX_RECORD_TAG(QXUnsignedIntList, IdList)
QX_RECORD_TAG(QXNameList, NameList)
QX_RECORD_TAG(QXFieldValueList, FieldValueList)
QX_RECORD_TAG(QXEntryListFieldList, EntryListFieldList)
QX_RECORD_TAG(QXSortList, SortList)
QX_RECORD_TAG(QXQualifierStruct, Qualifier)
QX_RECORD_TAG(QXFieldValueOrArithStruct, Operand)
QX_RECORD_TAG(QXPropList, PropList)
QX_RECORD_TAG(QXPermissionList, PermissionList)
QX_RECORD_TAG(QXIndexList, IndexList)
QX_RECORD_TAG(QXArchiveInfoStruct, ArchiveInfo)
QX_RECORD_TAG(QXAuditInfoStruct, AuditInfo)
QX_RECORD_TAG(QXCompoundSchema, CompoundSchema)
QX_RECORD_TAG(QXFieldMappingStruct, FieldMapping)
QX_RECORD_TAG(QXFieldLimitStruct, FieldLimit)
QX_RECORD_TAG(QXDisplayInstanceList, DisplayInstanceList)
QX_RECORD_TAG(QXCharMenuStruct, CharMenu)
QX_RECORD_TAG(QXCharMenuSSStruct, ServerSideMenu)
QX_RECORD_TAG(QXWorkflowConnectStruct, WorkflowConnect)
QX_RECORD_TAG(QXFilterActionList, FilterActionList)
QX_RECORD_TAG(QXActiveLinkActionList, ActiveLinkActionList)
QX_RECORD_TAG(QXEscalationTmStruct, EscalationTime)
QX_RECORD_TAG(QXContainerOwnerObjList, ContainerOwnerList)
QX_RECORD_TAG(QXReferenceList, ReferenceList)
QX_RECORD_TAG(QXServerInfoList, ServerInfoList)
QX_RECORD_TAG(QXFullTextInfoList, FullTextInfoList)
QX_RECORD_TAG(QXSignalList, SignalList)
QX_RECORD_TAG(QXStructItemList, StructItemList)
QX_RECORD_TAG(QXWorkflowLockStruct, WorkflowLock)
QX_RECORD_TAG(QXLocalizedRequestStruct, LocalizedRequest)
QX_RECORD_TAG(QXLocalizedRequestList, LocalizedRequestList)
QX_RECORD_TAG(QXDiaryList, DiaryList)
QX_RECORD_TAG(QXStatusHistoryList, StatusHistoryList)
QX_RECORD_TAG(QXAssignStruct, Assignment)
QX_RECORD_TAG(QXLocStruct, Locator)
QX_RECORD_TAG(QXValueStruct, Value)
#undef QX_RECORD_TAG

// One argument of an API call as a command writer sees it: a number, a
// text, a pointer to a number, or a pointer to a record of a known layout.
struct Arg {
  enum class Kind : uint8_t { Absent, Unsigned, Signed, Text, NumberPointer, Record };
  Kind kind = Kind::Absent;
  RecordTag tag = RecordTag::None;
  union {
    uint32_t u;
    int32_t d;
    const char *text;
    const uint32_t *number;
    const void *record;
  };

  Arg() : record(nullptr) {}
  Arg(std::nullptr_t) : record(nullptr) {}
  Arg(uint32_t v) : kind(Kind::Unsigned), u(v) {}
  Arg(int32_t v) : kind(Kind::Signed), d(v) {}
  Arg(const char *t) : kind(Kind::Text), text(t) {}
  Arg(const uint32_t *p) : kind(Kind::NumberPointer), number(p) {}
  Arg(const int32_t *p) : kind(Kind::NumberPointer), number(reinterpret_cast<const uint32_t *>(p)) {}
  template <typename T>
  Arg(const T *p) : kind(Kind::Record), tag(RecordTagOf<T>::value), record(p) {}

  // A number is always given; a pointer when it is not null.
  bool given() const {
    switch (kind) {
      case Kind::Absent: return false;
      case Kind::Unsigned:
      case Kind::Signed: return true;
      case Kind::Text: return text != nullptr;
      case Kind::NumberPointer: return number != nullptr;
      case Kind::Record: return record != nullptr;
    }
    return false;
  }
};

// The arguments of one call by their position in the call, the control
// record being position 1: the list given starts at position 2.
struct CallArgs {
  static constexpr int kMaxPosition = 19;
  Arg at[kMaxPosition + 1];
  CallArgs() = default;
  CallArgs(std::initializer_list<Arg> fromSecond) {
    int position = 2;
    for (const Arg &arg : fromSecond)
      if (position <= kMaxPosition) at[position++] = arg;
  }
};

}  // namespace qxapi::recording

// ---- The record frame ------------------------------------------------------

// Formats into the command-record destination of the thread's session.
void RecordCommand(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Starts a command record: the call's name into apiName, the pause record,
// then the head with `headText` as its third line (null: an empty line).
void RecordCommandHead(const char *apiName, const char *code, const char *headText);
// Starts the clock of a call and, with `write`, writes its pause record.
void RecordPause(bool write);
// Ends the clock of a call and writes the timing lines into the result log;
// last in every result record.
void RecordTiming();
// The recording hooks of the two local decoders: the call's name and clock
// only, no command record.
void RecordQXDecodeDiary(const char *encoded);
void RecordQXDecodeStatusHistory(const char *encoded);

// ---- The command writers ---------------------------------------------------

#define QX_COMMAND(call, ...) void Record##call(const qxapi::recording::CallArgs &args);
#include "recording/command_writers.def"
#undef QX_COMMAND

namespace qxapi::recording {

// The rows of the writers' table, for tests that walk every writer.
struct CommandRow {
  const char *call;
  const char *code;
  void (*writer)(const CallArgs &args);
};
const CommandRow *CommandTable(size_t *count);

}  // namespace qxapi::recording

#endif  // QX_API_RECORDING_COMMAND_LOG_H

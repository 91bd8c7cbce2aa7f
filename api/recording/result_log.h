// The result log of call recording: the frame of a result record, the
// labelled lines, and one printer per record type. Every line goes to the
// result log of the calling thread's current session while its recording is
// on; the log is a report for people and is never read back.
//
// A record printer takes a prefix (a text of blanks) that its heading and
// member lines start with; nested records and list items get the prefix
// followed by three blanks, or no prefix once the prefix is long.
#ifndef QX_API_RECORDING_RESULT_LOG_H
#define QX_API_RECORDING_RESULT_LOG_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "qx/api/session.h"
#include "qx/qxrecords.h"

struct QXSessionState;

namespace qxapi {

// ---- Lines ----------------------------------------------------------------

// Formats into the result log of the current session (nothing without one,
// or while its recording is off). Write errors are not checked.
void PrintResultLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "%s %s\n", or the label alone when the text is absent.
void PrintString(const char *label, const char *text);
void PrintInt(const char *label, int32_t number);      // "%s %d\n"
void PrintLong(const char *label, int32_t number);     // "%s %ld\n" of a 32-bit value
void PrintULong(const char *label, uint32_t number);   // "%s %lu\n" of a 32-bit value
void PrintBoolean(const char *label, QXBoolean flag);  // "%s TRUE\n" / "%s FALSE\n"
void PrintReal(const char *label, double number);      // "%s %lf\n"

// A prefix, or a label built from a prefix and a text, on the stack.
class Text {
 public:
  Text(const char *first, const char *second = "");
  operator const char *() const { return text_; }
  const char *c_str() const { return text_; }

 private:
  char text_[320];
};

// The prefix of nested records and list items: `prefix` followed by three
// blanks, or the empty prefix once `prefix` has kLongPrefix characters.
constexpr size_t kLongPrefix = 45;
Text Nested(const char *prefix);

// ---- The frame of a result record ----------------------------------------

void PrintResultsHeader(const char *apiName);  // "\n   %s results\n"
void PrintReturnCode(int32_t code);
void PrintQXStatusList(const QXStatusList *status);

// Results are printed below ERROR, and not when the session's flags ask for
// no result data.
bool ResultsWanted(const QXSessionState *session, int32_t code);

// Writes a whole result record of the current call while recording is on:
// header (the stored call name), return code, `printResults` when
// `ResultsWanted` or `whateverFlags`, status list and timing.
typedef void (*ResultPrinter)(void *context);
void WriteResultRecord(QXSessionState *session, int32_t code, const QXStatusList *status,
                       ResultPrinter printResults, void *context, bool whateverFlags = false);

// ---- Wrapped lists ---------------------------------------------------------

// Prints "label (count)  " and the items separated by ", ", starting a new
// line that begins with `continuation` before an item that would take the
// line beyond 78 characters.
void PrintQXInternalIdList(const char *label, const char *continuation, const QXInternalIdList *list);
void PrintQXNameList(const char *label, const char *continuation, const QXNameList *list);
void PrintQXAccessNameList(const char *label, const char *continuation,
                           const QXAccessNameList *list);
void PrintQXServerNameList(const char *label, const char *continuation,
                           const QXServerNameList *list);
void PrintQXEnumItemList(const char *label, const char *continuation, const QXEnumItemList *list);

// ---- Diary and status-history texts -----------------------------------------

// The decoders the printers call (recorded calls of the current session,
// reached with a null control record). Registered by the local codec calls;
// while none is registered the decoding counts as failed.
struct HistoryDecoders {
  int32_t (*diary)(QXControlStruct *control, const char *text, QXDiaryList *list,
                   QXStatusList *status);
  int32_t (*statusHistory)(QXControlStruct *control, const char *text,
                           QXStatusHistoryList *list, QXStatusList *status);
};
void SetHistoryDecoders(const HistoryDecoders &decoders);

// A diary text decoded and printed under `label`: "%s %u diary entries" and
// its entries, or the failure line and the decoder's status list.
void PrintDiaryText(const char *label, const char *text);
// A status-history text under `label`: "%s %u stat hist items" and its items.
void PrintStatusHistoryText(const char *label, const char *text);
// Already decoded lists under `label`.
void PrintQXDiaryList(const char *label, const QXDiaryList *list);
void PrintQXStatusHistoryList(const char *label, const QXStatusHistoryList *list);

// ---- Record printers -------------------------------------------------------

void PrintQXValueStruct(const char *prefix, const QXValueStruct *value);
void PrintQXValueList(const char *prefix, const QXValueList *list);
void PrintQXValueListList(const QXValueListList *list);
void PrintQXFieldValueList(const char *prefix, const QXFieldValueList *list);
void PrintQXFieldValueListList(const QXFieldValueListList *list);
void PrintQXPropList(const char *prefix, const QXPropList *list);
void PrintQXDisplayInstanceList(const char *prefix, const QXDisplayInstanceList *list);
void PrintQXStatisticsResultList(const char *prefix, const QXStatisticsResultList *list);
void PrintBulkStatusList(const char *prefix, const QXStatusList *list);
void PrintQXSortList(const char *prefix, const QXSortList *list);
void PrintQXContainerOwnerObjList(const char *prefix, const QXContainerOwnerObjList *list);
void PrintQXContainerInfoList(const char *prefix, const QXContainerInfoList *list);
void PrintQXEntryListFieldList(const char *prefix, const QXEntryListFieldList *list);
void PrintQXEntryListList(const QXEntryListList *list);
void PrintQXEntryListFieldValueList(const QXEntryListFieldValueList *list);
void PrintQXIndexList(const char *prefix, const QXIndexList *list);
void PrintQXPermissionList(const char *prefix, const QXPermissionList *list);
void PrintQXGroupInfoList(const QXGroupInfoList *list);
void PrintQXRoleInfoList(const QXRoleInfoList *list);
void PrintQXUserInfoList(const QXUserInfoList *list);
void PrintQXReferenceList(const char *prefix, const QXReferenceList *list);
void PrintQXEntryBlockList(const QXEntryBlockList *list);
void PrintQXBulkEntryReturnList(const QXBulkEntryReturnList *list);
void PrintQXFullTextInfoList(const QXFullTextInfoList *list);

void PrintQXFieldMappingStruct(const char *prefix, const QXFieldMappingStruct *mapping);
void PrintQXCompoundSchema(const char *prefix, const QXCompoundSchema *schema);
void PrintQXArchiveInfoStruct(const char *prefix, const QXArchiveInfoStruct *archive);
void PrintQXAuditInfoStruct(const char *prefix, const QXAuditInfoStruct *audit);
void PrintQXFieldLimitStruct(const char *prefix, const QXFieldLimitStruct *limit);
void PrintQXCharMenuStruct(const char *prefix, const QXCharMenuStruct *menu);

void PrintQXQualifierStruct(const char *prefix, const QXQualifierStruct *qualifier);
void PrintQXFieldValueOrArithStruct(const char *prefix, const QXFieldValueOrArithStruct *operand);
void PrintQXAssignStruct(const char *prefix, const QXAssignStruct *assign);
void PrintQXFieldAssignList(const char *prefix, const QXFieldAssignList *list);
// `word` is "Filter If", "Filter Else", "Escalation If", "If", ...
void PrintQXFilterActionList(const char *prefix, const char *word, const QXFilterActionList *list);
// `word` is "If" or "Else".
void PrintQXActiveLinkActionList(const char *prefix, const char *word,
                                 const QXActiveLinkActionList *list);

// Server information and statistics, with the names of their ids.
void PrintQXServerInfoList(const QXServerInfoList *list);
void PrintQXServerInfoStruct(const QXServerInfoStruct *item);
void PrintServerStatisticsList(const QXServerInfoList *list);
void PrintServerStatistic(const QXServerInfoStruct *item);
// The name of an option or statistic id, or null.
const char *ServerOptionName(uint32_t id);
const char *ServerStatisticName(uint32_t id);
// Options whose values are secrets; their values print masked.
bool IsSecretServerOption(uint32_t id);

// ---- Members by table --------------------------------------------------------

// One labelled member line of a record: the label and where the member sits.
enum class MemberForm : uint8_t { Text, Chars, Int, Long, ULong, Boolean, Real };
struct Member {
  const char *label;
  MemberForm form;
  size_t offset;
  size_t size;
};
template <typename M>
constexpr MemberForm FormOf() {
  using T = M;
  if constexpr (std::is_same_v<T, char *>) return MemberForm::Text;
  else if constexpr (std::is_array_v<T>) return MemberForm::Chars;
  else if constexpr (std::is_same_v<T, QXBoolean>) return MemberForm::Boolean;
  else if constexpr (std::is_same_v<T, double>) return MemberForm::Real;
  else if constexpr (std::is_signed_v<T>) return MemberForm::Long;
  else return MemberForm::ULong;
}
#define QX_MEMBER(Type, member, label)                                                  \
  ::qxapi::Member {                                                                     \
    label, ::qxapi::FormOf<decltype(std::declval<Type>().member)>(), offsetof(Type, member), \
        sizeof(std::declval<Type>().member)                                             \
  }
// A member written with "%d" whatever its signedness.
#define QX_MEMBER_INT(Type, member, label) \
  ::qxapi::Member { label, ::qxapi::MemberForm::Int, offsetof(Type, member), 4 }
// Prints each member of `record` as `prefix` + label + value.
void PrintMembers(const char *prefix, const void *record, std::initializer_list<Member> members);

// ---- Other helpers -------------------------------------------------------------

// An IPv4 address held in a 32-bit word as "%d.%d.%d.%d", least significant
// byte first; `buffer` takes at least 16 bytes.
char *FormatDottedAddress(uint32_t address, char *buffer);

// The name of a code from a table of names by code, or null.
struct CodeName {
  uint32_t code;
  const char *name;
};
const char *NameOf(std::initializer_list<CodeName> names, uint32_t code);
// `label` followed by `name`, or by `undefinedForm` with the code when
// there is no name.
void PrintNamedCode(const char *label, const char *name, const char *undefinedForm, uint32_t code);

// The usable count of a list record, and a walk over its items.
template <typename List>
uint32_t Count(const List *list) {
  return list != nullptr && list->items != nullptr ? list->count : 0;
}
template <typename List, typename Print>
void EachItem(const List *list, Print print) {
  for (uint32_t i = 0; i < Count(list); ++i) print(list->items[i], i);
}

}  // namespace qxapi

// The end of every result record (the command-log side's clock): the
// timing lines and, with one log file, an empty line.
void RecordTiming();

// RecordEarlyResult(session, code, status): while recording is on, the result
// record of a call that prints no records; returns `code`.
int32_t RecordEarlyResult(QXSessionState *session, int32_t code, const QXStatusList *status);

// An SQL command as the logs show it: a command that carries a password
// block ("+", the block, the statement) is shown as "+****" alone, since the
// block's length depends on the server it was made for.
inline const char *LoggedSqlCommand(const char *command) {
  return command != nullptr && command[0] == '+' ? "+****" : command;
}

#endif

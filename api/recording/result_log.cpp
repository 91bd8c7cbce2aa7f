// The frame of a result record, its labelled lines and wrapped lists.
#include "recording/result_log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qx/qxfree.h"
#include "session/session_state.h"

namespace qxapi {

namespace {

// Items wrap once the line would pass this many characters, counting the label, the count and any
// continuation already on the line. For example, a 70-character line plus a 9-character item gives
// 79, which is over 78, so the item starts a new line.
constexpr size_t kWrapColumn = 78;
// A bit of the session's logging flags. When it is set, ResultsWanted drops the results section,
// while the header, return code and status list still print.
constexpr int32_t kNoResultData = 0x20;

// Null when there is no session or its recording is off. Every writer here checks this before it
// writes.
FILE *ResultFile() {
  QXSessionState *session = CurrentSession();
  if (session == nullptr || !session->recordingOn) return nullptr;
  return session->resultLog;
}

// Used by WrappedLine, which builds its lines itself and passes an explicit length. The hold is
// taken before the check, as in PrintResultLine.
void Write(const char *bytes, size_t length) {
  RecordingHold hold(CurrentSession());
  if (FILE *file = ResultFile()) std::fwrite(bytes, 1, length, file);
}

// Null for any other type, which PrintQXStatusList prints as "<unknown type = n>".
const char *MessageTypeName(uint32_t type) {
  return NameOf({{QX_MSG_NOTE, "NOTE"}, {QX_MSG_WARNING, "WARNING"}, {QX_MSG_ERROR, "ERROR"}},
                type);
}

// A line of a wrapped list under construction.
class WrappedLine {
 public:
  // A null continuation counts as empty, so wrapped lines then start at column zero.
  WrappedLine(const char *label, const char *continuation, uint32_t count)
      : continuation_(continuation != nullptr ? continuation : "") {
    // The two trailing blanks mean the buffer ends in a blank before the first Add. For example,
    // label "Ids" with count 3 gives "Ids (3)  ", which is 9 characters.
    int n = std::snprintf(line_, sizeof line_, "%s (%u)  ", label, count);
    // snprintf returns the untruncated length, or a negative value on error. Clamping keeps
    // length_ inside the buffer.
    length_ = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line_ - 1);
  }
  void Add(const char *item, bool last) {
    // The line always ends with a blank here (after the count or after a
    // separator); it becomes the line feed of a wrapped line.
    size_t itemLength = std::strlen(item);
    // Only whole items move, so an item longer than the column goes after the continuation on its
    // own line and passes column 78.
    if (length_ + itemLength > kWrapColumn) {
      // The trailing blank, after the heading or after ", ", becomes the line feed, so flushed
      // lines carry no trailing blank.
      line_[length_ - 1] = '\n';
      Write(line_, length_);
      length_ = 0;
      Append(continuation_, std::strlen(continuation_));
    }
    Append(item, itemLength);
    if (!last) Append(", ", 2);
  }
  // Call once, after the last Add: the final line is written only here. With zero items the output
  // is the heading, its two blanks and a line feed.
  void End() {
    Append("\n", 1);
    Write(line_, length_);
  }

 private:
  // Copies at most the room left, keeping one byte spare, and drops the rest. The buffer is never
  // NUL-terminated because Write takes a length.
  void Append(const char *text, size_t n) {
    n = std::min(n, sizeof line_ - 1 - length_);
    std::memcpy(line_ + length_, text, n);
    length_ += n;
  }
  // Borrowed: the caller's string must outlive the WrappedLine.
  const char *continuation_;
  char line_[1024];
  size_t length_ = 0;
};

// List needs `items` and `count`. `format` renders one item into a bounded buffer.
template <typename List, typename Format>
void PrintWrapped(const char *label, const char *continuation, const List *list, Format format) {
  // A null list or a null item array prints as count zero, the same rule as Count in the header.
  uint32_t count = list != nullptr && list->items != nullptr ? list->count : 0;
  WrappedLine line(label, continuation, count);
  char item[320];
  for (uint32_t i = 0; i < count; ++i) {
    format(list->items[i], item, sizeof item);
    // i + 1 == count marks the final item, so no separator follows it.
    line.Add(item, i + 1 == count);
  }
  line.End();
}

// Names are fixed-size arrays that may lack a terminator. strnlen bounds the read to the array
// size.
void CopyName(const char *name, size_t size, char *out, size_t room) {
  std::snprintf(out, room, "%.*s", static_cast<int>(strnlen(name, size)), name);
}

// Registered once by the local codec calls, read by any recording thread.
std::atomic<decltype(HistoryDecoders::diary)> gDiaryDecoder{nullptr};
// Both stay null until SetHistoryDecoders runs. The release stores pair with the acquire loads in
// PrintDiaryText and PrintStatusHistoryText.
std::atomic<decltype(HistoryDecoders::statusHistory)> gHistoryDecoder{nullptr};

// The leading blanks of a label.
size_t LeadingBlanks(const char *label) { return std::strspn(label, " "); }

// `n` blanks, or none when n reaches 50.
Text Indent(size_t n) {
  // Zero-filled so the blanks end in a terminator. Labels with 50 or more leading blanks get no
  // indent rather than a clipped one.
  char blanks[64] = {};
  if (n < 50) std::memset(blanks, ' ', n);
  return Text(blanks);
}

// Runs an inner recorded call and puts the outer call's name back after it,
// so that the outer result record names the outer call.
template <typename Call>
int32_t InnerCall(Call call) {
  // With no session, the name is neither saved nor restored.
  QXSessionState *session = CurrentSession();
  RecordingHold hold(session);
  // The whole field is copied, so the restore brings back exactly the bytes that were there before
  // the inner call.
  char saved[sizeof session->apiName] = {};
  if (session != nullptr) std::memcpy(saved, session->apiName, sizeof saved);
  int32_t code = call();
  if (session != nullptr) std::memcpy(session->apiName, saved, sizeof saved);
  return code;
}

// Printed when the decoder is missing or returns ERROR or worse. The decoder's status list follows
// it.
void PrintDecodeFailure(const char *label, const char *what, const QXStatusList *status) {
  PrintResultLine("%s   DECODE %s FAILURE\n", label, what);
  PrintQXStatusList(status);
}

}  // namespace

// Every line of the log passes through here, except the raw writes of wrapped lists.
void PrintResultLine(const char *format, ...) {
  RecordingHold hold(CurrentSession());
  FILE *file = ResultFile();
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
}

void PrintString(const char *label, const char *text) {
  if (text == nullptr) PrintResultLine("%s\n", label);
  else PrintResultLine("%s %s\n", label, text);
}
void PrintInt(const char *label, int32_t number) { PrintResultLine("%s %d\n", label, number); }
void PrintLong(const char *label, int32_t number) { PrintResultLine("%s %d\n", label, number); }
void PrintULong(const char *label, uint32_t number) { PrintResultLine("%s %u\n", label, number); }
void PrintBoolean(const char *label, QXBoolean flag) {
  PrintResultLine("%s %s\n", label, flag ? "TRUE" : "FALSE");
}
void PrintReal(const char *label, double number) { PrintResultLine("%s %lf\n", label, number); }

// A null part counts as empty. The result is cut to 319 characters.
Text::Text(const char *first, const char *second) {
  std::snprintf(text_, sizeof text_, "%s%s", first != nullptr ? first : "",
                second != nullptr ? second : "");
}

// At kLongPrefix characters or more, nesting restarts at no prefix. For example, a 42-blank prefix
// gives 45 blanks, and at the next level that 45-blank prefix gives "".
Text Nested(const char *prefix) {
  if (prefix == nullptr || std::strlen(prefix) >= kLongPrefix) return Text("");
  return Text(prefix, "   ");
}

// A linear scan: the first matching entry wins, and an unknown code gives null.
const char *NameOf(std::initializer_list<CodeName> names, uint32_t code) {
  for (const CodeName &entry : names)
    if (entry.code == code) return entry.name;
  return nullptr;
}

void PrintNamedCode(const char *label, const char *name, const char *undefinedForm, uint32_t code) {
  if (name != nullptr) {
    PrintResultLine("%s%s\n", label, name);
    return;
  }
  char undefined[96];
  // `undefinedForm` must take one unsigned argument. Its output is cut to 95 characters.
  std::snprintf(undefined, sizeof undefined, undefinedForm, code);
  PrintResultLine("%s%s\n", label, undefined);
}

void PrintResultsHeader(const char *apiName) {
  PrintResultLine("\n   %s results\n", apiName != nullptr ? apiName : "");
}

void PrintReturnCode(int32_t code) {
  // Codes 0 to 4 have names. A negative code becomes a large unsigned value and prints as
  // "<unknown return>".
  const char *name = NameOf({{0, "OK"}, {1, "WARNING"}, {2, "ERROR"}, {3, "FATAL"}, {4, "BAD STATUS"}},
                            static_cast<uint32_t>(code));
  PrintResultLine("Return Code: %s\n", name != nullptr ? name : "<unknown return>");
}

void PrintQXStatusList(const QXStatusList *status) {
  uint32_t count = status != nullptr && status->statusList != nullptr ? status->numItems : 0;
  PrintResultLine("Status List: %u items\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    const QXStatusStruct &entry = status->statusList[i];
    PrintResultLine("Status Struct:\n");
    if (const char *name = MessageTypeName(entry.messageType))
      PrintResultLine("   Message type: %s\n", name);
    else
      PrintResultLine("   Message type: <unknown type = %u>\n", entry.messageType);
    PrintLong("   Message number:", entry.messageNum);
    PrintString("   Message:", entry.messageText);
    PrintString("   Appended:", entry.appendedText);
  }
}

bool ResultsWanted(const QXSessionState *session, int32_t code) {
  // The session must not be null. Codes at or above QX_RETURN_ERROR never get results, whatever
  // the flags.
  return code < QX_RETURN_ERROR && (session->loggingFlags & kNoResultData) == 0;
}

void WriteResultRecord(QXSessionState *session, int32_t code, const QXStatusList *status,
                       ResultPrinter printResults, void *context, bool whateverFlags) {
  if (session == nullptr) return;
  // The whole record at once, as the command writers do.
  RecordingHold hold(session);
  if (!session->recordingOn) return;
  PrintResultsHeader(session->apiName);
  PrintReturnCode(code);
  // whateverFlags forces the results past both the code test and the no-result-data flag. A null
  // printer skips the section.
  if (printResults != nullptr && (whateverFlags || ResultsWanted(session, code)))
    printResults(context);
  PrintQXStatusList(status);
  RecordTiming();
}

void PrintQXInternalIdList(const char *label, const char *continuation,
                           const QXInternalIdList *list) {
  PrintWrapped(label, continuation, list, [](QXInternalId id, char *out, size_t room) {
    std::snprintf(out, room, "%u", id);
  });
}

void PrintQXNameList(const char *label, const char *continuation, const QXNameList *list) {
  PrintWrapped(label, continuation, list, [](const QXName &name, char *out, size_t room) {
    CopyName(name, sizeof name, out, room);
  });
}

void PrintQXAccessNameList(const char *label, const char *continuation,
                           const QXAccessNameList *list) {
  PrintWrapped(label, continuation, list, [](const QXName &name, char *out, size_t room) {
    CopyName(name, sizeof name, out, room);
  });
}

void PrintQXServerNameList(const char *label, const char *continuation,
                           const QXServerNameList *list) {
  PrintWrapped(label, continuation, list, [](const QXServerName &name, char *out, size_t room) {
    CopyName(name, sizeof name, out, room);
  });
}

void PrintQXEnumItemList(const char *label, const char *continuation, const QXEnumItemList *list) {
  PrintWrapped(label, continuation, list, [](const QXEnumItemStruct &item, char *out, size_t room) {
    std::snprintf(out, room, "%.*s (%u)", static_cast<int>(strnlen(item.itemName, sizeof item.itemName)),
                  item.itemName, item.itemNumber);
  });
}

// A null member unregisters that decoder.
void SetHistoryDecoders(const HistoryDecoders &decoders) {
  gDiaryDecoder.store(decoders.diary, std::memory_order_release);
  gHistoryDecoder.store(decoders.statusHistory, std::memory_order_release);
}

void PrintQXDiaryList(const char *label, const QXDiaryList *list) {
  uint32_t count = list != nullptr && list->items != nullptr ? list->count : 0;
  PrintResultLine("%s %u diary entries\n", label, count);
  size_t lead = LeadingBlanks(label);
  // Entries indent three blanks past the label's own leading blanks, and their text six.
  Text entryIndent = Indent(lead + 3), textIndent = Indent(lead + 6);
  for (uint32_t i = 0; i < count; ++i) {
    const QXDiaryStruct &entry = list->items[i];
    PrintResultLine("%s %d   %.*s\n", entryIndent.c_str(), entry.timestamp,
                    static_cast<int>(strnlen(entry.user, sizeof entry.user)), entry.user);
    if (entry.text != nullptr) PrintResultLine("%s %s\n", textIndent.c_str(), entry.text);
    else PrintResultLine("%s\n", textIndent.c_str());
  }
}

void PrintQXStatusHistoryList(const char *label, const QXStatusHistoryList *list) {
  uint32_t count = list != nullptr && list->items != nullptr ? list->count : 0;
  PrintResultLine("%s %u stat hist items\n", label, count);
  Text indent = Indent(LeadingBlanks(label) + 3);
  for (uint32_t i = 0; i < count; ++i) {
    const QXStatusHistoryStruct &item = list->items[i];
    // An item with an empty user prints only its index and a dash.
    if (item.user[0] == '\0')
      PrintResultLine("%s %u - \n", indent.c_str(), i);
    else
      PrintResultLine("%s %u - %d   %.*s\n", indent.c_str(), i, item.timestamp,
                      static_cast<int>(strnlen(item.user, sizeof item.user)), item.user);
  }
}

namespace {

// Decodes `text` with `decoder` as an inner recorded call and prints the
// list under `label`, or the failure line and the decoder's status list.
template <typename List, typename Decoder, typename Print, typename Free>
void PrintDecoded(const char *label, const char *text, Decoder decoder, const char *what, Print print,
                  Free release) {
  // Zero-initialised, so both frees below run on empty records when the decoder is absent.
  List list{};
  QXStatusList status{};
  int32_t code = QX_RETURN_ERROR;
  // The decoder is itself a recorded call, so InnerCall puts the outer call's name back for the
  // outer record.
  if (decoder != nullptr) code = InnerCall([&] { return decoder(nullptr, text, &list, &status); });
  if (code >= QX_RETURN_ERROR) PrintDecodeFailure(label, what, &status);
  else print(label, &list);
  // Both are freed on every path, whether the decode succeeded or failed.
  release(&list, 0);
  FreeQXStatusList(&status, 0);
}

}  // namespace

void PrintDiaryText(const char *label, const char *text) {
  PrintDecoded<QXDiaryList>(label, text, gDiaryDecoder.load(std::memory_order_acquire), "DIARY", PrintQXDiaryList, FreeQXDiaryList);
}

void PrintStatusHistoryText(const char *label, const char *text) {
  PrintDecoded<QXStatusHistoryList>(label, text, gHistoryDecoder.load(std::memory_order_acquire), "STATUS-HISTORY",
                                    PrintQXStatusHistoryList, FreeQXStatusHistoryList);
}

void PrintMembers(const char *prefix, const void *record, std::initializer_list<Member> members) {
  const auto *base = static_cast<const unsigned char *>(record);
  for (const Member &member : members) {
    Text label(prefix, member.label);
    // Members are read with memcpy at their byte offset, which does not depend on the member's
    // alignment.
    const unsigned char *at = base + member.offset;
    switch (member.form) {
      case MemberForm::Text: {
        const char *text;
        // The record holds a pointer. Its value is copied out, and a null pointer prints the label
        // alone.
        std::memcpy(&text, at, sizeof text);
        PrintString(label, text);
        break;
      }
      case MemberForm::Chars: {
        // Chars may lack a terminator, so member.size bounds the print.
        const char *chars = reinterpret_cast<const char *>(at);
        PrintResultLine("%s %.*s\n", label.c_str(), static_cast<int>(strnlen(chars, member.size)),
                        chars);
        break;
      }
      // A Boolean member is read as a single byte.
      case MemberForm::Boolean: PrintBoolean(label, *at); break;
      case MemberForm::Real: {
        double value;
        std::memcpy(&value, at, sizeof value);
        PrintReal(label, value);
        break;
      }
      // Int, Long and ULong all read four bytes and differ only in the printer they use.
      default: {
        uint32_t word;
        std::memcpy(&word, at, sizeof word);
        if (member.form == MemberForm::ULong) PrintULong(label, word);
        else if (member.form == MemberForm::Int) PrintInt(label, static_cast<int32_t>(word));
        else PrintLong(label, static_cast<int32_t>(word));
      }
    }
  }
}

char *FormatDottedAddress(uint32_t address, char *buffer) {
  std::snprintf(buffer, 16, "%d.%d.%d.%d", static_cast<int>(address & 0xff),
                static_cast<int>(address >> 8 & 0xff), static_cast<int>(address >> 16 & 0xff),
                static_cast<int>(address >> 24 & 0xff));
  return buffer;
}

}  // namespace qxapi

int32_t RecordEarlyResult(QXSessionState *session, int32_t code, const QXStatusList *status) {
  // No printer is passed, so the record has the header, return code, status list and timing only.
  qxapi::WriteResultRecord(session, code, status, nullptr, nullptr);
  return code;
}

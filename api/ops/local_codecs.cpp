// The local codec calls: status-history and diary texts, the compact texts of
// qualifiers and assignments, and the qualification parser. None of them
// binds a connection; each records itself like the server calls do.
#include "ops/local_codecs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ops/validate.h"
#include "qx/api/codecs.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/mbstring.h"
#include "recording/command_log.h"
#include "recording/result_log.h"
#include "recording/result_log_calls.h"
#include "records/keywords.h"
#include "records/qual_text_codec.h"
#include "records/qual_tokens.h"
#include "session/session_state.h"

namespace {

constexpr int32_t kMsgNoOutput = 155;
constexpr char kRecordEnd = '\x03';
constexpr char kPartEnd = '\x04';
constexpr int kUserBytes = 254;       // of a user name inside a record
constexpr size_t kTimeDigits = 10;    // "%lu" of a 32-bit time

int32_t Fail(QXStatusList *status, int32_t number, const char *appended = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended));
}

// The opening of every codec call: no status list gives 4; else the list is
// emptied and the session found (3 without one). The decoders the result
// log's printers run are reached with a null control record and work in the
// thread's current session.
enum class NullControl { NoSession, CurrentSession };
qxapi::SessionRef Open(QXControlStruct *control, QXStatusList *status, int32_t *early,
                       NullControl nullControl = NullControl::NoSession) {
  if (nullControl == NullControl::NoSession || control != nullptr)
    return qxapi::BeginSessionCall(control, status, early);
  if (status == nullptr) {
    *early = QX_RETURN_BAD_STATUS;
    return qxapi::SessionRef();
  }
  FreeQXStatusList(status, 0);
  qxapi::SessionRef session = qxapi::CurrentSessionRef();
  if (session == nullptr) {
    Fail(status, kMsgNoSession);
    *early = QX_RETURN_FATAL;
  }
  return session;
}

// The result of a call that ends before its outputs: the short result
// record while recording.
int32_t Early(QXSessionState *session, int32_t code, QXStatusList *status) {
  return qxapi::RecordingOn(session) ? RecordEarlyResult(session, code, status) : code;
}

// The full result record: its outputs only below ERROR (WriteResultRecord
// decides), then the status list and timing.
template <typename Print>
int32_t Full(QXSessionState *session, int32_t code, QXStatusList *status, Print print) {
  if (qxapi::RecordingOn(session))
    qxapi::WriteResultRecord(session, code, status, [](void *p) { (*static_cast<Print *>(p))(); }, &print);
  return code;
}

int32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 && status->statusList != nullptr
             ? static_cast<int32_t>(status->statusList[0].messageType)
             : QX_RETURN_OK;
}

// ---- status-history and diary texts ------------------------------------------

// The user part of a record: at most 254 bytes of whole characters of the
// `avail` bytes at `user`, into `out` (256 bytes); its length.
size_t CutUser(const char *user, size_t avail, char *out) {
  char whole[kUserBytes + 2];
  size_t n = avail < kUserBytes + 1 ? avail : kUserBytes + 1;
  std::memcpy(whole, user, n);
  whole[n] = '\0';
  std::memset(out, 0, kUserBytes + 2);
  mbstrncpy(out, whole, kUserBytes);
  return std::strlen(out);
}

// The time at the start of a record, as the decimal text "%lu" gave it.
QXTimestamp TimeOf(const char *record) {
  return static_cast<QXTimestamp>(static_cast<uint32_t>(std::strtoull(record, nullptr, 10)));
}

// Writes "time" into `at`; the number of bytes.
size_t PutTime(char *at, QXTimestamp time) {
  char digits[kTimeDigits + 2];
  int n = std::snprintf(digits, sizeof digits, "%u", static_cast<uint32_t>(time));
  std::memcpy(at, digits, static_cast<size_t>(n));
  return static_cast<size_t>(n);
}

// The text of a list: `measure` gives each item's size bound, `write` writes
// it and returns its length. Null when memory runs out.
template <typename List, typename Measure, typename Write>
char *WriteRecords(const List &list, Measure measure, Write write) {
  size_t size = 1;
  for (uint32_t i = 0; i < list.count; ++i) size += measure(list.items[i]);
  auto *text = static_cast<char *>(QXHeapAlloc(size));
  if (text == nullptr) return nullptr;
  size_t at = 0;
  for (uint32_t i = 0; i < list.count; ++i) at += write(text + at, list.items[i]);
  text[at] = '\0';
  return text;
}

size_t StatusHistoryBound(const QXStatusHistoryStruct &item) {
  return kTimeDigits + 1 + strnlen(item.user, sizeof item.user) + 1;
}
size_t PutStatusHistory(char *at, const QXStatusHistoryStruct &item) {
  if (item.user[0] == '\0') {
    *at = kRecordEnd;
    return 1;
  }
  char user[kUserBytes + 2];
  size_t userLen = CutUser(item.user, strnlen(item.user, sizeof item.user), user);
  size_t n = PutTime(at, item.timestamp);
  at[n++] = kPartEnd;
  std::memcpy(at + n, user, userLen);
  n += userLen;
  at[n++] = kRecordEnd;
  return n;
}

size_t DiaryBound(const QXDiaryStruct &entry) {
  return kTimeDigits + 1 + strnlen(entry.user, sizeof entry.user) + 1 +
         (entry.text != nullptr ? std::strlen(entry.text) : 0) + 1;
}
size_t PutDiary(char *at, const QXDiaryStruct &entry) {
  char user[kUserBytes + 2];
  size_t userLen = CutUser(entry.user, strnlen(entry.user, sizeof entry.user), user);
  size_t n = PutTime(at, entry.timestamp);
  at[n++] = kPartEnd;
  std::memcpy(at + n, user, userLen);
  n += userLen;
  at[n++] = kPartEnd;
  if (entry.text != nullptr) {
    size_t textLen = std::strlen(entry.text);
    std::memcpy(at + n, entry.text, textLen);
    n += textLen;
  }
  at[n++] = kRecordEnd;
  return n;
}

// The two encoders: list to text.
template <typename List, void (*Recorder)(const qxapi::recording::CallArgs &), typename Measure,
          typename Write, typename Print>
int32_t EncodeRecords(QXControlStruct *control, const List *list, char **text, QXStatusList *status,
                      Measure measure, Write write, Print print) {
  if (text != nullptr) *text = nullptr;
  int32_t early = 0;
  qxapi::SessionRef session = Open(control, status, &early);
  if (session == nullptr) return early;
  if (text == nullptr) return Fail(status, kMsgNoOutput);
  if (list == nullptr || list->count == 0 || list->items == nullptr) return QX_RETURN_OK;
  if (qxapi::RecordingOn(session)) Recorder({list});
  *text = WriteRecords(*list, measure, write);
  if (*text == nullptr) return Early(session, Fail(status, kMsgNoMemory), status);
  return Full(session, FirstType(status), status, [&] { print(text); });
}

// One record of a decoded text: its start, its byte 3 and its first byte 4
// (null when it holds none before its byte 3).
struct RecordSpan {
  const char *start;
  const char *end;
  const char *firstPart;
};

// Status history: a record is empty, or holds a byte 4 before its byte 3.
bool NextStatusHistory(const char *at, RecordSpan *span) {
  const char *end = mbstrchr(at, kRecordEnd);
  if (end == nullptr) return false;
  const char *part = end != at ? mbstrchr(at, kPartEnd) : nullptr;
  if (part != nullptr && part > end) part = nullptr;
  if (end != at && part == nullptr) return false;
  *span = {at, end, part};
  return true;
}

// Diary: a byte 4, a further byte 4, then a byte 3.
bool NextDiary(const char *at, RecordSpan *span) {
  const char *part = mbstrchr(at, kPartEnd);
  if (part == nullptr) return false;
  const char *second = mbstrchr(part + 1, kPartEnd);
  if (second == nullptr) return false;
  const char *end = mbstrchr(second + 1, kRecordEnd);
  if (end == nullptr) return false;
  *span = {at, end, part};
  return true;
}

// Fills the item of one record; false when memory runs out.
bool FillStatusHistory(const RecordSpan &span, QXStatusHistoryStruct *item) {
  if (span.firstPart == nullptr) return true;  // an empty record: no user, time 0
  item->timestamp = TimeOf(span.start);
  char user[kUserBytes + 2];
  size_t n = CutUser(span.firstPart + 1, static_cast<size_t>(span.end - span.firstPart - 1), user);
  std::memcpy(item->user, user, n + 1);
  return true;
}

bool FillDiary(const RecordSpan &span, QXDiaryStruct *entry) {
  entry->timestamp = TimeOf(span.start);
  const char *second = mbstrchr(span.firstPart + 1, kPartEnd);
  char user[kUserBytes + 2];
  size_t n = CutUser(span.firstPart + 1, static_cast<size_t>(second - span.firstPart - 1), user);
  std::memcpy(entry->user, user, n + 1);
  size_t textLen = static_cast<size_t>(span.end - second - 1);
  entry->text = static_cast<char *>(QXHeapAlloc(textLen + 1));
  if (entry->text == nullptr) return false;
  std::memcpy(entry->text, second + 1, textLen);
  entry->text[textLen] = '\0';
  return true;
}

// What differs between the two decoders.
template <typename List>
struct DecoderRow {
  void (*hook)(const char *text);
  bool (*next)(const char *at, RecordSpan *span);
  bool (*fill)(const RecordSpan &span, decltype(List::items) item);
  void (*release)(List *list, QXBoolean freeStruct);
  void (*print)(const List *list);
  int32_t malformed;
};

const DecoderRow<QXStatusHistoryList> kStatusHistoryRow = {
    RecordQXDecodeStatusHistory, NextStatusHistory, FillStatusHistory, FreeQXStatusHistoryList,
    qxapi::PrintResultsQXDecodeStatusHistory, kMsgBadStatusHistoryText};
const DecoderRow<QXDiaryList> kDiaryRow = {RecordQXDecodeDiary, NextDiary, FillDiary, FreeQXDiaryList,
                                           qxapi::PrintResultsQXDecodeDiary, kMsgBadDiaryText};

// The two decoders: a counting pass that refuses a malformed text before
// anything is allocated, then one item per record.
template <typename List>
int32_t DecodeRecords(const DecoderRow<List> &row, QXControlStruct *control, const char *text, List *list,
                      QXStatusList *status, NullControl nullControl) {
  if (list != nullptr) *list = List{};
  int32_t early = 0;
  qxapi::SessionRef session = Open(control, status, &early, nullControl);
  if (session == nullptr) return early;
  if (list == nullptr) return Fail(status, kMsgNoOutput);
  if (text == nullptr || *text == '\0') return QX_RETURN_OK;
  if (qxapi::RecordingOn(session)) row.hook(text);

  uint32_t count = 0;
  RecordSpan span{};
  for (const char *at = text; *at != '\0'; at = span.end + 1) {
    if (!row.next(at, &span)) return Early(session, Fail(status, row.malformed), status);
    ++count;
  }
  using Item = std::remove_pointer_t<decltype(List::items)>;
  auto *items = static_cast<Item *>(QXHeapCalloc(count, sizeof(Item)));
  if (items == nullptr) return Early(session, Fail(status, kMsgNoMemory), status);
  *list = List{count, items};
  uint32_t i = 0;
  for (const char *at = text; *at != '\0' && i < count; at = span.end + 1, ++i) {
    row.next(at, &span);
    if (!row.fill(span, &items[i])) {
      row.release(list, 0);
      *list = List{};
      return Early(session, Fail(status, kMsgNoMemory), status);
    }
  }
  return Full(session, FirstType(status), status, [&] { row.print(list); });
}

// The decoders the result log's printers call, in the current session.
int32_t DiaryForPrinter(QXControlStruct *control, const char *text, QXDiaryList *list, QXStatusList *status) {
  return DecodeRecords(kDiaryRow, control, text, list, status, NullControl::CurrentSession);
}
int32_t StatusHistoryForPrinter(QXControlStruct *control, const char *text, QXStatusHistoryList *list,
                                QXStatusList *status) {
  return DecodeRecords(kStatusHistoryRow, control, text, list, status, NullControl::CurrentSession);
}

// ---- compact texts of qualifiers and assignments --------------------------------

// The codec character set of the session for one call, put back when the
// call ends; -2 stands for the session's server character set.
class CodecCharsetForCall {
 public:
  CodecCharsetForCall(QXSessionState *session, CharsetCode charset)
      : session_(session),
        previous_(session->codecCharset),
        scope_(charset == QX_CODEC_SERVER_CHARSET ? session->wire.serverCharset : charset) {
    session->codecCharset = qx::qual::CodecCharset();
  }
  ~CodecCharsetForCall() { session_->codecCharset = previous_; }
  CodecCharsetForCall(const CodecCharsetForCall &) = delete;
  CodecCharsetForCall &operator=(const CodecCharsetForCall &) = delete;

 private:
  QXSessionState *session_;
  int32_t previous_;
  qx::qual::CodecCharsetScope scope_;
};

// Lengths cannot be counted in a character set that is not converted (or
// not known): such a codec set is refused before any text is read or written.
constexpr int32_t kMsgUnknownCharset = 8853;
bool CodecCharsetRefused(const QXSessionState *session, CharsetCode charset) {
  return !qx::qual::CodecCharsetCountable(charset == QX_CODEC_SERVER_CHARSET ? session->wire.serverCharset
                                                                             : charset);
}

// A codec error: its number with the codec's detail text.
int32_t CodecFailure(QXStatusList *status, int32_t number) {
  return Fail(status, number, qx::qual::CodecDetail().c_str());
}

struct QualifierCodec {
  using Record = QXQualifierStruct;
  static bool Empty(const Record *r) { return r == nullptr || r->operation == 0; }
  static void Clear(Record *r) { r->operation = 0; }
  static int32_t Check(Record *r, QXStatusList *s) { return CheckQualifier(r, true, s); }
  static void RecordEncode(Record *r) { RecordQXEncodeQXQualifierStruct({r}); }
  static void RecordDecode(const char *t) { RecordQXDecodeQXQualifierStruct({t}); }
  static int32_t Encode(const Record *r, char **out) { return qx::qual::EncodeQualifierText(r, out); }
  static void PrintText(char *const *t) { qxapi::PrintResultsQXEncodeQXQualifierStruct(t); }
  static void PrintRecord(const Record *r) { qxapi::PrintResultsQXDecodeQXQualifierStruct(r); }
  // A qualifier must use the whole text: more text after its last item is
  // a warning with the offset of the last character used.
  static int32_t Decode(const char *text, Record *r, QXStatusList *status) {
    const char *cursor = text;
    int32_t rc = qx::qual::DecodeQualifierText(&cursor, r);
    if (rc != 0) return CodecFailure(status, rc);
    if (cursor == text) return QX_RETURN_OK;
    char last = cursor[-1];
    if (last == '\0' || (last == '\\' && *cursor == '\0')) return QX_RETURN_OK;
    char offset[16];
    std::snprintf(offset, sizeof offset, "%d", static_cast<int>(cursor - 1 - text));
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgTextLeftOver, offset));
  }
};

struct AssignCodec {
  using Record = QXAssignStruct;
  static bool Empty(const Record *r) { return r == nullptr || r->assignType == 0; }
  static void Clear(Record *r) { r->assignType = 0; }
  static int32_t Check(Record *r, QXStatusList *s) { return CheckAssign(r, s); }
  static void RecordEncode(Record *r) { RecordQXEncodeQXAssignStruct({r}); }
  static void RecordDecode(const char *t) { RecordQXDecodeQXAssignStruct({t}); }
  static int32_t Encode(const Record *r, char **out) { return qx::qual::EncodeAssignText(r, out); }
  static void PrintText(char *const *t) { qxapi::PrintResultsQXEncodeQXAssignStruct(t); }
  static void PrintRecord(const Record *r) { qxapi::PrintResultsQXDecodeQXAssignStruct(r); }
  // Left-over text is not looked at; a failed decode leaves the record
  // empty (the codec frees what it built).
  static int32_t Decode(const char *text, Record *r, QXStatusList *status) {
    const char *cursor = text;
    int32_t rc = qx::qual::DecodeAssignText(&cursor, r);
    if (rc == 0) return QX_RETURN_OK;
    FreeQXAssignStruct(r, 0);
    Clear(r);
    return CodecFailure(status, rc);
  }
};

template <typename Codec>
int32_t EncodeCompact(QXControlStruct *control, CharsetCode charset, typename Codec::Record *record, char **text,
                      QXStatusList *status) {
  if (text != nullptr) *text = nullptr;
  qx::qual::ClearCodecDetail();
  int32_t early = 0;
  qxapi::SessionRef session = Open(control, status, &early);
  if (session == nullptr) return early;
  if (text == nullptr) return Fail(status, kMsgNoOutput);
  if (Codec::Empty(record)) return QX_RETURN_OK;
  if (CodecCharsetRefused(session, charset)) return Fail(status, kMsgUnknownCharset);
  int32_t checked = Codec::Check(record, status);
  if (checked >= QX_RETURN_ERROR) return checked;
  if (qxapi::RecordingOn(session)) Codec::RecordEncode(record);
  int32_t code;
  {
    CodecCharsetForCall forCall(session, charset);
    int32_t rc = Codec::Encode(record, text);
    code = rc != 0 ? CodecFailure(status, rc) : FirstType(status);
  }
  return Full(session, code, status, [&] { Codec::PrintText(text); });
}

template <typename Codec>
int32_t DecodeCompact(QXControlStruct *control, CharsetCode charset, const char *text,
                      typename Codec::Record *record, QXStatusList *status) {
  if (record != nullptr) Codec::Clear(record);
  qx::qual::ClearCodecDetail();
  int32_t early = 0;
  qxapi::SessionRef session = Open(control, status, &early);
  if (session == nullptr) return early;
  if (record == nullptr) return Fail(status, kMsgNoOutput);
  if (text == nullptr || *text == '\0') return QX_RETURN_OK;
  if (CodecCharsetRefused(session, charset)) return Fail(status, kMsgUnknownCharset);
  if (qxapi::RecordingOn(session)) Codec::RecordDecode(text);
  int32_t code;
  {
    CodecCharsetForCall forCall(session, charset);
    code = Codec::Decode(text, record, status);
  }
  return Full(session, code, status, [&] { Codec::PrintRecord(record); });
}

// ---- the qualification parser ----------------------------------------------------

std::atomic<qx::qual::QualifierFieldCalls *> gFieldCalls{nullptr};

qx::qual::QualifierFieldCalls &FieldCalls() {
  qx::qual::QualifierFieldCalls *calls = gFieldCalls.load(std::memory_order_acquire);
  return calls != nullptr ? *calls : qxapi::ServerQualifierFieldCalls();
}

const char *SkipBlanks(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

struct RegisterHistoryDecoders {
  RegisterHistoryDecoders() { qxapi::SetHistoryDecoders({DiaryForPrinter, StatusHistoryForPrinter}); }
} gRegisterHistoryDecoders;

}  // namespace

namespace qxapi {

void SetQualifierFieldCalls(qx::qual::QualifierFieldCalls *calls) {
  gFieldCalls.store(calls, std::memory_order_release);
}

}  // namespace qxapi

extern "C" {

QX_EXPORT int32_t QXEncodeStatusHistory(QXControlStruct *control, const QXStatusHistoryList *list, char **text,
                                        QXStatusList *status) {
  return EncodeRecords<QXStatusHistoryList, RecordQXEncodeStatusHistory>(
      control, list, text, status, StatusHistoryBound, PutStatusHistory,
      [](char *const *out) { qxapi::PrintResultsQXEncodeStatusHistory(out); });
}

QX_EXPORT int32_t QXDecodeStatusHistory(QXControlStruct *control, const char *text, QXStatusHistoryList *list,
                                        QXStatusList *status) {
  return DecodeRecords(kStatusHistoryRow, control, text, list, status, NullControl::NoSession);
}

QX_EXPORT int32_t QXEncodeDiary(QXControlStruct *control, const QXDiaryList *list, char **text,
                                QXStatusList *status) {
  return EncodeRecords<QXDiaryList, RecordQXEncodeDiary>(
      control, list, text, status, DiaryBound, PutDiary,
      [](char *const *out) { qxapi::PrintResultsQXEncodeDiary(out); });
}

QX_EXPORT int32_t QXDecodeDiary(QXControlStruct *control, const char *text, QXDiaryList *list,
                                QXStatusList *status) {
  return DecodeRecords(kDiaryRow, control, text, list, status, NullControl::NoSession);
}

}  // extern "C"

extern "C" {

QX_EXPORT int32_t QXEncodeQXQualifierStructC(QXControlStruct *control, CharsetCode charset,
                                             QXQualifierStruct *qualifier, char **text, QXStatusList *status) {
  return EncodeCompact<QualifierCodec>(control, charset, qualifier, text, status);
}
QX_EXPORT int32_t QXDecodeQXQualifierStructC(QXControlStruct *control, CharsetCode charset, const char *text,
                                             QXQualifierStruct *qualifier, QXStatusList *status) {
  return DecodeCompact<QualifierCodec>(control, charset, text, qualifier, status);
}
QX_EXPORT int32_t QXEncodeQXAssignStructC(QXControlStruct *control, CharsetCode charset, QXAssignStruct *assign,
                                          char **text, QXStatusList *status) {
  return EncodeCompact<AssignCodec>(control, charset, assign, text, status);
}
QX_EXPORT int32_t QXDecodeQXAssignStructC(QXControlStruct *control, CharsetCode charset, const char *text,
                                          QXAssignStruct *assign, QXStatusList *status) {
  return DecodeCompact<AssignCodec>(control, charset, text, assign, status);
}
QX_EXPORT int32_t QXEncodeQXQualifierStruct(QXControlStruct *control, QXQualifierStruct *qualifier, char **text,
                                            QXStatusList *status) {
  return QXEncodeQXQualifierStructC(control, QX_CODEC_SERVER_CHARSET, qualifier, text, status);
}
QX_EXPORT int32_t QXDecodeQXQualifierStruct(QXControlStruct *control, const char *text,
                                            QXQualifierStruct *qualifier, QXStatusList *status) {
  return QXDecodeQXQualifierStructC(control, QX_CODEC_SERVER_CHARSET, text, qualifier, status);
}
QX_EXPORT int32_t QXEncodeQXAssignStruct(QXControlStruct *control, QXAssignStruct *assign, char **text,
                                         QXStatusList *status) {
  return QXEncodeQXAssignStructC(control, QX_CODEC_SERVER_CHARSET, assign, text, status);
}
QX_EXPORT int32_t QXDecodeQXAssignStruct(QXControlStruct *control, const char *text, QXAssignStruct *assign,
                                         QXStatusList *status) {
  return QXDecodeQXAssignStructC(control, QX_CODEC_SERVER_CHARSET, text, assign, status);
}

}  // extern "C"

extern "C" QX_EXPORT int32_t QXLoadQXQualifierStruct(QXControlStruct *control, const char *form,
                                                     const char *vuiLabel, const char *text,
                                                     QXQualifierStruct *qualifier, QXStatusList *status) {
  if (qualifier != nullptr) qualifier->operation = 0;
  if (vuiLabel == nullptr) vuiLabel = "";
  int32_t early = 0;
  qxapi::SessionRef session = Open(control, status, &early);
  if (session == nullptr) return early;
  int32_t checked = CheckName(form, false, status);
  if (checked >= QX_RETURN_ERROR) return checked;
  if (qualifier == nullptr) return Fail(status, kMsgNoQualifierOutput);
  if (text == nullptr || *SkipBlanks(text) == '\0') return QX_RETURN_OK;
  if (qxapi::RecordingOn(session)) RecordQXLoadQXQualifierStruct({form, vuiLabel, text});

  int32_t loaded = static_cast<int32_t>(qx::kw::LoadKeywordTable(status));
  if (loaded >= QX_RETURN_ERROR) return Early(session, loaded, status);

  // The names the parser and its keyword values read: form, server and the
  // label of the view the field names come from.
  QualifierLoadContext context{};
  mbstrlcpy(context.schema, form, sizeof context.schema);
  mbstrlcpy(context.server, control->server, sizeof context.server);
  qx::qual::QualifierFieldTable table;
  std::string chosenLabel;
  loaded = qx::qual::LoadFieldLookupTable(FieldCalls(), control, form, *vuiLabel != '\0' ? vuiLabel : nullptr,
                                          &chosenLabel, &table, status);
  if (loaded >= QX_RETURN_ERROR) return Early(session, loaded, status);
  mbstrlcpy(context.vuiLabel, chosenLabel.c_str(), sizeof context.vuiLabel);

  const char *start = SkipBlanks(text);
  int32_t position = 0, deferred = 0;
  int32_t parsed =
      qx::qual::LoadQualifierFromText(control, &context, table, start, qualifier, &position, &deferred);
  table.clear();
  if (parsed >= QX_RETURN_ERROR || deferred != 0) {
    // What was built before the error is released: the caller gets an
    // empty qualifier with every failure.
    FreeQXQualifierStruct(qualifier, 0);
    qualifier->operation = 0;
    if (parsed >= QX_RETURN_ERROR)
      Fail(status, parsed, qx::qual::QualifierErrorContext(position, start).c_str());
    else
      Fail(status, deferred);
    return Early(session, QX_RETURN_ERROR, status);
  }
  return Full(session, FirstType(status), status,
              [&] { qxapi::PrintResultsQXLoadQXQualifierStruct(qualifier); });
}

// Bulk entry transactions: the session's queue of entry calls and the calls
// that open and end it.
#include "ops/entry_bulk.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "ops/entry_engine.h"
#include "recording/command_log.h"
#include "recording/result_log.h"
#include "recording/result_log_calls.h"
#include "ops/validate.h"
#include "qx/api/bulk.h"
#include "qx/qxfree.h"
#include "qx/utl/xmlencoding.h"
#include "session/client_identity.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

// Appends an ERROR with `number` and no text, and returns what AppendStatus gives back, which the
// callers pass on as their own result.
int32_t Fail(QXStatusList *status, int32_t number) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
}

// ---- owned members of a queued request ---------------------------------------
// A queued request starts as a copy of the call's request, whose members
// point into the caller's and the call's memory; Own replaces one member by
// the queue's own copy (emptying it when that fails), Drop frees it.

int32_t Own(WireControlRecord &control) {
  // The shallow copy keeps the borrowed pointers readable while CopyWireControlRecord overwrites
  // `control`; on failure that function has already freed what it copied, so the member owns
  // nothing.
  WireControlRecord source = control;
  return CopyWireControlRecord(&control, &source);
}
int32_t Own(char *&text) {
  if (text == nullptr) return 0;
  // On failure the borrowed pointer is replaced by null, so Drop later frees nothing that the
  // caller owns.
  text = strdup(text);
  return text != nullptr ? 0 : kMsgNoMemory;
}
int32_t Own(QXEntryIdList &list) {
  // The member is emptied before copying, so a failed copy leaves an empty list rather than the
  // borrowed one, which Drop would otherwise free.
  QXEntryIdList source = list;
  list = QXEntryIdList{};
  return CopyQXEntryIdList(&list, &source) != 0 ? kMsgNoMemory : 0;
}
int32_t Own(QXFieldValueList &list) {
  QXFieldValueList source = list;
  list = QXFieldValueList{};
  return CopyQXFieldValueList(&list, &source) != 0 ? kMsgNoMemory : 0;
}
// Clear is applied to members after the first failure: they still point into the caller's memory,
// so they are nulled rather than dropped.
void Clear(WireControlRecord &control) { control = WireControlRecord{}; }
void Clear(char *&text) { text = nullptr; }
void Clear(QXEntryIdList &list) { list = QXEntryIdList{}; }
void Clear(QXFieldValueList &list) { list = QXFieldValueList{}; }
void Drop(WireControlRecord &control) { FreeWireControlRecordCopy(&control); }
void Drop(char *&text) {
  std::free(text);
  text = nullptr;
}
void Drop(QXEntryIdList &list) { FreeQXEntryIdList(&list, 0); }
void Drop(QXFieldValueList &list) { FreeQXFieldValueList(&list, 0); }

// The owned members of each request, in order.
template <typename F>
void ForOwned(CreateEntryArgs &a, F f) { f(a.control); f(a.form); f(a.values); }
template <typename F>
void ForOwned(SetEntryArgs &a, F f) { f(a.control); f(a.form); f(a.id); f(a.values); }
template <typename F>
void ForOwned(DeleteEntryArgs &a, F f) { f(a.control); f(a.form); f(a.id); }
template <typename F>
void ForOwned(MergeEntryArgs &a, F f) { f(a.control); f(a.form); f(a.values); }
// Every text of an XML request is owned; a null one stays null in Own, and Drop then frees
// nothing.
template <size_t N, typename F>
void ForOwned(XMLTextArgs<N> &a, F f) {
  f(a.control);
  for (char *&text : a.texts) f(text);
}

template <typename Args>
void DropArgs(BulkEntryCallArm *arm) {
  // The arm is viewed as `Args`, the request type that kCallKinds pairs with the queued call's
  // type.
  ForOwned(*reinterpret_cast<Args *>(arm), [](auto &member) { Drop(member); });
}

// Copies `request` into the arm; on failure nothing is held and the error
// number is returned.
template <typename Args>
int32_t CopyArgs(BulkEntryCallArm *arm, const void *request) {
  // The struct copy brings borrowed pointers along; the ForOwned pass below replaces each one with
  // an owned copy.
  Args &to = *reinterpret_cast<Args *>(arm);
  to = *static_cast<const Args *>(request);
  int32_t error = 0;
  // Members are visited in ForOwned order. For example, with a SetEntryArgs whose form copy fails:
  // control is owned, form becomes null with error 154, and id and values are cleared; DropArgs
  // then frees only the control copy.
  ForOwned(to, [&error](auto &member) {
    if (error == 0)
      error = Own(member);
    else
      Clear(member);
  });
  if (error != 0) DropArgs<Args>(arm);
  return error;
}

// Binds a bulk call type to the functions that copy its request into a queue arm and free it
// again.
struct CallKind {
  uint32_t type;
  int32_t (*copy)(BulkEntryCallArm *, const void *);
  void (*drop)(BulkEntryCallArm *);
};
template <uint32_t Type, typename Args>
constexpr CallKind Kind() {
  return {Type, CopyArgs<Args>, DropArgs<Args>};
}
// A call type missing from this table makes KindOf return null; QueueBulkCall then refuses the
// call, and ReleaseBulkQueue only frees the node.
constexpr CallKind kCallKinds[] = {
    Kind<kBulkCreate, CreateEntryArgs>(),       Kind<kBulkSet, SetEntryArgs>(),
    Kind<kBulkDelete, DeleteEntryArgs>(),       Kind<kBulkMerge, MergeEntryArgs>(),
    Kind<kBulkXMLCreate, XMLEntryArgs>(),       Kind<kBulkXMLSet, XMLSetEntryArgs>(),
    Kind<kBulkXMLDelete, XMLDeleteEntryArgs>(),
};

const CallKind *KindOf(uint32_t type) {
  for (const CallKind &kind : kCallKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

// ---- the end of a transaction ------------------------------------------------

// Moves one per-call reply into the caller's record: the type and, by type,
// the entry id, the output document (in the client's character set's
// declared encoding) and the status list.
void MoveResult(BulkEntryResult &from, QXBulkEntryReturn *to, CharsetCode clientCharset) {
  to->callType = from.callType;
  switch (from.callType) {
    case kBulkCreate:
    case kBulkMerge: {
      EntryIdResult &r = from.u.entryId;
      // The id is copied at the reply's full size, and its last byte is forced to NUL so the
      // caller's id always ends within the array.
      std::memcpy(to->u.entryIdReturn.entryId, r.id, sizeof r.id);
      to->u.entryIdReturn.entryId[sizeof r.id - 1] = '\0';
      to->u.entryIdReturn.callStatus = r.status;
      // Each moved member is zeroed in the reply, so FreeResults frees only what was not handed to
      // the caller.
      r.status = QXStatusList{};
      break;
    }
    case kBulkXMLCreate:
    case kBulkXMLSet: {
      TextResult &r = from.u.text;
      char *document = r.text.text;
      char *rewritten = nullptr;
      // When mbxmlsetencoding produces a rewritten document, it replaces the original, which is
      // freed here.
      if (document != nullptr) mbxmlsetencoding(document, clientCharset, &rewritten);
      if (rewritten != nullptr) {
        std::free(document);
        document = rewritten;
      }
      to->u.textReturn.text = document;
      to->u.textReturn.callStatus = r.status;
      r.text = QXCountedText{};
      r.status = QXStatusList{};
      break;
    }
    case kBulkSet:
    case kBulkDelete:
    case kBulkXMLDelete:
      to->u.callStatus = from.u.status.status;
      from.u.status.status = QXStatusList{};
      break;
    default:
      break;  // only the type
  }
}

// Frees the per-call replies (what was not moved out) and their array.
void FreeResults(BulkEntryResultList &results) {
  // Each item is freed with the reply's XDR routine; members that MoveResult moved out are already
  // empty.
  for (uint32_t i = 0; i < results.count; ++i)
    qxrpc_xdr_free(nullptr, AsProc(xdr_QXBulkEntryReturn_v12), &results.items[i]);
  std::free(results.items);
  results = BulkEntryResultList{};
}

class EndBulkBody : public EntryBody {
 public:
  // The body of QXEndBulkEntryTransaction. `results` receives one QXBulkEntryReturn per queued
  // call, in queue order.
  EndBulkBody(uint32_t action, QXBulkEntryReturnList *results)
      : action_(action), results_(results) {}
  // Only the request's array is freed: its items are shallow copies of the queued requests, which
  // the queue still owns.
  ~EndBulkBody() override { std::free(args_.calls.items); }
  qxapi::recording::CallArgs RecordedArgs() const override { return {action_}; }
  void PrintResults() override { qxapi::PrintResultsQXEndBulkEntryTransaction(results_); }
  void ClearOutputs() override {
    if (results_ != nullptr) *results_ = QXBulkEntryReturnList{};
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // The check result is kept so that a discard or an empty queue can return it without sending
    // anything.
    checked_ = CheckControlRecord(control, status);
    return checked_;
  }
  bool EndsBeforeBind(QXSessionState *session, QXStatusList *status, int32_t *result) override {
    status_ = status;
    // Without an open transaction, the call fails with 9711.
    if (!session->bulkOpen) {
      *result = Fail(status, kMsgBulkNotOpen);
      return true;
    }
    // A discard, or a send with nothing queued, ends the transaction locally: the queue is freed
    // and the session's open flag is cleared.
    if (action_ == QX_BULK_ENTRY_DISCARD || session->bulkCount == 0) {
      qxapi::ReleaseBulkQueue(session);
      *result = checked_;
      return true;
    }
    // Any other action fails with 9712, and the transaction and its queue stay open.
    if (action_ != QX_BULK_ENTRY_SEND) {
      *result = Fail(status, kMsgBulkBadAction);
      return true;
    }
    return false;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  // The request's array holds the queued requests in queue order; the queue
  // keeps owning what they point to.
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    // The array is sized from bulkCount, and the walk stops at that count even if the list is
    // longer.
    auto *calls = static_cast<BulkEntryCallArgs *>(
        std::calloc(session->bulkCount, sizeof(BulkEntryCallArgs)));
    if (calls == nullptr) return Fail(status, kMsgNoMemory);
    uint32_t count = 0;
    for (BulkEntryCall *queued = session->bulkQueue; queued != nullptr && count < session->bulkCount;
         queued = queued->next)
      calls[count++] = queued->call;
    args_.calls = {count, calls};
    session_ = session;
    return 0;
  }
  // Once the request went out (answered or not) the transaction is over.
  void Release() override {
    // Runs whether or not the server answered, so the queue is freed and the transaction closed
    // after any send attempt.
    std::free(args_.calls.items);
    args_.calls = BulkEntryCallList{};
    if (session_ != nullptr) qxapi::ReleaseBulkQueue(session_);
    session_ = nullptr;
  }
  void HandOver(QXSessionState *session, void *reply) override {
    auto *ended = static_cast<EndBulkEntryTransactionResult *>(reply);
    BulkEntryResultList &replies = ended->results;
    // With no results record or an empty reply, nothing is handed over and the replies are only
    // freed.
    if (results_ != nullptr && replies.count > 0) {
      auto *items = static_cast<QXBulkEntryReturn *>(
          QXHeapCalloc(replies.count, sizeof(QXBulkEntryReturn)));
      // When the caller's array cannot be made, 154 is appended, the reply's own status is freed,
      // and failed_ makes RunEntry end with ERROR.
      if (items == nullptr) {
        Fail(status_, kMsgNoMemory);
        FreeQXStatusList(&ended->status, 0);
        failed_ = true;
      } else {
        for (uint32_t i = 0; i < replies.count; ++i)
          MoveResult(replies.items[i], &items[i], session->wire.clientCharset);
        *results_ = {replies.count, items};
      }
    }
    // Runs on every path, freeing whatever MoveResult left behind in the replies, and their array.
    FreeResults(replies);
  }
  bool HandOverFailed() const override { return failed_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<EndBulkEntryTransactionResult *>(reply)->status;
  }

 private:
  uint32_t action_;
  QXBulkEntryReturnList *results_;
  QXStatusList *status_ = nullptr;
  QXSessionState *session_ = nullptr;
  EndBulkEntryTransactionArgs args_{};
  int32_t checked_ = 0;
  bool failed_ = false;
};

}  // namespace

// Every owned pointer of the target is nulled right after the struct copy, so a partial failure
// frees only what this function allocated. All texts are attempted even after one fails.
int32_t CopyWireControlRecord(WireControlRecord *target, const WireControlRecord *source) {
  *target = *source;
  char *WireControlRecord::*const kTexts[] = {
      &WireControlRecord::user,     &WireControlRecord::password,
      &WireControlRecord::spareText, &WireControlRecord::locale,
      &WireControlRecord::charset,  &WireControlRecord::timeZone,
      &WireControlRecord::customDateFormat, &WireControlRecord::customTimeFormat,
      &WireControlRecord::separators};
  for (auto text : kTexts) target->*text = nullptr;
  target->authenticationBlock.bytes = nullptr;
  target->authenticationBlock.count = 0;
  target->clientProperties = QXPropList{};
  bool copied = true;
  for (auto text : kTexts)
    if (source->*text != nullptr && (target->*text = strdup(source->*text)) == nullptr)
      copied = false;
  const QXByteList &bytes = source->authenticationBlock;
  // Authentication bytes are copied only when all texts were copied; a zero count or null bytes
  // leaves the copy's block empty.
  if (copied && bytes.count != 0 && bytes.bytes != nullptr) {
    target->authenticationBlock.bytes = static_cast<unsigned char *>(std::malloc(bytes.count));
    if (target->authenticationBlock.bytes == nullptr) {
      copied = false;
    } else {
      std::memcpy(target->authenticationBlock.bytes, bytes.bytes, bytes.count);
      target->authenticationBlock.count = bytes.count;
    }
  }
  if (copied && CopyQXPropList(&target->clientProperties, &source->clientProperties) != 0)
    copied = false;
  if (copied) return 0;
  FreeWireControlRecordCopy(target);
  return kMsgNoMemory;
}

void FreeWireControlRecordCopy(WireControlRecord *copy) {
  // The password text and the authentication bytes are wiped before they are freed.
  if (copy->password != nullptr) OPENSSL_cleanse(copy->password, std::strlen(copy->password));
  for (char **text : {&copy->user, &copy->password, &copy->spareText, &copy->locale,
                      &copy->charset, &copy->timeZone, &copy->customDateFormat,
                      &copy->customTimeFormat, &copy->separators}) {
    std::free(*text);
    *text = nullptr;
  }
  if (copy->authenticationBlock.bytes != nullptr)
    OPENSSL_cleanse(copy->authenticationBlock.bytes, copy->authenticationBlock.count);
  std::free(copy->authenticationBlock.bytes);
  copy->authenticationBlock.bytes = nullptr;
  copy->authenticationBlock.count = 0;
  FreeQXPropList(&copy->clientProperties, 0);
}

// An unknown call type and a failed node allocation are both reported as 154.
int32_t QueueBulkCall(QXSessionState *session, QXControlStruct *control, uint32_t callType,
                      void *request, QXStatusList *status) {
  const CallKind *kind = KindOf(callType);
  auto *queued = static_cast<BulkEntryCall *>(std::calloc(1, sizeof(BulkEntryCall)));
  if (kind == nullptr || queued == nullptr) {
    std::free(queued);
    return Fail(status, kMsgNoMemory);
  }
  // The queued control record is the one the call would have sent, client
  // properties included.
  auto *wire = static_cast<WireControlRecord *>(request);
  // When the server's profile asks for client properties, they are added to the caller's request
  // only for the copy and removed again right after it, so the queued control record matches what
  // a direct call would send.
  const QXServerProfile *profile = qxapi::FindServerProfile(session, control->server);
  bool withProps = profile != nullptr && profile->wantsClientProps == 1;
  if (withProps && qxapi::AddClientProps(session, wire, control, status) != QX_RETURN_OK) {
    std::free(queued);
    return QX_RETURN_ERROR;
  }
  queued->call.callType = callType;
  int32_t error = kind->copy(&queued->call.u, request);
  if (withProps) qxapi::FreeClientProps(wire);
  if (error != 0) {
    std::free(queued);
    return Fail(status, error);
  }
  // Appending at the tail keeps the queue in call order, which is the order the transaction's end
  // sends and the order of its results.
  BulkEntryCall **tail = &session->bulkQueue;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = queued;
  ++session->bulkCount;
  return 0;
}

namespace qxapi {

// Frees each queued request through its kind and resets the count and the open flag, so releasing
// the queue also ends the transaction.
void ReleaseBulkQueue(QXSessionState *session) {
  BulkEntryCall *queued = session->bulkQueue;
  while (queued != nullptr) {
    BulkEntryCall *next = queued->next;
    if (const CallKind *kind = KindOf(queued->call.callType)) kind->drop(&queued->call.u);
    std::free(queued);
    queued = next;
  }
  session->bulkQueue = nullptr;
  session->bulkCount = 0;
  session->bulkOpen = 0;
}

}  // namespace qxapi

extern "C" {

QX_EXPORT int32_t QXBeginBulkEntryTransaction(QXControlStruct *control, QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  if (qxapi::RecordingOn(session)) RecordQXBeginBulkEntryTransaction({});
  auto result = [&](int32_t code) {
    return qxapi::RecordingOn(session) ? RecordEarlyResult(session, code, status) : code;
  };
  // A transaction already open is refused with 9710; nesting is not supported.
  if (session->bulkOpen) return result(Fail(status, kMsgBulkAlreadyOpen));
  // Opens an empty queue: from here on, entry calls that name a bulk type are queued instead of
  // sent.
  session->bulkOpen = 1;
  session->bulkCount = 0;
  session->bulkQueue = nullptr;
  return result(QX_RETURN_OK);
}

// Sends or discards the queue through RunEntry; EndBulkBody decides which at its EndsBeforeBind
// step.
QX_EXPORT int32_t QXEndBulkEntryTransaction(QXControlStruct *control, uint32_t action,
                                            QXBulkEntryReturnList *results,
                                            QXStatusList *status) {
  EndBulkBody body(action, results);
  return RunEntry(Entry_QXEndBulkEntryTransaction, control, status, body);
}

}  // extern "C"

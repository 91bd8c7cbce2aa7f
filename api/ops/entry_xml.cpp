// The entry calls made as XML texts: the texts go to the server as they
// are, in parameter order; the one that carries the entry's values is
// enciphered first, and the document that comes back names the client's
// character set in its encoding declaration.
//
// These calls keep the reply's cache id under queue class 0, not the fast
// queue they are sent on: the server hands them out on its administrative
// queue.
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/xml_entry.h"
#include "qx/utl/xmlencoding.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/provider.h"
#include "qxcrypto/text_cipher.h"
#include "rpc/wire_entry_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

// EncryptTextWithKey's mode that puts the digest of the enciphered bytes in
// front of them.
constexpr int32_t kDigestedMode = 1;
constexpr size_t kNotEnciphered = SIZE_MAX;

// What sets the four calls apart, besides their row and texts.
struct XMLCallKind {
  size_t enciphered;  // index of the text enciphered, or kNotEnciphered
  uint32_t bulkType;  // 0: never queued
};
constexpr XMLCallKind kXMLCreate{1, kBulkXMLCreate};
constexpr XMLCallKind kXMLSet{3, kBulkXMLSet};
constexpr XMLCallKind kXMLGet{kNotEnciphered, kBulkNone};
constexpr XMLCallKind kXMLDelete{kNotEnciphered, kBulkXMLDelete};

// One body for the four: N texts in, the server's document back when the
// reply is a TextResult.
template <size_t N, typename Result>
class XMLEntryBody : public EntryBody {
 public:
  XMLEntryBody(const XMLCallKind &kind, const char *const (&texts)[N], char **output)
      : kind_(kind), output_(output) {
    for (size_t i = 0; i < N; ++i) args_.texts[i] = const_cast<char *>(texts[i]);
  }
  ~XMLEntryBody() override { Release(); }
  void ClearOutputs() override {
    if (output_ != nullptr) *output_ = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlRecord(control, status);
  }
  qxapi::recording::CallArgs RecordedArgs() const override { return {args_.texts[0]}; }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  uint32_t BulkCallType() const override { return kind_.bulkType; }
  int CacheIdQueue(const QXSessionState *, int) const override { return kQueueAdmin; }

  // The entry's values never leave in the clear: when they cannot be
  // enciphered the call ends here. A missing text has nothing to hide and
  // goes as the wire sends a missing text.
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    if (kind_.enciphered == kNotEnciphered) return 0;
    char *&text = args_.texts[kind_.enciphered];
    if (text == nullptr) return 0;
    const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
    int32_t result = keys == nullptr
                         ? QX_CRYPTO_MISSING_ARGUMENT
                         : qx::crypto::EncryptTextWithKey(kDigestedMode, text,
                                                          keys->identityKeyText, &sealed_);
    if (result != 0 || sealed_ == nullptr) {
      std::free(sealed_);
      sealed_ = nullptr;
      int32_t number = result != 0 ? result : QX_CRYPTO_MISSING_ARGUMENT;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number,
                                               qx::crypto::KeySetErrorText(number).c_str()));
    }
    text = sealed_;
    return 0;
  }
  void Release() override {
    std::free(sealed_);
    sealed_ = nullptr;
  }

  void HandOver(QXSessionState *session, void *reply) override {
    if constexpr (std::is_same_v<Result, TextResult>) {
      QXCountedText &document = static_cast<TextResult *>(reply)->text;
      char *text = document.text;
      document = QXCountedText{};
      if (output_ == nullptr) {
        std::free(text);
        return;
      }
      char *rewritten = nullptr;
      if (text != nullptr) mbxmlsetencoding(text, session->wire.clientCharset, &rewritten);
      if (rewritten != nullptr) {
        std::free(text);
        text = rewritten;
      }
      *output_ = text;
    } else {
      (void)session;
      (void)reply;
    }
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }

 private:
  XMLCallKind kind_;
  char **output_;
  XMLTextArgs<N> args_{};
  char *sealed_ = nullptr;
};

template <size_t N, typename Result>
int32_t RunXMLEntry(EntryRow row, const XMLCallKind &kind, QXControlStruct *control,
                    const char *const (&texts)[N], char **output, QXStatusList *status) {
  XMLEntryBody<N, Result> body(kind, texts, output);
  return RunEntry(row, control, status, body);
}

}  // namespace

extern "C" {

QX_EXPORT int32_t QXXMLCreateEntry(QXControlStruct *control, const char *text1, const char *text2,
                                   const char *text3, const char *text4, char **output,
                                   QXStatusList *status) {
  const char *const texts[] = {text1, text2, text3, text4};
  return RunXMLEntry<4, TextResult>(Entry_QXXMLCreateEntry, kXMLCreate, control, texts, output,
                                    status);
}

QX_EXPORT int32_t QXXMLSetEntry(QXControlStruct *control, const char *text1, const char *text2,
                                const char *text3, const char *text4, const char *text5,
                                const char *text6, char **output, QXStatusList *status) {
  const char *const texts[] = {text1, text2, text3, text4, text5, text6};
  return RunXMLEntry<6, TextResult>(Entry_QXXMLSetEntry, kXMLSet, control, texts, output, status);
}

QX_EXPORT int32_t QXXMLGetEntry(QXControlStruct *control, const char *text1, const char *text2,
                                const char *text3, const char *text4, char **output,
                                QXStatusList *status) {
  const char *const texts[] = {text1, text2, text3, text4};
  return RunXMLEntry<4, TextResult>(Entry_QXXMLGetEntry, kXMLGet, control, texts, output, status);
}

QX_EXPORT int32_t QXXMLDeleteEntry(QXControlStruct *control, const char *text1, const char *text2,
                                   const char *text3, const char *text4, const char *text5,
                                   QXStatusList *status) {
  const char *const texts[] = {text1, text2, text3, text4, text5};
  return RunXMLEntry<5, StatusResult>(Entry_QXXMLDeleteEntry, kXMLDelete, control, texts, nullptr,
                                      status);
}

}  // extern "C"

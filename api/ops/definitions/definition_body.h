// What the entry points on server definitions (forms, fields, views,
// containers) share: a body whose request and reply are its procedure's
// records, the wanted-outputs and change masks built from which arguments
// the caller gave, and the hand-over of reply members, each either moved
// to the caller's out-parameter or freed with its codec.
#ifndef QX_API_OPS_DEFINITIONS_DEFINITION_BODY_H
#define QX_API_OPS_DEFINITIONS_DEFINITION_BODY_H

#include <cstring>
#include <initializer_list>
#include <utility>

#include "compat/name_lists.h"
#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/qxstatus.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_codec.h"
#include "rpc/wire_core.h"
#include "rpc/wire_shared_records.h"

namespace definitions {

template <typename Args, typename Result>
class DefinitionBody : public EntryBody {
 public:
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override { return &ReplyOf(reply)->status; }

 protected:
  static Result *ReplyOf(void *reply) { return static_cast<Result *>(reply); }
  Args args_{};
  QXStatusList *status_ = nullptr;
};

// A mask of the bits whose argument is given (not null).
inline uint32_t MaskOf(std::initializer_list<std::pair<const void *, uint32_t>> bits) {
  uint32_t mask = 0;
  for (const auto &bit : bits)
    if (bit.first != nullptr) mask |= bit.second;
  return mask;
}

// Empties the given out lists (a null list is not given).
template <typename... Lists>
void ZeroCounts(Lists *...lists) {
  ((lists != nullptr ? static_cast<void>(lists->count = 0) : static_cast<void>(0)), ...);
}

// Frees a reply member with its codec and leaves it zeroed.
template <typename T>
void Drop(bool_t (*codec)(XDR *, T *), T *member) {
  qxrpc_xdr_free(nullptr, AsProc<T>(codec), member);
  std::memset(static_cast<void *>(member), 0, sizeof *member);
}

// Moves a reply member to `out`, or frees it when the caller gave no `out`.
template <typename T>
void Take(T *out, T *member, bool_t (*codec)(XDR *, T *)) {
  if (out != nullptr) {
    *out = *member;
    std::memset(static_cast<void *>(member), 0, sizeof *member);
  } else {
    Drop(codec, member);
  }
}

// A fixed name into the caller's buffer of the same size.
inline void TakeName(char *out, const QXName &name) {
  if (out == nullptr) return;
  std::memcpy(out, name, sizeof(QXName));
  out[sizeof(QXName) - 1] = '\0';
}

// A reply text handed over by its pointer, or freed.
inline void TakeText(char **out, QXCountedText *text) {
  if (out != nullptr) {
    *out = text->text;
    *text = QXCountedText{};
  } else {
    Drop(xdr_QXCountedText, text);
  }
}

// One ERROR entry; its result.
inline int32_t Refuse(QXStatusList *status, int32_t number) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
}

// A reply list of texts handed over as a text list, or freed; a list that
// cannot be converted comes back empty with its ERROR.
inline void TakeTexts(QXTextStringList *out, QXCountedTextList *wire, QXStatusList *status) {
  if (out == nullptr) {
    Drop(xdr_QXCountedTextList, wire);
    return;
  }
  int32_t code = WireTextsToTextList(wire, out);
  if (code != 0) Refuse(status, code);
}

// Owners and last changers: the wire's 255-byte names are the API's access
// names. `view` keeps the list's header for the result log.
inline void TakeAccessNames(QXAccessNameList *out, QXNameList *wire, QXNameList *view) {
  if (out == nullptr) {
    Drop(xdr_QXNameList, wire);
    return;
  }
  *out = QXAccessNameList{wire->count, wire->items};
  *view = *wire;
  *wire = QXNameList{};
}

// The trailer every definition's get reply ends with (help text, last
// update time, owner, last changer, change diary), handed to the outputs
// of the same names; the two name buffers are emptied after the status
// list is taken; the result log's view of the outputs.
template <typename Out, typename Reply>
void TakeTrailer(const Out &out, Reply *got) {
  TakeText(out.helpText, &got->helpText);
  if (out.timestamp != nullptr) *out.timestamp = got->timestamp;
  TakeName(out.owner, got->owner);
  TakeName(out.lastChanged, got->lastChanged);
  TakeText(out.changeDiary, &got->changeDiary);
}
template <typename Out>
void EmptyTrailerNames(const Out &out) {
  if (out.owner != nullptr) out.owner[0] = '\0';
  if (out.lastChanged != nullptr) out.lastChanged[0] = '\0';
}
template <typename Out>
qxapi::ObjectTrailer TrailerOf(const Out &out) {
  return {out.helpText, out.timestamp, out.owner, out.lastChanged, out.changeDiary};
}

// The same trailer as parallel lists in a get-several reply; the access
// name lists keep views of their headers for the result log.
struct TrailerViews {
  QXNameList owners{};
  QXNameList lastChanged{};
};
template <typename Out, typename Reply>
void TakeTrailerLists(const Out &out, Reply *got, TrailerViews *views, QXStatusList *status) {
  TakeTexts(out.helpTexts, &got->helpTexts, status);
  Take(out.timestamps, &got->timestamps, xdr_QXTimestampList);
  TakeAccessNames(out.owners, &got->owners, &views->owners);
  TakeAccessNames(out.lastChanged, &got->lastChanged, &views->lastChanged);
  TakeTexts(out.changeDiaries, &got->changeDiaries, status);
}
template <typename Out>
qxapi::ObjectTrailerLists TrailerListsOf(const Out &out, const TrailerViews &views) {
  return {out.helpTexts, out.timestamps, out.owners != nullptr ? &views.owners : nullptr,
          out.lastChanged != nullptr ? &views.lastChanged : nullptr, out.changeDiaries};
}

// The address of a text argument for the request: a null text is sent as
// the empty text.
inline char *Text(const char *text) { return const_cast<char *>(text != nullptr ? text : ""); }

// A name list checked and put into the request only when it has items
// (else the request keeps its empty list).
inline int32_t SendNames(QXNameList *given, QXNameList *sent, QXStatusList *status) {
  if (given == nullptr || given->count == 0) return 0;
  int32_t result = CheckNameList(given, true, status);
  if (result < QX_RETURN_ERROR) *sent = *given;
  return result;
}

// The delete of an object by name with the caller's option (forms,
// containers, menus).
class DeleteByNameBody : public DefinitionBody<NameOptionArgs, StatusResult> {
 public:
  DeleteByNameBody(const char *name, uint32_t option) : name_(name) {
    args_.name = Text(name);
    args_.option = option;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlAndName(control, name_, false, status);
  }
  qxapi::recording::CallArgs RecordedArgs() const override { return {name_, args_.option}; }

 private:
  const char *name_;
};

}  // namespace definitions

#endif

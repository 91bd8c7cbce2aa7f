// A stand-in for the XML library, for the tests of the API library's
// binding: it exports the 51 names that the API library binds (each with
// the number of parameters its wrapper forwards, every one a word), records
// every call with its arguments, and answers 0. Tests steer it through the
// QXDouble... functions.
//
// Built three ways: complete, without one name (its export list lacks
// PullGetListEntryFromXML), and with QX_DOUBLE_INIT_FAILS, whose
// InitXMLParser adds ERROR 8939 and returns 2.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "qx/qxstatus.h"

namespace {

using Word = uintptr_t;

// One logged call: the exported name, and every argument as a raw word in parameter order.
struct Call {
  std::string name;
  std::vector<Word> args;
};

// Guards both g_calls and g_warnName; Record and every QXDouble function take it, so calls from
// several threads append whole entries in some order.
std::mutex g_lock;
// Holds every call since the last QXDoubleReset, in call order; the index i in the query functions
// is a position here.
std::vector<Call> g_calls;
std::string g_warnName;  // the next call of this name adds a WARNING and returns 1

// Grows statusList by one entry and appends {type, number, null, null}. Example: with numItems 0
// it reallocates room for one entry, fills item 0 and sets numItems to 1. A null list, or a failed
// realloc, leaves everything as it was, so the caller's return code then has no matching entry.
void Append(QXStatusList *status, uint32_t type, int32_t number) {
  if (status == nullptr) return;
  // realloc on a null statusList acts as malloc, so an empty list needs no special case.
  void *grown = std::realloc(status->statusList, (status->numItems + 1) * sizeof(QXStatusStruct));
  // On failure the old block is still valid; statusList is overwritten only after this check, so
  // the old block is not lost.
  if (grown == nullptr) return;
  status->statusList = static_cast<QXStatusStruct *>(grown);
  status->statusList[status->numItems++] = QXStatusStruct{type, number, nullptr, nullptr};
}

// Logs the call under the lock, and takes the armed warning if the name matches. It then picks the
// result outside the lock: 0 normally, 1 with a WARNING (type 1, number 77) for an armed name, and
// in the init-fails build 2 with error 8939 for InitXMLParser.
int Record(const char *name, std::initializer_list<Word> args) {
  bool warn = false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.push_back(Call{name, args});
    // The compare and the clear happen in the same locked section, so one arming is consumed by
    // exactly one call, even when two threads call that name at once.
    warn = g_warnName == name;
    if (warn) g_warnName.clear();
  }
  // Treats the last argument as the status list, so every export must take its status list as its
  // last parameter. For the two-word free functions, the second word is the one used.
  auto *status = reinterpret_cast<QXStatusList *>(*(args.end() - 1));
#ifdef QX_DOUBLE_INIT_FAILS
  // This check runs after the warn check: if InitXMLParser was armed in this build, the arming is
  // used up, yet the call still returns 2 with the error rather than 1.
  if (std::strcmp(name, "InitXMLParser") == 0) {
    Append(status, 2, 8939);
    return 2;
  }
#endif
  // Returns 1 even when Append could not add the entry.
  if (warn) {
    Append(status, 1, 77);
    return 1;
  }
  return 0;
}

}  // namespace

// Each DOUBLE_PARAMS_n / DOUBLE_ARGS_n pair spells n word parameters and the matching argument
// list. DOUBLE_CALL pastes its count onto these names, so every count in use needs a pair. The
// pairs run to 28, the largest count below (GetDSOMappingFromXML and SetDSOMappingToXML); a
// wrapper with more parameters needs a new pair.
#define DOUBLE_PARAMS_1 Word a1
#define DOUBLE_ARGS_1 a1
#define DOUBLE_PARAMS_2 Word a1, Word a2
#define DOUBLE_ARGS_2 a1, a2
#define DOUBLE_PARAMS_3 Word a1, Word a2, Word a3
#define DOUBLE_ARGS_3 a1, a2, a3
#define DOUBLE_PARAMS_4 Word a1, Word a2, Word a3, Word a4
#define DOUBLE_ARGS_4 a1, a2, a3, a4
#define DOUBLE_PARAMS_5 Word a1, Word a2, Word a3, Word a4, Word a5
#define DOUBLE_ARGS_5 a1, a2, a3, a4, a5
#define DOUBLE_PARAMS_6 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6
#define DOUBLE_ARGS_6 a1, a2, a3, a4, a5, a6
#define DOUBLE_PARAMS_7 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7
#define DOUBLE_ARGS_7 a1, a2, a3, a4, a5, a6, a7
#define DOUBLE_PARAMS_8 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8
#define DOUBLE_ARGS_8 a1, a2, a3, a4, a5, a6, a7, a8
#define DOUBLE_PARAMS_9 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9
#define DOUBLE_ARGS_9 a1, a2, a3, a4, a5, a6, a7, a8, a9
#define DOUBLE_PARAMS_10 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10
#define DOUBLE_ARGS_10 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10
#define DOUBLE_PARAMS_11 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11
#define DOUBLE_ARGS_11 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11
#define DOUBLE_PARAMS_12 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12
#define DOUBLE_ARGS_12 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12
#define DOUBLE_PARAMS_13 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13
#define DOUBLE_ARGS_13 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13
#define DOUBLE_PARAMS_14 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14
#define DOUBLE_ARGS_14 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14
#define DOUBLE_PARAMS_15 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15
#define DOUBLE_ARGS_15 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15
#define DOUBLE_PARAMS_16 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16
#define DOUBLE_ARGS_16 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16
#define DOUBLE_PARAMS_17 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17
#define DOUBLE_ARGS_17 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17
#define DOUBLE_PARAMS_18 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18
#define DOUBLE_ARGS_18 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18
#define DOUBLE_PARAMS_19 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19
#define DOUBLE_ARGS_19 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19
#define DOUBLE_PARAMS_20 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20
#define DOUBLE_ARGS_20 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20
#define DOUBLE_PARAMS_21 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21
#define DOUBLE_ARGS_21 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21
#define DOUBLE_PARAMS_22 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22
#define DOUBLE_ARGS_22 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22
#define DOUBLE_PARAMS_23 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22, Word a23
#define DOUBLE_ARGS_23 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23
#define DOUBLE_PARAMS_24 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22, Word a23, Word a24
#define DOUBLE_ARGS_24 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24
#define DOUBLE_PARAMS_25 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22, Word a23, Word a24, Word a25
#define DOUBLE_ARGS_25 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25
#define DOUBLE_PARAMS_26 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22, Word a23, Word a24, Word a25, Word a26
#define DOUBLE_ARGS_26 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26
#define DOUBLE_PARAMS_27 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22, Word a23, Word a24, Word a25, Word a26, Word a27
#define DOUBLE_ARGS_27 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27
#define DOUBLE_PARAMS_28 Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9, Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16, Word a17, Word a18, Word a19, Word a20, Word a21, Word a22, Word a23, Word a24, Word a25, Word a26, Word a27, Word a28
#define DOUBLE_ARGS_28 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28

// Defines an exported C function that takes n uintptr_t words and returns Record's result under
// its stringized name. That name must match, character for character, the name the API library
// binds, or a warning armed for it never fires.
#define DOUBLE_CALL(name, n) \
  extern "C" __attribute__((visibility("default"))) int name(DOUBLE_PARAMS_##n) { return Record(#name, {DOUBLE_ARGS_##n}); }
// The free functions return nothing and drop Record's result. A warning armed for one of them is
// still consumed, and its entry is appended to the list that the second word points to.
#define DOUBLE_FREE(name) \
  extern "C" __attribute__((visibility("default"))) void name(Word a1, Word a2) { Record(#name, {a1, a2}); }

// A made parser handle holds this marker until it is freed.
static char g_parser;

// Written out by hand because, beyond recording, it fills the handle slot: after the call is
// logged, the address of g_parser is stored through a1, so a1 must point to a writable pointer.
// Record's result is still returned, so an armed warning gives 1 with the handle already set.
extern "C" __attribute__((visibility("default"))) int CreateXMLParserHandle(Word a1, Word a2) {
  int result = Record("CreateXMLParserHandle", {a1, a2});
  *reinterpret_cast<void **>(a1) = &g_parser;
  return result;
}

// The count after each name decides which argument Record reads as the status list. For example,
// ParseXMLDocument with 7 makes args[6] the list, so a wrong count reads some other word as a list
// pointer.
DOUBLE_CALL(InitXMLParser, 1)
DOUBLE_CALL(ParseXMLDocument, 7)
DOUBLE_CALL(GetListXMLObjects, 4)
DOUBLE_CALL(GetSchemaFromXML, 25)
DOUBLE_CALL(GetFilterFromXML, 18)
DOUBLE_CALL(GetActiveLinkFromXML, 22)
DOUBLE_CALL(GetEscalationFromXML, 17)
DOUBLE_CALL(GetContainerFromXML, 18)
DOUBLE_CALL(GetMenuFromXML, 13)
DOUBLE_CALL(GetVUIFromXML, 8)
DOUBLE_CALL(GetDSOMappingFromXML, 28)
DOUBLE_CALL(GetDSOPoolFromXML, 15)
DOUBLE_CALL(GetFieldFromXML, 20)
DOUBLE_CALL(SetDocHeaderToXML, 3)
DOUBLE_CALL(SetDocFooterToXML, 3)
DOUBLE_CALL(SetSchemaToXML, 25)
DOUBLE_CALL(SetFilterToXML, 18)
DOUBLE_CALL(SetActiveLinkToXML, 22)
DOUBLE_CALL(SetEscalationToXML, 17)
DOUBLE_CALL(SetContainerToXML, 18)
DOUBLE_CALL(SetMenuToXML, 13)
DOUBLE_CALL(SetVUIToXML, 8)
DOUBLE_CALL(SetDSOMappingToXML, 28)
DOUBLE_CALL(SetDSOPoolToXML, 15)
DOUBLE_CALL(SetFieldToXML, 20)
DOUBLE_CALL(GetComplexEntryCreateFromXML, 5)
DOUBLE_CALL(GetLockBlockFromXML, 7)
DOUBLE_CALL(GetSchemaDataFromXML, 7)
DOUBLE_FREE(FreeQXXMLInputDocInternal)
DOUBLE_FREE(FreeQXXMLOutputDocInternal)
DOUBLE_FREE(FreeQXXMLParsedStreamInternal)
DOUBLE_FREE(FreeQXXMLParserHandleInternal)
DOUBLE_CALL(PushDeleteEntryToXML, 8)
DOUBLE_CALL(PullDeleteEntryFromXML, 6)
DOUBLE_CALL(PushSetEntryToXML, 10)
DOUBLE_CALL(PullSetEntryFromXML, 8)
DOUBLE_CALL(PushCreateEntryToXML, 8)
DOUBLE_CALL(PullCreateEntryFromXML, 6)
DOUBLE_CALL(PushMergeEntryToXML, 9)
DOUBLE_CALL(PullMergeEntryFromXML, 7)
DOUBLE_CALL(PushGetEntryToXML, 9)
DOUBLE_CALL(PullGetEntryFromXML, 7)
DOUBLE_CALL(PushGetEntryBlobToXML, 9)
DOUBLE_CALL(PullGetEntryBlobFromXML, 7)
DOUBLE_CALL(PushGetListEntryWithFieldsToXML, 13)
DOUBLE_CALL(PullGetListEntryWithFieldsFromXML, 11)
DOUBLE_CALL(PushGetMultipleEntriesToXML, 10)
DOUBLE_CALL(PullGetMultipleEntriesFromXML, 7)
DOUBLE_CALL(PushGetListEntryToXML, 13)
DOUBLE_CALL(PullGetListEntryFromXML, 11)

extern "C" {

// The number of calls logged since the last reset.
__attribute__((visibility("default"))) size_t QXDoubleCallCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls.size();
}
// The name of call i, and its arguments (the status list last).
__attribute__((visibility("default"))) const char *QXDoubleCallName(size_t i) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Returns null past the end. Otherwise the pointer goes into the log entry and holds only until
  // the next logged call or reset, because either may move or drop the vector's strings.
  return i < g_calls.size() ? g_calls[i].name.c_str() : nullptr;
}
__attribute__((visibility("default"))) size_t QXDoubleCallArgCount(size_t i) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Gives 0 for an index past the end, the same as a call with no arguments; every export takes at
  // least one.
  return i < g_calls.size() ? g_calls[i].args.size() : 0;
}
__attribute__((visibility("default"))) Word QXDoubleCallArg(size_t i, size_t j) {
  std::lock_guard<std::mutex> hold(g_lock);
  // An out-of-range i or j both give 0, which looks like a logged zero argument; compare j with
  // QXDoubleCallArgCount first.
  return i < g_calls.size() && j < g_calls[i].args.size() ? g_calls[i].args[j] : 0;
}
__attribute__((visibility("default"))) void QXDoubleReset() {
  std::lock_guard<std::mutex> hold(g_lock);
  // Only the log is cleared: a warning armed with QXDoubleWarnNext stays armed across a reset.
  g_calls.clear();
}
// Arms one warning for the next call whose name matches exactly, replacing any name armed before.
// name must be non-null, since it is assigned to a std::string.
__attribute__((visibility("default"))) void QXDoubleWarnNext(const char *name) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_warnName = name;
}

}  // extern "C"

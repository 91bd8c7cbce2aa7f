// The XML library's binding and the API's wrappers of its exports: one
// table (qx/api/xml_wrappers.def) and the engine that runs every row.
//
// The library is loaded on the first XML call and its 51 names bound under
// one lock; the bound flag is published last, with release order, so a
// call that sees it set also sees every pointer. A failed binding leaves
// the flag clear and keeps the loaded library's handle: the next call
// looks its names up again without loading the library once more.
//
// Each wrapper takes its words between the control record and the status
// list and forwards them, in order, to the bound export through a pointer
// of the matching type (a variadic template per row); the words are the
// caller's own argument slots, so pointers, integers and flags arrive as
// the caller passed them.
#include "ops/xml_binding.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>

#include "qx/api/xml.h"
#include "qxwin/qxwin.h"
#include "session/session_state.h"

using namespace qxapi::xmlrow;

namespace {

using Word = QXXMLArg;

enum XMLBoundIndex : size_t {
#define QX_XML_BOUND(name) Bound_##name,
#define QX_XML_WRAPPER(...)
#define QX_XML_FREE(...)
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND
  BoundCount
};
static_assert(BoundCount == 51, "the XML library's binding table has 51 names");

const char *const kBoundNames[] = {
#define QX_XML_BOUND(name) #name,
#define QX_XML_WRAPPER(...)
#define QX_XML_FREE(...)
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND
};

enum XMLWrapperIndex : size_t {
#define QX_XML_BOUND(name)
#define QX_XML_WRAPPER(name, ...) Row_##name,
#define QX_XML_FREE(name, ...) Row_##name,
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND
  RowCount
};

constexpr XMLWrapperRow kRows[] = {
#define QX_XML_BOUND(name)
#define QX_XML_WRAPPER(name, ordinal, bound, kind, parameters, insert) \
  {#name, ordinal, #bound, kind, parameters, insert},
#define QX_XML_FREE(name, ordinal, bound, kind, record) {#name, ordinal, #bound, kind, 2, NoInsert},
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND
};
static_assert(sizeof kRows / sizeof kRows[0] == RowCount, "one row per wrapper");

// The binding-table index of each row's forwarded name.
constexpr XMLBoundIndex kRowBound[] = {
#define QX_XML_BOUND(name)
#define QX_XML_WRAPPER(name, ordinal, bound, ...) Bound_##bound,
#define QX_XML_FREE(name, ordinal, bound, ...) Bound_##bound,
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND
};

// ---- the binding ---------------------------------------------------------------

constexpr const char *kPlainName = "qxxmlutil70.dll";
constexpr const char *kFileName = "libqxxmlutil70.so";

std::mutex g_bindLock;
std::atomic<uint8_t> g_bound{0};
void *g_functions[BoundCount];               // stored under g_bindLock, before g_bound
HMODULE g_module = nullptr;                  // kept once loaded
std::vector<std::string> g_files;            // the tests' files, under g_bindLock

bool Bound() { return g_bound.load(std::memory_order_acquire) == 1; }

std::vector<std::string> DefaultFiles() {
  std::vector<std::string> files;
  char directory[MAX_PATH];
  if (QXGetApiDllDirectory(directory) != 0) files.push_back(std::string(directory) + kFileName);
  files.push_back(kPlainName);
  return files;
}

// The binding-failure entry: 4 where there is no list to append it to.
int BindFailed(QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  return static_cast<int>(AppendStatus(status, QX_MSG_ERROR, kMsgXMLLibraryMissing, ""));
}

int CallInit(QXStatusList *status) {
  return reinterpret_cast<int (*)(QXStatusList *)>(g_functions[Bound_InitXMLParser])(status);
}

// ---- forwarding ------------------------------------------------------------------

template <typename Tuple, size_t... Before, size_t... After>
int ForwardInserted(void *function, QXStatusList *status, Word value, const Tuple &words,
                    std::index_sequence<Before...>, std::index_sequence<After...>) {
  constexpr size_t kAt = sizeof...(Before);
  using Fn = int (*)(std::tuple_element_t<Before, Tuple>..., Word,
                     std::tuple_element_t<kAt + After, Tuple>..., QXStatusList *);
  return reinterpret_cast<Fn>(function)(std::get<Before>(words)..., value,
                                        std::get<kAt + After>(words)..., status);
}

// The forwarded call, with the row's value inserted among the words.
template <int Insert, typename... Words>
int Forward(void *function, QXStatusList *status, Words... words) {
  if constexpr (Insert == NoInsert) {
    return reinterpret_cast<int (*)(Words..., QXStatusList *)>(function)(words..., status);
  } else {
    constexpr size_t kAt = Insert == FlagSecond ? 1 : 2;  // the inserted argument's index
    static_assert(sizeof...(Words) >= kAt, "the inserted value follows the words before it");
    return ForwardInserted(function, status, Insert == FlagSecond ? Word{1} : Word{0},
                           std::make_tuple(words...), std::make_index_sequence<kAt>{},
                           std::make_index_sequence<sizeof...(Words) - kAt>{});
  }
}

int MapResult(int result) { return result <= QX_RETURN_WARNING ? QX_RETURN_OK : result; }

// One wrapper of row `Row`: its kind's steps, then the forwarded call.
template <size_t Row, typename... Words>
int RunWrapper(QXControlStruct *control, QXStatusList *status, Words... words) {
  constexpr XMLWrapperRow row = kRows[Row];
  static_assert(sizeof...(Words) + 2 == static_cast<size_t>(row.parameters),
                "a wrapper takes the words of its row");
  if constexpr (row.kind == SessionParser) {
    QXXMLParserHandle *handle = nullptr;
    int prepared = qxapi::GetSessionXMLParser(control, &handle, status);
    if (prepared >= QX_RETURN_ERROR) return prepared;
    return MapResult(Forward<row.insert>(g_functions[kRowBound[Row]], status,
                                         reinterpret_cast<Word>(handle), words...));
  } else {
    (void)control;
    if (!Bound() && qxapi::BindXMLLibrary() != 0) return BindFailed(status);
    if constexpr (row.kind == InitFirst) {
      int initialised = CallInit(status);
      if (initialised >= QX_RETURN_ERROR) return initialised;
    }
    return MapResult(Forward<row.insert>(g_functions[kRowBound[Row]], status, words...));
  }
}

template <size_t Row>
void RunFree(void *record, unsigned char freeStruct) {
  constexpr XMLWrapperRow row = kRows[Row];
  if constexpr (row.kind == FreeIfBound) {
    if (!Bound()) return;  // a parser handle exists only once bound
  } else {
    if (!Bound() && qxapi::BindXMLLibrary() != 0) return;
  }
  reinterpret_cast<void (*)(void *, unsigned char)>(g_functions[kRowBound[Row]])(record,
                                                                                freeStruct);
}

}  // namespace

namespace qxapi {

const XMLWrapperRow *XMLWrapperTable(size_t *count) {
  *count = RowCount;
  return kRows;
}

const char *const *XMLBoundNames(size_t *count) {
  *count = BoundCount;
  return kBoundNames;
}

std::vector<std::string> XMLLibraryFiles() {
  std::lock_guard<std::mutex> hold(g_bindLock);
  return g_files.empty() ? DefaultFiles() : g_files;
}

void SetXMLLibraryFiles(std::vector<std::string> files) {
  std::lock_guard<std::mutex> hold(g_bindLock);
  g_files = std::move(files);
}

int32_t BindXMLLibrary() {
  if (Bound()) return 0;
  std::lock_guard<std::mutex> hold(g_bindLock);
  if (g_bound.load(std::memory_order_relaxed) == 1) return 0;
  if (g_module == nullptr) {
    for (const std::string &file : g_files.empty() ? DefaultFiles() : g_files) {
      g_module = LoadLibraryA(file.c_str());
      if (g_module != nullptr) break;
    }
    if (g_module == nullptr) return kMsgXMLLibraryMissing;
  }
  for (size_t i = 0; i < BoundCount; ++i) {
    g_functions[i] = reinterpret_cast<void *>(GetProcAddress(g_module, kBoundNames[i]));
    if (g_functions[i] == nullptr) return kMsgXMLLibraryMissing;
  }
  // Never unloaded: the bound pointers stay valid for the process.
  g_bound.store(1, std::memory_order_release);
  return 0;
}

int32_t GetSessionXMLParser(QXControlStruct *control, QXXMLParserHandle **handle,
                            QXStatusList *status) {
  SessionRef session = GetSessionState(control, status);
  if (session == nullptr) return QX_RETURN_FATAL;
  QXXMLParserHandle *own = &session->xmlParser;
  if (own->instance != nullptr) {
    *handle = own;
    return 0;
  }
  if (!Bound() && BindXMLLibrary() != 0) return BindFailed(status);
  int initialised = CallInit(status);
  if (initialised >= QX_RETURN_ERROR) return initialised;
  int created = reinterpret_cast<int (*)(QXXMLParserHandle *, QXStatusList *)>(
      g_functions[Bound_CreateXMLParserHandle])(own, status);
  if (created >= QX_RETURN_ERROR) return created;
  *handle = own;
  return 0;
}

void ReleaseSessionXMLParser(QXSessionState *session) {
  FreeQXXMLParserHandle(&session->xmlParser, 0);
}

}  // namespace qxapi

// ---- the exports -------------------------------------------------------------------

// The parameter and argument lists of the words of a wrapper of P parameters.
// clang-format off
#define QXW_PARAMS_3 Word w1
#define QXW_ARGS_3 w1
#define QXW_PARAMS_4 QXW_PARAMS_3, Word w2
#define QXW_ARGS_4 QXW_ARGS_3, w2
#define QXW_PARAMS_5 QXW_PARAMS_4, Word w3
#define QXW_ARGS_5 QXW_ARGS_4, w3
#define QXW_PARAMS_6 QXW_PARAMS_5, Word w4
#define QXW_ARGS_6 QXW_ARGS_5, w4
#define QXW_PARAMS_7 QXW_PARAMS_6, Word w5
#define QXW_ARGS_7 QXW_ARGS_6, w5
#define QXW_PARAMS_8 QXW_PARAMS_7, Word w6
#define QXW_ARGS_8 QXW_ARGS_7, w6
#define QXW_PARAMS_9 QXW_PARAMS_8, Word w7
#define QXW_ARGS_9 QXW_ARGS_8, w7
#define QXW_PARAMS_10 QXW_PARAMS_9, Word w8
#define QXW_ARGS_10 QXW_ARGS_9, w8
#define QXW_PARAMS_11 QXW_PARAMS_10, Word w9
#define QXW_ARGS_11 QXW_ARGS_10, w9
#define QXW_PARAMS_12 QXW_PARAMS_11, Word w10
#define QXW_ARGS_12 QXW_ARGS_11, w10
#define QXW_PARAMS_13 QXW_PARAMS_12, Word w11
#define QXW_ARGS_13 QXW_ARGS_12, w11
#define QXW_PARAMS_14 QXW_PARAMS_13, Word w12
#define QXW_ARGS_14 QXW_ARGS_13, w12
#define QXW_PARAMS_15 QXW_PARAMS_14, Word w13
#define QXW_ARGS_15 QXW_ARGS_14, w13
#define QXW_PARAMS_16 QXW_PARAMS_15, Word w14
#define QXW_ARGS_16 QXW_ARGS_15, w14
#define QXW_PARAMS_17 QXW_PARAMS_16, Word w15
#define QXW_ARGS_17 QXW_ARGS_16, w15
#define QXW_PARAMS_18 QXW_PARAMS_17, Word w16
#define QXW_ARGS_18 QXW_ARGS_17, w16
#define QXW_PARAMS_19 QXW_PARAMS_18, Word w17
#define QXW_ARGS_19 QXW_ARGS_18, w17
#define QXW_PARAMS_20 QXW_PARAMS_19, Word w18
#define QXW_ARGS_20 QXW_ARGS_19, w18
#define QXW_PARAMS_21 QXW_PARAMS_20, Word w19
#define QXW_ARGS_21 QXW_ARGS_20, w19
#define QXW_PARAMS_22 QXW_PARAMS_21, Word w20
#define QXW_ARGS_22 QXW_ARGS_21, w20
#define QXW_PARAMS_23 QXW_PARAMS_22, Word w21
#define QXW_ARGS_23 QXW_ARGS_22, w21
#define QXW_PARAMS_24 QXW_PARAMS_23, Word w22
#define QXW_ARGS_24 QXW_ARGS_23, w22
#define QXW_PARAMS_25 QXW_PARAMS_24, Word w23
#define QXW_ARGS_25 QXW_ARGS_24, w23
#define QXW_PARAMS_26 QXW_PARAMS_25, Word w24
#define QXW_ARGS_26 QXW_ARGS_25, w24
#define QXW_PARAMS_27 QXW_PARAMS_26, Word w25
#define QXW_ARGS_27 QXW_ARGS_26, w25
#define QXW_PARAMS_28 QXW_PARAMS_27, Word w26
#define QXW_ARGS_28 QXW_ARGS_27, w26
#define QXW_PARAMS_29 QXW_PARAMS_28, Word w27
#define QXW_ARGS_29 QXW_ARGS_28, w27
// clang-format on

extern "C" {

#define QX_XML_BOUND(name)
#define QX_XML_WRAPPER(name, ordinal, bound, kind, parameters, insert)                     \
  QX_EXPORT int name(QXControlStruct *control, QXW_PARAMS_##parameters, QXStatusList *status) { \
    return RunWrapper<Row_##name>(control, status, QXW_ARGS_##parameters);                 \
  }
#define QX_XML_FREE(name, ordinal, bound, kind, record) \
  QX_EXPORT void name(record *item, unsigned char freeStruct) { RunFree<Row_##name>(item, freeStruct); }
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND

}  // extern "C"

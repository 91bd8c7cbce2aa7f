// The API library's binding of the XML library and its wrappers of the XML
// exports. The binding happens once per process, so each case runs this
// program again in a child process that names the library to bind: the
// stand-in of tests/fakes/qxxmlutil70 (complete, without one name, or with
// a failing InitXMLParser), a file that does not exist, or, through the
// default search, the kit's own XML library.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ops/xml_binding.h"
#include "qx/api/session.h"
#include "qx/api/xml.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "session_workdir.h"
#include "subprocess.h"

namespace {

using Word = QXXMLArg;
using namespace qxapi::xmlrow;

constexpr const char *kChildVariable = "QX_XML_BINDING_CHILD";

std::string DoubleFile(const std::string &variant) {
  return std::string(QX_BINARY_DIR) + "/testlib/xml/" + variant + "/libqxxmlutil70.so";
}

// Runs the test `test` (suite.name) in a child process that binds `library`
// ("" for the default search); its exit status (-2: skipped).
//
// The kit's XML library starts Xalan once and keeps its global tables for
// the life of the process; loaded at run time, the library's static
// objects that reach those tables are destroyed before the leak check at
// exit, which then reports the tables. The child that loads it runs
// without the leak check; the stand-in's children keep it.
int RunInChild(const std::string &test, const std::string &library) {
  std::vector<std::string> env = {std::string(kChildVariable) + "=" +
                                  (library.empty() ? "-" : library)};
  if (library.empty()) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  return qxtest::RunChildTest("", test, env);
}

// ---- the wrappers by address, from the public table --------------------------------

struct Export {
  const char *name;
  void *address;
};
const Export kExports[] = {
#define QX_XML_BOUND(name)
#define QX_XML_WRAPPER(name, ...) {#name, reinterpret_cast<void *>(&name)},
#define QX_XML_FREE(name, ...) {#name, reinterpret_cast<void *>(&name)},
#include "qx/api/xml_wrappers.def"
#undef QX_XML_FREE
#undef QX_XML_WRAPPER
#undef QX_XML_BOUND
};

void *AddressOf(const char *name) {
  for (const Export &e : kExports)
    if (std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;
}

// Calls a wrapper of `words.size() + 2` parameters.
template <size_t>
using WordAt = Word;
template <size_t... I>
int CallWords(void *fn, QXControlStruct *control, const Word *words, QXStatusList *status,
              std::index_sequence<I...>) {
  using Fn = int (*)(QXControlStruct *, WordAt<I>..., QXStatusList *);
  return reinterpret_cast<Fn>(fn)(control, words[I]..., status);
}
template <size_t N>
int CallN(void *fn, QXControlStruct *control, const Word *words, QXStatusList *status) {
  return CallWords(fn, control, words, status, std::make_index_sequence<N>{});
}
template <size_t... N>
constexpr auto CallTable(std::index_sequence<N...>) {
  return std::array<int (*)(void *, QXControlStruct *, const Word *, QXStatusList *), sizeof...(N)>{
      &CallN<N>...};
}
int CallWrapper(const XMLWrapperRow &row, QXControlStruct *control, const std::vector<Word> &words,
                QXStatusList *status) {
  static const auto table = CallTable(std::make_index_sequence<28>{});
  return table.at(words.size())(AddressOf(row.exportName), control, words.data(), status);
}

// Distinct words for the parameters of a row.
std::vector<Word> WordsOf(const XMLWrapperRow &row) {
  std::vector<Word> words;
  for (int i = 0; i < row.parameters - 2; ++i) words.push_back(0x5100 + static_cast<Word>(i));
  return words;
}

std::vector<XMLWrapperRow> Rows() {
  size_t count = 0;
  const XMLWrapperRow *rows = qxapi::XMLWrapperTable(&count);
  return {rows, rows + count};
}

// ---- the stand-in's record of calls ------------------------------------------------

struct DoubleCall {
  std::string name;
  std::vector<Word> args;
};

class DoubleLog {
 public:
  explicit DoubleLog(const std::string &file) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle_ == nullptr) return;
    count_ = reinterpret_cast<size_t (*)()>(dlsym(handle_, "QXDoubleCallCount"));
    name_ = reinterpret_cast<const char *(*)(size_t)>(dlsym(handle_, "QXDoubleCallName"));
    argCount_ = reinterpret_cast<size_t (*)(size_t)>(dlsym(handle_, "QXDoubleCallArgCount"));
    arg_ = reinterpret_cast<Word (*)(size_t, size_t)>(dlsym(handle_, "QXDoubleCallArg"));
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "QXDoubleReset"));
    warn_ = reinterpret_cast<void (*)(const char *)>(dlsym(handle_, "QXDoubleWarnNext"));
  }
  ~DoubleLog() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  bool loaded() const { return handle_ != nullptr && count_ != nullptr; }
  std::vector<DoubleCall> Calls() const {
    std::vector<DoubleCall> calls;
    for (size_t i = 0; i < count_(); ++i) {
      DoubleCall call{name_(i), {}};
      for (size_t j = 0; j < argCount_(i); ++j) call.args.push_back(arg_(i, j));
      calls.push_back(call);
    }
    return calls;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const DoubleCall &call : Calls()) names.push_back(call.name);
    return names;
  }
  void Reset() const { reset_(); }
  void WarnNext(const char *name) const { warn_(name); }

 private:
  void *handle_ = nullptr;
  size_t (*count_)() = nullptr;
  const char *(*name_)(size_t) = nullptr;
  size_t (*argCount_)(size_t) = nullptr;
  Word (*arg_)(size_t, size_t) = nullptr;
  void (*reset_)() = nullptr;
  void (*warn_)(const char *) = nullptr;
};

Word W(const void *p) { return reinterpret_cast<Word>(p); }

// ---- the parent's cases ---------------------------------------------------------------

TEST(XMLBinding, BindingTableIsTheFiftyOneNamesInOrder) {
  const char *const expected[] = {
      "InitXMLParser", "CreateXMLParserHandle", "ParseXMLDocument", "GetListXMLObjects",
      "GetSchemaFromXML", "GetFilterFromXML", "GetActiveLinkFromXML", "GetEscalationFromXML",
      "GetContainerFromXML", "GetMenuFromXML", "GetVUIFromXML", "GetDSOMappingFromXML",
      "GetDSOPoolFromXML", "GetFieldFromXML", "SetDocHeaderToXML", "SetDocFooterToXML",
      "SetSchemaToXML", "SetFilterToXML", "SetActiveLinkToXML", "SetEscalationToXML",
      "SetContainerToXML", "SetMenuToXML", "SetVUIToXML", "SetDSOMappingToXML",
      "SetDSOPoolToXML", "SetFieldToXML", "GetComplexEntryCreateFromXML", "GetLockBlockFromXML",
      "GetSchemaDataFromXML", "FreeQXXMLInputDocInternal", "FreeQXXMLOutputDocInternal",
      "FreeQXXMLParsedStreamInternal", "FreeQXXMLParserHandleInternal", "PushDeleteEntryToXML",
      "PullDeleteEntryFromXML", "PushSetEntryToXML", "PullSetEntryFromXML", "PushCreateEntryToXML",
      "PullCreateEntryFromXML", "PushMergeEntryToXML", "PullMergeEntryFromXML", "PushGetEntryToXML",
      "PullGetEntryFromXML", "PushGetEntryBlobToXML", "PullGetEntryBlobFromXML",
      "PushGetListEntryWithFieldsToXML", "PullGetListEntryWithFieldsFromXML",
      "PushGetMultipleEntriesToXML", "PullGetMultipleEntriesFromXML", "PushGetListEntryToXML",
      "PullGetListEntryFromXML"};
  size_t count = 0;
  const char *const *names = qxapi::XMLBoundNames(&count);
  ASSERT_EQ(count, sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < count; ++i) EXPECT_STREQ(names[i], expected[i]) << i;
  // The library is looked for beside the API library first, then by the
  // plain name the loader searches for.
  std::vector<std::string> files = qxapi::XMLLibraryFiles();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.back(), "qxxmlutil70.dll");
  if (files.size() == 2) {
    EXPECT_EQ(files[0].substr(files[0].rfind('/')), "/libqxxmlutil70.so");
  }
}

// Every row is exported under its ordinal.
TEST(XMLBinding, EveryRowIsExportedUnderItsOrdinal) {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/api/qxapi70.exports");
  std::stringstream text;
  text << in.rdbuf();
  for (const XMLWrapperRow &row : Rows())
    EXPECT_NE(text.str().find("\n" + std::string(row.exportName) + " @" +
                              std::to_string(row.ordinal) + "\n"),
              std::string::npos)
        << row.exportName;
}

TEST(XMLBinding, WithTheStandIn) {
  for (const char *test :
       {"EveryRowForwardsItsWordsToItsName", "SessionParserIsMadeOnceAndReleasedAtTermination",
        "WarningReturnsZeroAndStaysInTheList", "FreesBindFirstButTheParserHandleFreeDoesNot",
        "EightThreadsBindOnce"})
    EXPECT_EQ(RunInChild(std::string("XMLBindingChild.") + test, DoubleFile("full")), 0) << test;
}

TEST(XMLBinding, AbsentOrIncompleteLibraryFailsEveryWrapperAndIsTriedAgain) {
  EXPECT_EQ(RunInChild("XMLBindingChild.EveryWrapperFailsWith8953",
                       std::string(QX_BINARY_DIR) + "/testlib/xml/none/libqxxmlutil70.so"),
            0);
  EXPECT_EQ(RunInChild("XMLBindingChild.EveryWrapperFailsWith8953", DoubleFile("missing")), 0);
}

TEST(XMLBinding, FailingInitXMLParserStopsTheCallsThatNeedIt) {
  EXPECT_EQ(RunInChild("XMLBindingChild.FailingInitStopsInitFirstAndSessionParserWrappers",
                       DoubleFile("initfail")),
            0);
}

// With the kit's XML library, found beside the program's libraries by the
// default search. The child skips (status -2) while the library lacks a
// bound name or, for the form, a reader: the skip names what is missing.
TEST(XMLBinding, TheKitsXMLLibrary) {
  int menu = RunInChild("KitLibrary.ParsesADocumentTakesAMenuAndWritesItBack", "");
  EXPECT_TRUE(menu == 0 || menu == -2) << menu;
  int form = RunInChild("KitLibrary.ParsesADocumentTakesAFormAndWritesItBack", "");
  EXPECT_TRUE(form == 0 || form == -2) << form;
  if (menu == -2 || form == -2)
    std::printf("the kit's XML library is not complete yet: %s skipped\n",
                menu == -2 ? "the menu and form cases were" : "the form case was");
}

// ---- the child's cases ----------------------------------------------------------------

class XMLBindingChild : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *library = std::getenv(kChildVariable);
    if (library == nullptr) GTEST_SKIP() << "runs in a child process";
    library_ = library;
    if (library_ != "-") qxapi::SetXMLLibraryFiles({library_});
    ASSERT_TRUE(workDir_.Enter("qxxmlbind"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    ASSERT_LT(QXInitialization(&control_, &status_), QX_RETURN_ERROR);
  }
  void TearDown() override {
    if (library_.empty()) return;
    if (control_.sessionId != 0) QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    ASSERT_TRUE(workDir_.Leave());
  }
  int32_t Only(const QXStatusList &status) const {
    return status.numItems == 1 ? status.statusList[0].messageNum : -1;
  }

  std::string library_;
  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
};

// One call of every wrapper: what reaches the stand-in is the row's bound
// name with the words in order (the inserted value in its place) and the
// caller's status list last, after InitXMLParser for the init-first rows
// and after the parser's making for the first session-parser call.
TEST_F(XMLBindingChild, EveryRowForwardsItsWordsToItsName) {
  QXXMLInputDoc doc{};
  FreeQXXMLInputDoc(&doc, 0);  // binds
  DoubleLog log(library_);
  ASSERT_TRUE(log.loaded());
  bool parserMade = false;
  for (const XMLWrapperRow &row : Rows()) {
    if (row.kind == Free || row.kind == FreeIfBound) continue;
    SCOPED_TRACE(row.exportName);
    log.Reset();
    std::vector<Word> words = WordsOf(row);
    EXPECT_EQ(CallWrapper(row, &control_, words, &status_), 0);
    std::vector<DoubleCall> calls = log.Calls();
    ASSERT_FALSE(calls.empty());
    std::vector<Word> expected = words;
    if (row.insert == FlagSecond) expected.insert(expected.begin() + 1, 1);
    if (row.insert == ZeroThird) expected.insert(expected.begin() + 2, 0);
    std::vector<std::string> before;
    if (row.kind == InitFirst) before = {"InitXMLParser"};
    if (row.kind == SessionParser && !parserMade) before = {"InitXMLParser", "CreateXMLParserHandle"};
    if (row.kind == SessionParser) {
      parserMade = true;
      ASSERT_EQ(calls.size(), before.size() + 1);
      // The session's parser handle in the control record's place.
      expected.insert(expected.begin(), calls.back().args.at(0));
      EXPECT_NE(calls.back().args.at(0), 0u);
    }
    ASSERT_EQ(calls.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(calls[i].name, before[i]);
      EXPECT_EQ(calls[i].args.back(), W(&status_));
    }
    EXPECT_EQ(calls.back().name, row.bound);
    expected.push_back(W(&status_));
    EXPECT_EQ(calls.back().args, expected);
    // The forwarded call's parameters: the wrapper's without the control
    // record (which the session-parser rows replace by the handle), plus
    // the inserted value.
    size_t forwarded = static_cast<size_t>(row.parameters) - (row.kind == SessionParser ? 0 : 1) +
                       (row.insert != NoInsert ? 1 : 0);
    EXPECT_EQ(calls.back().args.size(), forwarded);
  }
  EXPECT_EQ(status_.numItems, 0u);
}

TEST_F(XMLBindingChild, SessionParserIsMadeOnceAndReleasedAtTermination) {
  QXXMLInputDoc doc{};
  FreeQXXMLInputDoc(&doc, 0);
  DoubleLog log(library_);
  ASSERT_TRUE(log.loaded());
  log.Reset();
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(QXParseXMLDocument(&control_, W(&doc), 0, 1, 2, 0, &status_), 0);
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"InitXMLParser", "CreateXMLParserHandle",
                                                   "ParseXMLDocument", "ParseXMLDocument"}));
  std::vector<DoubleCall> calls = log.Calls();
  Word handle = calls[1].args[0];
  EXPECT_EQ(calls[2].args[0], handle);
  EXPECT_EQ(calls[3].args[0], handle);
  // A second session has a parser of its own.
  QXControlStruct other = control_;
  QXStatusList otherStatus{};
  ASSERT_LT(QXInitialization(&other, &otherStatus), QX_RETURN_ERROR);
  EXPECT_EQ(QXGetListXMLObjects(&other, W(&doc), 3, &otherStatus), 0);
  calls = log.Calls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[6].name, "GetListXMLObjects");
  EXPECT_NE(calls[6].args[0], handle);
  // No session: 3 with ERROR 161, nothing forwarded.
  QXControlStruct gone = control_;
  gone.sessionId = 0x7fff0001;
  EXPECT_EQ(QXParseXMLDocument(&gone, W(&doc), 0, 1, 2, 0, &status_), QX_RETURN_FATAL);
  EXPECT_EQ(Only(status_), 161);
  FreeQXStatusList(&status_, 0);
  EXPECT_EQ(log.Calls().size(), 7u);

  log.Reset();
  ASSERT_EQ(QXTermination(&control_, &status_), 0);
  calls = log.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "FreeQXXMLParserHandleInternal");
  EXPECT_EQ(calls[0].args, (std::vector<Word>{handle, 0}));
  QXTermination(&other, &otherStatus);
  FreeQXStatusList(&otherStatus, 0);
}

TEST_F(XMLBindingChild, WarningReturnsZeroAndStaysInTheList) {
  QXXMLOutputDoc out{};
  FreeQXXMLOutputDoc(&out, 0);
  DoubleLog log(library_);
  ASSERT_TRUE(log.loaded());
  log.WarnNext("SetMenuToXML");
  EXPECT_EQ(QXSetMenuToXML(&control_, W(&out), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &status_), 0);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_WARNING);
  EXPECT_EQ(status_.statusList[0].messageNum, 77);
  // The list is the caller's: nothing empties it before forwarding.
  log.WarnNext("GetMenuFromXML");
  EXPECT_EQ(QXGetMenuFromXML(&control_, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &status_), 0);
  EXPECT_EQ(status_.numItems, 2u);
}

TEST_F(XMLBindingChild, FreesBindFirstButTheParserHandleFreeDoesNot) {
  QXXMLParserHandle handle{};
  FreeQXXMLParserHandle(&handle, 0);
  EXPECT_FALSE(DoubleLog(library_).loaded()) << "the handle free loaded the library";
  QXXMLInputDoc doc{};
  FreeQXXMLInputDoc(&doc, 1);
  DoubleLog log(library_);
  ASSERT_TRUE(log.loaded());
  QXXMLParsedStream stream{};
  QXXMLOutputDoc out{};
  FreeQXXMLParsedStream(&stream, 0);
  FreeQXXMLOutputDoc(&out, 0);
  FreeQXXMLParserHandle(&handle, 1);
  std::vector<DoubleCall> calls = log.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "FreeQXXMLInputDocInternal");
  EXPECT_EQ(calls[0].args, (std::vector<Word>{W(&doc), 1}));
  EXPECT_EQ(calls[1].name, "FreeQXXMLParsedStreamInternal");
  EXPECT_EQ(calls[2].name, "FreeQXXMLOutputDocInternal");
  EXPECT_EQ(calls[2].args, (std::vector<Word>{W(&out), 0}));
  EXPECT_EQ(calls[3].name, "FreeQXXMLParserHandleInternal");
  EXPECT_EQ(calls[3].args, (std::vector<Word>{W(&handle), 1}));
}

// Eight threads make the first XML call at once (run under ThreadSanitizer
// by scripts/tsan.sh).
TEST_F(XMLBindingChild, EightThreadsBindOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<int> results(kThreads, -1);
  std::vector<QXStatusList> lists(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      QXXMLOutputDoc out{};
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      results[i] = QXSetDocHeaderToXML(&control_, W(&out), &lists[i]);
    });
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], 0) << i;
    EXPECT_EQ(lists[i].numItems, 0u);
    FreeQXStatusList(&lists[i], 0);
  }
  DoubleLog log(library_);
  ASSERT_TRUE(log.loaded());
  std::vector<std::string> names = log.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "InitXMLParser"), kThreads);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SetDocHeaderToXML"), kThreads);
}

TEST_F(XMLBindingChild, EveryWrapperFailsWith8953) {
  for (int round = 0; round < 2; ++round) {  // the second round tries again
    for (const XMLWrapperRow &row : Rows()) {
      if (row.kind == Free || row.kind == FreeIfBound) continue;
      SCOPED_TRACE(row.exportName);
      AppendStatus(&status_, QX_MSG_NOTE, 5, "the caller's");
      EXPECT_EQ(CallWrapper(row, &control_, WordsOf(row), &status_), QX_RETURN_ERROR);
      ASSERT_EQ(status_.numItems, 2u);
      int errors = 0;
      for (uint32_t i = 0; i < status_.numItems; ++i)
        if (status_.statusList[i].messageType == QX_MSG_ERROR &&
            status_.statusList[i].messageNum == 8953)
          ++errors;
      EXPECT_EQ(errors, 1);
      FreeQXStatusList(&status_, 0);
      // Without a status list there is nothing to append to.
      EXPECT_EQ(CallWrapper(row, &control_, WordsOf(row), nullptr), QX_RETURN_BAD_STATUS);
    }
  }
  // The frees free nothing.
  QXXMLInputDoc doc{QX_XML_INPUT_TEXT, nullptr};
  FreeQXXMLInputDoc(&doc, 0);
  FreeQXXMLParserHandle(nullptr, 0);
}

TEST_F(XMLBindingChild, FailingInitStopsInitFirstAndSessionParserWrappers) {
  QXXMLOutputDoc out{};
  EXPECT_EQ(QXSetDocFooterToXML(&control_, W(&out), &status_), QX_RETURN_ERROR);
  EXPECT_EQ(Only(status_), 8939);
  FreeQXStatusList(&status_, 0);
  EXPECT_EQ(QXParseXMLDocument(&control_, 0, 0, 0, 0, 0, &status_), QX_RETURN_ERROR);
  EXPECT_EQ(Only(status_), 8939);
  FreeQXStatusList(&status_, 0);
  // A direct reader needs no start-up.
  EXPECT_EQ(QXGetVUIFromXML(&control_, 0, 0, 0, 0, 0, 0, 0, &status_), 0);
  DoubleLog log(library_);
  ASSERT_TRUE(log.loaded());
  EXPECT_EQ(log.Names(),
            (std::vector<std::string>{"InitXMLParser", "InitXMLParser", "GetVUIFromXML"}));
}

// ---- the kit's XML library, found by the default search -------------------------------

// The names the kit's library does not export yet (empty once complete),
// asked of the library the binding loaded.
std::vector<std::string> MissingNames() {
  std::vector<std::string> missing;
  void *library = dlopen((std::string(QX_LIB_DIR) + "/libqxxmlutil70.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return {"the library itself"};
  size_t count = 0;
  const char *const *names = qxapi::XMLBoundNames(&count);
  for (size_t i = 0; i < count; ++i)
    if (dlsym(library, names[i]) == nullptr) missing.push_back(names[i]);
  dlclose(library);
  return missing;
}

std::string Joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

const char kMenuDocument[] =
    "<root><application name=\"App\">"
    "<menu xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"characterMenu\">"
    "<menuName>Colors</menuName><characterMenu>"
    "<menuItem><itemLabel>Red</itemLabel><itemValue>1</itemValue></menuItem>"
    "<menuItem><itemLabel>Blue</itemLabel><itemValue>2</itemValue></menuItem>"
    "</characterMenu></menu></application></root>";

const char kFormDocument[] =
    "<root><application name=\"App\">"
    "<form><formName>Tickets</formName></form>"
    "</application></root>";

class KitLibrary : public XMLBindingChild {
 protected:
  void SetUp() override {
    XMLBindingChild::SetUp();
    if (IsSkipped()) return;
    // Binds (the free of an empty document frees nothing), then names
    // what the library lacks when that failed.
    QXXMLInputDoc empty{};
    FreeQXXMLInputDoc(&empty, 0);
    std::vector<std::string> missing = MissingNames();
    if (!missing.empty())
      GTEST_SKIP() << "libqxxmlutil70.so does not export every bound name yet: " << Joined(missing);
  }
  void TearDown() override {
    if (library_.empty()) return;
    FreeQXXMLParsedStream(&stream_, 0);
    FreeQXXMLInputDoc(&input_, 0);
    FreeQXStructItemList(&items_, 0);
    std::free(out_.u.text);
    XMLBindingChild::TearDown();
  }
  // Parses `text` through the session's parser into stream_.
  void Parse(const char *text) {
    input_ = {QX_XML_INPUT_TEXT, strdup(text)};
    ASSERT_EQ(QXParseXMLDocument(&control_, W(&input_), 0, W(&stream_), W(&items_), 0, &status_), 0)
        << (status_.numItems > 0 ? status_.statusList[0].messageNum : 0);
    ASSERT_EQ(items_.count, 1u);
  }
  const XMLWrapperRow &RowOf(const char *name) {
    for (const XMLWrapperRow &row : Rows())
      if (std::strcmp(row.exportName, name) == 0) {
        rows_.push_back(row);
        return rows_.back();
      }
    throw std::runtime_error(name);
  }

  QXXMLInputDoc input_{};
  QXXMLParsedStream stream_{};
  QXStructItemList items_{};
  QXXMLOutputDoc out_{QX_XML_OUTPUT_STRING, {nullptr}};
  std::deque<XMLWrapperRow> rows_;
};

TEST_F(KitLibrary, ParsesADocumentTakesAMenuAndWritesItBack) {
  Parse(kMenuDocument);
  uint32_t refresh = 0;
  QXCharMenuStruct menu{};
  ASSERT_EQ(QXGetMenuFromXML(&control_, W(&stream_), W("Colors"), W("App"), W(&refresh), W(&menu), 0,
                             0, 0, 0, 0, 0, 0, &status_),
            0);
  ASSERT_EQ(menu.menuType, 1u);
  ASSERT_EQ(menu.u.listMenu.count, 2u);
  ASSERT_EQ(QXSetMenuToXML(&control_, W(&out_), 0, W("Colors"), W(&refresh), W(&menu), 0, 0, 0, 0,
                           0, 0, 0, &status_),
            0);
  FreeQXCharMenuStruct(&menu, 0);
  ASSERT_NE(out_.u.text, nullptr);
  std::string written = out_.u.text;
  EXPECT_NE(written.find("<menuName>Colors</menuName>"), std::string::npos) << written;
  EXPECT_NE(written.find("<itemLabel>Blue</itemLabel>"), std::string::npos) << written;
}

TEST_F(KitLibrary, ParsesADocumentTakesAFormAndWritesItBack) {
  const XMLWrapperRow &get = RowOf("QXGetSchemaFromXML");
  const XMLWrapperRow &set = RowOf("QXSetSchemaToXML");
  // The form's kind only: every other part of it is not asked for.
  QXCompoundSchema schema{};
  std::vector<Word> words(24, 0);
  words[0] = W(&stream_);
  words[1] = W("Tickets");
  words[2] = W("App");
  words[3] = W(&schema);
  // 8940: the library's placeholder for a reader it does not have yet.
  QXStatusList probe{};
  int placeholder = CallWrapper(get, &control_, words, &probe);
  bool pending = placeholder == QX_RETURN_ERROR && Only(probe) == 8940;
  FreeQXStatusList(&probe, 0);
  if (pending) GTEST_SKIP() << "libqxxmlutil70.so has no form reader yet (GetSchemaFromXML answers 8940)";
  Parse(kFormDocument);
  ASSERT_EQ(CallWrapper(get, &control_, words, &status_), 0);
  std::vector<Word> back(24, 0);
  back[0] = W(&out_);
  back[2] = W("Tickets");
  back[3] = W(&schema);
  ASSERT_EQ(CallWrapper(set, &control_, back, &status_), 0);
  FreeQXCompoundSchema(&schema, 0);
  ASSERT_NE(out_.u.text, nullptr);
  EXPECT_NE(std::string(out_.u.text).find("Tickets"), std::string::npos);
}

}  // namespace

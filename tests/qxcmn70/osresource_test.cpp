// Resource libraries: catalogs found beside a module by language, the
// ten-entry handle list, the counted per-thread libraries, numbered texts
// and their "$n" arguments, the font character sets, the input-method
// answers, %NAME% expansion and trace lines whose format is a resource text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "cmn_threads.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/lclst.h"
#include "qx/cmn/osresource.h"
#include "qx/cmn/trace.h"
#include "qxwin/codepage.h"
#include "qxwin/message.h"
#include "qxwin/qxwin.h"
#include "subprocess.h"
#include "temp_registry.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStrings = QX_CATALOG_STRING_SET;

std::string Of(const CGNString &s) { return static_cast<const char *>(s); }

std::string Load(long id) {
  CGNString text("unchanged");
  OSLoadString(text, id);
  return Of(text);
}

// A temporary folder holding a copy of an empty shared library, loaded as
// the module beside which resource libraries are searched; the user's
// language is set in a registry of its own.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(std::string(QX_LIB_DIR) + "/libqxtest_empty_module.so", dir_.File("libmodule.so"));
    module_ = LoadLibraryA(dir_.File("libmodule.so").c_str());
    ASSERT_NE(module_, nullptr);
    UserLanguage("00000409");
  }
  void TearDown() override {
    for (long h : attached_) OSDetachLocaleResDLL(h);
    FreeLibrary(module_);
    QXResetCodePageCache();
  }
  void UserLanguage(const char *lcid) { registry_.UserLocale(lcid); }
  // "<dir>/ResDLLs/<folder>/<name>.cat" with string texts {id, text}.
  void Library(const std::string &folder, const std::string &name,
               const std::vector<std::pair<int, std::string>> &texts) {
    std::string sub = dir_.path() + "/ResDLLs/" + folder;
    fs::create_directories(sub);
    std::vector<qxtest::CatalogText> rows;
    for (const auto &t : texts) rows.push_back({kStrings, t.first, t.second});
    qxtest::MakeCatalog(sub, name + ".cat", rows);
  }
  long Module() const { return static_cast<long>(reinterpret_cast<intptr_t>(module_)); }
  long Attach(const std::string &folder, const std::string &name) {
    long h = OSAttachLocaleResDLL((dir_.path() + "/ResDLLs/" + folder + "/" + name + ".dll").c_str());
    if (h != 0 && std::find(attached_.begin(), attached_.end(), h) == attached_.end()) attached_.push_back(h);
    return h;
  }
  void Detach(long h) {
    OSDetachLocaleResDLL(h);
    attached_.erase(std::remove(attached_.begin(), attached_.end(), h), attached_.end());
  }

  qxtest::TempDir dir_;
  qxtest::TempRegistry registry_;
  HMODULE module_ = nullptr;
  std::vector<long> attached_;
};

TEST_F(Resources, SearchesLanguageThenPrimaryThenEnglish) {
  const std::string base = dir_.path() + "/ResDLLs/";
  CGNString path;
  EXPECT_EQ(OSAttachLocaleResDLL(Module(), "text.dll", path, 0x0407), 0);
  EXPECT_EQ(Of(path), base + "0009/text.dll");  // the last path tried

  struct Step {
    const char *folder;
    const char *text;
  } steps[] = {{"0009", "english"}, {"0007", "german"}, {"0407", "german (Germany)"}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.folder);
    Library(step.folder, "text", {{7, step.text}});
    long h = OSAttachLocaleResDLL(Module(), "text.dll", path, 0x0407);
    ASSERT_NE(h, 0);
    attached_.push_back(h);
    EXPECT_EQ(Of(path), base + step.folder + "/text.dll");
    EXPECT_EQ(Load(7), step.text);
    Detach(h);
  }

  // Language 0 is the user's; the two-step search never reaches English.
  UserLanguage("00000c07");  // German (Austria): 0c07, then 0007
  long h = AttachLocaleResDLL(Module(), "text.dll", path);
  ASSERT_NE(h, 0);
  EXPECT_EQ(Of(path), base + "0007/text.dll");
  EXPECT_EQ(Load(7), "unchanged");  // the list is not touched
  FreeLibrary(reinterpret_cast<HMODULE>(h));
  UserLanguage("0000040c");
  EXPECT_EQ(AttachLocaleResDLL(Module(), "text.dll", path), 0);
  EXPECT_EQ(Of(path), base + "000c/text.dll");
  h = OSAttachLocaleResDLL(Module(), "text.dll", path, 0);
  attached_.push_back(h);
  EXPECT_EQ(Of(path), base + "0009/text.dll");
  EXPECT_EQ(Load(7), "english");
}

TEST_F(Resources, HelpFilesAreFoundBesideTheModuleLast) {
  CGNString path;
  EXPECT_EQ(OSSetUpHelpPath(Module(), "help.hlp", path, 0x0411), 0);
  EXPECT_EQ(Of(path), dir_.File("help.hlp"));
  std::ofstream(dir_.File("help.hlp")) << "x";
  EXPECT_EQ(OSSetUpHelpPath(Module(), "help.hlp", path, 0x0411), 1);
  EXPECT_EQ(Of(path), dir_.File("help.hlp"));
  fs::create_directories(dir_.path() + "/ResDLLs/0011");
  std::ofstream(dir_.path() + "/ResDLLs/0011/help.hlp") << "x";
  EXPECT_EQ(OSSetUpHelpPath(Module(), "help.hlp", path, 0x0411), 1);
  EXPECT_EQ(Of(path), dir_.path() + "/ResDLLs/0011/help.hlp");
}

TEST_F(Resources, TheListIsSearchedInOrderAndMovesToFront) {
  Library("a", "a", {{1, "from a"}, {3, "only a"}});
  Library("b", "b", {{1, "from b"}, {2, "only b"}});
  Library("c", "c", {{1, "from c"}});
  EXPECT_EQ(Load(1), "unchanged");  // empty list: the main program has no texts
  long a = Attach("a", "a");
  long b = Attach("b", "b");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(Attach("a", "a"), a);  // the same module again, moved to the front
  FreeLibrary(reinterpret_cast<HMODULE>(a));  // its second load
  // A, B: A's text first, B still reached.
  EXPECT_EQ(Load(1), "from a");
  EXPECT_EQ(Load(2), "only b");
  EXPECT_EQ(Load(99), "unchanged");

  long c = Attach("c", "c");  // C, A, B
  Detach(a);                  // the middle one: C, B
  EXPECT_EQ(Load(1), "from c");
  EXPECT_EQ(Load(2), "only b");
  EXPECT_EQ(Load(3), "unchanged");
  Detach(a);  // not listed any more: nothing happens

  EXPECT_EQ(OSSetResourceHandle(b), c);  // B, B
  EXPECT_EQ(Load(1), "from b");
  EXPECT_EQ(OSSetResourceHandle(c), b);
}

TEST_F(Resources, AFullListDropsItsTenthEntry) {
  std::vector<long> handles;
  for (int i = 0; i < 11; ++i) {
    std::string name = "l" + std::to_string(i);
    Library(name, name, {{100 + i, name}});
    handles.push_back(Attach(name, name));
    ASSERT_NE(handles.back(), 0);
  }
  // Newest first: l10 .. l1; l0 fell off the list but stays loaded.
  EXPECT_EQ(Load(101), "l1");
  EXPECT_EQ(Load(100), "unchanged");
  EXPECT_TRUE(QXIsCatalogModule(reinterpret_cast<HMODULE>(handles[0])));
  FreeLibrary(reinterpret_cast<HMODULE>(handles[0]));
  attached_.erase(attached_.begin());
}

TEST_F(Resources, ArgumentsAreSubstitutedIntoTexts) {
  struct Case {
    const char *text;
    std::vector<const char *> args;
    const char *result;
  } cases[] = {
      {"$1 of $2 ($3)", {"3", "5"}, "3 of 5 ()"},
      {"a$0b", {"x"}, "ab"},
      {"$123 stays", {"x"}, "$123 stays"},
      {"$10|$9", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|9"},
      {"$ and $x and 5$", {"x"}, "$ and $x and 5$"},
      {"$01$1$", {"v"}, "vv$"},
      {"$1", {}, "$1"},  // no arguments: the text as loaded
  };
  std::vector<std::pair<int, std::string>> texts;
  for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) texts.push_back({int(200 + i), cases[i].text});
  texts.push_back({300, std::string(1990, 'x') + "$1"});
  Library("s", "s", texts);
  Attach("s", "s");
  for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.text);
    std::vector<const char *> a(c.args);
    a.resize(10, nullptr);
    CGNString s;
    s.LoadStringResource(long(200 + i), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    EXPECT_EQ(Of(s), c.result);
  }
  CGNString cut;
  cut.LoadStringResource(300, "0123456789abc");
  EXPECT_EQ(Of(cut), std::string(1990, 'x') + "012345678");  // 1999 bytes
  CGNString missing("kept");
  missing.LoadStringResource(999, "x");
  EXPECT_EQ(Of(missing), "kept");
}

TEST_F(Resources, ThreadsShareOneCountedLoad) {
  OSSetThreaded();
  Library("t", "t", {{5, "shared text"}});
  const std::string file = dir_.path() + "/ResDLLs/t/t.dll";
  std::atomic<int> phase{0};
  long h1 = 0, h2 = 0;
  bool loaded_after_second_detach = false;
  std::string one_text, one_later, two_text, two_after;
  qxtest::Runner one{[&] {
    h1 = OSAttachLocaleResDLLTS(file.c_str());
    one_text = Load(5);
    phase = 1;
    qxtest::Eventually([&] { return phase.load() == 2; });
    loaded_after_second_detach = QXIsCatalogModule(reinterpret_cast<HMODULE>(h1));
    one_later = Load(5);
    OSDetachLocaleResDLLTS();
  }};
  qxtest::Runner two{[&] {
    qxtest::Eventually([&] { return phase.load() == 1; });
    h2 = OSAttachLocaleResDLLTS(file.c_str());
    two_text = Load(5);
    OSDetachLocaleResDLLTS();
    two_after = Load(5);
    phase = 2;
  }};
  _osthread *t1 = qxtest::Start(one);
  _osthread *t2 = qxtest::Start(two);
  qxtest::Join(t1);
  qxtest::Join(t2);
  ASSERT_NE(h1, 0);
  EXPECT_EQ(h2, h1);
  EXPECT_EQ(one_text, "shared text");
  EXPECT_EQ(two_text, "shared text");
  EXPECT_EQ(two_after, "unchanged");  // its own choice is gone
  EXPECT_TRUE(loaded_after_second_detach);
  EXPECT_EQ(one_later, "shared text");
  EXPECT_FALSE(QXIsCatalogModule(reinterpret_cast<HMODULE>(h1)));  // freed by the last user
  EXPECT_EQ(Load(5), "unchanged");  // the main thread chose no library
  OSDetachLocaleResDLLTS();          // nothing chosen: no effect
}

TEST(ResourceTexts, TheEnglishLibraryShipsBesideTheKit) {
  HMODULE self = QXModuleFromAddress(reinterpret_cast<const void *>(&OSLoadString));
  ASSERT_NE(self, nullptr);
  CGNString path;
  long h = OSAttachLocaleResDLL(static_cast<long>(reinterpret_cast<intptr_t>(self)), "qxcmnres.dll", path, 0x0409);
  ASSERT_NE(h, 0) << Of(path);
  EXPECT_EQ(Load(25048), "B.C.");
  for (long id : {25049L, 25050L, 25051L, 25052L, 25053L, 25200L, 25207L, 25210L, 25211L, 25215L, 25221L, 25225L})
    EXPECT_NE(Load(id), "unchanged") << id;
  OSDetachLocaleResDLL(h);
}

TEST(ResourceTexts, FontCharacterSets) {
  struct Case {
    long lang, charset;
  } cases[] = {{0x0402, 204}, {0x0419, 204}, {0x0804, 134}, {0x1004, 134}, {0x0404, 136}, {0x0c04, 136},
               {0x0405, 238}, {0x040e, 238}, {0x0415, 238}, {0x0418, 238}, {0x041b, 238}, {0x0424, 238},
               {0x0408, 161}, {0x0411, 128}, {0x0412, 129}, {0x041f, 162}, {0x0409, 0},   {0x0407, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(LangIDToFontCharSet(c.lang), c.charset) << std::hex << c.lang;
    EXPECT_EQ(OSLangIDToFontCharSet(c.lang), c.charset) << std::hex << c.lang;
  }
}

TEST(ResourceTexts, InputMethodAnswersByLanguage) {
  qxtest::TempRegistry registry;
  struct Case {
    const char *lcid;
    int open_close, state;
  } cases[] = {{"00000409", 1, 0}, {"00000411", 0, 0}, {"00000412", 0, 0}, {"00000804", 0, 0}};
  for (const Case &c : cases) {
    registry.UserLocale(c.lcid);
    EXPECT_EQ(OSIMEOpenClose(1, 1), c.open_close) << c.lcid;
    EXPECT_EQ(OSIMEGetState(1), c.state) << c.lcid;
  }
  QXResetCodePageCache();
}

TEST(ResourceTexts, EnvironmentReferencesExpand) {
  setenv("QXT_TEMP", "C:\\T", 1);
  setenv("QXT_PCT", "%QXT_TEMP%", 1);
  unsetenv("QXT_NOPE");
  struct Case {
    const char *in, *out;
    bool python;  // the same as Python's ntpath.expandvars
  } cases[] = {
      {"%QXT_TEMP%\\x", "C:\\T\\x", true},
      {"%QXT_NOPE%;%QXT_TEMP%", "%QXT_NOPE%;C:\\T", true},
      {"100%", "100%", true},
      {"%QXT_NOPE%QXT_TEMP%", "%QXT_NOPE%QXT_TEMP%", true},
      {"a%QXT_TEMP%%QXT_TEMP%b", "aC:\\TC:\\Tb", true},
      {"%QXT_PCT%x", "%QXT_TEMP%x", true},  // a value is not expanded again
      {"", "", true},
      // Two signs name the empty variable, which is never set; Python
      // writes one sign.
      {"%%", "%%", false},
  };
  std::string input;
  std::vector<std::string> expected;
  for (const Case &c : cases) {
    EXPECT_EQ(Of(OSExpandEnvironmentVariables(CGNString(c.in))), c.out) << c.in;
    if (c.python) input += std::string(c.in) + '\n', expected.push_back(c.out);
  }
  // One run of Python for all rows, a line each.
  qxtest::ProcessResult py = qxtest::RunProcess(
      {"python3", "-c",
       "import ntpath,sys\nfor l in sys.stdin.read().split('\\n')[:-1]: print(ntpath.expandvars(l))"},
      input);
  if (py.status != 0) GTEST_SKIP() << "no Python here";
  std::string want;
  for (const std::string &e : expected) want += e + '\n';
  EXPECT_EQ(py.out, want);
}

TEST_F(Resources, TraceLinesTakeCheckedResourceFormats) {
  Library("m", "m",
          {{1, "%s has %d items"}, {2, "%s wrote %n"}, {3, "%d then %s"}, {4, "%s %s"}, {5, "%lu left"},
           {6, "%*d"}, {7, "plain"}, {8, "%1$s"}});
  Attach("m", "m");
  CGNTrace trace;
  ASSERT_TRUE(trace.Init());
  CGNString file(dir_.File("trace.log").c_str());
  ASSERT_TRUE(trace.ResetOutput(1, file, 0));
  trace.ResetMask(1);
  trace.DisableDateTime();
  trace.DisableFileLine();
  CGNString name("res");
  trace.WriteMsg(nullptr, 1, name, 1L, "box", 3);
  trace.WriteMsg(nullptr, 1, name, 2L, "box", "x");   // %n: refused
  trace.WriteMsg(nullptr, 1, name, 3L, "box", 3);     // kinds in the wrong order
  trace.WriteMsg(nullptr, 1, name, 4L, "box");        // more conversions than arguments
  trace.WriteMsg(nullptr, 1, name, 5L, 7UL);
  trace.WriteMsg(nullptr, 1, name, 5L, 7);            // int for %lu
  trace.WriteMsg(nullptr, 1, name, 6L, 3, 4);
  trace.WriteMsg(nullptr, 1, name, 7L);
  trace.WriteMsg(nullptr, 1, name, 8L, "p");
  trace.WriteMsg(nullptr, 1, name, 99L);              // no such text
  trace.WriteMsg(nullptr, 2, name, 7L);               // not enabled
  ASSERT_TRUE(trace.ResetOutput(0));
  std::ifstream in(dir_.File("trace.log"));
  std::stringstream got;
  got << in.rdbuf();
  // Other tests of this program turn threads on, which adds the thread id.
  EXPECT_EQ(std::regex_replace(got.str(), std::regex("TID [0-9]+ :: "), ""), "res : box has 3 items\nres : 7 left\nres : plain\n");
}

}  // namespace

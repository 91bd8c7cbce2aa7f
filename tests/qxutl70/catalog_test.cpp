// The message catalog: search order by language and mode, loading once per
// process, and the texts mbcatgets returns.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalog_files.h"
#include "qx/utl/catalog.h"
#include "qx/utl/utf8mode.h"
#include "qxwin/message.h"
#include "qxwin/profile.h"

// Every catalog name the library tries passes through here (this definition
// in the program comes before the platform library's), so the tests see the
// exact search.
namespace {
std::mutex g_tried_lock;
std::vector<std::string> g_tried;
}  // namespace

extern "C" HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  using Fn = HMODULE (*)(LPCSTR, HANDLE, DWORD);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "LoadLibraryExA"));
  {
    std::lock_guard<std::mutex> hold(g_tried_lock);
    g_tried.push_back(name ? name : "(null)");
  }
  return real(name, file, flags);
}

namespace {

using qxtest::CatalogText;
using qxtest::InChild;
using qxtest::MakeCatalog;
using qxtest::TempDir;

std::string Tried() {
  std::lock_guard<std::mutex> hold(g_tried_lock);
  std::string out;
  for (const std::string &n : g_tried) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Text of (1, 1) as the child sees it after opening `name`.
std::string OpenAndRead(const char *name, int mode) {
  mbsetutf8mode(mode);
  int rc = mbcatopen(name, 0);
  char *text = mbcatgets(0, 1, 1, "<default>");
  std::string out = std::to_string(rc) + ":" + (text ? text : "<null>") + " | " + Tried();
  LocalFree(text);
  return out;
}

class CatalogSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QXCATALOGPATH", dir_.path().c_str(), 1);
    setenv("QXREGISTRYDIR", registry_.path().c_str(), 1);
  }
  // Each catalog says which file it is.
  void Place(const std::string &file) { MakeCatalog(dir_.path(), file, {{1, 1, file}}); }
  // Sets the user's language; true when the profile reads it back.
  bool SetLanguage(const std::string &code) {
    qxtest::WriteUserLanguage(registry_.path(), code);
    char got[16] = "";
    GetProfileStringA("intl", "sLanguage", "", got, sizeof got);
    return code == got;
  }
  TempDir dir_;
  TempDir registry_;
};

TEST_F(CatalogSearch, FilesPlacedOneByOneFollowTheLanguageOrderInBothModes) {
  ASSERT_TRUE(SetLanguage("DEU"));
  const std::string on_order =
      "qxcatalog_DEU_W.dll qxcatalog_DEU.dll qxcatalog_DE_W.dll qxcatalog_DE.dll qxcatalog_eng.dll";
  const std::string off_order = "qxcatalog_DEU.dll qxcatalog_DE.dll qxcatalog_eng.dll";
  // Nothing in the directory: the English catalog beside the library.
  EXPECT_EQ(InChild([] { return OpenAndRead("qxsystem.cat", 1); }),
            "0:Message not in catalog; Message number =  | " + on_order);
  EXPECT_EQ(InChild([] { return OpenAndRead("qxsystem.cat", 0); }),
            "0:Message not in catalog; Message number =  | " + off_order);
  struct Step {
    const char *file;
    const char *mode_on;   // what the search finds with the mode on
    const char *mode_off;  // and off
  };
  const Step steps[] = {
      {"qxcatalog_eng.cat", "qxcatalog_eng.cat", "qxcatalog_eng.cat"},
      {"qxcatalog_DE.cat", "qxcatalog_DE.cat", "qxcatalog_DE.cat"},
      {"qxcatalog_DE_W.cat", "qxcatalog_DE_W.cat", "qxcatalog_DE.cat"},
      {"qxcatalog_DEU.cat", "qxcatalog_DEU.cat", "qxcatalog_DEU.cat"},
      {"qxcatalog_DEU_W.cat", "qxcatalog_DEU_W.cat", "qxcatalog_DEU.cat"},
  };
  for (const Step &s : steps) {
    Place(s.file);
    std::string on = InChild([] { return OpenAndRead("qxsystem.cat", 1); });
    std::string off = InChild([] { return OpenAndRead("qxsystem.cat", 0); });
    EXPECT_EQ(on.substr(0, on.find(" | ")), std::string("0:") + s.mode_on) << s.file;
    EXPECT_EQ(off.substr(0, off.find(" | ")), std::string("0:") + s.mode_off) << s.file;
    EXPECT_EQ(off.find("_W"), std::string::npos) << off;
  }
}

TEST_F(CatalogSearch, LanguageNamesMapAsTheRulesSay) {
  struct Case {
    const char *code;
    const char *tried;
  };
  const Case cases[] = {
      {"enu", "qxcatalog_eng.dll"},  // found at once: the shipped English catalog
      {"CHS", "qxcatalog_CHS.dll qxcatalog_ZH.dll qxcatalog_eng.dll"},
      {"CHT", "qxcatalog_CHT.dll qxcatalog_CH.dll qxcatalog_eng.dll"},
      {"JPN", "qxcatalog_JPN.dll qxcatalog_JP.dll qxcatalog_eng.dll"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(SetLanguage(c.code));
    std::string out = InChild([] { return OpenAndRead("qxsystem.cat", 0); });
    EXPECT_EQ(out.substr(out.find(" | ") + 3), c.tried) << c.code;
  }
}

TEST_F(CatalogSearch, OtherCatalogNamesUseTheNtFamily) {
  // No language: the empty name is tried at both language steps.
  ASSERT_TRUE(SetLanguage(""));
  EXPECT_EQ(InChild([] { return OpenAndRead("QXSYSTEM.CAT", 0); }),
            "-1:<default> | ntcatalog_.dll ntcatalog_.dll ntcatalog_eng.dll");
  Place("ntcatalog_eng.cat");
  EXPECT_EQ(InChild([] { return OpenAndRead("other.cat", 1); }),
            "0:ntcatalog_eng.cat | ntcatalog__W.dll ntcatalog_.dll ntcatalog__W.dll ntcatalog_.dll ntcatalog_eng.dll");
}

TEST_F(CatalogSearch, FailedOpenSearchesAgainAndASuccessfulOneNever) {
  EXPECT_EQ(InChild([this] {
              std::string out;
              out += std::to_string(mbcatopen("other.cat", 0));  // nothing of the nt family anywhere
              size_t after_failure = Tried().size();
              Place("ntcatalog_eng.cat");
              out += std::to_string(mbcatopen("other.cat", 0));
              bool searched_again = Tried().size() > after_failure;
              size_t after_success = Tried().size();
              // Neither another name, nor the mode, nor a removed file matter now.
              mbsetutf8mode(1);
              std::remove(dir_.File("ntcatalog_eng.cat").c_str());
              out += std::to_string(mbcatopen("qxsystem.cat", 0));
              char *text = mbcatgets(0, 1, 1, nullptr);
              out += std::string(" ") + (text ? text : "<null>");
              LocalFree(text);
              out += searched_again ? " again" : " not-again";
              out += Tried().size() == after_success ? " once" : " twice";
              return out;
            }),
            "-100 ntcatalog_eng.cat again once");
}

TEST_F(CatalogSearch, DamagedFilesFallThroughAndTheCurrentDirectoryIsNeverSearched) {
  ASSERT_TRUE(SetLanguage("DEU"));
  // A damaged catalog is passed over for the next candidate.
  std::ofstream(dir_.File("qxcatalog_DEU.cat")) << "not a catalog";
  Place("qxcatalog_DE.cat");
  EXPECT_EQ(InChild([] { return OpenAndRead("qxsystem.cat", 0); }),
            "0:qxcatalog_DE.cat | qxcatalog_DEU.dll qxcatalog_DE.dll");
  // Damaged headers the C library cannot read safely are passed over too.
  auto header = [](uint32_t magic, uint32_t size, uint32_t depth, size_t total, char last) {
    std::string bytes(total, '\0');
    const uint32_t words[3] = {magic, size, depth};
    std::memcpy(&bytes[0], words, sizeof words);
    bytes.back() = last;
    return bytes;
  };
  // Found by fuzzing: plane size times depth overflows catopen's size check.
  std::string fuzzed = "\xde\x08\x04\x96\x01" + std::string(28, '\xf3');
  const struct {
    const char *what;
    std::string bytes;
  } damaged[] = {
      {"plane size times depth overflows", fuzzed},
      {"tables larger than the file", header(0x960408de, 1000, 1000, 64, '\0')},
      {"zero plane size", header(0x960408de, 0, 1, 64, '\0')},
      {"no room for texts", header(0x960408de, 1, 1, 36, '\0')},
      {"last text not ended", header(0x960408de, 1, 1, 64, 'x')},
      {"wrong magic", header(0x12345678, 1, 1, 64, '\0')},
      {"shorter than its header", std::string("\xde\x08\x04\x96", 4)},
  };
  for (const auto &d : damaged) {
    SCOPED_TRACE(d.what);
    std::ofstream(dir_.File("qxcatalog_DEU.cat"), std::ios::binary | std::ios::trunc) << d.bytes;
    EXPECT_EQ(InChild([] { return OpenAndRead("qxsystem.cat", 0); }),
              "0:qxcatalog_DE.cat | qxcatalog_DEU.dll qxcatalog_DE.dll");
  }
  // A damaged file in the first directory of the path: the same name in the
  // next directory is used.
  TempDir second;
  MakeCatalog(second.path(), "qxcatalog_DEU.cat", {{1, 1, "second directory"}});
  setenv("QXCATALOGPATH", (dir_.path() + ":" + second.path()).c_str(), 1);
  EXPECT_EQ(InChild([] { return OpenAndRead("qxsystem.cat", 0); }), "0:second directory | qxcatalog_DEU.dll");
  // Empty entries of the path do not mean the current directory.
  TempDir cwd;
  MakeCatalog(cwd.path(), "ntcatalog_eng.cat", {{1, 1, "current directory"}});
  setenv("QXCATALOGPATH", ":", 1);
  EXPECT_EQ(InChild([&] {
              if (chdir(cwd.path().c_str()) != 0) return std::string("chdir failed");
              return OpenAndRead("other.cat", 0);
            }).substr(0, 12),
            "-1:<default>");
}

TEST_F(CatalogSearch, TheShippedEnglishCatalogHoldsTheSpecialStringsAndWords) {
  // The directory is empty: the catalog beside the library answers.
  std::string out = InChild([] {
    mbcatopen("qxsystem.cat", 0);
    std::string got;
    const std::pair<uint32_t, int32_t> ids[] = {{255, 84}, {255, 88}, {255, 101}, {255, 103}, {2, 21},
                                                {2, 829},  {2, 1060}, {2, 1102},  {2, 2787},  {2, 5126}};
    for (const auto &id : ids) {
      char *text = mbcatgets(0, id.first, id.second, "<missing>");
      got += std::string(text ? text : "<null>") + "|";
      LocalFree(text);
    }
    return got;
  });
  EXPECT_EQ(out, "QXRPC|QXAPILOGGING|QXDATE|QXTIMEONLY|LIKE|NULL|DEFAULT|NO|Sunday|December|");
}

TEST_F(CatalogSearch, SixteenThreadsOpeningAtOnceSearchOnce) {
  Place("qxcatalog_eng.cat");
  std::string out = InChild([] {
    mbsetutf8mode(0);
    std::mutex m;
    std::condition_variable cv;
    int waiting = 0;
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
      threads.emplace_back([&] {
        {
          std::unique_lock<std::mutex> hold(m);
          if (++waiting == 16) cv.notify_all();
          cv.wait(hold, [&] { return waiting == 16; });
        }
        if (mbcatopen("qxsystem.cat", 0) == 0) ++opened;
      });
    for (auto &t : threads) t.join();
    // One search: the language names, then the English catalog, each once.
    size_t eng = 0;
    std::string all = Tried();
    for (size_t p = all.find("qxcatalog_eng.dll"); p != std::string::npos; p = all.find("qxcatalog_eng.dll", p + 1))
      ++eng;
    return std::to_string(opened.load()) + " " + std::to_string(eng);
  });
  EXPECT_EQ(out, "16 1");
}

}  // namespace

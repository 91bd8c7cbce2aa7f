// The private-profile calls: look-ups with the Windows matching and buffer
// rules, writes pinned by the bytes they leave in the file, and writers
// racing in threads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "qxwin/profile.h"
#include "temp_registry.h"

namespace {

using qxtest::TempRegistry;

std::string Get(const char *section, const char *key, const char *def, const std::string &file, DWORD size = 1024,
                DWORD *returned = nullptr) {
  std::vector<char> buf(size + 1, 'X');
  DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file.c_str());
  if (returned) *returned = n;
  // Lists keep their terminators: return every byte the call reported plus
  // the final terminator.
  if (section == nullptr || key == nullptr) return std::string(buf.data(), n + 1);
  return std::string(buf.data());
}

constexpr char kFixture[] =
    "; settings\n"
    "[Dates]\n"
    "  ShortFormat =  d/M/yy  \n"
    "quoted=\"  padded  \"\n"
    "single='x'\n"
    "half=\"open\n"
    "shortformat=second\n"
    "; note=comment\n"
    "bare line\n"
    "\n"
    "[Other]\n"
    "k=v\n"
    "[DATES]\n"
    "late=1\n";

TEST(PrivateProfile, LooksUpWithWindowsMatching) {
  TempRegistry reg;
  reg.Write("app.ini", kFixture);
  struct Row {
    const char *section, *key, *def, *want;
  } rows[] = {
      {"dates", "SHORTFORMAT", "", "d/M/yy"},  // any case, blanks trimmed, first of two
      {"Dates", "quoted", "", "  padded  "},   // one pair of quotes taken off
      {"Dates", "single", "", "x"},
      {"Dates", "half", "", "\"open"},
      {"Dates", "late", "none", "none"},       // a second equal section is never read
      {"Dates", "; note", "none", "none"},     // comments hold no keys
      {"Dates", "bare line", "none", "none"},
      {"Missing", "k", "dflt  ", "dflt"},      // the default loses trailing blanks
      {"Other", "k", "", "v"},
      {"Other", "K", nullptr, "v"},
      {"Other", "absent", nullptr, ""},
  };
  for (const Row &r : rows) EXPECT_EQ(r.want, Get(r.section, r.key, r.def, "app.ini")) << r.section << "/" << r.key;
  EXPECT_EQ("fallback", Get("Dates", "ShortFormat", "fallback", reg.Path("none.ini")));
  // A name without a folder lives in the settings folder; a path is taken as it is.
  EXPECT_EQ("v", Get("Other", "k", "", reg.Path("app.ini")));
}

TEST(PrivateProfile, ListsAndCutsAsWindowsDoes) {
  TempRegistry reg;
  reg.Write("app.ini", kFixture);
  EXPECT_EQ(std::string("Dates\0Other\0\0", 13), Get(nullptr, nullptr, "", "app.ini"));
  EXPECT_EQ(std::string("ShortFormat\0quoted\0single\0half\0\0", 32), Get("Dates", nullptr, "", "app.ini"));
  EXPECT_EQ(std::string("\0", 1), Get("Nope", nullptr, "", "app.ini"));

  DWORD n = 0;
  EXPECT_EQ("d/M", Get("Dates", "ShortFormat", "", "app.ini", 4, &n));
  EXPECT_EQ(3u, n);  // cut values: size - 1
  std::string cut = Get(nullptr, nullptr, "", "app.ini", 9, &n);
  EXPECT_EQ(7u, n);  // cut lists: size - 2, still ending in two terminators
  EXPECT_EQ(std::string("Dates\0O\0", 8), cut);

  char section[64];
  DWORD len = GetPrivateProfileSectionA("OTHER", section, sizeof section, "app.ini");
  EXPECT_EQ(std::string("k=v\0\0", 5), std::string(section, len + 1));
  len = GetPrivateProfileSectionNamesA(section, sizeof section, "app.ini");
  EXPECT_EQ(std::string("Dates\0Other\0\0", 13), std::string(section, len + 1));
}

TEST(PrivateProfile, WritesChangeOnlyTheirLines) {
  TempRegistry reg;
  // A new file and section.
  ASSERT_TRUE(WritePrivateProfileStringA("Dates", "ShortDateFormat", "d.M.yy", "new.ini"));
  EXPECT_EQ("[Dates]\nShortDateFormat=d.M.yy\n", reg.Read("new.ini"));
  struct stat st;
  ASSERT_EQ(0, stat(reg.Path("new.ini").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // The file's own line ends, the key's spelling and place are kept; a new
  // key goes after the section's last line, before the blank line.
  reg.Write("app.ini", "[A]\r\nKey = old\r\nz=1\r\n\r\n[B]\r\nb=2");
  ASSERT_TRUE(WritePrivateProfileStringA("a", "KEY", "new", "app.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("A", "added", "3", "app.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("B", "c", "4", "app.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("C", "d", "5", "app.ini"));
  EXPECT_EQ("[A]\r\nKey=new\r\nz=1\r\nadded=3\r\n\r\n[B]\r\nb=2\r\nc=4\r\n[C]\r\nd=5\r\n", reg.Read("app.ini"));

  // A write of the value the file already has leaves the file alone.
  struct stat before, after;
  ASSERT_EQ(0, stat(reg.Path("app.ini").c_str(), &before));
  ASSERT_TRUE(WritePrivateProfileStringA("A", "key", "new", "app.ini"));
  ASSERT_EQ(0, stat(reg.Path("app.ini").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);

  // Deleting a key, then a section; section writes replace the lines.
  ASSERT_TRUE(WritePrivateProfileStringA("A", "z", nullptr, "app.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, "app.ini"));
  ASSERT_TRUE(WritePrivateProfileSectionA("C", "x=1\0y=2\0", "app.ini"));
  EXPECT_EQ("[A]\r\nKey=new\r\nadded=3\r\n\r\n[C]\r\nx=1\r\ny=2\r\n", reg.Read("app.ini"));
  ASSERT_TRUE(WritePrivateProfileSectionA("C", nullptr, "app.ini"));
  EXPECT_EQ("[A]\r\nKey=new\r\nadded=3\r\n\r\n", reg.Read("app.ini"));

  // Removing from a file that does not exist creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, "absent.ini"));
  EXPECT_NE(0, stat(reg.Path("absent.ini").c_str(), &st));
}

TEST(PrivateProfile, RefusesTextsThatWouldChangeTheFileStructure) {
  TempRegistry reg;
  reg.Write("app.ini", "[A]\nk=v\n");
  struct Row {
    const char *section, *key, *value;
  } rows[] = {{"A", "k", "v\n[Evil]"}, {"A", "k\r", "v"}, {"A]", "k", "v"}, {"A\n", "k", "v"},
              {"A", "k=x", "v"},      {"A", "[B]", "v"},  {nullptr, "k", "v"}};
  for (const Row &r : rows) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(r.section, r.key, r.value, "app.ini")) << (r.key ? r.key : "");
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  EXPECT_FALSE(WritePrivateProfileSectionA("A", "ok=1\0bad\n=2\0", "app.ini"));
  EXPECT_EQ("[A]\nk=v\n", reg.Read("app.ini"));
}

TEST(PrivateProfile, WritersInThreadsLoseNoChange) {
  TempRegistry reg;
  constexpr int kThreads = 4, kKeys = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
        WritePrivateProfileStringA("S", key.c_str(), "1", "race.ini");
      }
    });
  for (auto &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
      EXPECT_EQ("1", Get("S", key.c_str(), "", "race.ini")) << key;
    }
}

}  // namespace

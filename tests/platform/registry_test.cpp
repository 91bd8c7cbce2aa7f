// The file-backed registry store: the hive file format (pinned by hand-written
// lines and fixtures), key and value semantics, result codes, damaged files,
// and writers racing in threads and in processes.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qxwin/qxwin.h"
#include "qxwin/registry_w.h"
#include "temp_registry.h"

namespace {

using qxtest::TempRegistry;

std::string Bytes(const char *s, size_t n) { return std::string(s, n); }

// RAII for key handles.
struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

LONG Query(HKEY key, const char *name, DWORD *type, std::string *data) {
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  data->assign(size, '\0');
  return RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE *>(&(*data)[0]), &size);
}

void ExpectValue(HKEY key, const char *name, DWORD type, const std::string &data) {
  DWORD got_type = 999;
  std::string got;
  ASSERT_EQ(ERROR_SUCCESS, Query(key, name, &got_type, &got)) << (name ? name : "(default)");
  EXPECT_EQ(type, got_type);
  EXPECT_EQ(data, got);
}

LONG Set(HKEY key, const char *name, DWORD type, const std::string &data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                        static_cast<DWORD>(data.size()));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { QXRegistryTestInjectError(0, 0); }
  void TearDown() override { QXRegistryTestInjectError(0, 0); }
  TempRegistry reg_;
};

// Every value type is written in its own form, byte-exact, and reads back as
// the same type and bytes.
TEST_F(RegistryTest, ValueTypesHaveTheirFileFormAndRoundTrip) {
  struct Case {
    const char *name;  // null: the default value
    DWORD type;
    std::string data;
    const char *line;  // the line expected in HKCU.reg
  };
  const Case cases[] = {
      {"Plain", REG_SZ, Bytes("hello\0", 6), R"("Plain"="hello")"},
      {"Escapes", REG_SZ, Bytes("C:\\dir \"q\"\0", 11), R"("Escapes"="C:\\dir \"q\"")"},
      {"Utf8", REG_SZ, Bytes("Gr\xC3\xBC\xC3\x9F" "e\0", 8), "\"Utf8\"=\"Gr\xC3\xBC\xC3\x9F" "e\""},
      {"Empty", REG_SZ, Bytes("\0", 1), R"("Empty"="")"},
      {nullptr, REG_SZ, Bytes("dflt\0", 5), R"(@="dflt")"},
      {"a\"b\\c", REG_SZ, Bytes("x\0", 2), R"("a\"b\\c"="x")"},
      // Text that the quoted form cannot carry exactly goes to hex(1).
      {"LineBreak", REG_SZ, Bytes("a\nb\0", 4), R"("LineBreak"=hex(1):61,0a,62,00)"},
      {"NoTerminator", REG_SZ, Bytes("ab", 2), R"("NoTerminator"=hex(1):61,62)"},
      {"InnerNul", REG_SZ, Bytes("a\0b\0", 4), R"("InnerNul"=hex(1):61,00,62,00)"},
      {"BadUtf8", REG_SZ, Bytes("\xFF\0", 2), R"("BadUtf8"=hex(1):ff,00)"},
      {"Dword", REG_DWORD, Bytes("\x78\x56\x34\x12", 4), R"("Dword"=dword:12345678)"},
      {"DwordZero", REG_DWORD, Bytes("\0\0\0\0", 4), R"("DwordZero"=dword:00000000)"},
      {"ShortDword", REG_DWORD, Bytes("\1\2\3", 3), R"("ShortDword"=hex(4):01,02,03)"},
      {"Binary", REG_BINARY, Bytes("\x00\xFF\x10", 3), R"("Binary"=hex:00,ff,10)"},
      {"EmptyBinary", REG_BINARY, std::string(), R"("EmptyBinary"=hex:)"},
      {"Expand", REG_EXPAND_SZ, Bytes("%TMP%\0", 6), R"("Expand"=hex(2):25,54,4d,50,25,00)"},
      {"Multi", REG_MULTI_SZ, Bytes("a\0b\0\0", 5), R"("Multi"=hex(7):61,00,62,00,00)"},
      {"None", REG_NONE, std::string(), R"("None"=hex(0):)"},
      {"Qword", 11, Bytes("\1\0\0\0\0\0\0\x80", 8), R"("Qword"=hex(b):01,00,00,00,00,00,00,80)"},
  };
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Test", &k.key));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(ERROR_SUCCESS, Set(k.key, c.name, c.type, c.data));
    EXPECT_NE(std::string::npos, reg_.Read("HKCU.reg").find(std::string("\n") + c.line + "\n"));
  }
  EXPECT_EQ(0u, reg_.Read("HKCU.reg").find("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\Test]\n\"Plain\"=\"hello\"\n"));
  for (const Case &c : cases) ExpectValue(k.key, c.name, c.type, c.data);
}

TEST_F(RegistryTest, LongHexListsWrapAndReadBack) {
  std::string blob;
  for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i * 7));
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "Blobs", &k.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "Big", REG_BINARY, blob));
  std::string text = reg_.Read("HKLM.reg");
  std::istringstream lines(text);
  std::string line;
  int continued = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (!line.empty() && line.back() == '\\') ++continued;
  }
  EXPECT_GT(continued, 3);
  EXPECT_NE(std::string::npos, text.find("\"Big\"=hex:00,07,0e,15,"));
  ExpectValue(k.key, "Big", REG_BINARY, blob);
}

// A file written by hand, with the liberties such files take.
TEST_F(RegistryTest, HandWrittenFixtureReads) {
  reg_.Write("HKLM.reg",
             "\xEF\xBB\xBFREGEDIT4\r\n"
             "\r\n"
             "; a comment line\r\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\QXServer]\r\n"
             "\"ServerList\"=\"alpha;beta\"\r\n"
             "\"Port\" = dword:2A\r\n"
             "@=\"root of it\"\r\n"
             "\r\n"
             "[HKLM\\Software\\Mirovex\\QXServer\\Sub]\n"
             "\"Bytes\"=hex:DE,AD,\\\n"
             "   BE,EF\n"
             "[Software\\Mirovex\\QXServer]\n"  // no hive name; merges into the key above
             "\"Later\"=hex(2):41,00\n"
             "\"ServerList\"=\"gamma\"\n");  // a repeated name: the later line holds
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirovex\\QXServer", 0, KEY_READ, &k.key));
  struct Expect {
    const char *name;
    DWORD type;
    std::string data;
  };
  const Expect expects[] = {
      {"ServerList", REG_SZ, Bytes("gamma\0", 6)},
      {"Port", REG_DWORD, Bytes("\x2A\0\0\0", 4)},
      {"", REG_SZ, Bytes("root of it\0", 11)},
      {"Later", REG_EXPAND_SZ, Bytes("A\0", 2)},
  };
  for (const Expect &e : expects) ExpectValue(k.key, e.name, e.type, e.data);
  KeyHolder sub;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(k.key, "Sub", &sub.key));
  ExpectValue(sub.key, "Bytes", REG_BINARY, Bytes("\xDE\xAD\xBE\xEF", 4));
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreAsciiCase) {
  KeyHolder created;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &created.key, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
  ASSERT_EQ(ERROR_SUCCESS, Set(created.key, "sShortDate", REG_SZ, Bytes("dd.MM.yyyy\0", 11)));

  KeyHolder again;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "CONTROL PANEL\\international\\", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &again.key, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
  ExpectValue(again.key, "SSHORTDATE", REG_SZ, Bytes("dd.MM.yyyy\0", 11));

  // Setting through another case keeps the name as first written.
  ASSERT_EQ(ERROR_SUCCESS, Set(again.key, "SSHORTDATE", REG_SZ, Bytes("yyyy-MM-dd\0", 11)));
  std::string text = reg_.Read("HKCU.reg");
  EXPECT_NE(std::string::npos, text.find("[HKEY_CURRENT_USER\\Control Panel\\International]\n"
                                         "\"sShortDate\"=\"yyyy-MM-dd\"\n"));
  EXPECT_EQ(std::string::npos, text.find("SSHORTDATE"));

  // Sub-keys enumerate in order without case; names keep their case.
  for (const char *name : {"beta", "Alpha", "GAMMA"}) {
    KeyHolder child;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(created.key, name, &child.key));
  }
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(created.key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, rc);
    EXPECT_EQ(std::strlen(name), size);
    names.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "GAMMA"}), names);

  KeyHolder bad;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\\\International", &bad.key));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyA(HKEY_CURRENT_USER, "\\Leading", &bad.key));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyA(HKEY_CURRENT_USER, "Line\nBreak", &bad.key));
  EXPECT_EQ(nullptr, bad.key);
}

TEST_F(RegistryTest, SizesAndMissingThings) {
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "S", &k.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "Name", REG_SZ, Bytes("12345\0", 6)));

  // Null data asks for the size; a short buffer gives 234 and the size.
  DWORD type = 0, size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "Name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(6u, size);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  char buf[8] = "xxxxxxx";
  size = 5;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(k.key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size));
  EXPECT_EQ(6u, size);
  size = 6;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size));
  EXPECT_STREQ("12345", buf);
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "Name", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegQueryValueExA(k.key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExA(k.key, "Name", 0, REG_BINARY, nullptr, 4));

  // Not found: key, value, deleted value.
  KeyHolder missing;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "S\\Nope", 0, KEY_READ, &missing.key));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "S", 0, KEY_READ, &missing.key));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k.key, "Other", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(k.key, "NAME"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(k.key, "Name"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k.key, "Name", nullptr, nullptr, nullptr, &size));

  // Enumerating values: insertion order, 234 for short name or data buffers.
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "Zeta", REG_SZ, Bytes("z\0", 2)));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "Alpha", REG_BINARY, Bytes("\1\2\3", 3)));
  char name[16];
  DWORD name_size = 4;
  BYTE data[8];
  DWORD data_size = sizeof data;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(k.key, 0, name, &name_size, nullptr, &type, data, &data_size));
  EXPECT_EQ(5u, name_size);
  name_size = 6;
  data_size = 2;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(k.key, 1, name, &name_size, nullptr, &type, data, &data_size));
  EXPECT_EQ(3u, data_size);
  name_size = sizeof name;
  data_size = sizeof data;
  EXPECT_EQ(ERROR_SUCCESS, RegEnumValueA(k.key, 1, name, &name_size, nullptr, &type, data, &data_size));
  EXPECT_STREQ("Alpha", name);
  EXPECT_EQ(5u, name_size);
  EXPECT_EQ(3u, data_size);
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  name_size = sizeof name;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(k.key, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr));

  // A key with sub-keys cannot be deleted; a leaf can; a hive root never.
  KeyHolder child;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "S\\Child\\Leaf", &child.key));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, "s\\child"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(k.key, "CHILD\\leaf"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(k.key, "Child\\Leaf"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegSetValueExA(child.key, "v", 0, REG_BINARY, nullptr, 0));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, ""));

  // Handles: closed ones and made-up ones are refused, not followed.
  HKEY handle = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "S", &handle));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(handle));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(handle));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(handle, "Zeta", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(nullptr, "Zeta", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
}

// Each hive lives in its own file; nothing is cached between calls.
TEST_F(RegistryTest, HivesAreSeparateFilesReadOnEveryCall) {
  KeyHolder lm, cu, cr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "K", &lm.key));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "K", &cu.key));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "K", &cr.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(lm.key, "v", REG_SZ, Bytes("machine\0", 8)));
  ASSERT_EQ(ERROR_SUCCESS, Set(cu.key, "v", REG_SZ, Bytes("user\0", 5)));
  EXPECT_NE(std::string::npos, reg_.Read("HKLM.reg").find("\"v\"=\"machine\""));
  EXPECT_NE(std::string::npos, reg_.Read("HKCU.reg").find("\"v\"=\"user\""));
  // The classes root lives in the machine hive.
  EXPECT_NE(std::string::npos, reg_.Read("HKLM.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\K]"));

  struct stat st;
  ASSERT_EQ(0, stat(reg_.Path("HKCU.reg").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  reg_.Write("HKCU.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"edited\"\n");
  ExpectValue(cu.key, "v", REG_SZ, Bytes("edited\0", 7));
  ::unlink(reg_.Path("HKCU.reg").c_str());
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(cu.key, "v", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, DefaultDirectoryFollowsXdgThenHome) {
  TempRegistry home;  // only for its directory
  unsetenv("QXREGISTRYDIR");
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char *old_xdg = std::getenv("XDG_CONFIG_HOME");
  std::string saved_xdg = old_xdg ? old_xdg : "";
  struct Case {
    const char *xdg;  // null: unset
    std::string file;
  };
  const Case cases[] = {{"xdg", home.dir() + "/xdg/qxkit/HKCU.reg"},
                        {nullptr, home.dir() + "/.config/qxkit/HKCU.reg"}};
  setenv("HOME", home.dir().c_str(), 1);
  for (const Case &c : cases) {
    if (c.xdg) {
      setenv("XDG_CONFIG_HOME", (home.dir() + "/" + c.xdg).c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    KeyHolder k;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Where", &k.key));
    EXPECT_EQ(0, access(c.file.c_str(), F_OK)) << c.file;
  }
  setenv("HOME", old_home.c_str(), 1);
  if (old_xdg) {
    setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  setenv("QXREGISTRYDIR", reg_.dir().c_str(), 1);
}

TEST_F(RegistryTest, UnreadableOrUnwritableHiveGivesAccessDenied) {
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "K", &k.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "v", REG_DWORD, Bytes("\1\0\0\0", 4)));
  const std::string before = reg_.Read("HKCU.reg");
  for (int err : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(err);
    DWORD size = 0;
    QXRegistryTestInjectError(err, 0);
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(k.key, "v", nullptr, nullptr, nullptr, &size));
    KeyHolder other;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyA(HKEY_CURRENT_USER, "K", &other.key));
    EXPECT_EQ(ERROR_ACCESS_DENIED, Set(k.key, "w", REG_DWORD, Bytes("\2\0\0\0", 4)));
    QXRegistryTestInjectError(0, err);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "v", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_ACCESS_DENIED, Set(k.key, "w", REG_DWORD, Bytes("\2\0\0\0", 4)));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyA(HKEY_CURRENT_USER, "New", &other.key));
    EXPECT_EQ(before, reg_.Read("HKCU.reg"));
  }
  QXRegistryTestInjectError(0, 0);
  // The real thing, where permissions apply (not as root).
  if (geteuid() != 0) {
    ASSERT_EQ(0, chmod(reg_.Path("HKCU.reg").c_str(), 0));
    DWORD size = 0;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(k.key, "v", nullptr, nullptr, nullptr, &size));
    ASSERT_EQ(0, chmod(reg_.Path("HKCU.reg").c_str(), 0600));
    ASSERT_EQ(0, chmod(reg_.dir().c_str(), 0500));
    EXPECT_EQ(ERROR_ACCESS_DENIED, Set(k.key, "w", REG_DWORD, Bytes("\2\0\0\0", 4)));
    ASSERT_EQ(0, chmod(reg_.dir().c_str(), 0700));
  }
}

// A damaged file is reported, never guessed at, and never overwritten.
TEST_F(RegistryTest, DamagedHiveGivesBadDbAndIsKept) {
  const char *damaged[] = {
      "not a registry file\n",
      "REGEDIT5\n[K]\n",
      "\"v\"=\"before any signature\"\n",
      "REGEDIT4\n\"v\"=\"before any key\"\n",
      "REGEDIT4\n[K\n",
      "REGEDIT4\n[K]]x\n",
      "REGEDIT4\n[K\\\\L]\n",
      "REGEDIT4\n[-K]\n",
      "REGEDIT4\n[K]\n\"v\"=\"unterminated\n",
      "REGEDIT4\n[K]\n\"v\"=\"bad \\n escape\"\n",
      "REGEDIT4\n[K]\n\"v\"=\"x\" trailing\n",
      "REGEDIT4\n[K]\n\"v\"\n",
      "REGEDIT4\n[K]\n\"v\"=dword:123456789\n",
      "REGEDIT4\n[K]\n\"v\"=dword:\n",
      "REGEDIT4\n[K]\n\"v\"=dword:12g4\n",
      "REGEDIT4\n[K]\n\"v\"=hex:1,2,\n",
      "REGEDIT4\n[K]\n\"v\"=hex:123\n",
      "REGEDIT4\n[K]\n\"v\"=hex(zz):00\n",
      "REGEDIT4\n[K]\n\"v\"=hex:01,\\\n",
      "REGEDIT4\n[K]\n\"v\"=-\n",
      "REGEDIT4\n[K]\nv=1\n",
  };
  for (const char *text : damaged) {
    SCOPED_TRACE(text);
    reg_.Write("HKCU.reg", text);
    KeyHolder k;
    DWORD size = 0;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyA(HKEY_CURRENT_USER, "K", &k.key));
    EXPECT_EQ(ERROR_BADDB, RegQueryValueExA(HKEY_CURRENT_USER, "v", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_BADDB, RegCreateKeyA(HKEY_CURRENT_USER, "K", &k.key));
    EXPECT_EQ(ERROR_BADDB, Set(HKEY_CURRENT_USER, "w", REG_SZ, Bytes("x\0", 2)));
    EXPECT_EQ(text, reg_.Read("HKCU.reg"));
  }
}

// Cut short anywhere, or filled with noise, a hive file gives an answer, not
// a crash.
TEST_F(RegistryTest, TruncatedAndRandomHivesNeverCrash) {
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "A\\B", &k.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "s", REG_SZ, Bytes("text \"q\" \\\0", 12)));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "d", REG_DWORD, Bytes("\1\2\3\4", 4)));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "b", REG_BINARY, std::string(100, '\x5a')));
  const std::string full = reg_.Read("HKCU.reg");
  std::mt19937 rng(12345);
  std::vector<std::string> texts;
  for (size_t n = 0; n <= full.size(); ++n) texts.push_back(full.substr(0, n));
  for (int i = 0; i < 200; ++i) {
    std::string noisy = full;
    for (int j = 0; j < 4; ++j) noisy[rng() % noisy.size()] = static_cast<char>(rng());
    texts.push_back(noisy);
  }
  for (const std::string &text : texts) {
    reg_.Write("HKCU.reg", text);
    DWORD size = 0;
    LONG rc = RegQueryValueExA(k.key, "b", nullptr, nullptr, nullptr, &size);
    EXPECT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_BADDB) << rc;
    if (rc == ERROR_SUCCESS) {
      EXPECT_LE(size, 100u);
    }
  }
}

// Writers in two processes, each setting its own values in one key of one
// hive many times, lose nothing; a reader meanwhile always sees a whole file.
TEST_F(RegistryTest, TwoProcessesWritingOneHiveLoseNothing) {
  constexpr int kWrites = 150;
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Shared", &k.key));
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        std::string name = std::string(p == 0 ? "first" : "second") + std::to_string(i);
        uint32_t value = static_cast<uint32_t>(p * 100000 + i);
        HKEY key = nullptr;
        if (RegOpenKeyA(HKEY_CURRENT_USER, "Shared", &key) != ERROR_SUCCESS ||
            RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4) !=
                ERROR_SUCCESS) {
          ++failures;
        }
        RegCloseKey(key);
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  int bad_reads = 0;
  for (int i = 0; i < 300; ++i) {
    DWORD size = 0;
    LONG rc = RegQueryValueExA(k.key, "first0", nullptr, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ++bad_reads;
  }
  EXPECT_EQ(0, bad_reads);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = std::string(p == 0 ? "first" : "second") + std::to_string(i);
      uint32_t value = 0;
      DWORD size = sizeof value;
      ASSERT_EQ(ERROR_SUCCESS,
                RegQueryValueExA(k.key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size))
          << name;
      EXPECT_EQ(static_cast<uint32_t>(p * 100000 + i), value);
    }
  }
}

TEST_F(RegistryTest, ThreadsWritingOneHiveLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 40;
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "T", &k.key));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        if (Set(k.key, name.c_str(), REG_SZ, name + '\0') != ERROR_SUCCESS) ++failures;
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(0, failures.load());
  DWORD count = 0;
  char name[32];
  DWORD size = sizeof name;
  while (RegEnumValueA(k.key, count, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    ++count;
    size = sizeof name;
  }
  EXPECT_EQ(static_cast<DWORD>(kThreads * kWrites), count);
}

std::u16string WideBytes(const std::string &bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(&out[0], bytes.data(), out.size() * 2);
  return out;
}

// The wide forms: UTF-16 in the calls, UTF-8 in the file.
TEST_F(RegistryTest, WideFormsConvertStringsOnly) {
  const std::u16string key_name = u"Wide\\Schl\u00FCssel";
  const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001D11E";  // includes a surrogate pair
  KeyHolder k;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key_name.c_str()), 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.key, &disposition));
  const std::u16string value_name = u"N\u00E4me";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(value_name.c_str()), 0, REG_SZ,
                                          reinterpret_cast<const BYTE *>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * 2)));
  uint32_t dword = 0x01020304;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(u"D"), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE *>(&dword), 4));

  // The file holds UTF-8 text.
  EXPECT_NE(std::string::npos, reg_.Read("HKCU.reg").find("[HKEY_CURRENT_USER\\Wide\\Schl\xC3\xBCssel]\n"
                                                          "\"N\xC3\xA4me\"=\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC "
                                                          "\xF0\x9D\x84\x9E\"\n\"D\"=dword:01020304\n"));
  // The A form sees the UTF-8 bytes, the W form UTF-16 with sizes in bytes.
  KeyHolder a;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "wide\\SCHL\xC3\xBCSSEL", &a.key));
  KeyHolder w;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key_name.c_str()), 0,
                                         KEY_READ, &w.key));
  ExpectValue(a.key, "N\xC3\xA4me", REG_SZ, Bytes("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E\0", 17));
  DWORD type = 0, size = 0;
  auto wname = reinterpret_cast<LPCWSTR>(value_name.c_str());
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, wname, nullptr, &type, nullptr, &size));
  EXPECT_EQ((text.size() + 1) * 2, size);
  std::string wide(size, '\0');
  DWORD short_size = size - 2;
  EXPECT_EQ(ERROR_MORE_DATA,
            RegQueryValueExW(w.key, wname, nullptr, &type, reinterpret_cast<BYTE *>(&wide[0]), &short_size));
  EXPECT_EQ(size, short_size);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, wname, nullptr, &type, reinterpret_cast<BYTE *>(&wide[0]), &size));
  EXPECT_EQ(text + u'\0', WideBytes(wide));
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, reinterpret_cast<LPCWSTR>(u"d"), nullptr, &type, nullptr, &size));
  EXPECT_EQ(4u, size);

  // Enumerating: the name in WCHARs.
  WCHAR name[8];
  DWORD name_size = 4;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(w.key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(5u, name_size);
  name_size = 8;
  DWORD data_size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(w.key, 0, name, &name_size, nullptr, &type, nullptr, &data_size));
  EXPECT_EQ(4u, name_size);
  EXPECT_EQ(value_name, std::u16string(reinterpret_cast<const char16_t *>(name)));
  EXPECT_EQ((text.size() + 1) * 2, data_size);

  // Ill-formed UTF-16 is refused; bad UTF-8 written by the A form reads as U+FFFD.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(u"L"), 0, REG_SZ, reinterpret_cast<const BYTE *>(lone), 8));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(lone), 0, REG_BINARY,
                                                    reinterpret_cast<const BYTE *>("x"), 1));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(u"Odd"), 0, REG_SZ,
                                                    reinterpret_cast<const BYTE *>(u"ab"), 3));
  KeyHolder bad;
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(lone), 0, KEY_READ, &bad.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(a.key, "Raw", REG_EXPAND_SZ, Bytes("a\xFF\0", 3)));
  size = sizeof name;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, reinterpret_cast<LPCWSTR>(u"Raw"), nullptr, &type,
                                            reinterpret_cast<BYTE *>(name), &size));
  EXPECT_EQ(6u, size);
  EXPECT_EQ((std::u16string{u'a', 0xFFFD, 0}), std::u16string(reinterpret_cast<const char16_t *>(name), 3));
}

}  // namespace

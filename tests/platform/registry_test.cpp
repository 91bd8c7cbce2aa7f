// The file-backed registry store: the hive file format (pinned by hand-written
// lines and fixtures), key and value semantics, result codes, damaged files,
// the parse kept until the file changes, and readers and writers racing in
// threads and in processes.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// Takes an explicit length so that embedded and trailing NULs in value data are kept.
std::string Bytes(const char *s, size_t n) { return std::string(s, n); }

// RAII for key handles.
struct KeyHolder {
  HKEY key = nullptr;
  // Closes only a handle that was set, so a failed open that leaves key null needs no cleanup.
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

// Reads in two steps: first the size with a null buffer, then the data into a string of exactly
// that size. An error from the first call is returned without the second.
LONG Query(HKEY key, const char *name, DWORD *type, std::string *data) {
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  data->assign(size, '\0');
  return RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE *>(&(*data)[0]), &size);
}

// got_type starts at 999 so that a call that never writes the type cannot pass by chance. A null
// name is reported as "(default)".
void ExpectValue(HKEY key, const char *name, DWORD type, const std::string &data) {
  DWORD got_type = 999;
  std::string got;
  ASSERT_EQ(ERROR_SUCCESS, Query(key, name, &got_type, &got)) << (name ? name : "(default)");
  EXPECT_EQ(type, got_type);
  EXPECT_EQ(data, got);
}

// Passes the string's bytes and length exactly as given, so each caller decides whether a
// terminator is included.
LONG Set(HKEY key, const char *name, DWORD type, const std::string &data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                        static_cast<DWORD>(data.size()));
}

class RegistryTest : public ::testing::Test {
 protected:
  // Clears any injected I/O error before and after each test, so one test's injection cannot leak
  // into the next.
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
  // Quoted strings escape backslash and quote. Text with a line break, no terminator, an inner NUL
  // or invalid UTF-8 goes to hex(1). A 4-byte DWORD goes to dword: in big-endian digits, so bytes
  // 78 56 34 12 give 12345678; a shorter one goes to hex(4). Type numbers are written in hex, so
  // type 11 becomes hex(b).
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
  // Each set rewrites the file. The expected line must appear whole, between newlines, right after
  // the set that wrote it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(ERROR_SUCCESS, Set(k.key, c.name, c.type, c.data));
    EXPECT_NE(std::string::npos, reg_.Read("HKCU.reg").find(std::string("\n") + c.line + "\n"));
  }
  // The file starts with the signature and a blank line. Creating Software\Test also writes the
  // empty parent key as its own section, and sections are separated by blank lines.
  EXPECT_EQ(0u, reg_.Read("HKCU.reg").find("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n"
                                            "[HKEY_CURRENT_USER\\Software\\Test]\n\"Plain\"=\"hello\"\n"));
  // Reading back after all the sets shows that later writes left earlier values intact.
  for (const Case &c : cases) ExpectValue(k.key, c.name, c.type, c.data);
}

TEST_F(RegistryTest, LongHexListsWrapAndReadBack) {
  std::string blob;
  // The 300 bytes i * 7, cut to char, make a hex list far longer than one line.
  for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i * 7));
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "Blobs", &k.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "Big", REG_BINARY, blob));
  std::string text = reg_.Read("HKLM.reg");
  std::istringstream lines(text);
  std::string line;
  int continued = 0;
  // Every line stays within 80 characters, and a long list continues with a trailing backslash. At
  // three characters per byte, 300 bytes need more than three continued lines.
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (!line.empty() && line.back() == '\\') ++continued;
  }
  EXPECT_GT(continued, 3);
  // The first bytes 0, 7, 14 and 21 start the list in lower-case two-digit hex.
  EXPECT_NE(std::string::npos, text.find("\"Big\"=hex:00,07,0e,15,"));
  ExpectValue(k.key, "Big", REG_BINARY, blob);
}

// A file written by hand, with the liberties such files take.
TEST_F(RegistryTest, HandWrittenFixtureReads) {
  // The fixture has a UTF-8 BOM, CRLF line ends, a comment, blanks around "=", upper-case hex
  // digits and the short hive name HKLM. It also has a hex list continued over backslash-newline
  // with leading blanks, and a section with no hive name.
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
  // dword:2A reads back as four little-endian bytes, the empty name reaches the @ default value,
  // and ServerList takes "gamma" from its later line.
  const Expect expects[] = {
      {"ServerList", REG_SZ, Bytes("gamma\0", 6)},
      {"Port", REG_DWORD, Bytes("\x2A\0\0\0", 4)},
      {"", REG_SZ, Bytes("root of it\0", 11)},
      {"Later", REG_EXPAND_SZ, Bytes("A\0", 2)},
  };
  for (const Expect &e : expects) ExpectValue(k.key, e.name, e.type, e.data);
  KeyHolder sub;
  // Sub is opened relative to the key already open, not from the hive root.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(k.key, "Sub", &sub.key));
  ExpectValue(sub.key, "Bytes", REG_BINARY, Bytes("\xDE\xAD\xBE\xEF", 4));
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreAsciiCase) {
  KeyHolder created;
  DWORD disposition = 0;
  // The first create of the path makes both keys and reports REG_CREATED_NEW_KEY in disposition.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &created.key, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
  ASSERT_EQ(ERROR_SUCCESS, Set(created.key, "sShortDate", REG_SZ, Bytes("dd.MM.yyyy\0", 11)));

  KeyHolder again;
  // Another case and a trailing backslash still reach the same key, reported as
  // REG_OPENED_EXISTING_KEY.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "CONTROL PANEL\\international\\", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &again.key, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
  ExpectValue(again.key, "SSHORTDATE", REG_SZ, Bytes("dd.MM.yyyy\0", 11));

  // Setting through another case keeps the name as first written.
  ASSERT_EQ(ERROR_SUCCESS, Set(again.key, "SSHORTDATE", REG_SZ, Bytes("yyyy-MM-dd\0", 11)));
  // The file keeps the spelling "sShortDate" and never holds the upper-case one.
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
  // Enumerates until ERROR_NO_MORE_ITEMS, and size must come back as the name length without its
  // terminator. Alpha, beta, GAMMA is alphabetical order ignoring case, not creation order.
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
  // Empty path parts (a doubled or a leading backslash) and a line break are refused with
  // ERROR_INVALID_PARAMETER, and each refusal leaves the out handle null.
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
  // A null data pointer with a size pointer reports the size: 6 for "12345" and its NUL.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "Name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(6u, size);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  char buf[8] = "xxxxxxx";
  size = 5;
  // A 5-byte buffer is too short, so the call gives ERROR_MORE_DATA and sets size to the 6 needed.
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(k.key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size));
  EXPECT_EQ(6u, size);
  size = 6;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size));
  EXPECT_STREQ("12345", buf);
  // With neither data nor size the call only checks that the value exists. Data without a size
  // pointer is refused, and so is a set with null data and a nonzero size.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "Name", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegQueryValueExA(k.key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExA(k.key, "Name", 0, REG_BINARY, nullptr, 4));

  // Not found: key, value, deleted value.
  KeyHolder missing;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "S\\Nope", 0, KEY_READ, &missing.key));
  // The key exists only in HKCU, so the same path under HKLM is not found.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "S", 0, KEY_READ, &missing.key));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k.key, "Other", nullptr, nullptr, nullptr, &size));
  // Deletion finds the name regardless of case, and a second delete of the same name is not found.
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
  // After "Name" was deleted, index 0 is "Zeta". A name buffer of 4 cannot hold its 4 letters and
  // terminator, so the call asks for 5.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(k.key, 0, name, &name_size, nullptr, &type, data, &data_size));
  EXPECT_EQ(5u, name_size);
  name_size = 6;
  data_size = 2;
  // A 2-byte data buffer for Alpha's 3 bytes gives ERROR_MORE_DATA and the needed 3. On success
  // below, name_size is the length without the terminator, 5 for "Alpha".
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
  // Index 2 is past the two remaining values.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(k.key, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr));

  // A key with sub-keys cannot be deleted; a leaf can; a hive root never.
  KeyHolder child;
  // Creating S\Child\Leaf also creates the key between.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "S\\Child\\Leaf", &child.key));
  // A key that still has a sub-key cannot be deleted, and the path is matched regardless of case.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, "s\\child"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(k.key, "CHILD\\leaf"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(k.key, "Child\\Leaf"));
  // child.key still refers to the deleted leaf. A set through it reports not found and does not
  // bring the key back.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegSetValueExA(child.key, "v", 0, REG_BINARY, nullptr, 0));
  // An empty path names the hive root itself, which is refused.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, ""));

  // Handles: closed ones and made-up ones are refused, not followed.
  HKEY handle = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "S", &handle));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(handle));
  // A closed handle is refused by a second close and by queries, and so is a null handle. Closing
  // a predefined root reports success.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(handle));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(handle, "Zeta", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(nullptr, "Zeta", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
}

// Each hive lives in its own file, and every call sees it as it is now.
TEST_F(RegistryTest, HivesAreSeparateFilesReadOnEveryCall) {
  KeyHolder lm, cu, cr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "K", &lm.key));
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "K", &cu.key));
  // Keys under HKEY_CLASSES_ROOT are stored under Software\Classes in HKLM.reg, not in a file of
  // their own.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "K", &cr.key));
  ASSERT_EQ(ERROR_SUCCESS, Set(lm.key, "v", REG_SZ, Bytes("machine\0", 8)));
  ASSERT_EQ(ERROR_SUCCESS, Set(cu.key, "v", REG_SZ, Bytes("user\0", 5)));
  EXPECT_NE(std::string::npos, reg_.Read("HKLM.reg").find("\"v\"=\"machine\""));
  EXPECT_NE(std::string::npos, reg_.Read("HKCU.reg").find("\"v\"=\"user\""));
  // The classes root lives in the machine hive.
  EXPECT_NE(std::string::npos, reg_.Read("HKLM.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\K]"));

  struct stat st;
  ASSERT_EQ(0, stat(reg_.Path("HKCU.reg").c_str(), &st));
  // Hive files are created readable and writable by the owner only.
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // An edit written straight to the file is seen at once by the open handle. After the file is
  // removed, the handle's queries give not found.
  reg_.Write("HKCU.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"edited\"\n");
  ExpectValue(cu.key, "v", REG_SZ, Bytes("edited\0", 7));
  ::unlink(reg_.Path("HKCU.reg").c_str());
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(cu.key, "v", nullptr, nullptr, nullptr, &size));
}

// The store keeps the parse of a hive file until the file changes. Each row
// changes a file whose parse is kept (its times a tick behind the clock)
// in one way, and the next read must see the file as it is now: a change by
// another process through the store, by this process, an editor saving in
// place at the same size, a copy that keeps the old modification time, a
// file renamed into place with the old times, a change within the clock
// tick of the last one, a removed, damaged or unreadable file.
TEST_F(RegistryTest, EveryChangeOfTheFileIsSeen) {
  // The two texts differ only in "before" and "AFTER!" of equal length, so a save in place keeps
  // the file size and only times, inode or content can show the change.
  const std::string before = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"before\"\n\"w\"=\"kept\"\n";
  const std::string after = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"AFTER!\"\n\"w\"=\"kept\"\n";
  ASSERT_EQ(before.size(), after.size());
  const std::string path = reg_.Path("HKLM.reg");
  // If stat fails, the zero-initialised struct gives a zero time.
  auto modified = [&] {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
  };
  auto set_modified = [&](const struct timespec &t) {
    // UTIME_OMIT in the first slot leaves the access time alone and sets only the modification
    // time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, t};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
  };
  // Writing a sibling and renaming it over the hive puts a new inode in place.
  auto rename_in = [&](const std::string &text) {
    reg_.Write("HKLM.reg.new", text);
    ASSERT_EQ(0, rename(reg_.Path("HKLM.reg.new").c_str(), path.c_str()));
  };
  struct Row {
    const char *change;
    std::function<void(HKEY key)> apply;
    LONG result;  // of reading "v" afterwards; on success it reads "AFTER!"
  };
  const Row rows[] = {
      {"another process sets the value through the store",
       [&](HKEY key) {
         // The child sets through the handle it inherited across fork and exits 0 only on success.
         // _exit leaves without running the child's copies of destructors and exit handlers.
         pid_t child = fork();
         ASSERT_GE(child, 0);
         if (child == 0) _exit(Set(key, "v", REG_SZ, Bytes("AFTER!\0", 7)) == ERROR_SUCCESS ? 0 : 1);
         int status = 0;
         ASSERT_EQ(child, waitpid(child, &status, 0));
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       },
       ERROR_SUCCESS},
      {"this process sets the value through another handle",
       [&](HKEY) {
         KeyHolder other;
         // Opening "k" in lower case reaches key K.
         ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_LOCAL_MACHINE, "k", &other.key));
         ASSERT_EQ(ERROR_SUCCESS, Set(other.key, "v", REG_SZ, Bytes("AFTER!\0", 7)));
       },
       ERROR_SUCCESS},
      {"an editor saves in place at the same size", [&](HKEY) { reg_.Write("HKLM.reg", after); }, ERROR_SUCCESS},
      {"a copy keeps the old modification time",
       [&](HKEY) {
         struct timespec old = modified();
         reg_.Write("HKLM.reg", after);
         set_modified(old);
       },
       ERROR_SUCCESS},
      {"another file with the old times is renamed into place",
       [&](HKEY) {
         struct timespec old = modified();
         rename_in(after);
         set_modified(old);
       },
       ERROR_SUCCESS},
      {"the file changes again within the tick of its last change",
       [&](HKEY key) {
         // Renames "before" into place and reads it at once, so that a parse is kept for a file
         // whose time is still fresh. The write that follows then carries that same time.
         rename_in(before);
         struct timespec fresh = modified();
         DWORD size = 0;
         ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size));
         reg_.Write("HKLM.reg", after);
         set_modified(fresh);
       },
       ERROR_SUCCESS},
      {"the file is removed", [&](HKEY) { ::unlink(path.c_str()); }, ERROR_FILE_NOT_FOUND},
      {"the file is damaged at the same size",
       [&](HKEY) { reg_.Write("HKLM.reg", "REGEDIT5" + after.substr(8)); }, ERROR_BADDB},
      {"the file can no longer be read", [&](HKEY) { QXRegistryTestInjectError(EACCES, 0); }, ERROR_ACCESS_DENIED},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.change);
    // Every row starts from a fresh "before" file and no injected error.
    QXRegistryTestInjectError(0, 0);
    rename_in(before);
    // File times advance in clock ticks: once they are well behind the
    // clock, a later change must show in them, and the parse is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    KeyHolder k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_LOCAL_MACHINE, "K", &k.key));
    // This read parses the file and keeps the parse, and row.apply then changes the file behind
    // it.
    ExpectValue(k.key, "v", REG_SZ, Bytes("before\0", 7));
    row.apply(k.key);
    DWORD type = 0;
    std::string data;
    // After a change the result must match the file as it is now. On success, "w" must also still
    // read "kept", so the new parse lost no other value.
    EXPECT_EQ(row.result, Query(k.key, "v", &type, &data));
    if (row.result == ERROR_SUCCESS) {
      EXPECT_EQ(Bytes("AFTER!\0", 7), data);
      ExpectValue(k.key, "w", REG_SZ, Bytes("kept\0", 5));
    }
  }
}

// Values keep the order of the file, and a name finds its value without
// ASCII case, in a key of a few values and in one of thousands. A name that
// the file repeats keeps its first spelling and place and takes the data of
// its last line; a value set later goes to the end, and removing one keeps
// the others' order and names.
TEST_F(RegistryTest, ValuesKeepTheFileOrderAndFindTheirNameWithoutCase) {
  for (int count : {5, 3000}) {
    SCOPED_TRACE(count);
    // Names in a scrambled order, so that the file's order is no sorted one.
    std::vector<std::string> names;
    // 7919 shares no factor with 5 or 3000, so i * 7919 % count visits every number once. For
    // count 5 the order is Name0, Name4, Name3, Name2, Name1.
    for (int i = 0; i < count; ++i) names.push_back("Name" + std::to_string((i * 7919) % count));
    std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Many]\n";
    // Each line's dword is its own position i in eight hex digits, so the data read for a name
    // shows which line it came from.
    for (int i = 0; i < count; ++i) text += "\"" + names[static_cast<size_t>(i)] + "\"=dword:" + [&] {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", i);
      return std::string(hex);
    }() + "\n";
    // NAME1 repeats Name1 in other letters after all the other lines. It must add no entry, and
    // only replace Name1's data while Name1 keeps its first position.
    text += "\"NAME1\"=\"repeated\"\n";  // Name1 again, in other letters
    reg_.Write("HKCU.reg", text);
    KeyHolder k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "many", &k.key));
    auto name_at = [&](DWORD index) {
      char name[32];
      DWORD size = sizeof name;
      LONG rc = RegEnumValueA(k.key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
      return rc == ERROR_SUCCESS ? std::string(name) : "rc " + std::to_string(rc);
    };
    auto dword = [](int v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    // The first place of Name1 in the file; for count 5 that is index 4.
    const size_t first_of_name1 = static_cast<size_t>(std::find(names.begin(), names.end(), "Name1") - names.begin());

    int wrong = 0;
    for (int i = 0; i < count; ++i) {
      const std::string &name = names[static_cast<size_t>(i)];
      // The enumeration index must equal the file position for every name.
      if (name_at(static_cast<DWORD>(i)) != name) ++wrong;
      // Name1 is left out of the data check because the repeated line replaced its data.
      if (name == "Name1") continue;
      std::string upper = name, lower = name;
      for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The name as written, in upper case and in lower case must each find the value as REG_DWORD
      // with data equal to its line index.
      for (const std::string &asked : {name, upper, lower}) {
        DWORD type = 0;
        std::string data;
        if (Query(k.key, asked.c_str(), &type, &data) != ERROR_SUCCESS || type != REG_DWORD || data != dword(i))
          ++wrong;
      }
    }
    EXPECT_EQ(0, wrong);
    // Index count is one past the end, which shows that the repeated name added no entry.
    EXPECT_EQ("rc " + std::to_string(ERROR_NO_MORE_ITEMS), name_at(static_cast<DWORD>(count)));
    EXPECT_EQ("Name1", name_at(static_cast<DWORD>(first_of_name1)));
    ExpectValue(k.key, "name1", REG_SZ, Bytes("repeated\0", 9));
    DWORD size = 0;
    // A prefix of a name, or a name with a trailing blank, does not match.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k.key, "Name", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k.key, "Name1 ", nullptr, nullptr, nullptr, &size));

    ASSERT_EQ(ERROR_SUCCESS, Set(k.key, "Later", REG_SZ, Bytes("x\0", 2)));
    // A value set later is appended at index count.
    EXPECT_EQ("Later", name_at(static_cast<DWORD>(count)));
    // After Name0 is deleted under another case, the expected list drops it, keeps the rest in
    // order and has Later at the end.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(k.key, "NAME0"));
    const size_t removed = static_cast<size_t>(std::find(names.begin(), names.end(), "Name0") - names.begin());
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(removed));
    names.push_back("Later");
    wrong = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (name_at(static_cast<DWORD>(i)) != names[i]) ++wrong;
      if (RegQueryValueExA(k.key, names[i].c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) ++wrong;
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(k.key, "name0", nullptr, nullptr, nullptr, &size));
  }
}

TEST_F(RegistryTest, DefaultDirectoryFollowsXdgThenHome) {
  // A second TempRegistry supplies a scratch directory to serve as HOME. QXREGISTRYDIR is unset so
  // that the default location applies; the end of the test points it back at reg_'s directory.
  TempRegistry home;  // only for its directory
  unsetenv("QXREGISTRYDIR");
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char *old_xdg = std::getenv("XDG_CONFIG_HOME");
  std::string saved_xdg = old_xdg ? old_xdg : "";
  struct Case {
    const char *xdg;  // null: unset
    std::string file;
  };
  // With XDG_CONFIG_HOME set, the hive goes to <xdg>/qxkit/HKCU.reg; without it, to
  // $HOME/.config/qxkit/HKCU.reg.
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
    // Creating a key writes the hive, so the file must exist at the expected place afterwards.
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Where", &k.key));
    EXPECT_EQ(0, access(c.file.c_str(), F_OK)) << c.file;
  }
  // Puts back HOME and XDG_CONFIG_HOME, set or unset as before, so that later tests see the old
  // environment.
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
    // The first argument injects err into reads, the second into writes. With a read error,
    // queries, opens and sets all give ERROR_ACCESS_DENIED. With only a write error, queries still
    // succeed but sets and creates are refused.
    QXRegistryTestInjectError(err, 0);
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(k.key, "v", nullptr, nullptr, nullptr, &size));
    KeyHolder other;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyA(HKEY_CURRENT_USER, "K", &other.key));
    EXPECT_EQ(ERROR_ACCESS_DENIED, Set(k.key, "w", REG_DWORD, Bytes("\2\0\0\0", 4)));
    QXRegistryTestInjectError(0, err);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k.key, "v", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_ACCESS_DENIED, Set(k.key, "w", REG_DWORD, Bytes("\2\0\0\0", 4)));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyA(HKEY_CURRENT_USER, "New", &other.key));
    // The refused writes left the file byte for byte as it was.
    EXPECT_EQ(before, reg_.Read("HKCU.reg"));
  }
  QXRegistryTestInjectError(0, 0);
  // The real thing, where permissions apply (not as root).
  if (geteuid() != 0) {
    // A file of mode 0 cannot be read. A directory of mode 0500 blocks the set even though the
    // file is writable again. Root bypasses these permissions, hence the geteuid check.
    ASSERT_EQ(0, chmod(reg_.Path("HKCU.reg").c_str(), 0));
    DWORD size = 0;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(k.key, "v", nullptr, nullptr, nullptr, &size));
    ASSERT_EQ(0, chmod(reg_.Path("HKCU.reg").c_str(), 0600));
    ASSERT_EQ(0, chmod(reg_.dir().c_str(), 0500));
    EXPECT_EQ(ERROR_ACCESS_DENIED, Set(k.key, "w", REG_DWORD, Bytes("\2\0\0\0", 4)));
    // The directory's mode is restored so that later writes and the removal of the directory can
    // succeed.
    ASSERT_EQ(0, chmod(reg_.dir().c_str(), 0700));
  }
}

// A damaged file is reported, never guessed at, and never overwritten.
TEST_F(RegistryTest, DamagedHiveGivesBadDbAndIsKept) {
  // Each text breaks one rule: a wrong or missing signature, a value before any key, broken
  // brackets, an empty path part, a removal line, a bad string, text after a value, a name without
  // a value, a bad dword or hex list, an unknown hex type, a continuation at the end, a =- value,
  // or an unquoted name.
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
    // Open, query, create and set all report ERROR_BADDB, and the file must stay exactly as
    // written.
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
  // The fixed seed makes the noisy texts the same on every run.
  std::mt19937 rng(12345);
  std::vector<std::string> texts;
  // Every prefix of the file, from empty to whole, plus 200 copies with 4 random bytes replaced.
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
    // Only success, not found and ERROR_BADDB are acceptable, and a success must not report more
    // than the 100 bytes written.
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
    // Each child opens its own handle for every write and sets 150 names of its own. The exit
    // status tells the parent whether any open or set failed.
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
  // Meanwhile the parent reads 300 times. Any code other than success or not found means it met a
  // file that was only partly written.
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
  // Once both children have exited, every value of both must be present with its own number, so
  // neither process wrote over the other's change with an older file.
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
    // Four threads share one handle and each sets 40 distinct names, so the enumeration at the end
    // must count 160 values.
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

// Threads reading one hive share its parse, first of the file as it was,
// then while another thread changes it: every read gives a value that was
// written, and no thread sees an older value after a newer one.
TEST_F(RegistryTest, ThreadsReadingWhileOneWritesSeeEveryChangeInOrder) {
  constexpr uint32_t kWrites = 30;
  // The 20 filler values make the parse larger than the one value read.
  std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\R]\n\"n\"=dword:00000000\n";
  for (int i = 0; i < 20; ++i) text += "\"filler" + std::to_string(i) + "\"=\"x\"\n";
  reg_.Write("HKLM.reg", text);
  // The wait puts the file's times a tick behind the clock, so the first parse is kept and shared
  // by the readers.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // old enough for its parse to be kept
  KeyHolder k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_LOCAL_MACHINE, "R", &k.key));
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // The writer waits until all 4 readers have read the first file 50 times, or one has failed, so
  // that reads from the kept parse happen before any change.
  std::atomic<int> warm{0};  // readers that read the first file 50 times
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      uint32_t last = 0;
      bool finished = false;
      // Reading goes on one round after done is seen, so the last read follows the final write and
      // must give kWrites.
      for (int reads = 1; !finished; ++reads) {
        if (reads == 50) ++warm;
        finished = done.load();
        uint32_t value = 0;
        DWORD size = sizeof value;
        // A read fails its thread if the call errs, gives a value never written, or gives less
        // than a value the thread already saw.
        if (RegQueryValueExA(k.key, "n", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size) != ERROR_SUCCESS ||
            value > kWrites || value < last) {
          ++failures;
          return;
        }
        last = value;
      }
      if (last != kWrites) ++failures;
    });
  }
  while (warm.load() < 4 && failures.load() == 0) std::this_thread::yield();
  for (uint32_t i = 1; i <= kWrites; ++i) {
    if (Set(k.key, "n", REG_DWORD, std::string(reinterpret_cast<const char *>(&i), 4)) != ERROR_SUCCESS) ++failures;
  }
  done = true;
  for (auto &th : readers) th.join();
  EXPECT_EQ(0, failures.load());
}

// Takes the bytes two at a time as UTF-16 units in native order; an odd last byte is dropped.
std::u16string WideBytes(const std::string &bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(&out[0], bytes.data(), out.size() * 2);
  return out;
}

// The wide forms: UTF-16 in the calls, UTF-8 in the file.
TEST_F(RegistryTest, WideFormsConvertStringsOnly) {
  const std::u16string key_name = u"Wide\\Schl\u00FCssel";
  // U+1D11E takes a surrogate pair in UTF-16 and four bytes in UTF-8.
  const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001D11E";  // includes a surrogate pair
  KeyHolder k;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key_name.c_str()), 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.key, &disposition));
  const std::u16string value_name = u"N\u00E4me";
  // The size is in bytes with the terminator: (text.size() + 1) * 2.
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
  // The A form opens the key with UTF-8 bytes. Case is ignored only for ASCII letters, and ü keeps
  // its bytes.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "wide\\SCHL\xC3\xBCSSEL", &a.key));
  KeyHolder w;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(key_name.c_str()), 0,
                                         KEY_READ, &w.key));
  // G, r, ü (2), ß (2), e, blank, € (3), blank and U+1D11E (4) make 16 bytes, plus the NUL makes
  // 17.
  ExpectValue(a.key, "N\xC3\xA4me", REG_SZ, Bytes("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E\0", 17));
  DWORD type = 0, size = 0;
  auto wname = reinterpret_cast<LPCWSTR>(value_name.c_str());
  // In UTF-16 the text is 10 units with the surrogate pair, so the size with the terminator is 22
  // bytes.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, wname, nullptr, &type, nullptr, &size));
  EXPECT_EQ((text.size() + 1) * 2, size);
  std::string wide(size, '\0');
  // A buffer 2 bytes short gives ERROR_MORE_DATA and reports the full 22 bytes.
  DWORD short_size = size - 2;
  EXPECT_EQ(ERROR_MORE_DATA,
            RegQueryValueExW(w.key, wname, nullptr, &type, reinterpret_cast<BYTE *>(&wide[0]), &short_size));
  EXPECT_EQ(size, short_size);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, wname, nullptr, &type, reinterpret_cast<BYTE *>(&wide[0]), &size));
  EXPECT_EQ(text + u'\0', WideBytes(wide));
  // DWORD data passes through without conversion, and "d" finds "D" regardless of case.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, reinterpret_cast<LPCWSTR>(u"d"), nullptr, &type, nullptr, &size));
  EXPECT_EQ(4u, size);

  // Enumerating: the name in WCHARs.
  WCHAR name[8];
  // 4 WCHARs cannot hold "Näme" and its terminator, so the call asks for 5. On success name_size
  // is 4, and data_size is the UTF-16 byte count.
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
  // An unpaired high surrogate in data or in a name is refused, and so is an odd byte count for
  // REG_SZ.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(u"L"), 0, REG_SZ, reinterpret_cast<const BYTE *>(lone), 8));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(lone), 0, REG_BINARY,
                                                    reinterpret_cast<const BYTE *>("x"), 1));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueExW(k.key, reinterpret_cast<LPCWSTR>(u"Odd"), 0, REG_SZ,
                                                    reinterpret_cast<const BYTE *>(u"ab"), 3));
  KeyHolder bad;
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(lone), 0, KEY_READ, &bad.key));
  // Bytes a, 0xFF and NUL written through the A form read through the W form as a, U+FFFD and NUL:
  // 3 units, 6 bytes.
  ASSERT_EQ(ERROR_SUCCESS, Set(a.key, "Raw", REG_EXPAND_SZ, Bytes("a\xFF\0", 3)));
  size = sizeof name;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(w.key, reinterpret_cast<LPCWSTR>(u"Raw"), nullptr, &type,
                                            reinterpret_cast<BYTE *>(name), &size));
  EXPECT_EQ(6u, size);
  EXPECT_EQ((std::u16string{u'a', 0xFFFD, 0}), std::u16string(reinterpret_cast<const char16_t *>(name), 3));
}

}  // namespace

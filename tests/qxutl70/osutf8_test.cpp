// The operating-system wrappers in both modes: ANSI code page text with the
// mode off, UTF-8 with it on, the names on disk UTF-8 either way.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "qx/utl/osutf8.h"
#include "qx/utl/utf8mode.h"

namespace {

namespace fs = std::filesystem;
using qxtest::TempDir;

// e-acute in the ANSI code page 1252 and in UTF-8.
const char kAnsiE[] = "\xE9";
const char kUtf8E[] = "\xC3\xA9";

// SetUp points QXREGISTRYDIR at a temporary store whose HKLM file sets the ANSI code page to 1252,
// and TearDown turns UTF-8 mode off so the next test starts with it off. dir_ holds the files each
// test makes.
class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Code page 1252: the registry value where the store holds one, and the
    // default of this process's locale (C.UTF-8) otherwise.
    setenv("QXREGISTRYDIR", registry_.path().c_str(), 1);
    // The temporary stream is written and closed at the end of this statement, before the test
    // body runs.
    std::ofstream(registry_.File("HKLM.reg"))
        << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
           "\"ACP\"=\"1252\"\n";
  }
  void TearDown() override { mbsetutf8mode(0); }
  TempDir registry_;
  TempDir dir_;
};

// Only the low byte decides, and the return is the mode now in force. So 2 turns it on (1), 256
// has a zero low byte and turns it off (0), and 0x101 turns it on again. The last call leaves it
// off, since this test has no TearDown.
TEST(Utf8Mode, OnlyTheLowByteCounts) {
  EXPECT_EQ(mbsetutf8mode(2), 1);
  EXPECT_EQ(mbsetutf8mode(256), 0);
  EXPECT_EQ(mbsetutf8mode(0x101), 1);
  EXPECT_EQ(mbsetutf8mode(0), 0);
}

TEST_F(Wrappers, AnsiNameAndUtf8NameAreTheSameFileOnDisk) {
  std::string ansi = dir_.File(std::string("caf") + kAnsiE + ".txt");
  std::string utf8 = dir_.File(std::string("caf") + kUtf8E + ".txt");

  // Mode off: the name is code page 1252 text converted to UTF-8 for the disk, so the file appears
  // under the UTF-8 name and not under the single 0xE9 byte.
  mbsetutf8mode(0);
  HANDLE h = mbcreatefile(ansi.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "data", 4, &n, nullptr));
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_TRUE(fs::exists(utf8));  // the name on disk is UTF-8
  EXPECT_FALSE(fs::exists(ansi));

  // Mode on: the UTF-8 name is used as it is and opens the same file.
  mbsetutf8mode(1);
  h = mbcreatefile(utf8.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[8] = "";
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf - 1, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "data");
  CloseHandle(h);
  // Creating it anew fails: it exists.
  EXPECT_EQ(mbcreatefile(utf8.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  // CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  // The UTF-8 bytes read as code page text name another file.
  mbsetutf8mode(0);
  // With mode off, the bytes 0xC3 0xA9 are two 1252 characters, which convert to four UTF-8 bytes
  // naming no file.
  EXPECT_EQ(mbcreatefile(utf8.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Wrappers, FindAndMoveGiveNamesInTheModesCharacterSet) {
  std::ofstream(dir_.File(std::string("na") + kUtf8E + "ve.dat")) << "x";
  std::string pattern = dir_.File("*.dat");
  struct Case {
    int mode;
    std::string name;
  };
  // Mode 0 must report the name in 1252, as one 0xE9 byte; mode 1 must report it in UTF-8.
  for (const Case &c : {Case{0, std::string("na") + kAnsiE + "ve.dat"}, Case{1, std::string("na") + kUtf8E + "ve.dat"}}) {
    mbsetutf8mode(c.mode);
    WIN32_FIND_DATAA data;
    // The 0x5A fill shows that cAlternateFileName is really set to empty.
    std::memset(&data, 0x5A, sizeof data);
    HANDLE find = mbfindfirstfile(pattern.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.cFileName, c.name) << c.mode;
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_STREQ(data.cAlternateFileName, "");
    // Only one .dat file exists, so the next call fails with ERROR_NO_MORE_FILES.
    EXPECT_FALSE(mbfindnextfile(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
  }
  mbsetutf8mode(1);
  std::string from = dir_.File(std::string("na") + kUtf8E + "ve.dat");
  std::string to = dir_.File(std::string("\xC3\xBC") + "ber.dat");
  EXPECT_TRUE(mbmovefileex(from.c_str(), to.c_str(), 0));
  EXPECT_TRUE(fs::exists(to));
  // Mode off again: "\xFC" "ber.dat" is the 1252 form of the name the move just created, so it
  // names an existing target.
  mbsetutf8mode(0);
  // Refused without MOVEFILE_REPLACE_EXISTING when the target exists.
  std::ofstream(dir_.File("other.dat")) << "y";
  // The literal is split so that the hex escape ends after FC instead of also taking the hex
  // digits b and e.
  EXPECT_FALSE(mbmovefileex(dir_.File("other.dat").c_str(), dir_.File("\xFC" "ber.dat").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(mbmovefileex(dir_.File("other.dat").c_str(), dir_.File("\xFC" "ber.dat").c_str(),
                           MOVEFILE_REPLACE_EXISTING));
}

TEST_F(Wrappers, TemporaryNamesAndDebugOutputConvertBothWays) {
  std::string tmp = dir_.File(std::string("tmp-") + kUtf8E);
  fs::create_directory(tmp);
  // TMPDIR names a directory with a UTF-8 name; in mode on the temp path comes back as that
  // directory with a trailing slash.
  setenv("TMPDIR", tmp.c_str(), 1);
  char path[MAX_PATH];
  mbsetutf8mode(1);
  ASSERT_GT(mbgettemppath(sizeof path, path), 0u);
  EXPECT_EQ(std::string(path), tmp + "/");
  char name[MAX_PATH];
  // With 0 for the number, the wrapper chooses the name, and the file must exist afterwards, as
  // checked below.
  ASSERT_NE(mbgettempfilename(path, "EXP", 0, name), 0u);
  EXPECT_EQ(std::string(name).rfind(tmp + "/EXP", 0), 0u) << name;
  EXPECT_TRUE(fs::exists(name));
  mbsetutf8mode(0);

  std::string log = dir_.File("debug.log");
  // QXDEBUGOUTPUT sends debug strings to this file. The mode-off string is 1252 text and the
  // mode-on string is UTF-8, and both must land as the same UTF-8 bytes, one after the other.
  setenv("QXDEBUGOUTPUT", log.c_str(), 1);
  mboutputdebugstring((std::string("a") + kAnsiE + "|").c_str());
  mbsetutf8mode(1);
  mboutputdebugstring((std::string("b") + kUtf8E + "|").c_str());
  // Unset so that later tests neither write this log nor pick up this temp directory.
  unsetenv("QXDEBUGOUTPUT");
  unsetenv("TMPDIR");
  std::ifstream in(log, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, std::string("a") + kUtf8E + "|b" + kUtf8E + "|");
}

// The record size decides what is filled. 148 is the plain record: five DWORDs (20 bytes) plus the
// 128-byte service pack text. 156 adds 8 bytes of extended members. The 0xCC fill shows nothing is
// written past either, and any other size fails.
TEST_F(Wrappers, VersionRecordsByTheirSize) {
  for (int mode : {0, 1}) {
    mbsetutf8mode(mode);
    unsigned char block[200];
    std::memset(block, 0xCC, sizeof block);
    auto *info = reinterpret_cast<OSVERSIONINFOEXA *>(block);
    info->dwOSVersionInfoSize = 148;
    ASSERT_TRUE(mbgetversionex(reinterpret_cast<LPOSVERSIONINFOA>(info))) << mode;
    EXPECT_EQ(info->dwPlatformId, 2u);
    EXPECT_STREQ(info->szCSDVersion, "");
    EXPECT_EQ(block[148], 0xCC) << "plain record: nothing after it";
    DWORD major = info->dwMajorVersion;

    std::memset(block, 0xCC, sizeof block);
    info->dwOSVersionInfoSize = 156;
    ASSERT_TRUE(mbgetversionex(reinterpret_cast<LPOSVERSIONINFOA>(info)));
    EXPECT_EQ(info->dwMajorVersion, major);
    EXPECT_EQ(info->wServicePackMajor, 0);
    EXPECT_EQ(info->wProductType, 1);
    EXPECT_EQ(block[156], 0xCC);

    std::memset(block, 0xCC, sizeof block);
    info->dwOSVersionInfoSize = 150;  // neither record: nothing written
    EXPECT_FALSE(mbgetversionex(reinterpret_cast<LPOSVERSIONINFOA>(info)));
    // Byte 20 is the first byte of szCSDVersion, so an unchanged 0xCC there shows the refused call
    // wrote nothing into the text.
    EXPECT_EQ(block[20], 0xCC);
  }
}

// The computer name is the host name cut at its first dot. On success size is its length without
// the terminator; when the buffer is too small the call fails with ERROR_BUFFER_OVERFLOW and sets
// size to the length plus one. The user name instead counts its terminator on success and fails
// with ERROR_INSUFFICIENT_BUFFER.
TEST_F(Wrappers, ComputerAndUserNames) {
  char host[256];
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  if (char *dot = std::strchr(host, '.')) *dot = '\0';
  const std::string user = getpwuid(geteuid())->pw_name;
  for (int mode : {0, 1}) {
    mbsetutf8mode(mode);
    char buf[256];
    DWORD size = sizeof buf;
    ASSERT_TRUE(mbgetcomputername(buf, &size));
    EXPECT_EQ(std::string(buf), host);
    EXPECT_EQ(size, std::strlen(host));
    size = 1;
    EXPECT_FALSE(mbgetcomputername(buf, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, std::strlen(host) + 1);

    size = sizeof buf;
    ASSERT_TRUE(mbgetusername(buf, &size));
    EXPECT_EQ(std::string(buf), user);
    EXPECT_EQ(size, user.size() + 1);
    size = 1;
    EXPECT_FALSE(mbgetusername(buf, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  }
}

TEST_F(Wrappers, ModulesByNameInBothModes) {
  for (int mode : {0, 1}) {
    mbsetutf8mode(mode);
    // The DLL name of the library resolves to the loaded libqxutl70.so in both modes.
    HMODULE self = mbgetmodulehandle("qxutl70.dll");
    ASSERT_NE(self, nullptr);
    char path[4096];
    DWORD n = mbgetmodulefilename(self, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_NE(std::string(path).find("libqxutl70.so"), std::string::npos) << path;
    char tiny[4];
    // A four-byte buffer gets three characters and the terminator.
    mbgetmodulefilename(self, tiny, sizeof tiny);
    EXPECT_EQ(std::strlen(tiny), 3u);  // cut and terminated
    EXPECT_EQ(mbloadlibrary("no-such-library.dll"), nullptr);
    // No string tables here: an empty text.
    char text[8] = "old";
    EXPECT_EQ(mbloadstring(self, 1, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  // A catalog in a directory with a UTF-8 name.
  std::string sub = dir_.File(std::string("cat-") + kUtf8E);
  fs::create_directory(sub);
  qxtest::MakeCatalog(sub, "probe.cat", {{1, 1, "one"}});
  mbsetutf8mode(1);
  // Mode on: a path through a directory with a UTF-8 name, opened as a data file.
  HMODULE cat = mbloadlibraryex((sub + "/probe.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(cat, nullptr);
  EXPECT_TRUE(FreeLibrary(cat));
}

TEST_F(Wrappers, FormatMessageInUtf8Mode) {
  mbsetutf8mode(1);
  const std::string source = std::string("Gr") + "\xC3\xB6\xC3\x9F" + "e %1!s!";
  // FORMAT_MESSAGE_ARGUMENT_ARRAY takes an array of DWORD_PTR where a va_list would go, hence the
  // cast; %1!s! receives the UTF-8 text.
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("\xC3\xBC")};
  char *block = nullptr;
  DWORD n = mbformatmessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                            source.c_str(), 0, 0, reinterpret_cast<LPSTR>(&block), 0,
                            reinterpret_cast<va_list *>(args));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block), "Gr\xC3\xB6\xC3\x9F" "e \xC3\xBC");
  EXPECT_EQ(n, std::strlen(block));  // bytes, not UTF-16 units
  LocalFree(block);
  // The caller's buffer: too small means cut on a character and terminated.
  char small[5];
  std::memset(small, 'Z', sizeof small);
  // Size 5 fits "Gr\xC3\xB6" and the terminator. The next character takes two bytes, so the text
  // stops before it and the call returns 0.
  EXPECT_EQ(mbformatmessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, source.c_str(), 0, 0, small,
                            sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(small, "Gr\xC3\xB6");
  // Mode off: the A function, bytes as they are.
  mbsetutf8mode(0);
  char buf[32];
  // Mode off: two bytes in, two bytes out, with 0xE9 untouched.
  EXPECT_EQ(mbformatmessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "x\xE9", 0, 0, buf,
                            sizeof buf, nullptr),
            2u);
  EXPECT_STREQ(buf, "x\xE9");
}

// German March: in mode off, four 1252 bytes plus the terminator give 5; in mode on the umlaut
// takes two bytes, giving 6. A five-byte buffer gets four bytes and the terminator, the call
// returns 0, and buf[5] is left alone.
TEST_F(Wrappers, LocaleInformationInTheModesCharacterSet) {
  const LCID german = 0x0407;
  // The month-name constants are consecutive, so two past the first is the third month.
  const LCTYPE kMarch = LOCALE_SMONTHNAME1 + 2;
  char buf[64];
  mbsetutf8mode(0);
  EXPECT_EQ(mbgetlocaleinfo(german, kMarch, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "M\xE4rz");
  DWORD number_off = 0;
  // The number query writes a DWORD into the buffer; its mode-off result is kept for comparison
  // with mode on.
  int result_off = mbgetlocaleinfo(german, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER,
                                   reinterpret_cast<LPSTR>(&number_off), sizeof number_off);

  mbsetutf8mode(1);
  // UTF-8 bytes with the terminator, also for the size query.
  EXPECT_EQ(mbgetlocaleinfo(german, kMarch, nullptr, 0), 6);
  EXPECT_EQ(mbgetlocaleinfo(german, kMarch, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "M\xC3\xA4rz");
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(mbgetlocaleinfo(german, kMarch, buf, 5), 0);  // does not fit: cut and terminated
  EXPECT_EQ(std::strlen(buf), 4u);
  EXPECT_EQ(buf[5], 'Z');
  // A negative size, or null with a nonzero size, fails with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(mbgetlocaleinfo(german, kMarch, buf, -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(mbgetlocaleinfo(german, kMarch, nullptr, 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Numbers come from the A function in both modes.
  DWORD number_on = 0;
  EXPECT_EQ(mbgetlocaleinfo(german, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number_on),
                            sizeof number_on),
            result_off);
  EXPECT_EQ(number_on, number_off);
  EXPECT_EQ(number_on, 0x0407u);
}

TEST_F(Wrappers, DatesAndTimesByPicture) {
  SYSTEMTIME when{};
  when.wYear = 2024;
  when.wMonth = 3;
  when.wDay = 5;
  when.wHour = 13;
  when.wMinute = 5;
  when.wSecond = 9;
  char buf[64];
  struct Case {
    int mode;
    const char *want;
  };
  // Inside quotes, '' stands for one quote, so '''n.Chr.''' prints 'n.Chr.' with its quotes.
  const char *picture = "dddd, d. MMMM yyyy '''n.Chr.'''";
  for (const Case &c : {Case{0, "Dienstag, 5. M\xE4rz 2024 'n.Chr.'"}, Case{1, "Dienstag, 5. M\xC3\xA4rz 2024 'n.Chr.'"}}) {
    mbsetutf8mode(c.mode);
    // "Dienstag, 5. März 2024 'n.Chr.'" is 31 characters plus the terminator, 32, in both modes,
    // although the UTF-8 text is one byte longer.
    int n = mbgetdateformat(0x0407, 0, &when, picture, buf, sizeof buf);
    EXPECT_STREQ(buf, c.want);
    EXPECT_EQ(n, 32);  // characters (UTF-16 units in UTF-8 mode) with the terminator
  }
  struct TimeCase {
    DWORD flags;
    const char *picture;
    const char *want;
  };
  // h, m, s and t, when not doubled, drop leading zeros and shorten the marker to one letter.
  // TIME_NOSECONDS removes the seconds and their separator. Quoted text passes as it is.
  const TimeCase times[] = {
      {0, "hh:mm:ss tt", "01:05:09 PM"},
      {0, "h:m:s t", "1:5:9 P"},
      {TIME_NOSECONDS, "hh:mm:ss tt", "01:05 PM"},
      {0, "HH 'Uhr' mm", "13 Uhr 05"},
  };
  for (int mode : {0, 1}) {
    mbsetutf8mode(mode);
    for (const TimeCase &t : times) {
      ASSERT_GT(mbgettimeformat(0x0409, t.flags, &when, t.picture, buf, sizeof buf), 0) << t.picture;
      EXPECT_STREQ(buf, t.want) << t.picture << " mode " << mode;
    }
    // The size query gives eight characters plus the terminator; a four-byte buffer fails with
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(mbgettimeformat(0x0409, 0, &when, "hh:mm:ss", nullptr, 0), 9);  // size query
    EXPECT_EQ(mbgettimeformat(0x0409, 0, &when, "hh:mm:ss", buf, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // 2023 is no leap year, so February 29 is refused with ERROR_INVALID_PARAMETER.
    SYSTEMTIME bad = when;
    bad.wYear = 2023;
    bad.wMonth = 2;
    bad.wDay = 29;
    EXPECT_EQ(mbgetdateformat(0x0409, 0, &bad, "yyyy-MM-dd", buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// In mode on, keys, value names and string data all go through as UTF-8.
TEST_F(Wrappers, RegistryNamesAndStringsInUtf8Mode) {
  mbsetutf8mode(1);
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(mbregcreatekeyex(HKEY_CURRENT_USER, "Software\\T\xC3\xA9st", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
            ERROR_SUCCESS);
  HKEY child = nullptr;
  ASSERT_EQ(mbregcreatekeyex(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
  RegCloseKey(child);
  const char text[] = "v\xC3\xA4lue";  // written as UTF-8, with its terminator
  ASSERT_EQ(mbregsetvalueex(key, "N\xC3\xA4me", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text),
            ERROR_SUCCESS);
  const BYTE blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(mbregsetvalueex(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(mbregopenkeyex(HKEY_CURRENT_USER, "Software\\T\xC3\xA9st", 0, KEY_READ, &key), ERROR_SUCCESS);
  char data[32];
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(mbregqueryvalueex(key, "N\xC3\xA4me", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(data, text);
  EXPECT_EQ(size, 12u);  // the wide call's byte count: 5 units and the terminator
  // Room for the UTF-16 data but not for its UTF-8 form: cut and
  // terminated inside the caller's buffer.
  std::memset(data, 'Z', sizeof data);
  size = 6;
  EXPECT_EQ(mbregqueryvalueex(key, "N\xC3\xA4me", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size),
            ERROR_SUCCESS);
  // Five UTF-8 bytes and the terminator fill the six bytes, and data[6] keeps its 'Z'.
  EXPECT_STREQ(data, "v\xC3\xA4lu");
  EXPECT_EQ(data[6], 'Z');
  // No room even for the UTF-16 data: the wide call's answer, nothing written.
  std::memset(data, 'Z', sizeof data);
  size = 4;
  EXPECT_EQ(mbregqueryvalueex(key, "N\xC3\xA4me", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(data[0], 'Z');
  // Other data larger than the caller's buffer is refused, not overrun.
  std::memset(data, 'Z', sizeof data);
  size = 4;
  // The 8-byte binary value does not fit in 4, so the call gives ERROR_MORE_DATA and writes
  // nothing. With room, it comes back whole with size 8.
  EXPECT_EQ(mbregqueryvalueex(key, "Blob", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size), ERROR_MORE_DATA);
  EXPECT_EQ(data[0], 'Z');
  size = sizeof data;
  EXPECT_EQ(mbregqueryvalueex(key, "Blob", nullptr, &type, reinterpret_cast<LPBYTE>(data), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::memcmp(data, blob, 8), 0);

  char cls[8] = "x";
  DWORD cls_size = sizeof cls, sub_keys = 0, values = 0, max_name = 0, max_data = 0;
  // The key has one subkey and two values; the largest data is the string's 12 UTF-16 bytes, above
  // the blob's 8.
  ASSERT_EQ(mbregqueryinfokey(key, cls, &cls_size, nullptr, &sub_keys, nullptr, nullptr, &values, &max_name,
                              &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(cls, "");
  EXPECT_EQ(sub_keys, 1u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 4u);  // "Näme" and "Blob": four UTF-16 units
  EXPECT_EQ(max_data, 12u);
  RegCloseKey(key);
}

// Runs `command` with its standard output in a file of `dir` and returns
// what it wrote and its exit code.
std::string RunCaptured(const std::string &dir, std::string command, const char *directory, DWORD *exit_code) {
  // The output file is created in mode on from a UTF-8 name, and the helper leaves mode on for its
  // caller.
  std::string out_name = dir + "/out-\xC3\xA9.txt";
  mbsetutf8mode(1);
  HANDLE out = mbcreatefile(out_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return "<no output file>";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // STARTF_USESTDHANDLES makes the child use hStdOutput and hStdError, both set to the same file;
  // bInheritHandles TRUE below lets the child take that handle.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION info{};
  return [&] {
    BOOL ok = mbcreateprocess(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, directory, &startup, &info);
    // The parent's copy is closed right after the start attempt, whatever its outcome; the file is
    // read only after the child ends.
    CloseHandle(out);
    if (!ok) return std::string("<not started>");
    // Waits up to ten seconds for the child to finish before reading its exit code.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, exit_code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    std::ifstream in(out_name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
}

// Windows quoting: "a b" stays one argument, and the \" inside x\"y gives a literal quote.
TEST_F(Wrappers, ProcessesGetTheirArgumentsWithoutAShell) {
  DWORD code = 99;
  // Windows quoting rules; UTF-8 in UTF-8 mode.
  EXPECT_EQ(RunCaptured(dir_.path(), "printf \"%s|%s|%s\" \"a b\" x\\\"y \xC3\xA9", nullptr, &code),
            "a b|x\"y|\xC3\xA9");
  // The first run exits with 0. In the next, printf receives %s, $(id) and ;ls as three plain
  // arguments and repeats the format for each, printing "$(id);ls".
  EXPECT_EQ(code, 0u);
  // Shell syntax is text like any other.
  EXPECT_EQ(RunCaptured(dir_.path(), "printf %s \"$(id)\" ;ls", nullptr, &code), "$(id);ls");
  // The working directory, named in UTF-8.
  std::string sub = dir_.File("sub-\xC3\xA9");
  fs::create_directory(sub);
  // pwd prints the canonical form of the working directory with the UTF-8 name.
  EXPECT_EQ(RunCaptured(dir_.path(), "pwd", sub.c_str(), &code), fs::canonical(sub).string() + "\n");
  // false writes nothing and exits with 1.
  EXPECT_EQ(RunCaptured(dir_.path(), "false", nullptr, &code), "");
  EXPECT_EQ(code, 1u);
  // A missing program fails to start and leaves ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RunCaptured(dir_.path(), "no-such-program-here", nullptr, &code), "<not started>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Mode off: the command line is code page text.
  mbsetutf8mode(0);
  // Mode off: the 0xE9 byte is 1252 text, which the child receives as UTF-8, so the file holds two
  // bytes.
  std::string line = "printf %s \xE9";
  std::string out_name = dir_.File("plain.txt");
  HANDLE out = mbcreatefile(out_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(mbcreateprocess(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(out);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  std::ifstream in(out_name, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "\xC3\xA9");
}

// The array has one more entry than the count and ends in null. A null input stays null, each text
// is converted to the given code page, and every string and the array itself are released with
// free.
TEST(WideStringArray, ConvertsEachTextToTheCodePage) {
  const WCHAR e[] = {0x00E9, 0};
  const WCHAR ab[] = {'a', 'b', 0};
  const WCHAR *texts[] = {e, nullptr, ab};
  struct Case {
    UINT codepage;
    const char *first;
  };
  for (const Case &c : {Case{CP_UTF8, "\xC3\xA9"}, Case{1252, "\xE9"}}) {
    char **out = mbwidestringarray(3, texts, c.codepage);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out[0], c.first) << c.codepage;
    EXPECT_EQ(out[1], nullptr);
    EXPECT_STREQ(out[2], "ab");
    EXPECT_EQ(out[3], nullptr);
    for (int i = 0; i < 3; ++i) std::free(out[i]);
    std::free(out);
  }
  // A count of 0 still gives an array, holding only the terminating null.
  char **none = mbwidestringarray(0, nullptr, CP_UTF8);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none[0], nullptr);
  std::free(none);
}

// Each listed wrapper must report failure and set ERROR_CALL_NOT_IMPLEMENTED in both modes.
TEST(NotOnThisSystem, EveryCallFailsWithCallNotImplementedInBothModes) {
  struct Case {
    const char *name;
    std::function<bool()> failed;
  };
  HANDLE token = nullptr;
  DWORD needed = 0;
  // Lambdas whose calls write through a pointer capture needed and token by reference.
  const Case cases[] = {
      {"mbopenevent", [] { return mbopenevent(0, FALSE, "e") == nullptr; }},
      {"mbcreateevent", [] { return mbcreateevent(nullptr, TRUE, FALSE, "e") == nullptr; }},
      {"mbcreatenamedpipe",
       [] { return mbcreatenamedpipe("\\\\.\\pipe\\p", 3, 0, 1, 0, 0, 0, nullptr) == INVALID_HANDLE_VALUE; }},
      {"mbcreatedc", [] { return mbcreatedc("DISPLAY", nullptr, nullptr, nullptr) == nullptr; }},
      {"mbreportevent", [] { return !mbreportevent(nullptr, 1, 0, 1, nullptr, 0, 0, nullptr, nullptr); }},
      {"mbregistereventsource", [] { return mbregistereventsource(nullptr, "s") == nullptr; }},
      {"mbopenscmanager", [] { return mbopenscmanager(nullptr, nullptr, 0) == nullptr; }},
      {"mbopenservice", [] { return mbopenservice(nullptr, "s", 0) == nullptr; }},
      {"mbchangeserviceconfig",
       [] {
         return !mbchangeserviceconfig(nullptr, 0, 0, 0, "b", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"mbcreateservice",
       [] {
         return mbcreateservice(nullptr, "s", "d", 0, 0, 0, 0, "b", nullptr, nullptr, nullptr, nullptr, nullptr) ==
                nullptr;
       }},
      {"mbregisterservicectrlhandler", [] { return mbregisterservicectrlhandler("s", nullptr) == 0; }},
      {"mbqueryserviceconfig", [&] { return !mbqueryserviceconfig(nullptr, nullptr, 0, &needed); }},
      {"mbgetobject", [] { return mbgetobject(nullptr, 60, nullptr) == 0; }},
      {"mblogonuser", [&] { return !mblogonuser("u", "d", "p", 2, 0, &token); }},
      {"mbopeneventlog", [] { return mbopeneventlog(nullptr, "s") == nullptr; }},
      {"mbopenfilemapping", [] { return mbopenfilemapping(0, FALSE, "m") == nullptr; }},
      {"mbcreatefilemapping",
       [] { return mbcreatefilemapping(INVALID_HANDLE_VALUE, nullptr, 4, 0, 16, "m") == nullptr; }},
      {"mbcreatesemaphore", [] { return mbcreatesemaphore(nullptr, 0, 1, "s") == nullptr; }},
      {"mbwaitnamedpipe", [] { return !mbwaitnamedpipe("\\\\.\\pipe\\p", 0); }},
  };
  for (int mode : {0, 1}) {
    mbsetutf8mode(mode);
    for (const Case &c : cases) {
      // Clearing the error first keeps a code left by an earlier call from passing the check.
      SetLastError(0);
      EXPECT_TRUE(c.failed()) << c.name << " mode " << mode;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED)) << c.name << " mode " << mode;
    }
  }
  // This is a plain TEST without the fixture's TearDown, so the mode is turned off here by hand.
  mbsetutf8mode(0);
  // mblogonuser must not hand back a token.
  EXPECT_EQ(token, nullptr);
}

}  // namespace

// Loading libraries by their Windows names, binding by name and by ordinal,
// module paths, and temporary paths and files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "qxwin/qxwin.h"

namespace {

// Resolves symlinks so that paths compare equal to what the module calls report; if realpath
// fails, the path comes back unchanged. realpath with a null buffer allocates the result, hence
// the free.
std::string RealPath(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  std::string out = real ? real : path;
  free(real);
  return out;
}

// Uses a 4096-byte buffer and builds the string from the returned count, so a cut result keeps
// exactly the length the call reported.
std::string ModulePath(HMODULE module) {
  char path[4096];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, n);
}

TEST(LoadLibrary, MapsWindowsNamesToSharedLibraries) {
  // The module that contains GetLastError is the platform library itself. Its file name must be
  // the resolved path under QX_LIB_DIR.
  HMODULE platform = QXModuleFromAddress(reinterpret_cast<const void *>(&GetLastError));
  ASSERT_NE(nullptr, platform);
  const std::string platform_file = RealPath(std::string(QX_LIB_DIR) + "/libqxplatform.so");
  EXPECT_EQ(platform_file, ModulePath(platform));
  // Each spelling must give the already loaded module: .dll in either case, the bare name, the .so
  // name and the full path. Every LoadLibraryA is paired with FreeLibrary so that the reference
  // count ends where it began, and GetModuleHandleA must find the module by the same names.
  for (const std::string &name :
       {std::string("qxplatform.dll"), std::string("qxplatform.DLL"), std::string("qxplatform"),
        std::string("libqxplatform.so"), platform_file}) {
    HMODULE h = LoadLibraryA(name.c_str());
    EXPECT_EQ(platform, h) << name;
    if (h) FreeLibrary(h);
    EXPECT_EQ(platform, GetModuleHandleA(name.c_str())) << name;
  }

  // A kit library not linked into this program is found beside the platform
  // library.
  const std::string utl_file = RealPath(std::string(QX_LIB_DIR) + "/libqxutl70.so");
  // The .so must exist beside the platform library before it is loaded by its .dll name, so a
  // missing build output fails here and not as a load error.
  ASSERT_TRUE(std::filesystem::exists(utl_file));
  HMODULE utl = LoadLibraryA("qxutl70.dll");
  ASSERT_NE(nullptr, utl);
  EXPECT_EQ(utl_file, ModulePath(utl));
  EXPECT_TRUE(FreeLibrary(utl));

  // Each missing name, including an absolute path and the empty string, gives null and some
  // nonzero last error. Only the bare .dll case is pinned to ERROR_MOD_NOT_FOUND below.
  for (const char *missing : {"nosuchlibrary.dll", "nosuchlibrary", "/nonexistent/libx.so", ""}) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA(missing)) << missing;
    EXPECT_NE(0u, GetLastError());
  }
  SetLastError(0);
  LoadLibraryA("nosuchlibrary.dll");
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  SetLastError(0);
  // GetModuleHandleA does not load anything: a name that is not loaded gives null and the same
  // error code.
  EXPECT_EQ(nullptr, GetModuleHandleA("nosuchlibrary.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST(GetProcAddress, BindsByNameAndByOrdinal) {
  // Loading by name adds a reference, which the FreeLibrary at the end releases.
  HMODULE platform = LoadLibraryA("qxplatform.dll");
  ASSERT_NE(nullptr, platform);
  FARPROC by_name = GetProcAddress(platform, "GetLastError");
  EXPECT_EQ(reinterpret_cast<FARPROC>(&GetLastError), by_name);
  // MAKEINTRESOURCEA(n) passes an ordinal in place of a name. In the platform library's export
  // numbering, ordinal 1 is GetLastError and 20 is GetTempFileNameA.
  EXPECT_EQ(by_name, GetProcAddress(platform, MAKEINTRESOURCEA(1)));
  EXPECT_EQ(reinterpret_cast<FARPROC>(&GetTempFileNameA), GetProcAddress(platform, MAKEINTRESOURCEA(20)));
  struct Miss {
    HMODULE module;
    LPCSTR name;
    DWORD error;
  };
  // Ordinal 0, an ordinal past the table, a null name and an unknown name all give
  // ERROR_PROC_NOT_FOUND. A null module gives ERROR_INVALID_HANDLE instead.
  const Miss misses[] = {
      {platform, "NoSuchFunction", ERROR_PROC_NOT_FOUND},
      {platform, MAKEINTRESOURCEA(0), ERROR_PROC_NOT_FOUND},
      {platform, MAKEINTRESOURCEA(65000), ERROR_PROC_NOT_FOUND},
      {platform, nullptr, ERROR_PROC_NOT_FOUND},
      {nullptr, "GetLastError", ERROR_INVALID_HANDLE},
  };
  for (const Miss &m : misses) {
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(m.module, m.name));
    EXPECT_EQ(m.error, GetLastError());
  }
  FreeLibrary(platform);
}

TEST(GetModuleFileName, GivesTheProgramAndCutsLongPaths) {
  // A null module names the program itself, which must match the resolved /proc/self/exe.
  // GetModuleHandleA(nullptr) gives the same module.
  std::string program = ModulePath(nullptr);
  EXPECT_EQ(RealPath("/proc/self/exe"), program);
  EXPECT_EQ(program, ModulePath(GetModuleHandleA(nullptr)));

  HMODULE platform = QXModuleFromAddress(reinterpret_cast<const void *>(&GetLastError));
  const std::string full = ModulePath(platform);
  const DWORD len = static_cast<DWORD>(full.size());
  ASSERT_GT(len, 10u);
  char buf[4096];
  // Exactly enough room.
  SetLastError(ERROR_BADDB);
  // len + 1 leaves room for the terminator, and the return is the length without it.
  EXPECT_EQ(len, GetModuleFileNameA(platform, buf, len + 1));
  EXPECT_EQ(full, buf);
  EXPECT_EQ(0u, GetLastError());
  // One short, and much too short: cut, terminated, the size returned.
  for (DWORD size : {len, DWORD{5}, DWORD{1}}) {
    std::memset(buf, 'x', sizeof buf);
    SetLastError(0);
    EXPECT_EQ(size, GetModuleFileNameA(platform, buf, size));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(full.substr(0, size - 1), std::string(buf));
    EXPECT_EQ('x', buf[size]) << "nothing written past the buffer";
  }
  SetLastError(0);
  // Size zero writes nothing and still reports a short buffer.
  EXPECT_EQ(0u, GetModuleFileNameA(platform, buf, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

class TempPathTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer. TMPDIR is
  // saved because the cases change it.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxtmp.XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
    dir_ = pattern;
    const char *old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (old) saved_ = old;
  }
  // Puts TMPDIR back exactly as SetUp found it, set or unset, then removes the directory and any
  // files made in it.
  void TearDown() override {
    if (had_tmpdir_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::string saved_;
  bool had_tmpdir_ = false;
};

TEST_F(TempPathTest, TempPathEndsInSlashAndReportsNeededRoom) {
  struct Case {
    const char *tmpdir;  // null: unset
    std::string expected;
  };
  // A slash is added only when it is missing, and an empty or unset TMPDIR falls back to /tmp/.
  const Case cases[] = {{"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"}, {"", "/tmp/"}, {nullptr, "/tmp/"}};
  for (const Case &c : cases) {
    if (c.tmpdir) {
      setenv("TMPDIR", c.tmpdir, 1);
    } else {
      unsetenv("TMPDIR");
    }
    char buf[64];
    DWORD n = static_cast<DWORD>(c.expected.size());
    EXPECT_EQ(n, GetTempPathA(sizeof buf, buf));
    EXPECT_EQ(c.expected, buf);
    // A buffer of n, one short of room for the terminator, gets the needed size n + 1 instead of
    // the text; a buffer of n + 1 gets the text and the return n.
    EXPECT_EQ(n + 1, GetTempPathA(n, buf)) << "room needed, with the terminator";
    EXPECT_EQ(n + 1, GetTempPathA(0, nullptr));
    EXPECT_EQ(n, GetTempPathA(n + 1, buf));
  }
}

TEST_F(TempPathTest, TempFileNamesAreCreatedUniquelyOrOnlyNamed) {
  char first[MAX_PATH], second[MAX_PATH];
  // A unique number of 0 makes the call pick a name and create an empty file, and two calls must
  // give different names. The name starts with the first three letters of the prefix, "pre", and
  // ends in ".tmp".
  UINT a = GetTempFileNameA(dir_.c_str(), "prefix", 0, first);
  UINT b = GetTempFileNameA(dir_.c_str(), "prefix", 0, second);
  ASSERT_NE(0u, a);
  ASSERT_NE(0u, b);
  EXPECT_NE(std::string(first), std::string(second));
  for (const char *name : {first, second}) {
    struct stat st;
    ASSERT_EQ(0, stat(name, &st)) << name;
    EXPECT_EQ(0, st.st_size);
    std::string base = std::filesystem::path(name).filename().string();
    EXPECT_EQ(0u, base.find("pre")) << base;
    EXPECT_EQ(base.size() - 4, base.find(".tmp")) << base;
  }

  // A given number only names the file: "<prefix><hex>.tmp", not created.
  char named[MAX_PATH];
  // A nonzero number is returned as given and written in upper-case hex after the prefix, so
  // 0x1A2B with "ab" gives "ab1A2B.tmp". The folder's trailing slash is not doubled, and no file
  // is created.
  EXPECT_EQ(0x1A2Bu, GetTempFileNameA((dir_ + "/").c_str(), "ab", 0x1A2B, named));
  EXPECT_EQ(dir_ + "/ab1A2B.tmp", named);
  EXPECT_NE(0, access(named, F_OK));

  SetLastError(0);
  // A missing folder, a null folder (ERROR_INVALID_PARAMETER) and a folder name of MAX_PATH
  // characters all give 0.
  EXPECT_EQ(0u, GetTempFileNameA((dir_ + "/missing").c_str(), "x", 0, named));
  EXPECT_NE(0u, GetLastError());
  EXPECT_EQ(0u, GetTempFileNameA(nullptr, "x", 0, named));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  std::string long_dir(MAX_PATH, 'd');
  EXPECT_EQ(0u, GetTempFileNameA(long_dir.c_str(), "x", 7, named));
}

}  // namespace

// The server utility layer: locations from the environment, the registry
// store and the defaults; temporary names and files; host names; record
// locks between processes; whole lines appended by several processes; file
// helpers; and the service calls failing honestly.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "forked_child.h"
#include "qxwin/qxwin.h"
#include "server_util.h"
#include "temp_registry.h"

namespace qxjni {
// Clears the cached locations. The next location call then reads the environment, the registry
// store or the default again.
void ResetServerLocations();
}

namespace {

namespace fs = std::filesystem;

// A unique directory under the system temporary directory, removed with everything in it when the
// object is destroyed. If mkdtemp fails, the path stays empty.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "qxsrv.XXXXXX").string();
    // mkdtemp replaces the X's in place, so the edited pattern becomes the path.
    if (mkdtemp(&pattern[0])) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Sets environment variables for one scope. On destruction it unsets every name it set, without
// restoring any earlier value, and resets the cached locations.
class Environment {
 public:
  ~Environment() {
    for (const auto &[name, _] : saved_) unsetenv(name.c_str());
    qxjni::ResetServerLocations();
  }
  // Records the name, overwrites any current value and resets the cache, so the next location call
  // sees the new value.
  void Set(const char *name, const std::string &value) {
    saved_[name] = value;
    setenv(name, value.c_str(), 1);
    qxjni::ResetServerLocations();
  }

 private:
  std::map<std::string, std::string> saved_;
};

// Precedence: the environment wins over the registry store, which wins over the built-in default.
TEST(Locations, EnvironmentThenRegistryThenDefault) {
  qxtest::TempRegistry registry;
  {
    Environment env;
    // Every other location derives from the install directory: conf/ holds the three configuration
    // files, and qxserver/db/ ends with a separator.
    env.Set("QXINSTALLDIR", "/d");
    EXPECT_STREQ(InstallDirectory(), "/d");
    EXPECT_STREQ(ConfigDirectory(), "/d/conf");
    EXPECT_STREQ(ConfigFile(), "/d/conf/qx.cfg");
    EXPECT_STREQ(DbConfigFile(), "/d/conf/qxdb.cfg");
    EXPECT_STREQ(AuditConfigFile(), "/d/conf/qxaudit.cfg");
    EXPECT_STREQ(ServerDbDirectory(), "/d/qxserver/db/");
    // A configuration directory with no room left for its file names counts as unset.
    env.Set("QXCONFIGDIR", std::string(247, 'c'));
    EXPECT_STREQ(ConfigFile(), "/d/conf/qx.cfg");
    // A configuration directory that fits replaces the install directory's conf/ for the
    // configuration file.
    env.Set("QXCONFIGDIR", "/etc/qx");
    EXPECT_STREQ(ConfigFile(), "/etc/qx/qx.cfg");
    env.Set("QXMCONFIGFILE", "/m.cfg");
    EXPECT_STREQ(MonitorConfigFile("Monitor"), "/m.cfg");
  }
  // The Environment scope has ended and its variables are unset, so only the default remains.
  qxjni::ResetServerLocations();
  EXPECT_STREQ(InstallDirectory(), "/opt/qxservdb");
  EXPECT_EQ(InstallDirectory()[0], '/');

  // The registry store, written as a REGEDIT4 text file, gives an install directory and, under the
  // "Monitor" subkey, the monitor configuration file.
  registry.Write("HKLM.reg",
                 "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\QXServer]\n\"InstallDir\"=\"/r\"\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\QXServer\\Monitor]\n\"QXMonitorConfigFile\"=\"/r/m.cfg\"\n");
  qxjni::ResetServerLocations();
  EXPECT_STREQ(ConfigFile(), "/r/conf/qx.cfg");
  EXPECT_STREQ(MonitorConfigFile("Monitor"), "/r/m.cfg");
  {
    // Values that do not fit the cached text count as unset.
    Environment env;
    // A 300-byte install directory from the environment is passed over, and the registry's /r is
    // used.
    env.Set("QXINSTALLDIR", std::string(300, 'i'));
    EXPECT_STREQ(InstallDirectory(), "/r");
  }
  // The same 300-byte value in the registry is passed over too, leaving the default.
  registry.Write("HKLM.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\QXServer]\n\"InstallDir\"=\"/" +
                                 std::string(300, 'r') + "\"\n");
  qxjni::ResetServerLocations();
  EXPECT_STREQ(InstallDirectory(), "/opt/qxservdb");

  // An install directory set by a call takes effect at once for the derived locations. The reset
  // at the end leaves later tests with the ordinary lookup order.
  SetInstallDirectory("/s");
  EXPECT_STREQ(ConfigFile(), "/s/conf/qx.cfg");
  EXPECT_STREQ(ServerDbDirectory(), "/s/qxserver/db/");
  qxjni::ResetServerLocations();
}

TEST(Separators, UseThisSystemsForms) {
  char out[4];
  EXPECT_STREQ(DirectorySeparator(out), "/");
  EXPECT_STREQ(PathListSeparatorText(), ":");
  EXPECT_STREQ(LineEnd(out), "\n");
}

// With TMPDIR pointing at a scratch directory, each name is the directory, "/pre", "mrvx", one
// letter, then digits or dashes. The letter sits at the directory's length plus 8: 4 bytes for
// "/pre" and 4 for "mrvx".
TEST(TempNames, LastLetterAdvancesAndWraps) {
  ScratchDir dir;
  Environment env;
  env.Set("TMPDIR", dir.path());
  // The letter before the counting digits, for every name in a row.
  std::string letters;
  for (int i = 0; i < 30; ++i) {
    char name[256];
    EXPECT_EQ(MakeTempFileName("pre", name), 0);
    std::string s = name;
    ASSERT_EQ(s.rfind(dir.path() + "/pre" + "mrvx", 0), 0u) << s;
    letters += s[dir.path().size() + 8];
    EXPECT_EQ(s.find_first_not_of("-0123456789", dir.path().size() + 9), std::string::npos) << s;
  }
  for (size_t i = 1; i < letters.size(); ++i) {
    // Each letter follows the one before it, and y wraps to a. For example, x, y, a, b. z
    // therefore never appears.
    char expected = letters[i - 1] == 'y' ? 'a' : static_cast<char>(letters[i - 1] + 1);
    EXPECT_EQ(letters[i], expected) << letters;
  }
  EXPECT_EQ(letters.find('z'), std::string::npos);

  // With a null prefix the name begins directly with "mrvx". The copy is released with std::free.
  char *copy = TempFileNameCopy(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy).rfind(dir.path() + "/mrvx", 0), 0u);
  std::free(copy);
}

// The file is created with mode 0600 and has no link left while open. The directory stays empty,
// so nothing remains once it is closed.
TEST(TempFiles, PrivateAndGoneWhenClosed) {
  ScratchDir dir;
  Environment env;
  env.Set("TMPDIR", dir.path());
  int fd = OpenTempFile();
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  close(fd);
  FILE *f = OpenTempStream();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fputs("x", f), 1);
  std::fclose(f);
}

TEST(HostNames, LocalServerNames) {
  const char *names[] = {"alias-one", "Alias-Two", nullptr};
  struct Case {
    const char *name;
    int local;
  } cases[] = {
      {"@", 1}, {"", 0}, {"*", 0}, {"$server", 0}, {"alias-two", 1}, {"localhost", 1}, {"127.0.0.1", 1},
  };
  for (const Case &c : cases) EXPECT_EQ(IsLocalServerName(c.name, names), c.local) << c.name;
  EXPECT_EQ(IsLocalServerName(nullptr, names), 0);

  // The short and full host names are written into 65-byte buffers, and each must count as local
  // with no alias list.
  char own[65];
  LocalHostName(own);
  ASSERT_NE(own[0], '\0');
  EXPECT_EQ(IsLocalServerName(own, nullptr), 1);
  char full[65];
  ASSERT_EQ(LocalHostFullName(full), 1);
  EXPECT_EQ(IsLocalServerName(full, nullptr), 1);
  EXPECT_EQ(IsHostNamed("localhost", ""), 1);
  EXPECT_EQ(StartUtilityLibrary(), 1);
  StopUtilityLibrary();
}

TEST(HostNames, AtNeedsNoLookup) {
  // Even with every resolver source gone, "@" is this host.
  int code = qxtest::ExitCodeInChild([] {
    setenv("LOCALDOMAIN", "invalid.", 1);
    return IsLocalServerName("@", nullptr) == 1 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// The child locks bytes 1 and 2, reports through the ready pipe, and holds the lock until the
// release pipe gets a byte.
TEST(FileLocks, LockHeldByAnotherProcessBlocks) {
  ScratchDir dir;
  std::string path = dir / "locked";
  std::ofstream(path) << "x";
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path.c_str(), O_RDWR);
    char c = LockFileRange(fd, 1, 2) ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  int fd = open(path.c_str(), O_RDWR);
  // While the child holds the lock, both an equal range and an overlapping one return 0 at once
  // instead of waiting.
  EXPECT_EQ(LockFileRange(fd, 1, 2), 0);
  EXPECT_EQ(LockFileRange(fd, 0, 2), 0);
  (void)!write(release[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  // Once the child has exited its record lock is gone, so the same range now locks. Unlocking the
  // whole descriptor returns 1.
  EXPECT_EQ(LockFileRange(fd, 1, 2), 1);
  EXPECT_EQ(UnlockFileRange(fd), 1);
  close(fd);
  for (int p : {ready[0], ready[1], release[0], release[1]}) close(p);
}

// Four processes each append 200 lines of 300 copies of one letter to the same file.
TEST(FileLines, AppendersLeaveWholeLines) {
  ScratchDir dir;
  std::string path = dir / "log";
  constexpr int kProcesses = 4, kLines = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string line = std::string(300, static_cast<char>('a' + p));
      int failed = 0;
      // Failures are OR-ed together, so one nonzero return makes the child exit with 1.
      for (int i = 0; i < kLines; ++i) failed |= AppendLineToFile(path.c_str(), line.c_str());
      _exit(failed ? 1 : 0);
    }
    children.push_back(child);
  }
  for (pid_t c : children) {
    int status = 0;
    waitpid(c, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(path);
  std::map<char, int> counts;
  for (std::string line; std::getline(in, line);) {
    // Every line must be 300 copies of its first byte, so no line is mixed with another process's.
    // Each letter must then appear exactly 200 times.
    ASSERT_EQ(line, std::string(300, line[0]));
    ++counts[line[0]];
  }
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(counts[static_cast<char>('a' + p)], kLines);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The file the appenders create must have mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The number is 1-based: with "same", "same", "other" in the file and "same" as the text, the
// result is 3. A file whose lines all match gives 0, and a missing file gives -1.
TEST(FileLines, FirstDifferingLine) {
  ScratchDir dir;
  std::string path = dir / "lines";
  std::ofstream(path) << "same\nsame\nother\n";
  EXPECT_EQ(FirstDifferingLine(path.c_str(), "same\n"), 3);
  EXPECT_EQ(FirstDifferingLine(path.c_str(), "other\n"), 1);
  std::ofstream(path) << "same\n";
  EXPECT_EQ(FirstDifferingLine(path.c_str(), "same\n"), 0);
  EXPECT_EQ(FirstDifferingLine((dir / "missing").c_str(), "x"), -1);
}

TEST(Files, TestsMovesDeletesAndPaths) {
  ScratchDir dir;
  for (const char *n : {"a.tmp", "b.tmp", "keep.txt"}) std::ofstream(dir / n) << "123";
  fs::create_directory(dir / "d.tmp");
  EXPECT_EQ(FileExists((dir / "a.tmp").c_str()), 1);
  EXPECT_EQ(FileExists((dir / "none").c_str()), 0);
  EXPECT_EQ(FileSize((dir / "a.tmp").c_str()), 3);
  EXPECT_EQ(FileSize((dir / "none").c_str()), -1);
  // b.tmp is renamed to c.tmp. The repeat fails because b.tmp no longer exists.
  EXPECT_EQ(ReplaceFile((dir / "b.tmp").c_str(), (dir / "c.tmp").c_str()), 0);
  EXPECT_NE(ReplaceFile((dir / "b.tmp").c_str(), (dir / "c.tmp").c_str()), 0);
  // Only matching regular files are deleted: d.tmp is a directory and survives, as does keep.txt.
  EXPECT_EQ(DeleteMatchingFiles(dir.path().c_str(), "*.tmp"), 1);
  EXPECT_FALSE(fs::exists(dir / "a.tmp"));
  EXPECT_FALSE(fs::exists(dir / "c.tmp"));
  EXPECT_TRUE(fs::exists(dir / "keep.txt"));
  EXPECT_TRUE(fs::is_directory(dir / "d.tmp"));

  FILE *f = std::fopen((dir / "keep.txt").c_str(), "r+");
  EXPECT_GT(FileModificationTime(f), 0);
  // Truncates through the open stream. The size seen by path afterwards is 1 byte.
  EXPECT_EQ(TruncateStream(f, 1), 1);
  std::fclose(f);
  EXPECT_EQ(FileSize((dir / "keep.txt").c_str()), 1);

  char out[256];
  // The base directory must exist, but the relative parts need not. y/z never exists, yet
  // "x/../y/./z" normalises to <dir>/y/z. With a missing base the call returns 0 and writes an
  // empty text.
  EXPECT_EQ(FullPathIn(dir.path().c_str(), "x/../y/./z", out), 1);
  EXPECT_EQ(std::string(out), fs::path(dir.path()).lexically_normal().string() + "/y/z");
  EXPECT_EQ(FullPathIn((dir / "none").c_str(), "x", out), 0);
  EXPECT_STREQ(out, "");
}

TEST(Services, FailWithNotImplemented) {
  SetLastError(0);
  // Installing a service returns 0 and sets last error 120. Every service call below behaves the
  // same way.
  EXPECT_EQ(InstallService("svc", "/bin/true", "", "", 1, "", "", 1), 0);
  EXPECT_EQ(GetLastError(), 120u);
  // "x" is there so the test can show ServiceBinaryPath empties the buffer.
  char path[16] = "x";
  struct Call {
    const char *name;
    int result;
  } calls[] = {
      {"RemoveService", RemoveService("svc")},
      {"StartServiceAndWait", StartServiceAndWait("svc")},
      {"IsServiceActive", IsServiceActive("svc")},
      {"ServiceBinaryPath", ServiceBinaryPath("svc", path)},
      {"RunService", RunService("svc", nullptr)},
      {"RegisterServiceHandler", RegisterServiceHandler(nullptr)},
      {"RunServiceEx", RunServiceEx("svc", nullptr)},
      {"RegisterServiceHandlerEx", RegisterServiceHandlerEx(nullptr)},
  };
  for (const Call &c : calls) EXPECT_EQ(c.result, 0) << c.name;
  EXPECT_STREQ(path, "");
  EXPECT_EQ(GetLastError(), 120u);
  // Without a status handle the state calls have nothing to tell.
  EXPECT_EQ(SetServiceState(4, 0), 1);
  EXPECT_EQ(SetServiceStateEx(-1, 0, 0), 1);
  EXPECT_EQ(StopServiceEx(), 1);
  EXPECT_EQ(KeepServiceStarting(), 0);
  // The report calls return nothing to check. They only have to complete, including a 5000-byte
  // text and argument lists that do not match the format's count.
  ReportLastError("nothing to report to");
  ReportEventEx(1, "nothing", 3);
  ReportErrorFormatted("%s %d", "nothing", 4);
  ReportTypedText(4, "nothing");
  ReportTypedFormatted("%s %d %s %d %s", "a", 1, "b", 2, 4, std::string(5000, 'x').c_str());
  ReportTypedFormatted("%s %d %s %d", "a", 1, "b", 4, 2);
}

// The typed reports pass each argument as the type the conversion reads,
// whatever type the caller gave, and never write past the result.
TEST(Services, TypedReportTextsFollowTheFormat) {
  // A null text prints as "(null)". The pointer is never dereferenced: it is only formatted.
  const char *none = nullptr;
  const void *where = reinterpret_cast<const void *>(0x1234);
  struct Case {
    const char *format;
    std::vector<ReportArg> args;
    std::string expected;
  } cases[] = {
      {"%s started on port %d (%u%%)", {"svc", 2048, 7u}, "svc started on port 2048 (7%)"},
      {"%ld %lld %hd %5.1f|%-4s|%04x", {-3, -4LL, 5, 2.25, "ab", 255}, "-3 -4 5   2.2|ab  |00ff"},
      // Types that do not match the conversion: numbers as numbers, texts as texts.
      {"%d=%s %s %s %c", {"text", 42, 1.5, none, 65}, "text=42 1.5 (null) A"},
      {"%p %s", {where, where}, "0x1234 0x1234"},
      // "%n" and "*" take nothing; an unknown conversion stays; missing arguments give nothing.
      {"a%nb%*d %y %s %s", {7, "x"}, "ab7 %y x "},
      {"trailing %", {1}, "trailing "},
  };
  // Each result is formatted into a 128-byte buffer, larger than any expected text.
  for (const Case &c : cases) {
    char out[128];
    qxjni::FormatReportText(out, sizeof out, c.format, c.args.data(), static_cast<int>(c.args.size()));
    EXPECT_EQ(std::string(out), c.expected) << c.format;
  }
  // The result is cut at its size, also inside one conversion.
  char small[8];
  const ReportArg wide[] = {"abcdefghijkl", 1};
  // With an 8-byte buffer, the 12-byte text keeps its first 7 bytes plus the terminator, and the
  // %d that follows adds nothing.
  qxjni::FormatReportText(small, sizeof small, "%s%d", wide, 2);
  EXPECT_STREQ(small, "abcdefg");
  // A width of 100 is cut to the 7 spaces that fit.
  qxjni::FormatReportText(small, sizeof small, "%100d", wide + 1, 1);
  EXPECT_EQ(std::string(small), std::string(7, ' '));
  // A null format gives an empty result.
  qxjni::FormatReportText(small, sizeof small, nullptr, wide, 2);
  EXPECT_STREQ(small, "");
}

}  // namespace

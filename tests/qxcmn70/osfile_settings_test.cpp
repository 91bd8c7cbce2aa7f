// Files and directories (status codes, writers and readers with a
// field-offset trailer, tree, pattern and age removal and lists that never
// follow links, name parts, report files) and settings in INI files, the
// profile and the per-user registry, with the INI preference set.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "qx/cmn/cgnlist.h"
#include "qx/cmn/osconfig.h"
#include "qx/cmn/osfile.h"
#include "subprocess.h"
#include "temp_registry.h"

namespace fs = std::filesystem;

namespace {

// Builds the std::string from the pointer and GetLength(), so the result has the string's full
// stored length rather than stopping at a terminator.
std::string Of(const CGNString &s) { return std::string(static_cast<const char *>(s), s.GetLength()); }
// Goes through c_str(), so any text after an embedded NUL is lost; the tests pass only plain paths
// and names.
CGNString S(const std::string &s) { return CGNString(s.c_str()); }

// Reads in binary mode, so the "\r\n" pairs the tests write reach the comparisons unchanged.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Truncates on every call, so a case that reuses one path never sees bytes left over from an
// earlier case.
void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorts the copied items, so comparisons do not depend on the order the library filled the list
// in.
std::vector<std::string> Items(const CGNStringList &list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Of(*list.GetItem(i)));
  std::sort(out.begin(), out.end());
  return out;
}

// Each test gets its own fresh temporary directory, and P turns a relative name into a path inside
// it.
class Files : public ::testing::Test {
 protected:
  std::string P(const std::string &rel) const { return dir_.File(rel); }
  qxtest::TempDir dir_;
};

// The table runs top to bottom on shared paths, and each case depends on the ones before it. "new"
// is created and then created again for -2. It is removed and then removed again for -3. "full"
// still holds a file, which gives -5.
TEST_F(Files, CreateAndRemoveGiveSmallCodes) {
  WriteFile(P("file"), "x");
  fs::create_directory(P("full"));
  WriteFile(P("full/inside"), "x");
  struct Case {
    const char *what;
    int (*call)(const CGNString &);
    std::string path;
    int code;
  } cases[] = {
      {"create", OSCreateDirectory, P("new"), 0},
      {"create existing", OSCreateDirectory, P("new"), -2},
      {"create below a missing folder", OSCreateDirectory, P("missing/new"), -3},
      {"remove empty", OSRemoveDirectory, P("new"), 0},
      {"remove missing", OSRemoveDirectory, P("new"), -3},
      {"remove holding a file", OSRemoveDirectory, P("full"), -5},
      {"remove a file", OSRemoveFile, P("file"), 0},
      {"remove a missing file", OSRemoveFile, P("file"), -3},
  };
  // The label goes with a failed expectation, so the broken case can be identified in the table.
  for (const Case &c : cases) EXPECT_EQ(c.call(S(c.path)), c.code) << c.what;
  EXPECT_TRUE(fs::exists(P("full/inside")));
}

TEST_F(Files, WriterActionsOnAnExistingFile) {
  char data[] = "new";
  const std::string f = P("w");
  // On success the writer returns the number of bytes written, here 3.
  EXPECT_EQ(OSWriteBinaryFileContents(data, 3, S(f), osFailIfExists), 3);
  // With osFailIfExists on a file that is already there, the writer returns -2 and the next line
  // shows the old bytes are kept.
  EXPECT_EQ(OSWriteBinaryFileContents(data, 2, S(f), osFailIfExists), -2);
  EXPECT_EQ(ReadFile(f), "new");
  EXPECT_EQ(OSWriteBinaryFileContents(data, 3, S(f), osAppendIfExists), 3);
  EXPECT_EQ(ReadFile(f), "newnew");
  // Overwrite truncates first, so writing 2 bytes of "new" leaves "ne" rather than "new" with its
  // first two bytes replaced.
  EXPECT_EQ(OSWriteBinaryFileContents(data, 2, S(f), osOverwriteIfExists), 2);
  EXPECT_EQ(ReadFile(f), "ne");
  // An action value outside the enum returns 0, and so does a parent folder that does not exist.
  EXPECT_EQ(OSWriteBinaryFileContents(data, 2, S(f), static_cast<osFileActionIfExists>(7)), 0);
  EXPECT_EQ(OSWriteBinaryFileContents(data, 2, S(P("no/such/w")), osOverwriteIfExists), 0);
}

TEST_F(Files, WholeFileReadersAndTheTrailer) {
  const std::string f = P("t");
  WriteFile(f, "hello");
  // The call returns 5 for the 5-byte "hello" file. On a missing file it returns 0 and does not
  // create the file.
  EXPECT_EQ(OSWriteFieldOffset(f.c_str(), "TAG:5"), 5);
  EXPECT_EQ(OSWriteFieldOffset(P("absent").c_str(), "TAG:5"), 0);
  EXPECT_FALSE(fs::exists(P("absent")));  // never created

  // bytes is the whole file. The trailer counts only when the number after "tag:" fits the bytes
  // before the tag. For example, "helloTAG:5" gives 5 bytes "hello", while "helloTAG:99" falls
  // back to all 11 bytes.
  struct Case {
    std::string bytes;
    const char *tag;
    int count;
    std::string content;
  } cases[] = {
      {"helloTAG:5", "TAG", 5, "hello"},
      {"helloTAG:5", "OTHER", 10, "helloTAG:5"},
      {"ab:cdTAG:5", "TAG", 5, "ab:cd"},           // a ':' before the tag is content
      {"helloTAG:99", "TAG", 11, "helloTAG:99"},   // longer than the content: no trailer
      {"helloTAG:-1", "TAG", 11, "helloTAG:-1"},
      {"helloTAG:", "TAG", 9, "helloTAG:"},
      {"helloTAG:0", "TAG", 0, ""},
      {std::string(100, 'x') + "TAG:100", "TAG", 100, std::string(100, 'x')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteFile(f, c.bytes);
    // The non-null sentinel shows that the reader overwrites buf. Every case ends in delete[], so
    // each reader call must leave either an allocation or nullptr.
    char *buf = reinterpret_cast<char *>(1);
    int n = OSGetBinaryFileContentsWithFieldOffset(buf, f.c_str(), c.tag);
    EXPECT_EQ(n, c.count);
    if (c.count > 0) {
      ASSERT_NE(buf, nullptr);
      EXPECT_EQ(std::string(buf, n), c.content);
      // The readers add a terminator after the n counted bytes, so the buffer can also be used as
      // a C string.
      EXPECT_EQ(buf[n], '\0');
    }
    delete[] buf;
  }

  WriteFile(f, "a\r\nb\r\nTAG:6");
  char *buf = nullptr;
  // The text reader returns 1, not a count, and turns "\r\n" into "\n". The trailer's 6 counts the
  // raw bytes "a\r\nb\r\n" from before that conversion.
  EXPECT_EQ(OSGetFileContentsWithFieldOffset(buf, f.c_str(), "TAG"), 1);
  EXPECT_STREQ(buf, "a\nb\n");
  delete[] buf;
  // Without a tag, the trailer stays part of the text.
  EXPECT_EQ(OSGetFileContents(buf, f.c_str()), 1);
  EXPECT_STREQ(buf, "a\nb\nTAG:6");
  delete[] buf;
  // The binary reader counts raw bytes: 6 before the tag plus 5 for "TAG:6" gives 11.
  EXPECT_EQ(OSGetBinaryFileContents(buf, f.c_str()), 11);
  delete[] buf;

  buf = reinterpret_cast<char *>(1);
  EXPECT_EQ(OSGetBinaryFileContents(buf, P("absent").c_str()), 0);
  // A missing file returns 0 and also resets the caller's pointer to nullptr.
  EXPECT_EQ(buf, nullptr);
  WriteFile(P("empty"), "");
  // An empty file also returns 0, but unlike a missing file it hands back an allocated buffer.
  EXPECT_EQ(OSGetBinaryFileContents(buf, P("empty").c_str()), 0);
  ASSERT_NE(buf, nullptr);  // the terminator alone, for the caller to free
  EXPECT_EQ(buf[0], '\0');
  delete[] buf;
}

// root/{a.txt, b.log, sub/{c.txt, deep/d.txt}, link -> outside,
// filelink -> outside/o.txt, broken -> nowhere}; outside/{o.txt, inner/p.txt}
class Tree : public Files {
 protected:
  // The links inside root point outside it or nowhere, so every test can check that a walk or
  // removal never reaches outside_.
  void SetUp() override {
    root_ = P("root");
    outside_ = P("outside");
    fs::create_directories(root_ + "/sub/deep");
    fs::create_directories(outside_ + "/inner");
    for (const char *f : {"/a.txt", "/b.log", "/sub/c.txt", "/sub/deep/d.txt"}) WriteFile(root_ + f, f);
    WriteFile(outside_ + "/o.txt", "o");
    WriteFile(outside_ + "/inner/p.txt", "p");
    fs::create_directory_symlink(outside_, root_ + "/link");
    fs::create_symlink(outside_ + "/o.txt", root_ + "/filelink");
    fs::create_symlink(P("nowhere"), root_ + "/broken");
  }
  // Checks by content rather than existence, so a truncated target would also fail the check.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadFile(outside_ + "/o.txt"), "o");
    EXPECT_EQ(ReadFile(outside_ + "/inner/p.txt"), "p");
  }
  std::string root_, outside_;
};

TEST_F(Tree, RecursiveListsAgreeWithPythonsWalk) {
  CGNStringList list;
  OSGetFileList(S(root_), S("*"), list, 1, 1);
  std::vector<std::string> expected = {root_ + "/a.txt",    root_ + "/b.log",    root_ + "/broken",
                                       root_ + "/filelink", root_ + "/sub/c.txt", root_ + "/sub/deep/d.txt"};
  EXPECT_EQ(Items(list), expected);

  // Python's walk with followlinks=False serves as an independent reference, and it lists the
  // directory link among folders rather than files. The comparison is skipped when python3 cannot
  // run.
  qxtest::ProcessResult py = qxtest::RunProcess(
      {"python3", "-c",
       "import os,sys\nfor d,ds,fs in os.walk(sys.argv[1], followlinks=False):\n"
       "  for f in fs: print(os.path.join(d,f))",
       root_});
  if (py.status == 0) {
    std::vector<std::string> walked;
    std::istringstream lines(py.out);
    for (std::string line; std::getline(lines, line);) walked.push_back(line);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(Items(list), walked);
  }

  OSGetFileList(S(root_), S("*.txt"), list, 1, 0);  // bare names from every level
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
  OSGetFileList(S(root_), S("*.txt"), list, 0, 1);
  // Without recursion, only the top-level match comes back, with its full path.
  EXPECT_EQ(Items(list), (std::vector<std::string>{root_ + "/a.txt"}));
  // The plain list: every matching entry, directories and "." included.
  OSGetFileList(S(root_ + "/sub"), S("*"), list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{root_ + "/sub/.", root_ + "/sub/..", root_ + "/sub/c.txt",
                                                   root_ + "/sub/deep"}));
  ExpectOutsideUntouched();
}

TEST_F(Tree, TreeRemovalStopsAtLinks) {
  // An empty path returns 0, the same code as a successful removal.
  EXPECT_EQ(OSDeleteDirectoryTree(S("")), 0);
  EXPECT_EQ(OSDeleteDirectoryTree(S(root_)), 0);
  // symlink_status is used so that a dangling link left at root would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_)));
  ExpectOutsideUntouched();
  // Once the tree is gone, a second call returns 1.
  EXPECT_EQ(OSDeleteDirectoryTree(S(root_)), 1);  // nothing there any more
}

// The callback returns nonzero for the names to remove. It picks both links, one file and one
// folder.
unsigned char LinksAndSub(CGNString &name) {
  return name == "link" || name == "filelink" || name == "sub" || name == "b.log";
}

TEST_F(Tree, PatternRemovalTakesLinksNotTheirTargets) {
  // Matching links are removed as links. "sub" is emptied of files but kept, because its subfolder
  // "deep" is not removed.
  EXPECT_EQ(OSRemovePatternFromDirectory(S(root_), LinksAndSub), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/filelink")));
  EXPECT_FALSE(fs::exists(root_ + "/b.log"));
  EXPECT_TRUE(fs::exists(root_ + "/a.txt"));
  // "sub" loses its files; its subfolder keeps it from going.
  EXPECT_FALSE(fs::exists(root_ + "/sub/c.txt"));
  EXPECT_TRUE(fs::exists(root_ + "/sub/deep/d.txt"));
  ExpectOutsideUntouched();
  // A null callback removes nothing and still returns 0.
  EXPECT_EQ(OSRemovePatternFromDirectory(S(root_), nullptr), 0);
  EXPECT_TRUE(fs::exists(root_ + "/a.txt"));

  // A link passed as the folder is not emptied.
  EXPECT_NE(OSRemoveDirectoryAndContents(S(P("outside-link"))), 0);
  fs::create_directory_symlink(outside_, P("outside-link"));
  EXPECT_NE(OSRemoveDirectoryAndContents(S(P("outside-link"))), 0);
  ExpectOutsideUntouched();
}

TEST_F(Tree, OldFilesGoAndFoldersStay) {
  // Both the access time and the modification time are set one hour back, for a file and for a
  // folder.
  struct timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/a.txt").c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/sub").c_str(), old, 0), 0);
  // With a limit of 60, a.txt at one hour old goes, b.log just written stays, and the old folder
  // "sub" stays.
  OSRemoveOldFilesFromDirectory(S(root_), 60);
  EXPECT_FALSE(fs::exists(root_ + "/a.txt"));
  EXPECT_TRUE(fs::exists(root_ + "/b.log"));
  EXPECT_TRUE(fs::exists(root_ + "/sub"));
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/b.log").c_str(), old, 0), 0);
  // With a limit of 0, the now-old b.log goes, while sub/c.txt is still there after the call.
  OSRemoveOldFilesFromDirectory(S(root_), 0);
  EXPECT_FALSE(fs::exists(root_ + "/b.log"));
  EXPECT_TRUE(fs::exists(root_ + "/sub/c.txt"));
  ExpectOutsideUntouched();
}

TEST(FileNames, Parts) {
  struct Case {
    // The extension is the text after the last '.' anywhere in the path. For example, "dir.d/file"
    // gives "d/file". OSGetFileNoExtension cuts the buffer at that dot in place, which is the
    // "after" column. Without a dot it returns "" and leaves the buffer as it was.
    const char *path, *extension, *without, *after;
  } cases[] = {
      {"report.old.txt", "txt", "report.old", "report.old"},
      {"README", "", "", "README"},
      {"", "", "", ""},
      {"dir.d/file", "d/file", "dir", "dir"},
      {"a.", "", "a", "a"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // The call writes into the buffer, so it works on a copy and not on the table's literal.
    std::string buffer = c.path;
    EXPECT_EQ(Of(OSGetFileExtension(&buffer[0])), c.extension);
    EXPECT_EQ(Of(OSGetFileNoExtension(&buffer[0])), c.without);
    EXPECT_STREQ(buffer.c_str(), c.after);
  }
  EXPECT_EQ(Of(OSGetFileFromPath(S("/a/b/c.txt"))), "c.txt");
  // Both '/' and '\\' separate folders when the last name is taken.
  EXPECT_EQ(Of(OSGetFileFromPath(S("a\\b.txt"))), "b.txt");
  EXPECT_EQ(Of(OSGetFileFromPath(S("plain"))), "plain");
}

TEST_F(Files, ReportFilesAreMadeExclusivelyAndPrivately) {
  // TMPDIR is saved and put back at the end, because the report names are built under it.
  const char *saved = std::getenv("TMPDIR");
  std::string old = saved != nullptr ? saved : "";
  setenv("TMPDIR", P("tmp").c_str(), 1);  // missing: it is created
  CGNString path("stale");
  EXPECT_EQ(OSGetReportTempFileName("Sales", "Q1/2", path), 1);
  // The name is "title(tag)" with '/' in the tag replaced by '_', placed in TMPDIR.
  EXPECT_EQ(Of(path), P("tmp/Sales(Q1_2)"));
  struct stat st;
  ASSERT_EQ(stat(P("tmp/Sales(Q1_2)").c_str(), &st), 0);
  // The new file is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(OSGetReportTempFileName("Sales", "Q1/2", path), 1);
  // The first name now exists, so the next call gets the suffix ".001" instead of reusing it.
  EXPECT_EQ(Of(path), P("tmp/Sales(Q1_2).001"));
  EXPECT_EQ(OSGetReportTempFileName("a.b", "*?\"<>|:\\", path), 1);
  // The '.' in the title and each of the eight special characters in the tag become '_'.
  EXPECT_EQ(Of(path), P("tmp/a_b(________)"));
  CGNString tmp;
  EXPECT_EQ(OSGetTempDir(tmp), 1);
  // The temp directory comes back from TMPDIR with a trailing '/'.
  EXPECT_EQ(Of(tmp), P("tmp") + "/");
  if (saved != nullptr)
    setenv("TMPDIR", old.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// ---- settings ----

class Settings : public ::testing::Test {
 protected:
  // Each test has a fresh directory and a fresh private registry, which the tests read back
  // through Read("HKCU.reg").
  std::string Ini() const { return dir_.File("app.ini"); }
  qxtest::TempDir dir_;
  qxtest::TempRegistry registry_;
};

TEST_F(Settings, IniValuesWithDefaults) {
  const CGNString file = S(Ini());
  CGNString value;
  // A missing file or key still returns 1, with the default copied into value.
  EXPECT_EQ(OSGetConfig(value, S("dflt"), S("Main"), S("Name"), file), 1);
  EXPECT_EQ(Of(value), "dflt");
  long number = 0;
  EXPECT_EQ(OSGetConfig(number, 5, S("Main"), S("Count"), file), 1);
  EXPECT_EQ(number, 5);

  EXPECT_EQ(OSSetConfig(S("Ann"), S("Main"), S("Name"), file), 1);
  EXPECT_EQ(OSSetConfig(42, S("Main"), S("Count"), file), 1);
  EXPECT_EQ(OSSetConfig(S("x"), S("Other"), S("Word"), file), 1);
  EXPECT_EQ(OSGetConfig(value, S("dflt"), S("Main"), S("Name"), file), 1);
  EXPECT_EQ(Of(value), "Ann");
  EXPECT_EQ(OSGetConfig(number, 5, S("Main"), S("Count"), file), 1);
  EXPECT_EQ(number, 42);
  // A stored value that is not a number reads as 0, not as the default 5.
  EXPECT_EQ(OSGetConfig(number, 5, S("Main"), S("Name"), file), 1);
  EXPECT_EQ(number, 0);  // not a number

  EXPECT_EQ(OSDeleteKeyConfig(S("Main"), "Name", file), 1);
  EXPECT_EQ(OSGetConfig(value, S("gone"), S("Main"), S("Name"), file), 1);
  EXPECT_EQ(Of(value), "gone");
  // A null key removes the whole section, so "Main" no longer appears in the file, while section
  // "Other" survives.
  EXPECT_EQ(OSDeleteKeyConfig(S("Main"), nullptr, file), 1);
  EXPECT_EQ(ReadFile(Ini()).find("Main"), std::string::npos);
  EXPECT_EQ(OSGetConfig(value, S("-"), S("Other"), S("Word"), file), 1);
  EXPECT_EQ(Of(value), "x");

  // The profile: its own sections in a file, "intl" in the registry.
  EXPECT_EQ(OSSetSystemConfig(S("on"), S("Tool"), S("Flag")), 1);
  EXPECT_EQ(OSGetSystemConfig(value, S("off"), S("Tool"), S("Flag")), 1);
  EXPECT_EQ(Of(value), "on");
  // A key missing from the profile gives the default "off" with status 1.
  EXPECT_EQ(OSGetSystemConfig(value, S("off"), S("Tool"), S("Other")), 1);
  EXPECT_EQ(Of(value), "off");
  EXPECT_EQ(OSSetSystemConfig(S(";"), S("intl"), S("sList")), 1);
  // The registry file stores the value in quoted .reg form, with the key name and value each in
  // double quotes.
  EXPECT_NE(registry_.Read("HKCU.reg").find("\"sList\"=\";\""), std::string::npos);
}

TEST_F(Settings, RegistryValuesUnderTheUsersKey) {
  CGNString value;
  // Unlike the INI getters, a missing registry value returns 0, though the default is still copied
  // out.
  EXPECT_EQ(OSGetSystemConfigReg(value, S("dflt"), S("Dialogs"), S("Width"), S("Software\\Tool")), 0);
  EXPECT_EQ(Of(value), "dflt");
  EXPECT_EQ(OSSetSystemConfigReg(S("640"), S("Dialogs"), S("Width"), S("Software\\Tool")), 1);
  // The key is the given path with the section appended, under HKEY_CURRENT_USER.
  EXPECT_NE(registry_.Read("HKCU.reg").find("[HKEY_CURRENT_USER\\Software\\Tool\\Dialogs]"), std::string::npos);
  EXPECT_EQ(OSGetSystemConfigReg(value, S("dflt"), S("Dialogs"), S("Width"), S("Software\\Tool")), 1);
  EXPECT_EQ(Of(value), "640");
  long number = 0;
  // The number form parses the stored text "640".
  EXPECT_EQ(OSGetSystemConfigReg(number, 7, S("Dialogs"), S("Width"), S("Software\\Tool")), 1);
  EXPECT_EQ(number, 640);
  EXPECT_EQ(OSGetSystemConfigReg(number, 7, S("Dialogs"), S("Height"), S("Software\\Tool")), 0);
  EXPECT_EQ(number, 7);
  int height = 480;
  // An empty section with the section already in the path writes to the same key. The listing
  // below finds three names there.
  EXPECT_EQ(OSSetSystemConfigReg(height, S(""), S("Height"), S("Software\\Tool\\Dialogs")), 1);
  EXPECT_EQ(OSSetSystemConfigReg(S("Ann"), S("Dialogs"), S("User"), S("Software\\Tool")), 1);

  CGNStringList names, values;
  // Names and values come back as two parallel lists. Items sorts each list separately, so this
  // check does not pair them.
  EXPECT_EQ(OSGetSystemConfigReg(S("Dialogs"), names, values, S("Software\\Tool")), 1);
  EXPECT_EQ(names.GetCount(), 3);
  EXPECT_EQ(Items(names), (std::vector<std::string>{"Height", "User", "Width"}));
  EXPECT_EQ(Items(values), (std::vector<std::string>{"480", "640", "Ann"}));
  CGNStringList none_names, none_values;
  none_names.AddItem("kept");
  // A missing key returns 0 and leaves both lists as they were, including the item added
  // beforehand.
  EXPECT_EQ(OSGetSystemConfigReg(S("Nope"), none_names, none_values, S("Software\\Tool")), 0);
  EXPECT_EQ(none_names.GetCount(), 1);
  EXPECT_EQ(none_values.GetCount(), 0);

  EXPECT_EQ(OSDelSystemConfigReg(S("Dialogs"), S("Width"), S("Software\\Tool")), 1);
  // Deleting an already deleted value returns 0, and so does deleting from a missing key.
  EXPECT_EQ(OSDelSystemConfigReg(S("Dialogs"), S("Width"), S("Software\\Tool")), 0);
  EXPECT_EQ(OSDelSystemConfigReg(S("Nope"), S("Width"), S("Software\\Tool")), 0);
  EXPECT_EQ(OSGetSystemConfigReg(value, S("dflt"), S("Dialogs"), S("Width"), S("Software\\Tool")), 0);
  EXPECT_EQ(Of(value), "dflt");
}

TEST_F(Settings, LocalPreferenceSets) {
  // The file uses "\r\n" line ends, and section Last has no keys.
  WriteFile(Ini(), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[Last]\r\n");
  OSLocalPreferenceSet prefs;
  EXPECT_EQ(prefs.GetPreferenceType(), PreferenceTypeLocal);
  CGNString value("before");
  QXStatusList status = {0, nullptr};
  EXPECT_EQ(prefs.Reload(nullptr, 1, status), 1);
  EXPECT_EQ(prefs.LoadPreferenceValues(nullptr, status), 1);
  EXPECT_EQ(prefs.SavePreferenceValues(nullptr, status), 1);
  // None of the three whole-set calls added a status item.
  EXPECT_EQ(status.numItems, 0u);

  struct Case {
    const char *section;
    std::string value;
  } sections[] = {{"A", "x=1\ny=2"}, {"B", "z=3"}, {"Last", ""}, {"Missing", "before"}, {"a", "before"}};
  for (const Case &c : sections) {
    value = "before";
    EXPECT_EQ(prefs.GetPreferenceValue("", value, "d", c.section, Ini().c_str()), 1) << c.section;
    EXPECT_EQ(Of(value), c.value) << c.section;
  }
  // Reading a section from a file that does not exist returns 0.
  EXPECT_EQ(prefs.GetPreferenceSectionValueFromIni("A", value, dir_.File("absent.ini").c_str()), 0);

  EXPECT_EQ(prefs.GetPreferenceValue("y", value, "d", "A", Ini().c_str()), 1);
  EXPECT_EQ(Of(value), "2");
  value = "9";
  EXPECT_EQ(prefs.SetPreferenceValue("y", value, "A", Ini().c_str()), 1);
  EXPECT_EQ(prefs.GetPreferenceValue("y", value, "d", "A", Ini().c_str()), 1);
  EXPECT_EQ(Of(value), "9");

  OSLocalPreferenceSet defaults(1);
  OSLocalPreferenceSet copy(defaults);
  const std::string before = ReadFile(Ini());
  value = "new";
  EXPECT_EQ(copy.SetPreferenceValue("y", value, "A", Ini().c_str()), 1);
  EXPECT_EQ(ReadFile(Ini()), before);
  EXPECT_EQ(copy.GetPreferenceValue("y", value, "d", "A", Ini().c_str()), 1);
  EXPECT_EQ(Of(value), "d");
  value = "kept";
  EXPECT_EQ(copy.GetPreferenceValue("", value, "d", "A", Ini().c_str()), 1);
  EXPECT_EQ(Of(value), "d");
  prefs = copy;
  EXPECT_EQ(prefs.GetPreferenceValue("y", value, "e", "A", Ini().c_str()), 1);
  EXPECT_EQ(Of(value), "e");
}

}  // namespace

// Replacing a server's name by "@" in definition files: every block kind and
// key on small fixtures, joined and wrapped values, Windows line ends, and
// I/O failures that must leave the file as it was.
#include "qx/utl/defrewrite.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each key prefix is six spaces, a key padded to twelve columns and ": ", 20 bytes in all, so kSet
// plus "536870913\" makes the 30-byte prefix and kSet plus "12\" the 23-byte prefix that the
// wrapping cases count on.
const std::string kSet = "      set-field   : ";
const std::string kPush = "      push-field  : ";
const std::string kOpenIn = "      open-input  : ";
const std::string kOpenOut = "      open-output : ";
// The line the rewriter is expected to insert just before the "   }" that closes an action group
// holding a rewritten macro-text; a group that already has it gets no second copy.
const std::string kParms = "      macro-parms : 1\\%\\$-6$\n";

// A private directory for the definition files and, through TMPDIR, for
// the scratch files.
class DefRewriter : public ::testing::Test {
 protected:
  // A fatal assertion here skips the test body, so no test runs against an empty dir_ or without
  // the private TMPDIR.
  void SetUp() override {
    char tmpl[] = "/tmp/qxdefXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    scratch_dir_ = dir_ + "/scratch";
    ASSERT_EQ(mkdir(scratch_dir_.c_str(), 0700), 0);
    setenv("TMPDIR", scratch_dir_.c_str(), 1);
    path_ = dir_ + "/export.def";
  }
  // rmdir succeeds only on empty directories, so a scratch file left behind also leaves both
  // directories in place; TMPDIR is dropped outright, not set back to an earlier value.
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(scratch_dir_.c_str());
    rmdir(dir_.c_str());
    unsetenv("TMPDIR");
  }

  void WriteFile(const std::string &bytes) {
    // Binary mode keeps "\r\n" exactly as given; the temporary stream closes at the end of the
    // statement, so the bytes are on disk before the rewriter opens the file.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Names starting with '.' are skipped, which leaves out "." and "..", so any count above zero is
  // a real leftover file.
  int ScratchFilesLeft() {
    int n = 0;
    DIR *d = opendir(scratch_dir_.c_str());
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
  }
  // Rewrites the file for server "srv1"; returns the file afterwards.
  std::string Rewrite(const std::string &bytes, int expected_result = 1, const char *server = "srv1") {
    WriteFile(bytes);
    EXPECT_EQ(defrenameserverfile(path_.c_str(), server), expected_result);
    EXPECT_EQ(ScratchFilesLeft(), 0);
    return ReadFile();
  }

  std::string dir_, scratch_dir_, path_;
};

TEST_F(DefRewriter, EveryBlockKindAndKey) {
  const std::string in =
      "header line\n"
      "      set-field   : 7\\102\\4\\srv1\\x\n"  // outside every block
      "begin active link\n"
      "   name           : AL1\n" +
      kSet + "536870913\\4\\102\\4\\srv1\\107\\4\\srv1\\\\102\\4\\srv2\n" +
      kPush + "536870914\\4\\srv1\\x\\102\\4\\srv1\\y\\102\\4\\srv1\n" +
      kOpenIn + "1\\102\\4\\srv1\\\n" +
      kOpenOut + "2\\107\\4\\srv1\\\n" +
      "      command     : @ SRV1 : run it\n"
      "      command     : @srv1x: no\n"
      "      macro-text  : \x04srv1\x01 and \x04srv1| and \x04srv1\r\x01 and \x04srv1x\x01\n"
      "      call-server : SRV1  \t\n"
      "      call-server : srv1x\n"
      "      open-server : srv1\r\t\n"
      "      direct-sql  : 14\\srv1 then 4\\srv1 and 4\\srv1\n"
      "   from-server    : srv1\n"
      "tablefield-server : srv1\n"
      "   }\n"
      "end\n"
      "begin char menu\n"
      "   char-menu      : 1\\2\\x\\4\\srv1\\m\\4\\srv1\n"
      "   char-menu      : 1\\4\\4\\srv1\n"
      "   char-menu      : 1\\3\\x\\4\\srv1\\m\n"
      "      call-server : srv1\n"
      "end\n"
      "begin distributed mapping\n"
      "   from-server    : srv1\n"
      "   to-server      : Srv1 \t\n"
      "   from-server    : srv10\n"
      "   to-server      :  srv1\n"
      "end\n"
      "   to-server      : srv1\n"  // outside again
      "begin schema\n"
      "tablefield-server : sRv1\n"
      "      call-server : srv1\r\n"
      "end\n"
      "tablefield-server : srv1\n";  // the schema state stays set
  // A "\4\srv1" reference becomes "\1\@", its byte count following the shorter name, in set-field
  // after the leading field number, 102 or 107, but not "\102\4\srv2" or a set-field outside any
  // block. Names match case-insensitively with trailing blanks dropped, while "srv1x", "srv10" and
  // " srv1" with a leading blank stay. Macro text "\x04srv1" followed by \x01, | or \r\x01 becomes
  // "\x04$%$". In an active link, from-server and tablefield-server keep the name. After "begin
  // schema", tablefield-server is rewritten even past its "end".
  const std::string out =
      "header line\n"
      "      set-field   : 7\\102\\4\\srv1\\x\n"
      "begin active link\n"
      "   name           : AL1\n" +
      kSet + "536870913\\4\\102\\1\\@\\107\\1\\@\\\\102\\4\\srv2\n" +
      kPush + "536870914\\1\\@\\x\\102\\1\\@\\y\\102\\4\\srv1\n" +
      kOpenIn + "1\\102\\1\\@\\\n" +
      kOpenOut + "2\\107\\1\\@\\\n" +
      "      command     : @@: run it\n"
      "      command     : @srv1x: no\n"
      "      macro-text  : \x04$%$\x01 and \x04$%$| and \x04$%$\x01 and \x04srv1x\x01\n"
      "      call-server : @\n"
      "      call-server : srv1x\n"
      "      open-server : @\n"
      "      direct-sql  : 14\\srv1 then 1\\@ and 4\\srv1\n"
      "   from-server    : srv1\n"
      "tablefield-server : srv1\n" +
      kParms +
      "   }\n"
      "end\n"
      "begin char menu\n"
      "   char-menu      : 1\\2\\x\\1\\@\\m\\4\\srv1\n"
      "   char-menu      : 1\\4\\1\\@\n"
      "   char-menu      : 1\\3\\x\\4\\srv1\\m\n"
      "      call-server : @\n"
      "end\n"
      "begin distributed mapping\n"
      "   from-server    : @\n"
      "   to-server      : @\n"
      "   from-server    : srv10\n"
      "   to-server      :  srv1\n"
      "end\n"
      "   to-server      : srv1\n"
      "begin schema\n"
      "tablefield-server : @\n"
      "      call-server : @\n"
      "end\n"
      "tablefield-server : @\n";
  EXPECT_EQ(Rewrite(in), out);
}

// Each case gives one block and its expected result; a second "   }" in the same block gets no
// second macro-parms line.
TEST_F(DefRewriter, MacroParametersAddedOncePerActionGroup) {
  const std::string macro = "      macro-text  : x\x04srv1\x01y\n";
  const std::string macro_out = "      macro-text  : x\x04$%$\x01y\n";
  const struct {
    const char *name;
    std::string in, out;
  } cases[] = {
      {"added before the close", "begin filter\n" + macro + "   }\nend\n",
       "begin filter\n" + macro_out + kParms + "   }\nend\n"},
      {"already present", "begin escalation\n" + macro + kParms + "   }\nend\n",
       "begin escalation\n" + macro_out + kParms + "   }\nend\n"},
      {"two groups, one named", "begin active link\n" + macro + "   }\n   }\nend\n",
       "begin active link\n" + macro_out + kParms + "   }\n   }\nend\n"},
  };
  // The case name in the message shows which fixture failed, since all three run in one test.
  for (const auto &c : cases) EXPECT_EQ(Rewrite(c.in), c.out) << c.name;
}

TEST_F(DefRewriter, JoinsContinuationsAndWrapsLongValues) {
  // With the 30-byte prefix, a line holds at most 255 - 30 = 225 value bytes: the 300 joined a's
  // plus the rewritten "\102\1\@" wrap as 225 a's, then 75 a's with the reference.
  const std::string a200(200, 'a'), a100(100, 'a'), a225(225, 'a'), a75(75, 'a');
  const std::string b300(300, 'b'), b235(235, 'b'), b65(65, 'b');
  const std::string prefix = kSet + "536870913\\";  // 30 bytes: pieces of 225
  // A continuation is a following line with the same key and the same field number, whose value is
  // joined to the previous one before names are matched: "\102\4\sr" plus "v1\tail" gives a whole
  // reference. A line with another field number (536870914) or another key ends the run. For
  // open-input the prefix is 20 bytes, so pieces hold 235 bytes: 150 + 150 b's rewrap as 235 and
  // 65. A qualifier keeps its byte count, with "SRV1" becoming "@" and three spaces.
  const struct {
    const char *name;
    std::string in, out;
  } cases[] = {
      {"a reference split over two lines",
       "begin filter\n" + prefix + "4\\abc\\102\\4\\sr\n" + prefix + "v1\\tail\n" + kSet + "536870914\\other\n" +
           "end\n",
       "begin filter\n" + prefix + "4\\abc\\102\\1\\@\\tail\n" + kSet + "536870914\\other\n" + "end\n"},
      {"longer than 255 bytes: pieces under the same field number",
       "begin filter\n" + prefix + a200 + "\n" + prefix + a100 + "\\102\\4\\srv1\nend\n",
       "begin filter\n" + prefix + a225 + "\n" + prefix + a75 + "\\102\\1\\@\nend\n"},
      {"push-field joined the same way",
       "begin filter\n" + kPush + "9\\" + "\\102\\4\\sr\n" + kPush + "9\\v1\\z\n" + kPush + "8\\\\4\\srv1\nend\n",
       "begin filter\n" + kPush + "9\\" + "\\102\\1\\@\\z\n" + kPush + "8\\\\1\\@\nend\n"},
      {"push-field: the untyped reference is not the tail of a typed one",
       "begin filter\n" + kPush + "9\\102\\4\\srv1\\x\\4\\srv1\n" + "end\n",
       "begin filter\n" + kPush + "9\\102\\1\\@\\x\\1\\@\n" + "end\n"},
      {"open-input joined, pieces of 235 bytes",
       "begin filter\n" + kOpenIn + b300.substr(0, 150) + "\n" + kOpenIn + b300.substr(150) + "\\102\\4\\srv1\\\n" +
           "end\n",
       "begin filter\n" + kOpenIn + b235 + "\n" + kOpenIn + b65 + "\\102\\1\\@\\\n" + "end\n"},
      {"open-output continuation ends at another key",
       "begin filter\n" + kOpenOut + "1\\107\\4\\s\n" + kOpenOut + "rv1\\\n" + kOpenIn + "x\nend\n",
       "begin filter\n" + kOpenOut + "1\\107\\1\\@\\\n" + kOpenIn + "x\nend\n"},
      {"qualifier keeps its length", "begin filter\n" + kSet + "5\\103\\12\\ @ SRV1 :'x'=1\\\nend\n",
       "begin filter\n" + kSet + "5\\103\\12\\ @ @    :'x'=1\\\nend\n"},
      {"qualifier of another server", "begin filter\n" + kOpenIn + "5\\103\\12\\@srv12:'x'=1\\\n" +
                                          "   command        : x\nend\n",
       "begin filter\n" + kOpenIn + "5\\103\\12\\@srv12:'x'=1\\\n" + "   command        : x\nend\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(Rewrite(c.in), c.out) << c.name;
}

TEST_F(DefRewriter, LinesLongerThanTheOldReadBound) {
  // One set-field line of 2000 value bytes: read whole, written in pieces.
  const std::string body = std::string(2000, 'c');
  const std::string prefix = kSet + "12\\";  // 23 bytes: pieces of 232
  std::string out = "begin filter\n";
  // 2000 c's plus the 8-byte "\102\1\@" make 2008 bytes, so the loop builds eight lines of 232 and
  // a last one of 152.
  const std::string rewritten = body + "\\102\\1\\@";
  for (size_t at = 0; at < rewritten.size(); at += 232) out += prefix + rewritten.substr(at, 232) + "\n";
  out += "end\n";
  std::string got = Rewrite("begin filter\n" + prefix + body + "\\102\\4\\srv1\nend\n");
  EXPECT_EQ(got, out);
  std::istringstream lines(got);
  // Every line, prefix included, is at most 23 + 232 = 255 bytes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 255u);
}

TEST_F(DefRewriter, WindowsLineEnds) {
  // The whole output uses "\n", even the line after "end" whose name is left alone because it lies
  // outside any block.
  EXPECT_EQ(Rewrite("begin active link\r\n      call-server : srv1\r\n   }\r\nend\r\n"
                    "      call-server : srv1\r\n"),
            "begin active link\n      call-server : @\n   }\nend\n      call-server : srv1\n");
}

// The result is 1 even when nothing matches: no block start, since "begin activelink" lacks the
// space; no matching name; or an empty server name.
TEST_F(DefRewriter, NothingFoundLeavesTheFileUntouched) {
  const struct {
    const char *name;
    std::string in;
    const char *server;
  } cases[] = {
      {"no block start", "      call-server : srv1\nbegin activelink\n      call-server : srv1\nend\n", "srv1"},
      {"blocks without the name", "begin filter\r\n      call-server : srv2\r\nend\r\n", "srv1"},
      {"empty server name", "begin filter\n      call-server : \nend\n", ""},
  };
  for (const auto &c : cases) {
    WriteFile(c.in);
    // A read-only stream: any attempt to rewrite would fail the run.
    FILE *def = std::fopen(path_.c_str(), "r");
    FILE *scratch = std::tmpfile();
    // The same path is passed for the copy back; a result of 1 with the file unchanged shows that
    // nothing was written to it.
    EXPECT_EQ(defrenameserver(def, scratch, path_.c_str(), c.server), 1) << c.name;
    std::fclose(def);
    std::fclose(scratch);
    EXPECT_EQ(ReadFile(), c.in) << c.name;
  }
}

TEST_F(DefRewriter, FailuresKeepTheFile) {
  const std::string named = "begin filter\n      call-server : srv1\nend\n";
  // The copy back cannot write: false, nothing cut.
  WriteFile(named);
  FILE *def = std::fopen(path_.c_str(), "r");
  FILE *scratch = std::tmpfile();
  // With no path to copy back to, the result is 0 and the file bytes are unchanged.
  EXPECT_EQ(defrenameserver(def, scratch, nullptr, "srv1"), 0);
  std::fclose(def);
  std::fclose(scratch);
  EXPECT_EQ(ReadFile(), named);

  // The scratch file cannot take the lines.
  def = std::fopen(path_.c_str(), "r+");
  // Every write to /dev/full fails with ENOSPC, so the scratch copy fails while the definition
  // file stays as it was.
  FILE *full = std::fopen("/dev/full", "w+");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(defrenameserver(def, full, nullptr, "srv1"), 0);
  std::fclose(def);
  std::fclose(full);
  EXPECT_EQ(ReadFile(), named);

  // A set-field continuation without a backslash ends the run.
  const std::string broken = "begin filter\n" + kSet + "5\\102\\4\\srv1\n" + kSet + "no backslash\nend\n";
  // Rewrite also checks that the failed run leaves no scratch file in TMPDIR.
  EXPECT_EQ(Rewrite(broken, 0), broken);

  // Absent arguments and files that cannot be opened or created.
  FILE *any = std::tmpfile();
  EXPECT_EQ(defrenameserver(nullptr, any, nullptr, "srv1"), 0);
  EXPECT_EQ(defrenameserver(any, nullptr, nullptr, "srv1"), 0);
  // One stream may serve as both arguments here, since a null server name gives 0 before any of it
  // is used.
  EXPECT_EQ(defrenameserver(any, any, nullptr, nullptr), 0);
  std::fclose(any);
  EXPECT_EQ(defrenameserverfile(nullptr, "srv1"), 0);
  EXPECT_EQ(defrenameserverfile(path_.c_str(), nullptr), 0);
  EXPECT_EQ(defrenameserverfile((dir_ + "/missing.def").c_str(), "srv1"), 0);
  // A TMPDIR that does not exist leaves no place for the scratch file, so the run fails with 0 and
  // the file keeps its bytes; TearDown later unsets it.
  setenv("TMPDIR", (dir_ + "/no-such-dir").c_str(), 1);
  WriteFile(named);
  EXPECT_EQ(defrenameserverfile(path_.c_str(), "srv1"), 0);
  EXPECT_EQ(ReadFile(), named);
}

// The input is 63 bytes and the result 39, so keeping the old length would leave 24 bytes of the
// old text after "end\n".
TEST_F(DefRewriter, ShorterResultIsCut) {
  // The rewritten file is shorter than the original: its old tail must go.
  EXPECT_EQ(Rewrite("begin filter\n      call-server : a-rather-long-server-name\nend\n", 1,
                    "a-rather-long-server-name"),
            "begin filter\n      call-server : @\nend\n");
}

}  // namespace

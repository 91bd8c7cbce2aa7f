// Trace writers and the assertion check with the threads layer off: exact
// line layouts in a trace file and on standard output, the mask test, the
// size limit and the recursion guard of the assertion callback.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "catalog_files.h"
#include "qx/cmn/lclst.h"
#include "qx/cmn/trace.h"

namespace {

using qxtest::TempDir;

// Opened in binary mode so each "\n" is compared byte for byte; a file that cannot be opened
// yields an empty string, which the tests compare with "" to mean nothing was written.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reading the rows, a request passes only when it shares a bit with the mask and one of the two
// holds every bit of the other. Mask 0x1 with request 0xFF passes because the request holds the
// whole mask. Mask 0x6 with request 0x3 shares bit 0x2, yet neither holds the other, so it fails.
// A zero on either side never passes.
TEST(CGNTrace, EnabledWhenTheRequestAndTheMaskCoverEachOther) {
  TempDir dir;
  CGNTrace trace;
  ASSERT_TRUE(trace.Init());
  CGNString file(dir.File("t.log").c_str());
  // A file output is opened first because the last check shows IsEnabled answers false while
  // output is off, whatever the mask.
  ASSERT_TRUE(trace.ResetOutput(1, file, 0));
  struct Row {
    short mask, bits;
    bool expect;
  } rows[] = {{0x0003, 0x0001, true}, {0x0003, 0x0004, false}, {0x0001, 0x00FF, true},
              {0x0003, 0x0000, false}, {0x0000, 0x0001, false}, {0x0003, 0x0003, true}, {0x0006, 0x0003, false}};
  for (const auto &row : rows) {
    trace.ResetMask(row.mask);
    EXPECT_EQ(trace.IsEnabled(row.bits) != 0, row.expect) << row.mask << " " << row.bits;
  }
  // The setting read back is the mask of the last row, 0x6, so ResetMask replaces the mask instead
  // of adding bits to it.
  EXPECT_EQ(trace.GetTraceSetting(), 0x0006);
  ASSERT_TRUE(trace.ResetOutput(0));
  trace.ResetMask(1);
  EXPECT_FALSE(trace.IsEnabled(1));  // output off
}

TEST(CGNTrace, FileAndStandardOutputLineLayouts) {
  TempDir dir;
  CGNTrace trace;
  ASSERT_TRUE(trace.Init());
  // With no name given there is no file to reopen. An empty name or a path under a missing
  // directory also fails and leaves no file behind.
  EXPECT_FALSE(trace.ResetOutput(1));  // no file open
  CGNString none;
  EXPECT_FALSE(trace.ResetOutput(1, none, 0));
  CGNString missing(dir.File("no/such/dir/t.log").c_str());
  EXPECT_FALSE(trace.ResetOutput(1, missing, 0));
  EXPECT_EQ(trace.GetTraceFile(), nullptr);

  CGNString file(dir.File("t.log").c_str());
  ASSERT_TRUE(trace.ResetOutput(1, file, 0));
  ASSERT_NE(trace.GetTraceFile(), nullptr);
  char output = 0;
  CGNString name;
  // Preset to -1 so the 0 read back proves GetOutput wrote the limit that was passed to
  // ResetOutput.
  long limit = -1;
  trace.GetOutput(&output, &name, &limit);
  EXPECT_EQ(output, 1);
  EXPECT_TRUE(name == file);
  EXPECT_EQ(limit, 0);
  trace.ResetMask(1);
  // Without the date stamp the lines have a fixed layout and can be compared whole below.
  trace.DisableDateTime();
  const CGNString mod("mod"), empty;
  CGNTraceFileLine where(196, "genstr");
  // Traced from the expected text, a line is the name, " : ", the formatted message, then " : Line
  // " with the number right-aligned in five places, " in " and the file name. An empty name drops
  // its part in the file, and a null position drops the suffix. The request for bit 2 misses mask
  // 1, so "masked out" never appears.
  trace.WriteMsg(where, 1, mod, "value %d", 7);
  trace.WriteMsg(where, 1, empty, "no name");
  trace.WriteMsg(nullptr, 1, mod, "no position");
  trace.WriteMsg(where, 2, mod, "masked out");
  trace.DisableFileLine();
  trace.WriteMsg(where, 1, mod, "no file line");
  EXPECT_EQ(ReadFile(file.operator const char *()),
            "mod : value 7 : Line   196 in genstr\n"
            "no name : Line   196 in genstr\n"
            "mod : no position\n"
            "mod : no file line\n");

  trace.EnableFileLine();
  trace.EnableDateTime();
  trace.WriteMsg(where, 1, mod, "stamped");
  std::string all = ReadFile(file.operator const char *());
  // Searching back from size - 2 skips the newline that ends the file, so the match lands on the
  // newline before the last line, and +1 gives that line's first character.
  std::string last = all.substr(all.rfind('\n', all.size() - 2) + 1);
  EXPECT_TRUE(std::regex_match(last, std::regex("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d :: mod : stamped : Line   196 in genstr\n")))
      << last;

  // Output 2 closes the file and traces to standard output only; the name
  // part " : " is written also for an empty name.
  trace.DisableDateTime();
  ASSERT_TRUE(trace.ResetOutput(2));
  EXPECT_EQ(trace.GetTraceFile(), nullptr);
  testing::internal::CaptureStdout();
  trace.WriteMsg(where, 1, empty, "to stdout");
  trace.WriteMsg(nullptr, 1, mod, "named");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " : to stdout : Line   196 in genstr\nmod : named\n");
  // The file still holds exactly what it held before output 2, so nothing reached it after it was
  // closed.
  EXPECT_EQ(ReadFile(file.operator const char *()), all);

  // Both outputs.
  CGNString second(dir.File("both.log").c_str());
  // Output 3 opens the new file and keeps standard output, so one call writes the same line to
  // both.
  ASSERT_TRUE(trace.ResetOutput(3, second, 0));
  testing::internal::CaptureStdout();
  trace.WriteMsg(nullptr, 1, mod, "twice");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mod : twice\n");
  EXPECT_EQ(ReadFile(second.operator const char *()), "mod : twice\n");
}

TEST(CGNTrace, AFileThatReachedItsLimitStartsAgainEmpty) {
  TempDir dir;
  CGNTrace trace;
  ASSERT_TRUE(trace.Init());
  CGNString file(dir.File("limited.log").c_str());
  ASSERT_TRUE(trace.ResetOutput(1, file, 100));
  trace.ResetMask(1);
  trace.DisableDateTime();
  const CGNString name("n");
  std::string expect;
  for (int i = 0; i < 5; ++i) {  // 5 lines of 20 bytes reach the limit with the last one
    trace.WriteMsg(nullptr, 1, name, "line %02d 0123456", i);
    expect += "n : line 0" + std::to_string(i) + " 0123456\n";
  }
  EXPECT_EQ(ReadFile(file.operator const char *()), expect);
  // The five lines bring the file to exactly 100 bytes without a cut. The next write finds the
  // limit reached, empties the file and writes only its own line.
  trace.WriteMsg(nullptr, 1, name, "fresh");
  EXPECT_EQ(ReadFile(file.operator const char *()), "n : fresh\n");
}

int g_calls = 0;
// Returns the byte behind its argument, so the value registered with Init decides what a failed
// check returns.
unsigned char Callback(void *result) {
  ++g_calls;
  return *static_cast<unsigned char *>(result);
}
// Fails a check from inside the callback, so the callback is entered again while it is still
// running and the guard must step in.
unsigned char RecursiveCallback(void *) {
  ++g_calls;
  return CGNAssert::Instance()->cgnassert(0, "inner", 5);
}

TEST(CGNAssert, FailuresAreTracedAndTheCallbackDecidesOnce) {
  TempDir dir;
  CGNGlobalTrace *global = CGNGlobalTrace::Instance();
  ASSERT_TRUE(global->Init());
  CGNString file(dir.File("assert.log").c_str());
  ASSERT_TRUE(global->ResetOutput(1, file, 0));
  global->ResetMask(1);
  global->DisableDateTime();
  CGNAssert *check = CGNAssert::Instance();

  EXPECT_EQ(check->cgnassert(0, "genstr", 196), 0);  // native assert after construction
  EXPECT_EQ(check->cgnassert(1, "genstr", 196), 0);
  // In native mode neither call traced anything.
  EXPECT_EQ(ReadFile(file.operator const char *()), "");

  check->SetNativeAssert(0);
  // With native mode off, a true condition returns 1 and writes no line, while a false one returns
  // 0 and writes one failure line under the name "cgnassert".
  EXPECT_EQ(check->cgnassert(1, "genstr", 196), 1);
  EXPECT_EQ(check->cgnassert(0, "genstr", 196), 0);
  const std::string failure = "cgnassert : Assertion Failure !! : Line   196 in genstr\n";
  EXPECT_EQ(ReadFile(file.operator const char *()), failure);

  unsigned char answer = 1;
  ASSERT_TRUE(check->Init(Callback, &answer));
  // The failure is still traced, and the callback's answer, the 1 held in answer, becomes the
  // result.
  EXPECT_EQ(check->cgnassert(0, "genstr", 196), 1);
  EXPECT_EQ(g_calls, 1);

  // With a table of locals the guard stops a callback that fails again.
  ASSERT_TRUE(CGNLclSt::Instance()->Init(4));
  ASSERT_TRUE(check->Init(RecursiveCallback, nullptr));
  g_calls = 0;
  // Traced through the expected log: the outer failure calls the callback once, and the inner
  // failure finds the guard set. It then writes the recursive line and falls back to native
  // handling, so the callback is not called again and the outer check returns 0.
  EXPECT_EQ(check->cgnassert(0, "outer", 9), 0);
  EXPECT_EQ(g_calls, 1);
  std::string log = ReadFile(file.operator const char *());
  const std::string tail =
      "cgnassert : Assertion Failure !! : Line     9 in outer\n"
      "cgnassert : Assertion Failure !! : Line     5 in inner\n"
      "cgnassert : Recursive invocation of callback.\n      Switching to native assert. : Line     5 in inner\n";
  EXPECT_EQ(log, failure + failure + tail);  // the callback call above traced once more
  char flag[] = "recflag";
  EXPECT_EQ(CGNLclSt::Instance()->GetIndex(flag), -1);  // the guard is unset again
  // Each singleton set up in this test is freed again.
  CGNAssert::Free();
  CGNGlobalTrace::Free();
  CGNLclSt::Free();
}

}  // namespace

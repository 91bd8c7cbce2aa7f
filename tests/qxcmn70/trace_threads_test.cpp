// One trace writer shared by several threads with the threads layer on:
// every line carries its writer's thread id and no two lines interleave.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "qx/cmn/trace.h"

namespace {

using qxtest::TempDir;

CGNTrace *g_trace = nullptr;

unsigned int Writer(void *) {
  const CGNString name("worker");
  for (int i = 0; i < 50; ++i) g_trace->WriteMsg(nullptr, 1, name, "%lu line %d", OSGetCurrentThreadID(), i);
  return 0;
}

TEST(CGNTraceThreads, LinesCarryTheThreadIdAndNeverInterleave) {
  OSSetThreaded();
  TempDir dir;
  CGNTrace trace;
  ASSERT_TRUE(trace.Init());
  CGNString file(dir.File("threads.log").c_str());
  ASSERT_TRUE(trace.ResetOutput(1, file, 0));
  trace.ResetMask(1);
  trace.DisableDateTime();
  g_trace = &trace;
  std::vector<_osthread *> threads;
  for (int i = 0; i < 4; ++i) threads.push_back(OSThreadCreate(Writer, nullptr, nullptr));
  for (auto *t : threads) {
    ASSERT_NE(t, nullptr);
    OSThreadTerminateWait(t);
    OSThreadDestroy(t);
  }
  std::ifstream in(dir.File("threads.log"));
  std::string line;
  std::map<std::string, int> perThread;
  const std::regex layout("TID (\\d+) :: worker : (\\d+) line (\\d+)");
  int lines = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, layout)) << line;
    EXPECT_EQ(m[1].str(), m[2].str());  // the id in the header is the writer's
    EXPECT_EQ(std::stoi(m[3].str()), perThread[m[1].str()]++);
    ++lines;
  }
  EXPECT_EQ(lines, 200);
  EXPECT_EQ(perThread.size(), 4u);
}

}  // namespace

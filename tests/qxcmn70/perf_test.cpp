// Timers, stopwatch lines, the performance file and accumulating counters.
// The tests follow one another: logging is off until the stopwatch tests
// switch it on.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "qx/cmn/perf.h"

namespace {

using qxtest::TempDir;

std::vector<std::string> g_lines;
void Collect(const char *line) { g_lines.emplace_back(line); }

long MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TEST(Timers, MillisecondDifferences) {
  struct Row {
    long s0, us0, s1, us1, expect;
  } rows[] = {{10, 900000, 11, 100000, 200}, {0, 0, 1, 0, 1000}, {5, 999, 5, 1998, 0}, {5, 0, 4, 500000, -500}};
  for (const auto &r : rows) EXPECT_EQ(OSGetMsTimeDiff(r.s0, r.us0, r.s1, r.us1), r.expect);
}

// The bounds come from the same clock as OSGetTime: time() reads a coarser
// clock that can still show the previous second just after OSGetTime saw the
// next one.
long RealtimeSeconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long>(now.tv_sec);
}

TEST(Timers, WallClockAndTickCount) {
  long before = RealtimeSeconds();
  long s = 0, us = 0;
  OSGetTime(s, us);  // TZ=UTC: local seconds are seconds since 1970
  EXPECT_GE(s, before);
  EXPECT_LE(s, RealtimeSeconds());
  EXPECT_EQ(us % 1000, 0);
  EXPECT_LT(us, 1000000);

  long ps = 77, pus = 88;
  OSSetPerf(0);
  OSPerfTime(ps, pus);
  EXPECT_EQ(ps, 77);
  EXPECT_EQ(pus, 88);
  OSSetPerf(1);
  EXPECT_TRUE(OSGetPerf());
  long low = MonotonicMs();
  OSPerfTime(ps, pus);
  long high = MonotonicMs();
  EXPECT_EQ(pus % 1000, 0);
  EXPECT_GE(ps * 1000 + pus / 1000, low);
  EXPECT_LE(ps * 1000 + pus / 1000, high);
  OSSetPerf(0);
}

TEST(Stopwatch, DormantWhileLoggingIsOff) {
  TempDir dir;
  EXPECT_FALSE(CGNPerf::OpenFile(dir.File("no/such/dir/perf.txt").c_str()));
  EXPECT_FALSE(OSTime::LogEnabled());
  testing::internal::CaptureStdout();
  {
    OSTime watch("message");
    watch.VaLog("%d", 5);
    watch.Log();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Stopwatch, LinesCarryMessageSecondsAndElapsedMilliseconds) {
  OSTime::EnableLog(1);
  OSTime::m_startTime = static_cast<int>(std::time(nullptr)) - 12;
  OSTime::EnableLog(1);  // a second switch keeps the start time
  g_lines.clear();
  {
    OSTime watch("open file");
    watch.SetLogHandler(Collect);
    watch.Log();
    watch.VaLog("step %d", 2);
    watch.Reset();  // drops the message
  }
  ASSERT_EQ(g_lines.size(), 3u);
  // The seconds since the start time: at least the 12 set back, more on a
  // slow machine.
  auto secondsOf = [](const std::string &line, const std::string &prefix) -> long {
    std::smatch m;
    if (!std::regex_match(line, m, std::regex(prefix + "time (\\d+) : elapsed ms \\d+\n"))) return -1;
    return std::stol(m[1].str());
  };
  EXPECT_GE(secondsOf(g_lines[0], "open file : "), 12) << g_lines[0];
  EXPECT_GE(secondsOf(g_lines[1], "step 2 : "), 12) << g_lines[1];
  EXPECT_GE(secondsOf(g_lines[2], ""), 12) << g_lines[2];

  testing::internal::CaptureStdout();
  { OSTime plain(CGNString("to stdout")); }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(secondsOf(out, "to stdout : "), 12) << out;

  OSTime a("a"), b("b");
  a.SetLogHandler(Collect);
  b = a;  // the copy has its own message and the handler
  a.SetTraceMsg("changed");
  g_lines.clear();
  b.Log();
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].substr(0, 4), "a : ");
}

TEST(Stopwatch, PerformanceFileReceivesTheLines) {
  TempDir dir;
  std::string path = dir.File("perf.txt");
  ASSERT_TRUE(CGNPerf::OpenFile(path.c_str()));
  { CGNPerf watch("query"); }
  CGNPerf::CloseFile();
  { CGNPerf ignored("after close"); }  // no file: nothing written anywhere
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(std::regex_match(text.str(), std::regex("query : time \\d+ : elapsed ms \\d+\n"))) << text.str();
  OSTime::EnableLog(0);
}

std::vector<std::pair<bool, int>> g_events;
std::vector<long> g_times;
void Record(void *time, int code) {
  g_events.emplace_back(time != nullptr, code);
  if (time != nullptr) {
    g_times.push_back(static_cast<long *>(time)[0]);
    g_times.push_back(static_cast<long *>(time)[1]);
  }
}

TEST(AccumulatingCounter, OnlyTheOutermostScopeCounts) {
  CGNCummPerf::SetPerfCallBack(Record);
  for (unsigned char perf : {0, 1}) {
    OSSetPerf(perf);
    g_events.clear();
    g_times.clear();
    long counter = 500;
    {
      CGNCummPerf outer(&counter);
      EXPECT_EQ(counter, -1);
      { CGNCummPerf inner(&counter); }
      EXPECT_EQ(counter, -1);
    }
    EXPECT_EQ(g_events, (std::vector<std::pair<bool, int>>{{true, 55}, {false, 55}, {false, 66}, {true, 66}}));
    ASSERT_EQ(g_times.size(), 4u);
    long added = OSGetMsTimeDiff(g_times[0], g_times[1], g_times[2], g_times[3]);
    EXPECT_EQ(counter, 500 + added);
    if (!perf) {
      EXPECT_EQ(counter, 500);  // no tick count: nothing is added
    }
  }
  OSSetPerf(0);
  g_events.clear();
  { CGNCummPerf none; }
  EXPECT_TRUE(g_events.empty());
  CGNCummPerf::SetPerfCallBack(nullptr);
}

}  // namespace

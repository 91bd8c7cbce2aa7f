// The keep-awake guards through a recording execution-state function, and
// build version notes read from ELF files (made here with objcopy).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalog_files.h"
#include "qx/cmn/oskeepawake.h"
#include "subprocess.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Call {
  std::thread::id thread;
  uint32_t flags;
  Clock::time_point at;
};
std::mutex g_calls_lock;
std::vector<Call> g_calls;

uint32_t Record(uint32_t flags) {
  std::lock_guard<std::mutex> hold(g_calls_lock);
  g_calls.push_back({std::this_thread::get_id(), flags, Clock::now()});
  return 0;
}

std::vector<Call> Calls(bool mine) {
  std::lock_guard<std::mutex> hold(g_calls_lock);
  std::vector<Call> out;
  for (const Call &c : g_calls)
    if ((c.thread == std::this_thread::get_id()) == mine) out.push_back(c);
  return out;
}

std::vector<uint32_t> Flags(const std::vector<Call> &calls) {
  std::vector<uint32_t> out;
  for (const Call &c : calls) out.push_back(c.flags);
  return out;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WorkerCalls(size_t n) {
  for (int i = 0; i < 500; ++i, Sleep(10))
    if (Calls(false).size() >= n) return true;
  return false;
}

constexpr uint32_t A = 0x80000001u;

TEST(KeepAwake, WorkerRenewsWhileGuardsLive) {
  OSSetExecutionStateFunction(Record);
  auto *owner = new OSKeepAwake(0);  // starts the worker, raises nothing
  {
    OSKeepAwake one, two;
    Sleep(2300);
  }
  ASSERT_TRUE(WorkerCalls(3));  // the worker notices the end at its next turn
  std::vector<Call> worker = Calls(false);
  EXPECT_EQ(Flags(worker), (std::vector<uint32_t>{A, A, 0}));
  auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(worker[1].at - worker[0].at).count();
  EXPECT_NEAR(gap, 2000, 200);
  EXPECT_EQ(Flags(Calls(true)), (std::vector<uint32_t>{A, A, 0}));  // two requests, one clear

  // Destroying the owner while a guard lives stops the renewals at once;
  // that guard's own request stays until it goes.
  {
    OSKeepAwake late;
    ASSERT_TRUE(WorkerCalls(4));
    delete owner;
    std::vector<uint32_t> after = Flags(Calls(false));
    EXPECT_EQ(after, (std::vector<uint32_t>{A, A, 0, A, 0}));
    Sleep(2300);
    EXPECT_EQ(Flags(Calls(false)), after);
    OSKeepAwake later;  // no worker any more: only its direct request
  }
  EXPECT_EQ(Flags(Calls(true)), (std::vector<uint32_t>{A, A, 0, A, A, 0}));
  EXPECT_EQ(Calls(false).size(), 5u);
}

// A copy of an empty library, with a version note when `parts` is given.
std::string Library(const qxtest::TempDir &dir, const std::string &name, const std::vector<uint16_t> &parts) {
  const std::string path = dir.File(name);
  fs::copy_file(std::string(QX_LIB_DIR) + "/libqxtest_empty_module.so", path);
  if (parts.empty()) return path;
  std::string note;
  auto word = [&note](uint32_t v) { note.append(reinterpret_cast<const char *>(&v), 4); };
  word(6);
  word(12);
  word(1);
  note.append("QXKIT\0\0\0", 8);
  for (uint16_t p : parts) note.append(reinterpret_cast<const char *>(&p), 2);
  word(0x0407);
  std::ofstream(dir.File(name + ".note"), std::ios::binary) << note;
  qxtest::ProcessResult r = qxtest::RunProcess(
      {"objcopy", "--add-section", ".note.qxversion=" + dir.File(name + ".note"), path});
  EXPECT_EQ(r.status, 0);
  return path;
}

TEST(BuildVersion, NotesAndTheirText) {
  qxtest::TempDir dir;
  struct Case {
    std::vector<uint16_t> parts;
    const char *text;
  } cases[] = {
      {{2, 3, 5, 17}, "Version 2.3.05 Patch 017 "},
      {{2, 3, 5, 1234}, "Version 2.3.05 Build 1234 "},
      {{2, 3, 5, 1000}, "Version 2.3.05 Patch 1000 "},
      {{2, 3, 5, 0}, "Version 2.3.05 "},
      {{10, 12, 123, 1}, "Version 10.12.123 Patch 001 "},
  };
  int i = 0;
  for (const Case &c : cases) {
    COSBuildVersion v(Library(dir, "lib" + std::to_string(i++) + ".so", c.parts).c_str());
    ASSERT_EQ(v.Init(), 1) << c.text;
    EXPECT_EQ(std::string(v.GetVersionString()), c.text);
    EXPECT_EQ(v.GetVersionMajorNumber(), c.parts[0]);
    EXPECT_EQ(v.GetVersionMinorNumber(), c.parts[1]);
    EXPECT_EQ(v.GetVersionMaintenanceNumber(), c.parts[2]);
    EXPECT_EQ(v.GetVersionPatchNumber(), c.parts[3]);
    EXPECT_EQ(v.GetVersionBuildNumber(), c.parts[3]);
    EXPECT_EQ(v.GetLCID(), 0x0407);
    COSBuildVersion copy(v);
    EXPECT_EQ(std::string(copy.GetVersionString()), c.text);
  }

  // No note, no ELF, a cut ELF, no file: 0 and the numbers stay 0.
  const std::string plain = Library(dir, "plain.so", {});
  std::ofstream(dir.File("text"), std::ios::binary) << "not an ELF file";
  {
    std::ifstream in(plain, std::ios::binary);
    std::string head(64, '\0');
    in.read(&head[0], 64);
    std::ofstream(dir.File("cut.so"), std::ios::binary) << head;
  }
  for (const std::string &file : {plain, dir.File("text"), dir.File("cut.so"), dir.File("absent")}) {
    COSBuildVersion v(file.c_str());
    EXPECT_EQ(v.Init(), 0) << file;
    EXPECT_EQ(v.GetVersionMajorNumber(), 0);
    EXPECT_EQ(v.GetVersionBuildNumber(), 0);
    EXPECT_EQ(std::string(v.GetVersionString()), "Version 0.0.00 ");
  }

  // Every kit library carries the project's version.
  COSBuildVersion kit((std::string(QX_LIB_DIR) + "/libqxcmn70.so").c_str());
  ASSERT_EQ(kit.Init(), 1);
  EXPECT_EQ(kit.GetVersionMajorNumber(), 7);
  EXPECT_EQ(kit.GetLCID(), 0x0409);
}

}  // namespace

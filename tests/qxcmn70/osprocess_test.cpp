// The machine's figures against Python's reading of the same sources, and
// programs run through the Windows argument rules without a shell: output
// and exit codes against Python's subprocess, detached starts, the document
// opener and network drive names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalog_files.h"
#include "qx/cmn/osprocess.h"
#include "qxwin/qxwin.h"
#include "subprocess.h"

namespace fs = std::filesystem;

namespace {

// Converts through CGNString's const char* conversion, so the checks below compare raw bytes, not
// text.
std::string Of(const CGNString &s) { return static_cast<const char *>(s); }

// Gives two lowercase hex digits per byte, high nibble first: "ok\n" becomes "6f6b0a". Bytes that
// are not valid UTF-8, like the lone \xE9 below, can then cross Python's source and output lines
// unchanged.
std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Polls up to 500 times, 10 ms apart, so about five seconds in all. The final call still counts a
// condition that turned true during the last sleep.
bool Eventually(const std::function<bool()> &pred) {
  for (int i = 0; i < 500 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pred();
}

TEST(Programs, SyncRunsAgreeWithPythonsSubprocess) {
  // A program in a folder named with non-ASCII letters: the command line
  // reaches the system byte for byte, as the file functions take paths.
  const fs::path folder = fs::temp_directory_path() / ("qx-osprocess-\xC3\xBC-" + std::to_string(getpid()));
  // The folder name carries the process id, so runs in parallel do not share it.
  fs::create_directories(folder);
  const std::string program = (folder / "\xC3\xA9" "cho").string();
  // create_symlink fails if the link already exists, so a link left by an earlier run with the
  // same id is removed first.
  fs::remove(program);
  fs::create_symlink("/bin/echo", program);
  // Each line is paired with the argv the Windows splitting rules must produce. Python runs that
  // argv directly, so equal output and codes show the split agreed.
  struct Case {
    std::string line;                // as the caller writes it
    std::vector<std::string> argv;   // what it must split into
  } cases[] = {
      {"sh -c \"echo ok; exit 3\"", {"sh", "-c", "echo ok; exit 3"}},
      {"printf \"%s|\" \"a b\" \"c\\\"d\" e\\\\f \"g\\\\\\\"h\" \"\"", {"printf", "%s|", "a b", "c\"d", "e\\\\f", "g\\\"h", ""}},
      {"sh -c \"sleep 1; echo late; exit 4\"", {"sh", "-c", "sleep 1; echo late; exit 4"}},
      {"sh -c \"echo out; echo err >&2\"", {"sh", "-c", "echo out; echo err >&2"}},
      {"sh -c \"kill -9 $$\"", {"sh", "-c", "kill -9 $$"}},
      {"sh -c \"yes x | head -c 1000\"", {"sh", "-c", "yes x | head -c 1000"}},  // many pieces of 255
      {"printf \"%s|\" \"\xC3\xA4 \xE6\x96\x87\" \xE9", {"printf", "%s|", "\xC3\xA4 \xE6\x96\x87", "\xE9"}},
      {"\"" + program + "\" \xC3\xBC", {program, "\xC3\xBC"}},
  };
  std::string script = "import subprocess\nfor argv in [";
  std::string want;
  for (const Case &c : cases) {
    CGNString output("before:");
    long code = OSRunSyncProcess(CGNString(c.line.c_str()), output);
    std::string out = Of(output);
    // rfind with position 0 checks that the output starts with "before:". The new output must be
    // appended, not replace what was there.
    ASSERT_EQ(out.rfind("before:", 0), 0u) << c.line;  // appended, not replaced
    // Each result becomes one "code hexoutput" line, the same shape the Python loop prints.
    want += std::to_string(code) + " " + Hex(out.substr(7)) + "\n";
    script += "[";
    // Arguments travel as bytes.fromhex, so Python gets exactly these bytes, including ones that
    // are not UTF-8.
    for (const std::string &a : c.argv) script += "bytes.fromhex('" + Hex(a) + "'),";
    script += "],";
  }
  script +=
      "]:\n  r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)\n"
      "  print(r.returncode if r.returncode >= 0 else 128 - r.returncode, r.stdout.hex())\n";
  qxtest::ProcessResult py = qxtest::RunProcess({"python3", "-c", script});
  if (py.status != 0) GTEST_SKIP() << "no Python here";
  EXPECT_EQ(want, py.out);
  fs::remove_all(folder);
  // Spot checks that do not lean on Python.
  EXPECT_EQ(want.substr(0, want.find('\n')), "3 " + Hex("ok\n"));
}

TEST(Programs, AMissingProgramGivesOneAndNoOutput) {
  CGNString output("kept");
  // A program that cannot be started gives 1 and leaves the output as it was. An empty command
  // line does the same.
  EXPECT_EQ(OSRunSyncProcess(CGNString("qx-no-such-program --flag"), output), 1);
  EXPECT_EQ(Of(output), "kept");
  EXPECT_EQ(OSRunSyncProcess(CGNString(""), output), 1);
  EXPECT_EQ(Of(output), "kept");
  // No shell: its operators are plain arguments.
  EXPECT_EQ(OSRunSyncProcess(CGNString("echo a; echo b | cat"), output), 0);
  // Echo receives "a;", "echo", "b", "|" and "cat" as separate words and prints them joined by
  // spaces.
  EXPECT_EQ(Of(output), "kepta; echo b | cat\n");
}

TEST(Programs, DetachedStartsAndTheOpener) {
  qxtest::TempDir dir;
  CGNString error;
  // An empty line gives 0 with a message in error. A successful start gives 1 and leaves error
  // empty.
  EXPECT_EQ(OSRunAsyncProcess(CGNString(""), error), 0);
  EXPECT_FALSE(error.IsEmpty());
  const std::string mark = dir.File("mark");
  error = "";
  EXPECT_EQ(OSRunAsyncProcess(CGNString(("sh -c \"echo x > '" + mark + "'\"").c_str()), error), 1);
  EXPECT_TRUE(error.IsEmpty());
  // Size 2 is "x" plus echo's newline, so a created but unfinished file does not pass yet.
  EXPECT_TRUE(Eventually([&] { return fs::exists(mark) && fs::file_size(mark) == 2; }));

  // The opener is xdg-open from $PATH; a stand-in records its argument and
  // folder.
  const char *saved_path = std::getenv("PATH");
  const std::string old_path = saved_path != nullptr ? saved_path : "";
  const std::string bin = dir.File("bin");
  fs::create_directory(bin);
  // With PATH naming only an empty folder, no opener can be found. OSOpenFile must then return 0
  // and set last error 120.
  setenv("PATH", bin.c_str(), 1);
  SetLastError(0);
  EXPECT_EQ(OSOpenFile(CGNString("/tmp/report \"1\".pdf")), 0);
  EXPECT_EQ(GetLastError(), 120u);
  const std::string seen = dir.File("seen");
  {
    std::ofstream opener(bin + "/xdg-open");
    // The script writes to a .tmp file and renames it. The poll below therefore never reads a
    // half-written result.
    opener << "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$(pwd)\" > '" << seen << ".tmp'\nmv '" << seen << ".tmp' '"
           << seen << "'\n";
  }
  // owner_all includes the execute bit, which the script needs in order to run.
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  // The system folders follow the test folder so that sh and mv still resolve.
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(OSOpenFile(CGNString("/tmp/report \"1\".pdf")), 1);
  // PATH is restored right away; the opener runs detached, so its result is awaited afterwards.
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(Eventually([&] { return fs::exists(seen); }));
  std::ifstream in(seen);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char temp[512];
  GetTempPathA(sizeof temp, temp);
  std::string folder = fs::canonical(temp).string();
  // The opener must run in the temporary folder, compared in canonical form against what pwd
  // printed.
  EXPECT_EQ(got, "/tmp/report \"1\".pdf|" + folder);
}

TEST(Machine, FiguresAgreeWithPython) {
  // The buffer is prefilled with "x", so a call that writes nothing fails the hostname check.
  char host[64] = "x";
  OSGetHostnameNoDomain(host);
  // length holds 12345 so the check after the call can show that the field is left unwritten.
  OSMemoryStatus memory{12345, 0, 0, 0};
  OSGetMemoryStatus(memory);
  EXPECT_EQ(memory.length, 12345u);  // not written
  CGNString os, hardware;
  OSInfo::GetOS(os);
  OSInfo::GetHardware(hardware);
  EXPECT_FALSE(OSInfo::OSisWin95() || OSInfo::OSisWin32s() || OSInfo::OSisWin2000() || OSInfo::OSisWinXP());
  long used = OSUtilPercentMemoryUsed();
  EXPECT_GE(used, -1);

  qxtest::ProcessResult py = qxtest::RunProcess(
      {"python3", "-c",
       "import socket,platform\n"
       "m={l.split(':')[0]:int(l.split()[1]) for l in open('/proc/meminfo')}\n"
       "print(socket.gethostname())\n"
       "print(platform.system()+' '+platform.release())\n"
       "print({'i386':'PC 80386','i486':'PC i486','i586':'PC Pentium','i686':'PC Pentium'}"
       ".get(platform.machine(),'Unknown'))\n"
       "print(min(0xFFFFFFFF,(m['MemTotal']+m['SwapTotal'])*1024))\n"
       "print((m['MemTotal']-m['MemAvailable'])*100//m['MemTotal'])\n"});
  if (py.status != 0) GTEST_SKIP() << "no Python here";
  std::istringstream lines(py.out);
  std::string name, system, machine, total, load;
  std::getline(lines, name);
  std::getline(lines, system);
  std::getline(lines, machine);
  std::getline(lines, total);
  std::getline(lines, load);
  EXPECT_EQ(host, name);
  EXPECT_EQ(Of(os), system);
  EXPECT_EQ(Of(hardware), machine);
  EXPECT_EQ(std::to_string(memory.totalPageFile), total);
  EXPECT_NEAR(static_cast<double>(memory.memoryLoad), std::stod(load), 5.0);  // memory moves meanwhile
  EXPECT_LE(memory.availPageFile, memory.totalPageFile);
}

TEST(Machine, NetworkDriveNames) {
  // One letter is upper case and one lower, to test matching in both directions.
  const OSNetworkDrive drives[] = {{'Z', "\\\\server\\share"}, {'y', "\\\\other\\y"}};
  OSSetNetworkDrives(drives, 2);
  // "z:" matches 'Z' and "Y:" matches 'y'. Only the drive is replaced, so the forward slash in
  // "/a" stays. An unmapped drive returns 1 with the path copied. A UNC path, a bare "Z:" and an
  // empty string return 0 and leave unc untouched.
  struct Case {
    const char *path;
    unsigned char result;
    const char *unc;
  } cases[] = {
      {"Z:\\dir\\f.txt", 1, "\\\\server\\share\\dir\\f.txt"},
      {"z:\\dir\\f.txt", 1, "\\\\server\\share\\dir\\f.txt"},
      {"Y:/a", 1, "\\\\other\\y/a"},
      {"C:\\local\\f.txt", 1, "C:\\local\\f.txt"},
      {"\\\\server\\share\\f.txt", 0, "untouched"},
      {"Z:", 0, "untouched"},
      {"", 0, "untouched"},
  };
  for (const Case &c : cases) {
    CGNString unc("untouched"), path(c.path);
    EXPECT_EQ(OSGetUniversalName(unc, path), c.result) << c.path;
    EXPECT_EQ(Of(unc), c.unc) << c.path;
  }
  // After the table is cleared, Z: behaves like an unmapped drive: the path comes back as it was,
  // with result 1.
  OSSetNetworkDrives(nullptr, 0);
  CGNString unc, path("Z:\\dir");
  EXPECT_EQ(OSGetUniversalName(unc, path), 1);
  EXPECT_EQ(Of(unc), "Z:\\dir");
}

}  // namespace

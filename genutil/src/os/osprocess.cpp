// System information and other programs, over the platform's process calls
// (posix_spawn underneath, Windows argument rules, no shell).
#include "qx/cmn/osprocess.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qxwin/message.h"
#include "qxwin/processes.h"
#include "qxwin/qxwin.h"
#include "qxwin/system.h"

namespace {

// Fields of the kernel's memory table, in KiB.
std::map<std::string, unsigned long long> MemInfo() {
  // Each line of /proc/meminfo reads as a name and a number, such as "MemTotal: 16384 kB". An
  // unreadable file gives an empty map, so callers' operator[] lookups yield 0.
  std::map<std::string, unsigned long long> fields;
  std::ifstream in("/proc/meminfo");
  std::string name;
  unsigned long long kib = 0;
  std::string unit;
  // Reading stops at the first line whose second field is not a number, or at the end of the file.
  while (in >> name >> kib) {
    if (!name.empty() && name.back() == ':') name.pop_back();
    fields[name] = kib;
    // Discards the rest of the line, such as " kB", so the next read starts at the next name.
    std::getline(in, unit);
  }
  return fields;
}

// Saturates at 0xFFFFFFFF. OSUtilPercentMemoryUsed treats that saturated value as a failure.
uint32_t Capped(unsigned long long value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value); }

// One argument quoted by the Windows rules, so the platform splits it back.
std::string Quote(const std::string &arg) {
  // Backslashes are only special before a quote. For a\"b they are doubled plus one, giving
  // "a\\\"b", and a\b stays "a\b".
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, '\\');
  return out + "\"";
}

// Starts `line` without waiting; the child is reaped when it ends.
bool StartDetached(const std::string &line, const char *directory, DWORD *error) {
  // The native call takes the command line as a writable char pointer, so the caller's const
  // string is copied first.
  std::string writable = line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // *error is written only on failure.
  if (!QXCreateProcessNative(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &info)) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(info.hThread);
  QXCloseProcessDetached(info.hProcess);
  return true;
}

struct HardwareRow {
  const char *machine;
  const char *text;
};
// The first exact match on uname's machine field wins. Any other value, such as x86_64, reports
// "Unknown".
constexpr HardwareRow kHardware[] = {
    {"i386", "PC 80386"},   {"i486", "PC i486"},       {"i586", "PC Pentium"},
    {"i686", "PC Pentium"}, {"mips", "MIPS R4000"},    {"alpha", "Alpha 21064"},
};

bool Version(OSVERSIONINFOA *info) {
  // GetVersionExA needs dwOSVersionInfoSize set before the call, so the struct is zeroed and sized
  // first.
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExA(info) != FALSE;
}

// Drive letter and remote name pairs. OSSetNetworkDrives replaces them and OSGetUniversalName
// reads them, both under g_drives_lock.
std::mutex g_drives_lock;
std::vector<std::pair<char, std::string>> g_drives;

}  // namespace

void OSGetMemoryStatus(OSMemoryStatus &status) {
  auto info = MemInfo();
  // A total of 0 means /proc/meminfo gave nothing. The fallback then uses sysinfo's free RAM as
  // the available figure.
  unsigned long long total = info["MemTotal"], avail = info["MemAvailable"];
  if (total == 0) {
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
      // sysinfo counts in units of mem_unit bytes. For example, 4194304 units of 4096 bytes is
      // 16777216 KiB.
      total = static_cast<unsigned long long>(si.totalram) * si.mem_unit / 1024;
      avail = static_cast<unsigned long long>(si.freeram) * si.mem_unit / 1024;
    }
  }
  // For example, total 8000000 and avail 2000000 give 75. If avail exceeds total, the load is 0.
  status.memoryLoad = total > 0 && avail <= total ? static_cast<uint32_t>((total - avail) * 100 / total) : 0;
  // RAM plus swap is converted to bytes, so 4 GiB or more in total saturates at 0xFFFFFFFF.
  status.totalPageFile = Capped((total + info["SwapTotal"]) * 1024);
  status.availPageFile = Capped((avail + info["SwapFree"]) * 1024);
}

// The result is in hundredths of physical memory, so it can exceed 100. For example, with physical
// 16000000, a baseline of 20000000 and free 12000000, the result is 8000000 / 160000 = 50.
long OSUtilPercentMemoryUsed() {
  // Physical memory, the commit limit (the virtual space) and its free part,
  // in KiB; the baseline is the commit limit of the first good call.
  static std::mutex lock;
  static uint32_t baseline = 0;
  auto info = MemInfo();
  uint32_t physical = Capped(info["MemTotal"]);
  uint32_t virtual_total = Capped(info["CommitLimit"]);
  unsigned long long committed = info["Committed_AS"];
  // Free is 0 once the committed amount reaches the limit. The check below then returns -1.
  uint32_t virtual_free = Capped(committed < info["CommitLimit"] ? info["CommitLimit"] - committed : 0);
  for (uint32_t v : {physical, virtual_total, virtual_free})
    if (v == 0 || v == 0xFFFFFFFFu) return -1;
  std::lock_guard<std::mutex> hold(lock);
  // The baseline is set once. A later rise in CommitLimit can make free exceed the baseline, and
  // then used clamps to 0.
  if (baseline == 0) baseline = virtual_total;
  uint32_t used = baseline > virtual_free ? baseline - virtual_free : 0;
  // The divisor is at least 1, so physical memory under 100 KiB cannot divide by zero.
  uint32_t hundredth = physical / 100 != 0 ? physical / 100 : 1;
  return static_cast<long>(used / hundredth);
}

// Assignment copies nothing; the target is returned unchanged.
OSInfo &OSInfo::operator=(const OSInfo &) { return *this; }

void OSInfo::GetHardware(CGNString &text) {
  struct utsname u;
  const char *found = "Unknown";
  if (uname(&u) == 0)
    for (const HardwareRow &row : kHardware)
      if (std::strcmp(u.machine, row.machine) == 0) found = row.text;
  text = found;
}

void OSInfo::GetOS(CGNString &text) {
  // The checks run in order and the first one that is true wins. The NT text is used only when
  // uname fails.
  if (OSisWin95()) {
    text = "Windows 95";
  } else if (OSisWin32s()) {
    text = "Win32s";
  } else if (OSisWin2000()) {
    text = "Windows 2000";
  } else if (OSisWinXP()) {
    text = "Windows XP";
  } else {
    struct utsname u;
    text = uname(&u) == 0 ? (std::string(u.sysname) + " " + u.release).c_str() : "Windows NT or NT Server";
  }
}

unsigned char OSInfo::OSisWin95() {
  OSVERSIONINFOA v;
  // The platform ids 0, 1 and 2 are Win32s, Windows 95/98 and NT. Version 5.0 is Windows 2000 and
  // 5.1 is XP.
  return Version(&v) && v.dwPlatformId == 1;
}
unsigned char OSInfo::OSisWin32s() {
  OSVERSIONINFOA v;
  return Version(&v) && v.dwPlatformId == 0;
}
unsigned char OSInfo::OSisWin2000() {
  OSVERSIONINFOA v;
  return Version(&v) && v.dwPlatformId == 2 && v.dwMajorVersion == 5 && v.dwMinorVersion == 0;
}
unsigned char OSInfo::OSisWinXP() {
  OSVERSIONINFOA v;
  return Version(&v) && v.dwPlatformId == 2 && v.dwMajorVersion == 5 && v.dwMinorVersion == 1;
}

void OSGetHostnameNoDomain(char *name) {
  if (name == nullptr) return;
  // The caller's buffer needs room for at least 63 bytes. On failure the name is emptied.
  if (gethostname(name, 63) != 0) name[0] = '\0';
}

long OSRunSyncProcess(const CGNString &command, CGNString &output) {
  // The handles are inheritable so that the child receives the pipe's write end.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return 1;
  const char *text = command;
  std::string line = text != nullptr ? text : "";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;  // the same pipe: both streams in order
  PROCESS_INFORMATION info{};
  BOOL started =
      QXCreateProcessNative(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  CloseHandle(write_end);  // the child holds the only writer now
  if (!started) {
    CloseHandle(read_end);
    return 1;
  }
  CloseHandle(info.hThread);
  std::string captured;
  char piece[255];
  DWORD n = 0;
  BOOL ok;
  while ((ok = ReadFile(read_end, piece, sizeof piece, &n, nullptr)) && n > 0) captured.append(piece, n);
  long code = 1;
  // Only a broken pipe counts as a normal end. Any other end terminates the child, and 1 is
  // returned.
  if (!ok && GetLastError() == ERROR_BROKEN_PIPE) {
    // The child closed its end; its exit code is read once it has ended.
    DWORD exit_code = 1;
    WaitForSingleObject(info.hProcess, INFINITE);
    if (GetExitCodeProcess(info.hProcess, &exit_code)) code = static_cast<long>(exit_code);
  } else {
    TerminateProcess(info.hProcess, 1);
  }
  // The output is appended, not replaced. Text after a NUL byte from the child is dropped.
  output += captured.c_str();
  CloseHandle(read_end);
  CloseHandle(info.hProcess);
  return code;
}

unsigned char OSRunAsyncProcess(const CGNString &command, CGNString &error) {
  const char *text = command;
  DWORD code = 0;
  if (StartDetached(text != nullptr ? text : "", nullptr, &code)) return 1;
  char message[512] = "";
  // If the system has no text for the code, the message is "Error code: " followed by the code
  // number.
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message,
                     sizeof message, nullptr) == 0)
    std::snprintf(message, sizeof message, "Error code: %lu", static_cast<unsigned long>(code));
  error = message;
  return 0;
}

long OSOpenFile(const CGNString &file) {
  const char *name = file;
  char folder[512];
  // On failure (0) or when the buffer is too small (n >= size), the child starts in the current
  // directory instead.
  DWORD n = GetTempPathA(sizeof folder, folder);
  DWORD code = 0;
  // The name travels as one quoted argument, with no shell. For example, my file.txt becomes
  // xdg-open "my file.txt".
  std::string line = "xdg-open " + Quote(name != nullptr ? name : "");
  if (StartDetached(line, n > 0 && n < sizeof folder ? folder : nullptr, &code)) return 1;
  // A missing program is reported as ERROR_CALL_NOT_IMPLEMENTED; other codes pass through
  // unchanged.
  SetLastError(code == ERROR_FILE_NOT_FOUND ? ERROR_CALL_NOT_IMPLEMENTED : code);
  return 0;
}

unsigned char OSGetUniversalName(CGNString &unc, CGNString &path) {
  const char *p = path;
  // Only the forms "X:\" and "X:/" are accepted. The checks stop at the first mismatch, so shorter
  // strings are not read past their end.
  if (p == nullptr || !((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) || p[1] != ':' ||
      (p[2] != '\\' && p[2] != '/'))
    return 0;
  // Clearing bit 0x20 uppercases an ASCII letter, so 'c' becomes 'C'.
  char letter = static_cast<char>(p[0] & ~0x20);
  std::lock_guard<std::mutex> hold(g_drives_lock);
  for (const auto &drive : g_drives) {
    if ((drive.first & ~0x20) == letter) {
      // The remote name is followed by the path after the colon. For example, with C mapped to
      // \\srv\share, c:\dir\f becomes \\srv\share\dir\f.
      unc = (drive.second + (p + 2)).c_str();
      return 1;
    }
  }
  // An unmapped drive still succeeds, with the path unchanged.
  unc = path;
  return 1;
}

void OSSetNetworkDrives(const OSNetworkDrive *drives, int count) {
  std::lock_guard<std::mutex> hold(g_drives_lock);
  // The list is replaced, not merged. A null array or a count of 0 or less clears it, and entries
  // with a null remoteName are skipped.
  g_drives.clear();
  for (int i = 0; drives != nullptr && i < count; ++i)
    if (drives[i].remoteName != nullptr) g_drives.emplace_back(drives[i].letter, drives[i].remoteName);
}

// The machine (memory, processor, system, host name) and other programs: a
// command run to its end with its output captured, one started without
// waiting, a document opened with its program, and drive paths turned into
// network names.
//
// Command lines are split by the Windows rules and run directly, never
// through a shell.
#ifndef QX_CMN_OSPROCESS_H
#define QX_CMN_OSPROCESS_H

#include <stdint.h>

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

struct OSMemoryStatus {
  uint32_t length;         // not written
  uint32_t memoryLoad;     // percent of physical memory in use
  uint32_t totalPageFile;  // bytes that can be committed (memory and swap), at most 0xFFFFFFFF
  uint32_t availPageFile;  // the part still free, at most 0xFFFFFFFF
};

QX_EXPORT void OSGetMemoryStatus(OSMemoryStatus &status);
// The share of physical memory committed beyond what was free at the first
// call, in percent; -1 when the figures cannot be read.
QX_EXPORT long OSUtilPercentMemoryUsed();

// What the machine is. The Windows predicates all answer false here.
class QX_EXPORT OSInfo {
 public:
  OSInfo &operator=(const OSInfo &);
  // "PC 80386", "PC i486", "PC Pentium", "MIPS R4000", "Alpha 21064" or
  // "Unknown", by the processor the system names.
  static void GetHardware(CGNString &text);
  // The Windows family when one of the predicates holds, else the system's
  // name and release.
  static void GetOS(CGNString &text);
  static unsigned char OSisWin95();
  static unsigned char OSisWin32s();
  static unsigned char OSisWin2000();
  static unsigned char OSisWinXP();
};

// gethostname with a 63-byte buffer; the empty string when it fails. `name`
// must hold 64 bytes.
QX_EXPORT void OSGetHostnameNoDomain(char *name);
// Runs `command` to its end with standard output and standard error
// appended to `output`. Returns the exit code (128 + the signal for a killed
// child), or 1 when it could not run.
QX_EXPORT long OSRunSyncProcess(const CGNString &command, CGNString &output);
// Starts `command` and does not wait; 1, or 0 with a text in `error`.
QX_EXPORT unsigned char OSRunAsyncProcess(const CGNString &command, CGNString &error);
// Opens `file` with xdg-open (from $PATH) in the temporary folder; 1 when it
// started, else 0 with last error 120 (no opener) or the start's error.
QX_EXPORT long OSOpenFile(const CGNString &file);
// "X:\rest" on a connected network drive becomes "<remote name>\rest"; other
// drive paths stay; 0 for a text that is no drive path.
QX_EXPORT unsigned char OSGetUniversalName(CGNString &unc, CGNString &path);

// The drive mapping that OSGetUniversalName reads: a letter and the remote
// name of each connected drive. Empty by default; tests and hosts that map
// drives set it. A null or empty table clears it.
struct OSNetworkDrive {
  char letter;
  const char *remoteName;
};
QX_EXPORT void OSSetNetworkDrives(const OSNetworkDrive *drives, int count);

#endif

// A scope guard that keeps the system awake while guards that ask for it
// live, and the build version record of a file.
#ifndef QX_CMN_OSKEEPAWAKE_H
#define QX_CMN_OSKEEPAWAKE_H

#include <stdint.h>

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// The system call that sets the calling thread's execution state (flags
// 0x80000000 continuous, 0x00000001 system required; 0 clears); returns the
// previous state. The default does nothing here. A host or test installs
// its own before the first guard is made; the first guard keeps the one it
// finds for the life of the process.
typedef uint32_t (*OSExecutionStateFunction)(uint32_t flags);
QX_EXPORT void OSSetExecutionStateFunction(OSExecutionStateFunction function);

// While at least one guard made with keepAwake true lives, a worker renews
// the request (0x80000001) every 2000 ms; each thread that asked clears its
// request (0) when it is done. The first guard owns the worker; destroying it
// stops the renewals for good.
class QX_EXPORT OSKeepAwake {
 public:
  explicit OSKeepAwake(unsigned char keepAwake = 1);
  ~OSKeepAwake();
  OSKeepAwake &operator=(const OSKeepAwake &other);

 private:
  OSKeepAwake(const OSKeepAwake &) = delete;
  unsigned char m_owner;
  unsigned char m_keepAwake;
};

// The version record that the build places in a library or program as an
// ELF note (owner "QXKIT", type 1: four 16-bit parts, most significant
// first, and a 32-bit language identifier).
class QX_EXPORT COSBuildVersion {
 public:
  explicit COSBuildVersion(const char *file);
  COSBuildVersion(const COSBuildVersion &other);
  COSBuildVersion &operator=(const COSBuildVersion &other);
  virtual ~COSBuildVersion();
  // Reads the record; 0 (numbers untouched) when the file has none.
  unsigned char Init();
  short GetVersionMajorNumber();
  short GetVersionMinorNumber();
  long GetVersionMaintenanceNumber();
  long GetVersionPatchNumber();
  long GetVersionBuildNumber();
  long GetLCID();
  // "Version M.m.mm", then " Patch ppp" (" Build bbbb" above 1000) when the
  // build is above 0, and a blank.
  CGNString &GetVersionString();

 private:
  int16_t m_major;
  int16_t m_minor;
  int32_t m_maintenance;
  int32_t m_patch;
  int32_t m_build;
  int32_t m_language;
  CGNString m_file;
  CGNString m_text;
};

#endif

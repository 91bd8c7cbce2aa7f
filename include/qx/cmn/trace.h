// Trace writers and the assertion check of the general utility class
// library.
#ifndef QX_CMN_TRACE_H
#define QX_CMN_TRACE_H

#include <cstdio>

#include "qx/cmn/cgnstring.h"
#include "qx/cmn/osthread.h"
#include "qx/qxdefs.h"

// The source-position text "Line %5d in %s".
class QX_EXPORT CGNTraceFileLine : public CGNString {
 public:
  CGNTraceFileLine(long line, const char *file);
  CGNTraceFileLine(const CGNTraceFileLine &other);
  CGNTraceFileLine &operator=(const CGNTraceFileLine &other);
};

// Writes trace lines filtered by a bit mask to a file (bit 0 of the output
// setting), to standard output (bit 1), or both.
class QX_EXPORT CGNTrace {
 public:
  CGNTrace();
  virtual ~CGNTrace();

  unsigned char Init();
  void ResetMask(short mask);
  unsigned char ResetOutput(char output);
  unsigned char ResetOutput(char output, CGNString &file, long sizeLimit);
  void ResetSize(long sizeLimit);
  void ResetFileLine(char on);
  void EnableFileLine();
  void DisableFileLine();
  void EnableDateTime();
  void DisableDateTime();
  short GetTraceSetting() const;
  void GetOutput(char *output, CGNString *file, long *sizeLimit) const;
  FILE *GetTraceFile();
  unsigned char IsEnabled(short bits) const;
  void WriteMsg(const char *fileLine, short bits, const CGNString &name, const char *format, ...)
      __attribute__((format(printf, 5, 6)));

 private:
  // A writer owns its stream and lock; copies would close them twice.
  CGNTrace(const CGNTrace &) = delete;
  CGNTrace &operator=(const CGNTrace &) = delete;
  void CloseFile();

  signed char m_output;
  CGNString m_fileName;
  short m_mask;
  FILE *m_file;
  int m_sizeLimit;
  unsigned char m_dateTime;
  unsigned char m_fileLine;
  _osmutex *m_lock;
};

// The process trace writer.
class QX_EXPORT CGNGlobalTrace : public CGNTrace {
 public:
  static CGNGlobalTrace *Instance();
  static void Free();
  static CGNGlobalTrace *m_pInstance;
};

// The process assertion check: a failed check writes a trace line and asks
// the application's callback what to do.
class QX_EXPORT CGNAssert {
 public:
  static CGNAssert *Instance();
  static void Free();
  unsigned char Init(unsigned char (*callback)(void *), void *arg);
  void SetNativeAssert(unsigned char on);
  unsigned char cgnassert(unsigned char condition, const char *file, long line);
  static CGNAssert *m_pInstance;

 private:
  CGNAssert();
  CGNAssert(const CGNAssert &) = delete;
  CGNAssert &operator=(const CGNAssert &) = delete;

  unsigned char m_nativeAssert;
  unsigned char (*m_callback)(void *);
  void *m_arg;
};

#endif

// Trace writers and the assertion check of the general utility class
// library.
#ifndef QX_CMN_TRACE_H
#define QX_CMN_TRACE_H

#include <cstdarg>
#include <cstdio>
#include <string>
#include <type_traits>

#include "qx/cmn/cgnstring.h"
#include "qx/cmn/osthread.h"
#include "qx/qxdefs.h"

namespace qxcmn {
// The kind letter of an argument that a resource text formats: 's' a text,
// 'i' an integer of int size or smaller, 'l' a larger one. Other types have
// no kind and cannot be passed.
template <class T, class = void>
struct FormatArgKind;
template <class T>
struct FormatArgKind<T, std::enable_if_t<std::is_integral<T>::value || std::is_enum<T>::value>> {
  static constexpr char value = sizeof(T) <= sizeof(int) ? 'i' : 'l';
};
template <>
struct FormatArgKind<const char *, void> {
  static constexpr char value = 's';
};
template <>
struct FormatArgKind<char *, void> {
  static constexpr char value = 's';
};
}  // namespace qxcmn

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
  // The same with resource text number `id` (OSLoadString) as the format.
  // The text comes from outside the program, so it runs only when its
  // conversions suit the arguments: each argument's kind is taken from its
  // type, and a text with %n, '*', positions, floating point or more
  // conversions than arguments writes nothing. (The library also exports
  // the untyped variadic member of this name for callers built without this
  // header; it checks the set of conversions only.)
  template <class... A>
  void WriteMsg(const char *fileLine, short bits, const CGNString &name, long id, A... args) {
    static constexpr char kinds[] = {qxcmn::FormatArgKind<A>::value..., '\0'};
    WriteResourceMsg(fileLine, bits, name, id, kinds, args...);
  }
  // `kinds` holds one kind letter per argument (see qxcmn::FormatArgKind).
  void WriteResourceMsg(const char *fileLine, short bits, const CGNString &name, long id, const char *kinds, ...);
  void WriteResourceMsgV(const char *fileLine, short bits, const CGNString &name, long id, const char *kinds,
                         va_list args);

 private:
  // A writer owns its stream and lock; copies would close them twice.
  CGNTrace(const CGNTrace &) = delete;
  CGNTrace &operator=(const CGNTrace &) = delete;
  void CloseFile();
  void WriteLine(const char *fileLine, const CGNString &name, const std::string &message);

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

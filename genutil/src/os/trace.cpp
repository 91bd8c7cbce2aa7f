// Trace writers, the process trace writer and the assertion check.
#include "qx/cmn/trace.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

#include "genstr/vformat.h"
#include "mbutil/mblocale_internal.h"
#include "qx/cmn/lclst.h"
#include "qx/cmn/osresource.h"

CGNTraceFileLine::CGNTraceFileLine(long line, const char *file) {
  sprintf("Line %5ld in %s", line, file != nullptr ? file : "");
}

CGNTraceFileLine::CGNTraceFileLine(const CGNTraceFileLine &other) : CGNString(other) {}

CGNTraceFileLine &CGNTraceFileLine::operator=(const CGNTraceFileLine &other) {
  CGNString::operator=(other);
  return *this;
}

// Starts with no output, an empty mask, no file and no size limit, with the date/time stamp and
// file-line suffix both on; the mutex stays null until Init.
CGNTrace::CGNTrace()
    : m_output(0), m_mask(0), m_file(nullptr), m_sizeLimit(0), m_dateTime(1), m_fileLine(1), m_lock(nullptr) {}

CGNTrace::~CGNTrace() {
  CloseFile();
  OSMutexDestroy(m_lock);
}

void CGNTrace::CloseFile() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

// Must run before any locked call (ResetMask, ResetOutput, WriteLine), because those wait on
// m_lock. A second call keeps the mutex it already has; the result is 1 only when a mutex exists.
unsigned char CGNTrace::Init() {
  if (m_lock == nullptr) m_lock = OSMutexCreate();
  return m_lock != nullptr;
}

void CGNTrace::ResetMask(short mask) {
  OSMutexWait(m_lock);
  m_mask = mask;
  OSMutexRelease(m_lock);
}

// In output, bit 1 means the trace file and bit 2 means stdout. Output 0 or 2 closes the file and
// forgets its name and size limit. Any output with bit 1 set is refused (result 0, m_output kept)
// while no file is open, so a file has to be set through the three-argument overload first.
unsigned char CGNTrace::ResetOutput(char output) {
  OSMutexWait(m_lock);
  unsigned char result = 1;
  if (output == 0 || output == 2) {
    CloseFile();
    m_fileName.Empty();
    m_sizeLimit = 0;
  }
  if ((output & 1) && m_file == nullptr)
    result = 0;
  else
    m_output = static_cast<signed char>(output);
  OSMutexRelease(m_lock);
  return result;
}

// When bit 1 is set, the file is reopened only if the name differs from the current one or no file
// is open; it is opened in "a" mode, so earlier content is kept. The lock is released before the
// final ResetOutput call, which takes it again itself.
unsigned char CGNTrace::ResetOutput(char output, CGNString &file, long sizeLimit) {
  OSMutexWait(m_lock);
  if (output & 1) {
    if (file.IsEmpty()) {
      OSMutexRelease(m_lock);
      return 0;
    }
    m_output = static_cast<signed char>(output);
    m_sizeLimit = static_cast<int>(sizeLimit);
    if (!(file == m_fileName) || m_file == nullptr) {
      CloseFile();
      m_fileName = file;
      m_file = std::fopen(file, "a");
      if (m_file == nullptr) {
        // A name whose file could not be opened is not kept as current.
        m_fileName.Empty();
        OSMutexRelease(m_lock);
        return 0;
      }
      // Unbuffered, so each line reaches the file as soon as it is written.
      std::setvbuf(m_file, nullptr, _IONBF, 0);
    }
  }
  OSMutexRelease(m_lock);
  return ResetOutput(output);
}

void CGNTrace::ResetSize(long sizeLimit) { m_sizeLimit = static_cast<int>(sizeLimit); }
void CGNTrace::ResetFileLine(char on) { m_fileLine = static_cast<unsigned char>(on); }
void CGNTrace::EnableFileLine() { m_fileLine = 1; }
void CGNTrace::DisableFileLine() { m_fileLine = 0; }
void CGNTrace::EnableDateTime() { m_dateTime = 1; }
void CGNTrace::DisableDateTime() { m_dateTime = 0; }
short CGNTrace::GetTraceSetting() const { return m_mask; }

void CGNTrace::GetOutput(char *output, CGNString *file, long *sizeLimit) const {
  if (output != nullptr) *output = static_cast<char>(m_output);
  if (file != nullptr) *file = m_fileName;
  if (sizeLimit != nullptr) *sizeLimit = m_sizeLimit;
}

FILE *CGNTrace::GetTraceFile() { return m_file; }

// Enabled when the bits are a subset of the mask or the mask is a subset of the bits. With mask
// 0x0003: bits 0x0001 gives 1 & 3 = 1 == bits, so enabled; bits 0x0004 gives 0, so disabled. With
// mask 0x0001: bits 0xFF01 gives 0x0001 == mask, so enabled.
unsigned char CGNTrace::IsEnabled(short bits) const {
  if (m_output == 0 || m_mask == 0 || bits == 0) return 0;
  return (bits & m_mask) == bits || (bits & m_mask) == m_mask;
}

void CGNTrace::WriteMsg(const char *fileLine, short bits, const CGNString &name, const char *format, ...) {
  // The enabled check runs before formatting, so disabled messages cost no formatting work.
  if (!IsEnabled(bits) || format == nullptr) return;
  std::string message;
  va_list args;
  va_start(args, format);
  qxcmn::VFormat(message, format, args);
  va_end(args);

  WriteLine(fileLine, name, message);
}

void CGNTrace::WriteResourceMsgV(const char *fileLine, short bits, const CGNString &name, long id, const char *kinds,
                                 va_list args) {
  if (!IsEnabled(bits)) return;
  CGNString text;
  // The format text comes from string resource id. Nothing is written if the load yields no
  // characters or the text does not fit kinds, and nothing is written if VFormat reports a
  // failure.
  if (OSLoadString(text, id) <= 0 || !qxcmn::FormatFits(text, kinds)) return;
  std::string message;
  if (qxcmn::VFormat(message, text, args) >= 0) WriteLine(fileLine, name, message);
}

void CGNTrace::WriteResourceMsg(const char *fileLine, short bits, const CGNString &name, long id, const char *kinds,
                                ...) {
  // A null kinds list writes nothing.
  if (kinds == nullptr) return;
  va_list args;
  va_start(args, kinds);
  WriteResourceMsgV(fileLine, bits, name, id, kinds, args);
  va_end(args);
}

// The untyped member WriteMsg(fileLine, bits, name, long id, ...), defined
// under its member symbol so that callers compiled without the typed
// template still link: the header does not declare it, because for a call
// without arguments it would win over the template. Its arguments are
// unknown, so only the set of conversions is checked.
extern "C" QX_EXPORT void CGNTraceWriteMsgById(CGNTrace *self, const char *fileLine, short bits,
                                               const CGNString &name, long id, ...)
    __asm__("_ZN8CGNTrace8WriteMsgEPKcsRK9CGNStringlz");
void CGNTraceWriteMsgById(CGNTrace *self, const char *fileLine, short bits, const CGNString &name, long id, ...) {
  va_list args;
  va_start(args, id);
  self->WriteResourceMsgV(fileLine, bits, name, id, nullptr, args);
  va_end(args);
}

// The size limit is checked before writing: once the file position reaches m_sizeLimit (0 disables
// this), the file is reopened with "w", which empties it. If that reopen fails, m_file stays null
// and file output stops until ResetOutput opens a file again.
void CGNTrace::WriteLine(const char *fileLine, const CGNString &name, const std::string &message) {
  OSMutexWait(m_lock);
  if (m_sizeLimit != 0 && (m_output & 1) && m_file != nullptr && std::ftell(m_file) >= m_sizeLimit) {
    // The file starts again empty once it has reached the limit.
    std::fclose(m_file);
    m_file = std::fopen(m_fileName, "w");
    if (m_file != nullptr) std::setvbuf(m_file, nullptr, _IONBF, 0);
  }
  char stamp[64] = "";
  if (m_dateTime) {
    std::time_t now = std::time(nullptr);
    std::tm local;
    std::lock_guard<std::recursive_mutex> lock(qxcmn::DateTimeLock());  // TZ changes take it too
    if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S :: ", &local);
  }
  char thread[48] = "";
  if (OSIsThreaded()) std::snprintf(thread, sizeof thread, "TID %lu :: ", OSGetCurrentThreadID());
  std::string position;
  if (m_fileLine && fileLine != nullptr) position = std::string(" : ") + fileLine;
  // Without stamp or thread, name "cgnassert" and fileLine "Line    10 in x.c" give "cgnassert :
  // msg : Line    10 in x.c". File lines drop the "name : " part when the name is empty, but
  // stdout lines always keep it.
  std::string named = std::string(stamp) + thread + static_cast<const char *>(name) + " : ";
  if ((m_output & 1) && m_file != nullptr) {
    std::string line = name.IsEmpty() ? std::string(stamp) + thread : named;
    line += message + position + "\n";
    std::fputs(line.c_str(), m_file);
    std::fflush(m_file);
  }
  if (m_output & 2) {
    std::string line = named + message + position + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  OSMutexRelease(m_lock);
}

CGNGlobalTrace *CGNGlobalTrace::m_pInstance = nullptr;

// Created lazily on first use, without locking. Free deletes the instance and clears the pointer,
// so the next Instance call builds a new one.
CGNGlobalTrace *CGNGlobalTrace::Instance() {
  if (m_pInstance == nullptr) m_pInstance = new CGNGlobalTrace();
  return m_pInstance;
}

void CGNGlobalTrace::Free() {
  delete m_pInstance;
  m_pInstance = nullptr;
}

CGNAssert *CGNAssert::m_pInstance = nullptr;

// Native assert is on by default, so cgnassert returns 0 at once until SetNativeAssert(0) is
// called.
CGNAssert::CGNAssert() : m_nativeAssert(1), m_callback(nullptr), m_arg(nullptr) {}

CGNAssert *CGNAssert::Instance() {
  if (m_pInstance == nullptr) m_pInstance = new CGNAssert();
  return m_pInstance;
}

void CGNAssert::Free() {
  delete m_pInstance;
  m_pInstance = nullptr;
}

unsigned char CGNAssert::Init(unsigned char (*callback)(void *), void *arg) {
  m_callback = callback;
  m_arg = arg;
  return 1;
}

void CGNAssert::SetNativeAssert(unsigned char on) { m_nativeAssert = on; }

unsigned char CGNAssert::cgnassert(unsigned char condition, const char *file, long line) {
  // With native assert on, the condition is not even tested.
  if (m_nativeAssert) return 0;
  if (condition) return 1;
  // 0xFF01 passes IsEnabled whenever the mask holds only bits of 0xFF01, or holds all of them.
  const short bits = static_cast<short>(0xFF01);
  const CGNString name("cgnassert");
  CGNTraceFileLine position(line, file);
  CGNGlobalTrace::Instance()->WriteMsg(position, bits, name, "%s", "Assertion Failure !!");
  if (m_callback == nullptr) return 0;
  char flag[] = "recflag";
  CGNLclSt *locals = CGNLclSt::Instance();
  // The "recflag" variable guards against recursion. It is set around the callback, so if the
  // callback fails an assertion again, the nested call only logs and returns 0 instead of calling
  // the callback once more.
  if (locals->GetLocalVariable(flag) != nullptr) {
    CGNGlobalTrace::Instance()->WriteMsg(position, bits, name, "%s",
                                         "Recursive invocation of callback.\n      Switching to native assert.");
    return 0;
  }
  // Static, so the pointer stored as the flag value stays valid for as long as the flag is set.
  static int set = 1;
  locals->SetLocalVariable(flag, &set);
  unsigned char result = m_callback(m_arg);
  locals->UnsetLocalVariable(flag);
  return result;
}

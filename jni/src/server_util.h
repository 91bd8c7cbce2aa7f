// Server-side utility functions carried by the bridge library: the reader and
// writer of definition files, and a thin layer over the system for file
// locks, host names, the server's locations, temporary files, start-up and
// the service and event-log calls. Exported under these C names.
#ifndef QX_JNI_SERVER_UTIL_H
#define QX_JNI_SERVER_UTIL_H

#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "qx/qxdefs.h"
#include "qx/utl/ptrlist.h"

QX_EXTERN_C_BEGIN

// ---- definition files --------------------------------------------------------

// A handler gets the file, the argument tokens of its statement (ending with
// a null entry) and the caller's value; -1 stops reading.
typedef int (*DefinitionHandler)(FILE *file, char **arguments, void *value);
// A table of rows ends with a row whose keyword is null.
typedef struct DefinitionKeywordRow {
  const char *keyword;
  DefinitionHandler handler;
} DefinitionKeywordRow;

// The named call record of value type 13: a name and a list of argument texts.
typedef struct DefinitionCallRecord {
  char *name;
  PointerList *arguments;
} DefinitionCallRecord;

// A statement keeps at most this many bytes of tokens and arguments; one that
// has more is reported and dropped up to its keyword.
#define QX_DEFINITION_STATEMENT_BYTES 256
#define QX_DEFINITION_STATEMENT_ARGUMENTS 15

QX_EXPORT int ReadDefinitionStatements(FILE *file, const DefinitionKeywordRow *table, void *value);
QX_EXPORT char *ReadDefinitionToken(FILE *file, char *buffer, int size);
QX_EXPORT int WriteDefinitionToken(FILE *file, const char *text);
// The results of these two live in the calling thread's storage until its
// next call of the same function.
QX_EXPORT const char *QuoteDefinitionToken(const char *text);
QX_EXPORT const char *value_to_token(intptr_t value, int type);
QX_EXPORT int AtDefinitionLineEnd(FILE *file);
QX_EXPORT int SkipDefinitionLine(FILE *file);
// An integer, or for type 9 a new text (free()).
QX_EXPORT intptr_t TokenToValue(const char *text, int type);

// ---- files -------------------------------------------------------------------

// Whole-file record locks: exclusive 1 asks for a write lock, failImmediately
// 2 for no waiting. 1 on success.
QX_EXPORT int LockFileRange(int descriptor, int exclusive, int failImmediately);
QX_EXPORT int LockStreamRange(FILE *stream, int exclusive, int failImmediately);
QX_EXPORT int UnlockFileRange(int descriptor);
QX_EXPORT int UnlockStreamRange(FILE *stream);
QX_EXPORT int FileExists(const char *path);
QX_EXPORT time_t FileModificationTime(FILE *stream);
QX_EXPORT long long FileSize(const char *path);
QX_EXPORT int TruncateStream(FILE *stream, long long size);
QX_EXPORT int TruncateDescriptor(int descriptor, long long size);
QX_EXPORT int FirstDifferingLine(const char *path, const char *text);
QX_EXPORT int AppendLineToFile(const char *path, const char *text);
QX_EXPORT int ReplaceFile(const char *oldPath, const char *newPath);
QX_EXPORT int DeleteMatchingFiles(const char *directory, const char *pattern);
// out holds 256 bytes.
QX_EXPORT int FullPathIn(const char *directory, const char *name, char *out);
QX_EXPORT void SetBinaryFileMode(void);
QX_EXPORT void SetTextFileMode(void);
QX_EXPORT char *DirectorySeparator(char *out);
QX_EXPORT const char *DirectorySeparatorText(void);
QX_EXPORT char *PathListSeparator(char *out);
QX_EXPORT const char *PathListSeparatorText(void);
QX_EXPORT char *LineEnd(char *out);
QX_EXPORT const char *LineEndText(void);

// ---- system ------------------------------------------------------------------

QX_EXPORT void SleepSeconds(int seconds);
// out[0] seconds, out[1] microseconds.
QX_EXPORT void TimeOfDayNow(long out[2]);
QX_EXPORT int ProcessorText(char *out);
QX_EXPORT int OsVersionText(char *out);

// ---- host names (out holds 65 bytes) ----------------------------------------

QX_EXPORT int ResolveHostName(const char *name, char *out);
QX_EXPORT int ResolveLocalHostName(void);
QX_EXPORT int LocalHostFullName(char *out);
QX_EXPORT char *LocalHostName(char *out);
QX_EXPORT int IsHostNamed(const char *name, const char *text);
// names: a null-terminated list of texts, or null.
QX_EXPORT int IsLocalServerName(const char *name, const char *const *names);

// ---- locations (cached, 256 bytes each) --------------------------------------

QX_EXPORT const char *InstallDirectory(void);
QX_EXPORT const char *MonitorConfigFile(const char *subKey);
QX_EXPORT const char *ConfigDirectory(void);
QX_EXPORT const char *ConfigFile(void);
QX_EXPORT const char *DbConfigFile(void);
QX_EXPORT const char *AuditConfigFile(void);
QX_EXPORT const char *ServerDbDirectory(void);
QX_EXPORT const char *TempDirectory(void);
QX_EXPORT void SetInstallDirectory(const char *directory);

// ---- temporary files ---------------------------------------------------------

// out holds 256 bytes.
QX_EXPORT int MakeTempFileName(const char *prefix, char *out);
QX_EXPORT int OpenTempFile(void);
QX_EXPORT FILE *OpenTempStream(void);
// A new text (free()), or null.
QX_EXPORT char *TempFileNameCopy(const char *prefix);

// ---- start-up and clean-up ---------------------------------------------------

QX_EXPORT int StartUtilityLibrary(void);
QX_EXPORT void StopUtilityLibrary(void);

// ---- services and the event log ----------------------------------------------
// This system has no service manager and no event log: these calls reach the
// utility library's wrappers, which fail with last error 120.

typedef void (*ServiceMainFunction)(uint32_t argc, char **argv);
typedef void (*ServiceControlHandler)(uint32_t control);
typedef struct ServiceTableEntry {
  const char *name;
  ServiceMainFunction main;
} ServiceTableEntry;

QX_EXPORT int InstallService(const char *name, const char *binaryPath, const char *account, const char *password,
                             int autoStart, const char *dependency1, const char *dependency2, int enabled);
QX_EXPORT int RemoveService(const char *name);
QX_EXPORT int StartServiceAndWait(const char *name);
QX_EXPORT int IsServiceActive(const char *name);
QX_EXPORT int ServiceBinaryPath(const char *name, char *out);

QX_EXPORT int RunService(const char *name, const ServiceTableEntry *dispatchTable);
QX_EXPORT int RegisterServiceHandler(ServiceControlHandler handler);
QX_EXPORT int SetServiceState(uint32_t state, uint32_t exitCode);
QX_EXPORT int SetServiceStateWithHint(uint32_t state, uint32_t exitCode, uint32_t waitHint);
QX_EXPORT void ReportLastError(const char *text);
QX_EXPORT void ReportEventText(int type, const char *text, int code);
QX_EXPORT void ReportErrorText(const char *text);
// An event of the caller's type with the text and no code.
QX_EXPORT void ReportTypedText(int type, const char *text);
// The text formatted into 1020 characters, reported as an error event.
QX_EXPORT void ReportErrorFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));

QX_EXPORT int RunServiceEx(const char *name, ServiceMainFunction serviceMain);
QX_EXPORT int RegisterServiceHandlerEx(ServiceControlHandler handler);
QX_EXPORT int SetServiceStateEx(int32_t state, uint32_t waitHint, uint32_t exitCode);
QX_EXPORT int StopServiceEx(void);
QX_EXPORT int KeepServiceStarting(void);
QX_EXPORT void ReportSystemError(const char *text);
QX_EXPORT void ReportEventEx(int type, const char *text, int code);

QX_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>

// One argument of the typed formatted report: a number, a real, a text or a
// pointer, kept with its kind so that each conversion of the format is given
// a value of the type it reads.
class ReportArg {
 public:
  enum Kind { Signed, Unsigned, Real, Text, Pointer };
  ReportArg(int v) : kind_(Signed), signed_(v) {}
  ReportArg(long v) : kind_(Signed), signed_(v) {}
  ReportArg(long long v) : kind_(Signed), signed_(v) {}
  ReportArg(unsigned v) : kind_(Unsigned), unsigned_(v) {}
  ReportArg(unsigned long v) : kind_(Unsigned), unsigned_(v) {}
  ReportArg(unsigned long long v) : kind_(Unsigned), unsigned_(v) {}
  ReportArg(double v) : kind_(Real), real_(v) {}
  ReportArg(const char *v) : kind_(Text), text_(v) {}
  ReportArg(const void *v) : kind_(Pointer), pointer_(v) {}
  ReportArg(std::nullptr_t) : kind_(Text), text_(nullptr) {}
  Kind kind() const { return kind_; }
  long long asSigned() const;
  unsigned long long asUnsigned() const;
  double asReal() const;
  const char *text() const { return kind_ == Text ? text_ : nullptr; }
  const void *pointer() const { return kind_ == Pointer ? pointer_ : kind_ == Text ? text_ : nullptr; }

 private:
  Kind kind_;
  union {
    long long signed_;
    unsigned long long unsigned_;
    double real_;
    const char *text_;
    const void *pointer_;
  };
};

// Formats and reports with the caller's event type, which comes just before
// the last format argument: five arguments into 2550 characters, or four
// into 1020.
QX_EXPORT void ReportTypedFormatted(const char *format, ReportArg a1, ReportArg a2, ReportArg a3, ReportArg a4,
                                    int type, ReportArg a5);
QX_EXPORT void ReportTypedFormatted(const char *format, ReportArg a1, ReportArg a2, ReportArg a3, int type,
                                    ReportArg a4);
namespace qxjni {
// Writes `format` with `args` into `out` (at most size - 1 characters and a
// NUL), each conversion reading the next argument as the type it names; a
// text meets a numeric conversion as text and a number a text conversion as
// a number, "%n" and "*" widths take nothing, and missing arguments give
// nothing.
void FormatReportText(char *out, size_t size, const char *format, const ReportArg *args, int count);
}  // namespace qxjni
#endif

#endif

// mbfscanf, mbscanf, mbsscanf and the selectors between them and the C
// library's scanners.
#include <cstdarg>
#include <cstdio>

#include "qx/utl/mbscanf.h"
#include "scan/scan_engine.h"
#include "utf8mode.h"

namespace {

// A negative choice follows the UTF-8 mode as it is at this call; 0 picks the C library function,
// and any positive value the UTF-8 one.
template <typename F>
F Select(int choice, F c_library, F utf8) {
  if (choice < 0) return qxutl::Utf8Mode() ? utf8 : c_library;
  return choice == 0 ? c_library : utf8;
}

int ScanStream(FILE *stream, const char *format, va_list args) {
  // A null stream or format reads nothing and reports 0 conversions, never EOF.
  if (!stream || !format) return 0;
  qxutl::FileInputSource source(stream);
  return qxutl::ScanEngine(format, source, args);
}

}  // namespace

extern "C" {

int mbfscanf(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = ScanStream(stream, format, args);
  va_end(args);
  return n;
}

int mbscanf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = ScanStream(stdin, format, args);
  va_end(args);
  return n;
}

int mbsscanf(const char *text, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = 0;
  // A null text or format gives 0 without scanning.
  if (text && format) {
    qxutl::StringInputSource source(text);
    n = qxutl::ScanEngine(format, source, args);
  }
  va_end(args);
  return n;
}

// The C and UTF-8 scanners share one signature, so callers use the returned pointer the same way
// either way.
QXFscanfFunction mbselectfscanf(int choice) { return Select<QXFscanfFunction>(choice, std::fscanf, mbfscanf); }
QXScanfFunction mbselectscanf(int choice) { return Select<QXScanfFunction>(choice, std::scanf, mbscanf); }
QXSscanfFunction mbselectsscanf(int choice) { return Select<QXSscanfFunction>(choice, std::sscanf, mbsscanf); }

}  // extern "C"

// Multibyte string functions that the API library exports for callers that
// look them up there: each forwards to the utility library's function of the
// same name. The call binds to the utility library's versioned symbol, so
// that -Bsymbolic-functions cannot turn it into a call to the forwarder
// itself.
#include "qx/qxdefs.h"

extern "C" {

#define QX_FORWARD(result, name, params, args)                          \
  result qxutl_##name params;                                           \
  __asm__(".symver qxutl_" #name ", " #name "@QXUTL70");                \
  QX_EXPORT result name params { return qxutl_##name args; }

QX_FORWARD(char *, mbstrncpy, (char *dst, const char *src, int n), (dst, src, n))
QX_FORWARD(char *, mbstrchr, (const char *text, int byte), (text, byte))
QX_FORWARD(int, mbstrcspn, (const char *text, const char *set), (text, set))
QX_FORWARD(int, mbstrnicmp, (const char *a, const char *b, int n), (a, b, n))
QX_FORWARD(char *, mbstrrchr, (const char *text, int byte), (text, byte))

#undef QX_FORWARD
}

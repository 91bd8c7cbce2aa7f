// Line forms and byte budgets of text: the client form ends every line in
// CR LF, the server form in LF; the byte 0x01 stands for a bare line break.
#ifndef QX_CMN_LINEFORMAT_H
#define QX_CMN_LINEFORMAT_H

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// Server form to client form in place: CR before every LF that lacks one,
// 0x01 written as a bare LF. Returns the new byte length (0 when empty).
QX_EXPORT int OSClientFormatString(CGNString &text);
// Client form to server form in place: every CR LF becomes LF. Returns the
// new byte length (0 when empty).
QX_EXPORT int OSServerFormatString(CGNString &text);
// The number of LF bytes after the first byte.
QX_EXPORT int OSClientGetNumLines(CGNString &text);
// Removes the CR of every CR LF in place; 1, or 0 for a null pointer.
QX_EXPORT int OSDosToUnix(char *buffer);
// The bytes of text left after storing it in the Unix coding under a limit
// of n bytes and converting back (n itself unless the user's language is
// Japanese, Korean or Chinese).
QX_EXPORT int OSFindPlatformStringLength(char *text, int n);
// The bytes of text whose UTF-8 form fits in n bytes, cut between
// characters.
QX_EXPORT int FindUTF8StringLength(char *text, int n);

#endif

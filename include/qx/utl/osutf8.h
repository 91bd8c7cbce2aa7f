/* The operating-system wrappers of the utility library. Each has the
 * arguments and result of the Windows function it names, with 8-bit texts:
 * with the UTF-8 mode off it is the "A" function (texts in the ANSI code
 * page); with the mode on its texts are UTF-8 and it calls the "W" function,
 * converting at the boundary. Counts that the W function returns are in
 * UTF-16 units unless stated otherwise. Calls that have no meaning here fail
 * with last error ERROR_CALL_NOT_IMPLEMENTED (120) in both modes. */
#ifndef QX_UTL_OSUTF8_H
#define QX_UTL_OSUTF8_H

#include "qx/qxdefs.h"
#include "qxwin/message.h"

QX_EXTERN_C_BEGIN

/* In UTF-8 mode the result is the UTF-8 byte length of the message (without
 * the terminator); with FORMAT_MESSAGE_ALLOCATE_BUFFER the block stored
 * through `buffer` is a LocalAlloc block. Insert arguments are UTF-8 texts in
 * UTF-8 mode. */
QX_EXPORT DWORD mbformatmessage(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                                DWORD size, va_list *arguments);

QX_EXTERN_C_END

#endif

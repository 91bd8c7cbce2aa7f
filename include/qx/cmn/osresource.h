// Per-language resource libraries, numbered texts, help files, font
// character sets, the input-method editor and %NAME% expansion.
//
// A resource library is a message catalog standing in for a resource-only
// ".dll": "<name>.dll" is read from "<name>.cat" (see qxwin/message.h), and
// its string number n is catalog text (QX_CATALOG_STRING_SET, n). Libraries
// are found beside a module, in "<dir>/ResDLLs/<language as %04x>/", then in
// the folder of the primary language, then in "0009" (English).
//
// The plain functions keep a process-wide list of ten handles (entry 0 is
// searched first) and take no lock: attach and detach them from one thread.
// The functions ending "TS" keep counted records under a reader/writer lock
// and give each thread its own library ("MsgResourceHandle" of CGNLclSt).
#ifndef QX_CMN_OSRESOURCE_H
#define QX_CMN_OSRESOURCE_H

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// Loads the library `file` as given; puts it first in the list. 0 on failure.
QX_EXPORT long OSAttachLocaleResDLL(const char *file);
// Finds `library` beside `module` for `langId` (0: the user's language) by
// the three-step search; `path` receives the last path tried. Puts a loaded
// handle first in the list. Returns the handle or 0.
QX_EXPORT long OSAttachLocaleResDLL(long module, const char *library, CGNString &path, unsigned int langId);
// The first two steps for the user's language; the list is not touched.
QX_EXPORT long AttachLocaleResDLL(long module, const char *library, CGNString &path);
// Frees a listed library and closes the gap; unlisted handles are ignored.
QX_EXPORT void OSDetachLocaleResDLL(long handle);
// Stores `handle` in entry 0; returns what entry 0 held.
QX_EXPORT long OSSetResourceHandle(long handle);
// Text number `id` from the thread's library, else from the listed ones in
// order (an empty entry stands for the main program and ends the search).
// Returns its length in bytes; 0 leaves `text` unchanged.
QX_EXPORT int OSLoadString(CGNString &text, long id);
// Counted, thread-safe attach of `file` as the calling thread's library.
QX_EXPORT long OSAttachLocaleResDLLTS(const char *file);
// Drops the calling thread's library; the last user frees it.
QX_EXPORT void OSDetachLocaleResDLLTS();
// Finds help file `file` by the search plus "<dir>/<file>"; 1 when found.
QX_EXPORT int OSSetUpHelpPath(long module, const char *file, CGNString &path, unsigned int langId);
// The font character set of a language (0 for the default set).
QX_EXPORT long LangIDToFontCharSet(long langId);
QX_EXPORT long OSLangIDToFontCharSet(long langId);
// There is no input-method library here: users of other languages than
// Chinese, Japanese and Korean get 1 (open/close) and 0 (state) at once, and
// those users get 0 from both.
QX_EXPORT int OSIMEOpenClose(long window, int open);
QX_EXPORT int OSIMEGetState(long window);
// Replaces every %NAME% whose variable is set by its value.
QX_EXPORT CGNString OSExpandEnvironmentVariables(const CGNString &text);

#endif

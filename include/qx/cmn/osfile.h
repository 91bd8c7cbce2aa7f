// Files and directories: status, the temporary folder, whole-file readers
// (optionally up to a field-offset trailer), writers, create and remove with
// small error codes, tree, pattern and age removal, file lists, name parts
// and report file names.
//
// Deletes and lists never follow symbolic links: a link is removed or listed
// as the link itself, and no walk enters a linked directory.
#ifndef QX_CMN_OSFILE_H
#define QX_CMN_OSFILE_H

#include <sys/stat.h>

#include "qx/cmn/cgnlist.h"
#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// What OSWriteBinaryFileContents does with an existing file.
enum osFileActionIfExists { osFailIfExists = 0, osOverwriteIfExists = 1, osAppendIfExists = 2 };

// Results of OSCreateDirectory, OSRemoveDirectory and OSRemoveFile.
enum {
  OS_FILE_DONE = 0,
  OS_FILE_OTHER_ERROR = -1,
  OS_FILE_EXISTS = -2,
  OS_FILE_NO_PATH = -3,
  OS_FILE_ACCESS_DENIED = -4,
  OS_FILE_NOT_EMPTY = -5
};

// stat(2): 0, or -1 when the path does not exist.
QX_EXPORT int OSFileStat(const char *path, struct stat &st);
// The temporary folder, ending in '/'. Returns 1.
QX_EXPORT int OSGetTempDir(CGNString &dir);

// The whole file in a zeroed new[] buffer of size + 1 bytes; the byte count,
// or 0 with `buf` null on failure. An empty file gives 0 and a one-byte
// buffer. The caller releases the buffer with delete[].
QX_EXPORT int OSGetBinaryFileContents(char *&buf, const char *path);
// The same with each CR LF turned into LF; 1, or 0 when nothing was read.
QX_EXPORT int OSGetFileContents(char *&buf, const char *path);
// Appends `trailer` to an existing file; the bytes written, or 0.
QX_EXPORT int OSWriteFieldOffset(const char *path, const char *trailer);
// The content before a trailer "<tag>:<length>" found in the last
// (tag length + 16) bytes; the whole file when there is none. A length
// outside the content before the trailer counts as no trailer.
QX_EXPORT int OSGetBinaryFileContentsWithFieldOffset(char *&buf, const char *path, const char *tag);
QX_EXPORT int OSGetFileContentsWithFieldOffset(char *&buf, const char *path, const char *tag);
// The bytes written; -2 for an existing file with osFailIfExists; 0 on failure.
QX_EXPORT int OSWriteBinaryFileContents(char *data, unsigned int size, CGNString path, osFileActionIfExists action);

QX_EXPORT int OSCreateDirectory(const CGNString &dir);
QX_EXPORT int OSRemoveDirectory(const CGNString &dir);
QX_EXPORT int OSRemoveFile(const CGNString &path);
// Removes the files directly in `dir`, then `dir`; the result of the latter.
QX_EXPORT int OSRemoveDirectoryAndContents(const CGNString &dir);
// Removes `dir` and everything below it: 0 when done (or for an empty
// path), 1 otherwise.
QX_EXPORT int OSDeleteDirectoryTree(const CGNString &dir);
// Removes each entry whose name `filter` accepts (as a directory with its
// files, else as a file). Returns 0.
QX_EXPORT int OSRemovePatternFromDirectory(const CGNString &dir, unsigned char (*filter)(CGNString &name));
// Removes the files of `dir` last changed more than `seconds` ago.
QX_EXPORT void OSRemoveOldFilesFromDirectory(const CGNString &dir, long seconds);
// Full paths of the entries of `dir` that match `pattern` ('*', '?').
QX_EXPORT void OSGetFileList(const CGNString &dir, const CGNString &pattern, CGNStringList &list);
// Files (not directories) that match, as names or full paths, and with
// `recurse` those of every subdirectory below.
QX_EXPORT void OSGetFileList(const CGNString &dir, const CGNString &pattern, CGNStringList &list,
                             unsigned char recurse, unsigned char fullPath);

QX_EXPORT CGNString OSGetFileExtension(char *path);
// Cuts `path` at its last '.' and returns the part before it; without a '.'
// the result is empty and `path` stays.
QX_EXPORT CGNString OSGetFileNoExtension(char *path);
QX_EXPORT CGNString OSGetFileFromPath(const CGNString &path);
// A new, empty report file "<temp>/<name>(<qualifier>)[.NNN]", created with
// mode 0600 so no other user can take the name first. 1, or 0.
QX_EXPORT unsigned char OSGetReportTempFileName(const char *name, const char *qualifier, CGNString &path);

#endif

// Opening a named file for reading when it must be a regular file.
//
// The name comes from the caller (an attachment, a menu file, a report), so it
// may name a named pipe, a device or a directory. The file is opened without
// blocking, so that a pipe with no writer or a device cannot hold the call,
// and the opened descriptor (not the name, which can change in between) is
// checked before anything is read.
#pragma once

namespace qxapi {

// A descriptor in blocking mode for a regular file, or -1. With -1,
// *notRegular (when given) says whether the name opened but is not a regular
// file (errno EISDIR for a directory, EINVAL otherwise) or did not open at all
// (errno from open()).
int OpenRegularFile(const char *path, bool *notRegular = nullptr);

}  // namespace qxapi

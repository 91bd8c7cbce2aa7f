/* Compressed blocks: packing bytes into the kit's compressed container and
 * unpacking them again, between memory buffers and open file descriptors.
 *
 * Container layout (little-endian):
 *   0  4  bytes 1F 8C 02 00
 *   4  4  length of the uncompressed data
 *   8  n  raw deflate stream (window 2^15, memory level 8, default strategy)
 *   8+n 4 CRC-32 of the uncompressed data
 *
 * Every function returns 0 or one of the QX_CMP_* codes. A descriptor value
 * of 0 means "no descriptor". Buffers handed out are allocated with malloc
 * and released by the caller with free. Levels 1 to 9 are used as given;
 * every other value means 6. */
#ifndef QX_UTL_COMPRESS_H
#define QX_UTL_COMPRESS_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* The deflate stream ended, but its length differs from the announced one. */
#define QX_CMP_LENGTH_MISMATCH 3005
/* The compressed data is damaged (bad stream, CRC-32 mismatch, more data
 * than announced, data cut short), or compression itself failed. */
#define QX_CMP_DAMAGED 3006
/* Out of memory, or a length too large for the container's 32-bit fields. */
#define QX_CMP_NO_MEMORY 3007
/* A required argument is missing: null out-parameter, null data or
 * descriptor 0. */
#define QX_CMP_MISSING_ARGUMENT 3008
/* Positioning, querying, reading or writing a descriptor failed. */
#define QX_CMP_DESCRIPTOR_FAILED 3009

/* Size in bytes of the container around its deflate stream. */
#define QX_CMP_OVERHEAD 12

/* Compresses from the input's current position to its end (nothing when the
 * input is 0) into the output, written from the output's offset 0. Bytes of
 * the output beyond the block are left as they were. */
QX_EXPORT int cmpcompressfile(unsigned int level, int inputFd, int outputFd);

/* Expands the whole input file (from offset 0) into the output at the
 * output's current position. Input that is not a compressed block is left
 * alone: nothing is written and the result is 0. */
QX_EXPORT int cmpexpandfile(int inputFd, int outputFd);

/* Compresses `length` bytes into a new block. `data` may be null when
 * `length` is 0. On failure *block is null and *blockLength 0. */
QX_EXPORT int cmpcompressbuffer(unsigned int level, const void *data, int length,
                                char **block, int *blockLength);

/* Expands a block into a new buffer followed by a NUL byte. Data that is not
 * a compressed block gives 0 with *data null and *dataLength 0. Once the
 * buffer has been allocated it is handed out also on a failure status. */
QX_EXPORT int cmpexpandbuffer(const void *block, int blockLength, char **data,
                              int *dataLength);

/* Compresses from the input's current position to its end into a new
 * block. */
QX_EXPORT int cmpcompressfiletobuffer(unsigned int level, int inputFd, char **block,
                                      int *blockLength);

/* Expands the whole input file (from offset 0) into a new buffer followed by
 * a NUL byte, as cmpexpandbuffer does. */
QX_EXPORT int cmpexpandfiletobuffer(int inputFd, char **data, int *dataLength);

/* Compresses `length` bytes into the output, written from its offset 0. */
QX_EXPORT int cmpcompressbuffertofile(unsigned int level, const void *data, int length,
                                      int outputFd);

/* Expands a block into the output at the output's current position. */
QX_EXPORT int cmpexpandbuffertofile(const void *block, int blockLength, int outputFd);

QX_EXTERN_C_END

#endif

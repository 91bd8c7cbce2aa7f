/*
 * The kit's ONC RPC runtime, libqxrpc70.so, over libtirpc.
 *
 * Clients, streams and errors are libtirpc's own types (CLIENT, XDR,
 * the creation-error record, enum clnt_stat), so a client's operations table and a
 * stream's x_op and operations table are the standard ones: callers use
 * CLNT_CALL, CLNT_GETERR, CLNT_CONTROL, CLNT_DESTROY and XDR_DESTROY on them.
 *
 * The exported names carry the prefix "qxrpc_" so that they never clash with
 * libtirpc's symbols of the same standard names in one process; the kit binds
 * them by ordinal (given beside each declaration).
 *
 * Runtime instances: every function except the XDR primitives takes the
 * calling thread's current instance first (CurrentRpcInstance()). An instance
 * holds the last client-creation error of the calls made on it. A null
 * instance means "the calling thread's current one", and with none selected a
 * per-thread fallback record holds the error.
 *
 * Behaviour that the kit relies on beyond the standard routines:
 *   - every client this runtime creates never raises SIGPIPE in the calling
 *     process when the peer has closed the connection: the call fails with
 *     RPC_CANTSEND or RPC_CANTRECV instead; its descriptor is close-on-exec;
 *   - qxrpc_xdr_string encodes a null text pointer as the empty string;
 *   - qxrpc_xdr_long and qxrpc_xdr_u_long take 32-bit values (4 bytes on the
 *     wire, no failure for values of a 64-bit long);
 *   - lengths and counts that a peer sends are checked before memory is
 *     reserved for them: decoding never reserves much more than the bytes the
 *     peer really sent, and a count above QXRPC_MAX_DECODED_ELEMENTS or a
 *     size above QXRPC_MAX_DECODED_BYTES fails the decode at once. A failed
 *     decode of a string, byte buffer or array frees what it allocated.
 */
#ifndef QXRPC_QXRPC_H
#define QXRPC_QXRPC_H

#include <rpc/rpc.h>
#include <stddef.h>
#include <stdint.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Decode limits for lengths and counts sent by a peer. */
#define QXRPC_MAX_DECODED_ELEMENTS 0x04000000u /* 64 Mi elements of one array */
#define QXRPC_MAX_DECODED_BYTES 0x40000000u    /* 1 GiB for one string, buffer or array */

/* Value of a maximum that means "no maximum". */
#define QXRPC_NO_MAXIMUM 0xFFFFFFFFu

/* Structure and field selectors of qxrpc_t_alloc and qxrpc_t_free. */
#define QXRPC_T_BIND 1
#define QXRPC_T_ADDR 1

typedef struct QXRpcInstance QXRpcInstance;

/* libtirpc's creation-error record {cf_stat, cf_error}. (Its tag cannot be
 * spelled after <rpc/rpc.h>, which defines rpc_createerr as a macro.) */
typedef __typeof__(*__rpc_createerr()) QXRpcCreateError;
typedef void *(*QXRpcAllocFn)(size_t size);
typedef void (*QXRpcReleaseFn)(void *block);

/* ---- runtime instances ----------------------------------------------- */

/* (355) The calling thread's current instance, or null. An instance that has
 * been destroyed in the meantime is never returned. */
QX_EXPORT QXRpcInstance *CurrentRpcInstance(void);

/* (357) A new instance, or null. `current` is the caller's current instance
 * (unused); `interfaceSize` is the caller's interface level (64) and the
 * eight reserved words are zero. `alloc` and `release` reserve and free the
 * instance's own blocks (the instance and address buffers of qxrpc_t_alloc);
 * both null means malloc and free; one without the other is refused. Memory
 * that decoding allocates always comes from malloc, so that xdr_free and
 * libtirpc's free routines release it. */
QX_EXPORT QXRpcInstance *CreateRpcInstance(QXRpcInstance *current, int32_t interfaceSize,
                                           QXRpcAllocFn alloc, QXRpcReleaseFn release,
                                           intptr_t reserved1, intptr_t reserved2,
                                           intptr_t reserved3, intptr_t reserved4,
                                           intptr_t reserved5, intptr_t reserved6,
                                           intptr_t reserved7, intptr_t reserved8);

/* (356) Makes `instance` (or none, for null) the calling thread's current
 * instance. */
QX_EXPORT void SelectRpcInstance(QXRpcInstance *instance);

/* (353) Frees `instance`. It stops being current in every thread. Null or an
 * instance that is not live is ignored. */
QX_EXPORT void DestroyRpcInstance(QXRpcInstance *instance);

/* ---- clients ---------------------------------------------------------- */

/* (6) A client of `program`/`version` on `host`, reached over "tcp" or "udp"
 * through the host's rpcbind; null with the creation error stored in the
 * instance. */
QX_EXPORT CLIENT *qxrpc_clnt_create(QXRpcInstance *instance, const char *host, uint32_t program,
                                    uint32_t version, const char *nettype);

/* (16) A client on an explicit address (fd -1: a new endpoint of transport
 * `nconf`; 0 for the sizes: defaults). The address bytes are copied. */
QX_EXPORT CLIENT *qxrpc_clnt_tli_create(QXRpcInstance *instance, int fd,
                                        const struct netconfig *nconf, struct netbuf *address,
                                        uint32_t program, uint32_t version, uint32_t sendSize,
                                        uint32_t receiveSize);

/* (260, 258) The transport entry of a network id ("tcp", "udp"), and its
 * release. */
QX_EXPORT struct netconfig *qxrpc_getnetconfigent(QXRpcInstance *instance, const char *netid);
QX_EXPORT void qxrpc_freenetconfigent(QXRpcInstance *instance, struct netconfig *nconf);

/* (301, 307) qxrpc_t_alloc(instance, -1, QXRPC_T_BIND, QXRPC_T_ADDR) gives a
 * struct t_bind whose address buffer holds any socket address (maxlen set,
 * len 0); qxrpc_t_free(instance, block, QXRPC_T_BIND) frees it and returns
 * 0 (-1 for other structure types). */
QX_EXPORT void *qxrpc_t_alloc(QXRpcInstance *instance, int fd, int structType, int fields);
QX_EXPORT int qxrpc_t_free(QXRpcInstance *instance, void *block, int structType);

/* (33) The last client-creation error of the instance, status first. */
QX_EXPORT QXRpcCreateError *qxrpc_rpc_createerr(QXRpcInstance *instance);

/* (13) The text of the instance's last creation error,
 * "<prefix>: RPC: <status>" (with " - <reason>" for system and rpcbind
 * failures). The text lives in a buffer of the calling thread that the next
 * text replaces. */
QX_EXPORT char *qxrpc_clnt_spcreateerror(QXRpcInstance *instance, const char *prefix);

/* (15) The text of the client's last call error,
 * "<prefix>: RPC: <status>[; <detail>]", in the same per-thread buffer. */
QX_EXPORT char *qxrpc_clnt_sperror(QXRpcInstance *instance, CLIENT *client, const char *prefix);

/* ---- streams ---------------------------------------------------------- */

/* (111) A memory stream over `size` bytes at `buffer`. */
QX_EXPORT void qxrpc_xdrmem_create(QXRpcInstance *instance, XDR *stream, char *buffer,
                                   uint32_t size, enum xdr_op op);

/* (99) The encoded size of `record` in bytes; 0 when it cannot be encoded. */
QX_EXPORT uint32_t qxrpc_xdr_sizeof(QXRpcInstance *instance, xdrproc_t routine, void *record);

/* (86) Frees what `routine` decoded into `record`, not the record itself. */
QX_EXPORT void qxrpc_xdr_free(QXRpcInstance *instance, xdrproc_t routine, void *record);

/* ---- XDR primitives (1 on success, 0 on failure) ------------------------ */

QX_EXPORT bool_t qxrpc_xdr_int(XDR *stream, int32_t *value);                     /* (88) */
QX_EXPORT bool_t qxrpc_xdr_u_int(XDR *stream, uint32_t *value);                  /* (103) */
QX_EXPORT bool_t qxrpc_xdr_long(XDR *stream, int32_t *value);                    /* (89) */
QX_EXPORT bool_t qxrpc_xdr_u_long(XDR *stream, uint32_t *value);                 /* (104) */
QX_EXPORT bool_t qxrpc_xdr_u_char(XDR *stream, unsigned char *value);            /* (101) */
QX_EXPORT bool_t qxrpc_xdr_char(XDR *stream, char *value);                       /* (81) */
QX_EXPORT bool_t qxrpc_xdr_double(XDR *stream, double *value);                   /* (83) */
/* (100) A null *text encodes as "". Decoding into a null *text allocates. */
QX_EXPORT bool_t qxrpc_xdr_string(XDR *stream, char **text, uint32_t maximum);
/* (78) Counted bytes; decoding into a null *bytes allocates (nothing for 0). */
QX_EXPORT bool_t qxrpc_xdr_bytes(XDR *stream, char **bytes, uint32_t *count, uint32_t maximum);
/* (91) Fixed-size opaque bytes, padded to a multiple of 4 on the wire. */
QX_EXPORT bool_t qxrpc_xdr_opaque(XDR *stream, char *buffer, uint32_t count);
/* (75) Counted array of elements of `elementSize` bytes coded by `element`;
 * decoding into a null *array allocates (nothing for 0). */
QX_EXPORT bool_t qxrpc_xdr_array(XDR *stream, char **array, uint32_t *count, uint32_t maximum,
                                 uint32_t elementSize, xdrproc_t element);
/* (108) Fixed-size array, no count on the wire. */
QX_EXPORT bool_t qxrpc_xdr_vector(XDR *stream, char *array, uint32_t count, uint32_t elementSize,
                                  xdrproc_t element);
/* (93) Optional record: a boolean, then the record. Decoding allocates a
 * zeroed record of `size` bytes. */
QX_EXPORT bool_t qxrpc_xdr_pointer(XDR *stream, char **record, uint32_t size, xdrproc_t routine);

QX_EXTERN_C_END

#endif /* QXRPC_QXRPC_H */

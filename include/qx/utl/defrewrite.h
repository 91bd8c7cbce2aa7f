/*
 * Rewriting a workflow definition file for import on another server: every
 * reference to the exporting server (field assignments, pushed fields,
 * qualifications, commands, macro texts, menus, distributed mappings, direct
 * SQL, table fields) is replaced by the marker "@", which names the current
 * server.
 *
 * Lines ending in CR LF are read as ending in LF; lines are written with LF.
 * The definition file is rewritten only when something was replaced.
 */
#ifndef QX_UTL_DEFREWRITE_H
#define QX_UTL_DEFREWRITE_H

#include <stdio.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Reads definition (open for update, at its start) line by line, writes the
 * rewritten lines to scratch (open for writing and reading) and, when
 * something was replaced, copies them back over definition and cuts it
 * there. path is not used. True when the run finished (also when nothing
 * was found); false for an absent argument, memory exhaustion, a set-field
 * or push-field continuation without a backslash, or a read or write error. */
QX_EXPORT int defrenameserver(FILE *definition, FILE *scratch, const char *path, const char *server);

/* Runs defrenameserver on the file at path with a private scratch file in
 * the temporary directory. False for an absent argument or a file that
 * cannot be opened or created; else the result of defrenameserver. */
QX_EXPORT int defrenameserverfile(const char *path, const char *server);

QX_EXTERN_C_END

#endif

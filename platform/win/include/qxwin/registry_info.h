/*
 * Facts about a registry key: its numbers of sub-keys and values and the
 * longest names and data. Keys of the store carry no class text (its length
 * is 0) and no security descriptor or write time (both 0).
 */
#ifndef QXWIN_REGISTRY_INFO_H
#define QXWIN_REGISTRY_INFO_H

#include "qxwin/files.h"
#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lengths of names in characters (UTF-16 units for W) without terminator;
 * data sizes in bytes. Every out-parameter may be NULL. */
QXWIN_API LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD cls_size, LPDWORD reserved, LPDWORD sub_keys,
                                   LPDWORD max_sub_key, LPDWORD max_class, LPDWORD values, LPDWORD max_value_name,
                                   LPDWORD max_value_data, LPDWORD security, FILETIME *last_write);
QXWIN_API LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR cls, LPDWORD cls_size, LPDWORD reserved, LPDWORD sub_keys,
                                   LPDWORD max_sub_key, LPDWORD max_class, LPDWORD values, LPDWORD max_value_name,
                                   LPDWORD max_value_data, LPDWORD security, FILETIME *last_write);

#ifdef __cplusplus
}
#endif

#endif

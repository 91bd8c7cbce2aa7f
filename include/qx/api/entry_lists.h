/* Searching the entries of a form: lists of matching entries, their field
 * values, entry blocks, statistics, and several entries fetched by id. */
#ifndef QX_API_ENTRY_LISTS_H
#define QX_API_ENTRY_LISTS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* The entries of `form` that match `qualifier` (null: all), with their short
 * descriptions, sorted by `sortList`, from the `firstRetrieve`-th on and at
 * most `maxRetrieve` of them (0: no limit). The result arrives in chunks that
 * are joined into `entryList` (free with FreeQXEntryListList). The number of
 * all matches goes to `numMatches` when given. */
QX_EXPORT int32_t QXGetListEntry(QXControlStruct *control, const char *form,
                                 QXQualifierStruct *qualifier,
                                 QXEntryListFieldList *entryListFields, QXSortList *sortList,
                                 uint32_t firstRetrieve, uint32_t maxRetrieve,
                                 QXBoolean useLocale, QXEntryListList *entryList,
                                 uint32_t *numMatches, QXStatusList *status);

/* The matching entries as compressed entry blocks (open one with
 * QXGetEntryBlock); `blockSize` is passed to the server. */
QX_EXPORT int32_t QXGetListEntryBlocks(QXControlStruct *control, const char *form,
                                       QXQualifierStruct *qualifier,
                                       QXEntryListFieldList *entryListFields,
                                       QXSortList *sortList, uint32_t blockSize,
                                       uint32_t firstRetrieve, uint32_t maxRetrieve,
                                       QXBoolean useLocale, QXEntryBlockList *blocks,
                                       uint32_t *numReturned, uint32_t *numMatches,
                                       QXStatusList *status);

/* Opens block `blockIndex` of `blocks` into `entries` (free with
 * FreeQXEntryListFieldValueList). Works locally. */
QX_EXPORT int32_t QXGetEntryBlock(QXEntryBlockList *blocks, uint32_t blockIndex,
                                  QXEntryListFieldValueList *entries, QXStatusList *status);

/* `statistic` (1 count, 2 sum, 3 average, 4 minimum, 5 maximum) of `target`
 * over the matching entries, grouped by the fields of `groupBy`. */
QX_EXPORT int32_t QXGetEntryStatistics(QXControlStruct *control, const char *form,
                                       QXQualifierStruct *qualifier,
                                       QXFieldValueOrArithStruct *target, uint32_t statistic,
                                       QXInternalIdList *groupBy,
                                       QXStatisticsResultList *results, QXStatusList *status);

/* The matching entries with the values of the fields of `entryListFields`
 * (null or empty: the entry ids alone) into `entries` (free with
 * FreeQXEntryListFieldValueList). */
QX_EXPORT int32_t QXGetListEntryWithFields(QXControlStruct *control, const char *form,
                                           QXQualifierStruct *qualifier,
                                           QXEntryListFieldList *entryListFields,
                                           QXSortList *sortList, uint32_t firstRetrieve,
                                           uint32_t maxRetrieve, QXBoolean useLocale,
                                           QXEntryListFieldValueList *entries,
                                           uint32_t *numMatches, QXStatusList *status);

/* For each id of `entryIds`, whether the entry of `form` exists (into
 * `exists`, required), and, when `fieldValues` is given, the values of the
 * fields `fieldIds` (null: every field) as one list per id. */
QX_EXPORT int32_t QXGetMultipleEntries(QXControlStruct *control, const char *form,
                                       QXEntryIdListList *entryIds, QXInternalIdList *fieldIds,
                                       QXBooleanList *exists, QXFieldValueListList *fieldValues,
                                       QXStatusList *status);

QX_EXTERN_C_END

#endif

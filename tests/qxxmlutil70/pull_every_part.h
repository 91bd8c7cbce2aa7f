// Pulls an entry document through the Pull export of one of the nine entry
// operations, with every out-parameter asked for and released again. Used by
// the entry-document tests and the fuzz target.
#ifndef QX_TESTS_QXXMLUTIL70_PULL_EVERY_PART_H
#define QX_TESTS_QXXMLUTIL70_PULL_EVERY_PART_H

#include <cstddef>
#include <cstring>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "records/record_owner.h"

namespace xmltest {

// The operations, in the order of their index.
inline const char *const kPullOperations[] = {"GetEntry",     "CreateEntry",  "SetEntry",
                                              "DeleteEntry",  "MergeEntry",   "GetEntryBlob",
                                              "GetListEntry", "GetListEntryWithFields",
                                              "GetMultipleEntries"};
constexpr size_t kPullOperationCount = sizeof kPullOperations / sizeof kPullOperations[0];

// The index of an operation's name, or kPullOperationCount.
inline size_t PullOperationIndex(const char *name) {
  size_t i = 0;
  while (i < kPullOperationCount && std::strcmp(kPullOperations[i], name) != 0) ++i;
  return i;
}

// Pulls `in` as operation `op` (an index below kPullOperationCount); returns
// the export's code, -1 for an index beyond the operations.
inline int PullEveryPart(size_t op, QXXMLInputDoc *in, QXStatusList *s) {
  using qx::rec::Owner;
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0, option = 0, mergeType = 0;
  QXTimestamp time = 0;
  QXEntryId newId;
  QXInternalId fieldId = 0;
  uint32_t first = 0, max = 0, matches = 0;
  Owner<QXEntryIdList> ids;
  Owner<QXInternalIdList> fieldIds;
  Owner<QXFieldValueList> values;
  Owner<QXLocStruct> location;
  Owner<QXQualifierStruct> qualifier;
  Owner<QXEntryListFieldList> listFields;
  Owner<QXSortList> sorts;
  Owner<QXEntryListList> entries;
  Owner<QXEntryListFieldValueList> rows;
  Owner<QXEntryIdListList> idLists;
  Owner<QXFieldValueListList> valueLists;
  switch (op) {
    case 0: return PullGetEntryFromXML(in, form, ids.get(), fieldIds.get(), values.get(), &version, s);
    case 1: return PullCreateEntryFromXML(in, form, values.get(), newId, &version, s);
    case 2: return PullSetEntryFromXML(in, form, ids.get(), values.get(), &time, &option, &version, s);
    case 3: return PullDeleteEntryFromXML(in, form, ids.get(), &option, &version, s);
    case 4: return PullMergeEntryFromXML(in, form, values.get(), &mergeType, newId, &version, s);
    case 5: return PullGetEntryBlobFromXML(in, form, ids.get(), &fieldId, location.get(), &version, s);
    case 6:
      return PullGetListEntryFromXML(in, form, qualifier.get(), listFields.get(), sorts.get(), &first, &max,
                                     entries.get(), &matches, &version, s);
    case 7:
      return PullGetListEntryWithFieldsFromXML(in, form, qualifier.get(), listFields.get(), sorts.get(), &first,
                                               &max, rows.get(), &matches, &version, s);
    case 8:
      return PullGetMultipleEntriesFromXML(in, form, idLists.get(), fieldIds.get(), valueLists.get(), &version, s);
    default: return -1;
  }
}

}  // namespace xmltest

#endif

// libFuzzer target: outside bytes as an entry document, read by the Pull
// export of each of the nine operations with every out-parameter asked for.
// The first byte picks the operation; the rest is the document. Everything
// read is released again, so leaks show.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "records/record_owner.h"

namespace {

template <class T>
using Owned = qx::rec::Owner<T>;

void PullOne(uint8_t pick, QXXMLInputDoc *in) {
  char form[QX_MAX_NAME_SIZE];
  int32_t version = 0, option = 0, mergeType = 0;
  QXTimestamp time = 0;
  QXEntryId newId;
  QXInternalId fieldId = 0;
  uint32_t first = 0, max = 0, matches = 0;
  Owned<QXEntryIdList> ids;
  Owned<QXInternalIdList> fieldIds;
  Owned<QXFieldValueList> values;
  Owned<QXLocStruct> location;
  Owned<QXQualifierStruct> qualifier;
  Owned<QXEntryListFieldList> listFields;
  Owned<QXSortList> sorts;
  Owned<QXEntryListList> entries;
  Owned<QXEntryListFieldValueList> rows;
  Owned<QXEntryIdListList> idLists;
  Owned<QXFieldValueListList> valueLists;
  QXStatusList statusList{0, nullptr};
  QXStatusList *status = &statusList;
  switch (pick % 9) {
    case 0: PullGetEntryFromXML(in, form, ids.get(), fieldIds.get(), values.get(), &version, status); break;
    case 1: PullCreateEntryFromXML(in, form, values.get(), newId, &version, status); break;
    case 2:
      PullSetEntryFromXML(in, form, ids.get(), values.get(), &time, &option, &version, status);
      break;
    case 3: PullDeleteEntryFromXML(in, form, ids.get(), &option, &version, status); break;
    case 4: PullMergeEntryFromXML(in, form, values.get(), &mergeType, newId, &version, status); break;
    case 5: PullGetEntryBlobFromXML(in, form, ids.get(), &fieldId, location.get(), &version, status); break;
    case 6:
      PullGetListEntryFromXML(in, form, qualifier.get(), listFields.get(), sorts.get(), &first, &max, entries.get(),
                              &matches, &version, status);
      break;
    case 7:
      PullGetListEntryWithFieldsFromXML(in, form, qualifier.get(), listFields.get(), sorts.get(), &first, &max,
                                        rows.get(), &matches, &version, status);
      break;
    default:
      PullGetMultipleEntriesFromXML(in, form, idLists.get(), fieldIds.get(), valueLists.get(), &version,
                                    status);
      break;
  }
  FreeQXStatusList(status, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = [] {
    InitXMLParser(nullptr);
    return true;
  }();
  (void)started;
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  QXXMLInputDoc in{QX_XML_INPUT_TEXT, &text[0]};
  PullOne(data[0], &in);
  return 0;
}

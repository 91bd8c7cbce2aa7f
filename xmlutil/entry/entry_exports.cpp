// The eighteen Push and Pull exports: each lays its arguments into the slots
// of its operation's table (by-value arguments through locals) and hands
// them to the engine.
#include "entry/entry_operations.h"

using qx::xml::OperationId;
using qx::xml::PullEntryDoc;
using qx::xml::PushEntryDoc;

namespace {

// Slot addresses of the caller's records; the engine casts them back.
template <class... T>
struct SlotArray {
  // When the pack is empty the array still gets one element, because a zero-length array is not
  // valid C++. Otherwise there is exactly one slot per argument, in argument order.
  void *slots[sizeof...(T) ? sizeof...(T) : 1];
  // Going through static_cast to const void* and then const_cast lets const push records and
  // writable pull records share the same void* slots. The engine casts each slot back to the type
  // its table row expects, so the argument order here fixes the slot numbers the rows use.
  explicit SlotArray(T *...args) : slots{const_cast<void *>(static_cast<const void *>(args))...} {}
};
// The returned object is a temporary. Its slots array stays alive only until the end of the full
// expression containing the PushEntryDoc or PullEntryDoc call, so the engine must not keep the
// pointer after it returns.
template <class... T>
SlotArray<T...> Slots(T *...args) {
  return SlotArray<T...>(args...);
}

}  // namespace

extern "C" {

// The unnamed void* parameter is accepted and ignored. The GetEntry table reads slot 0 as the
// entry id, slot 1 as the field ids and slot 2 as the values; the reply row combines slots 0 and 2
// into one entry element.
int PushGetEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form, const QXEntryIdList *entryId,
                      const QXInternalIdList *fieldIds, const QXFieldValueList *values, void *,
                      const QXStatusList *replyStatus, QXStatusList *status) {
  // The reply status list goes into the context used by the statusList row; status only receives
  // this call's own errors.
  return PushEntryDoc(qx::xml::kGetEntryOp, doc, header, form, Slots(entryId, fieldIds, values).slots, replyStatus,
                      status);
}

// The form and version come from the root element's attributes. The record pointers are filled by
// the rows that read slots 0 to 2.
int PullGetEntryFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId, QXInternalIdList *fieldIds,
                        QXFieldValueList *values, int32_t *version, QXStatusList *status) {
  // With passResult false, any engine result below QX_RETURN_ERROR is returned as 0.
  return PullEntryDoc(qx::xml::kGetEntryOp, input, form, version, Slots(entryId, fieldIds, values).slots, status,
                      false);
}

// newEntryId is a plain char pointer and is put directly into slot 1. The writer copies at most
// QX_MAX_ENTRYID_SIZE - 1 bytes of it and writes an empty element when it is null.
int PushCreateEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form, const QXFieldValueList *values,
                         const char *newEntryId, void *, const QXStatusList *replyStatus, QXStatusList *status) {
  return PushEntryDoc(qx::xml::kCreateEntryOp, doc, header, form, Slots(values, newEntryId).slots, replyStatus,
                      status);
}

// On reading, slot 1 receives QX_MAX_ENTRYID_SIZE bytes of the first id part, so newEntryId must
// have room for that many bytes.
int PullCreateEntryFromXML(const QXXMLInputDoc *input, char *form, QXFieldValueList *values, char *newEntryId,
                           int32_t *version, QXStatusList *status) {
  return PullEntryDoc(qx::xml::kCreateEntryOp, input, form, version, Slots(values, newEntryId).slots, status, false);
}

// getTime and option are passed by value. Their slots hold the addresses of these parameters,
// which stay valid until PushEntryDoc returns.
int PushSetEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form, const QXEntryIdList *entryId,
                      const QXFieldValueList *values, QXTimestamp getTime, int32_t option, void *,
                      const QXStatusList *replyStatus, QXStatusList *status) {
  return PushEntryDoc(qx::xml::kSetEntryOp, doc, header, form, Slots(entryId, values, &getTime, &option).slots,
                      replyStatus, status);
}

// Slot 2 and slot 3 are both written by one reader. When the elements are missing, both are set to
// 0 before the error is reported.
int PullSetEntryFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId, QXFieldValueList *values,
                        QXTimestamp *getTime, int32_t *option, int32_t *version, QXStatusList *status) {
  // This is the only pull that passes true. Its engine result is returned unchanged, including any
  // value below QX_RETURN_ERROR.
  return PullEntryDoc(qx::xml::kSetEntryOp, input, form, version, Slots(entryId, values, getTime, option).slots,
                      status, true);
}

// The delete option goes into slot 1, but the DeleteEntry table has no row that uses slot 1, so no
// option appears in the document.
int PushDeleteEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form, const QXEntryIdList *entryId,
                         int32_t option, void *, const QXStatusList *replyStatus, QXStatusList *status) {
  return PushEntryDoc(qx::xml::kDeleteEntryOp, doc, header, form, Slots(entryId, &option).slots, replyStatus, status);
}

// No row of the DeleteEntry table reads slot 1, so *option keeps whatever value the caller left in
// it.
int PullDeleteEntryFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId, int32_t *option,
                           int32_t *version, QXStatusList *status) {
  return PullEntryDoc(qx::xml::kDeleteEntryOp, input, form, version, Slots(entryId, option).slots, status, false);
}

// The merge type is written as a mergeType attribute on the request element, from the address of
// this parameter.
int PushMergeEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form, const QXFieldValueList *values,
                        int32_t mergeType, const char *newEntryId, void *, const QXStatusList *replyStatus,
                        QXStatusList *status) {
  return PushEntryDoc(qx::xml::kMergeEntryOp, doc, header, form, Slots(values, &mergeType, newEntryId).slots,
                      replyStatus, status);
}

// The merge type is looked for on the root first and then on the request element. When neither has
// it, *mergeType is left unchanged.
int PullMergeEntryFromXML(const QXXMLInputDoc *input, char *form, QXFieldValueList *values, int32_t *mergeType,
                          char *newEntryId, int32_t *version, QXStatusList *status) {
  return PullEntryDoc(qx::xml::kMergeEntryOp, input, form, version, Slots(values, mergeType, newEntryId).slots,
                      status, false);
}

// fieldId is passed by value and its address fills slot 1. It is written twice, as a fieldId
// attribute on both the request element and the reply element.
int PushGetEntryBlobToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form, const QXEntryIdList *entryId,
                          QXInternalId fieldId, const QXLocStruct *location, void *, const QXStatusList *replyStatus,
                          QXStatusList *status) {
  // location is optional: a null slot 2 writes no attachValue element at all.
  return PushEntryDoc(qx::xml::kGetEntryBlobOp, doc, header, form, Slots(entryId, &fieldId, location).slots,
                      replyStatus, status);
}

int PullGetEntryBlobFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdList *entryId, QXInternalId *fieldId,
                            QXLocStruct *location, int32_t *version, QXStatusList *status) {
  return PullEntryDoc(qx::xml::kGetEntryBlobOp, input, form, version, Slots(entryId, fieldId, location).slots,
                      status, false);
}

// The three by-value counts fill slots 3, 4 and 6 through their parameter addresses. Slot 5 holds
// the entries that carry field values.
int PushGetListEntryWithFieldsToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                    const QXQualifierStruct *qualifier, const QXEntryListFieldList *entryListFields,
                                    const QXSortList *sortList, uint32_t firstRetrieve, uint32_t maxRetrieve,
                                    const QXEntryListFieldValueList *entries, uint32_t numMatches, void *,
                                    const QXStatusList *replyStatus, QXStatusList *status) {
  // Slot order must match the list rows shared with GetListEntry: 0 qualifier, 1 fields, 2 sort
  // list, 3 first, 4 maximum, 5 entries, 6 matches.
  return PushEntryDoc(
      qx::xml::kGetListEntryWithFieldsOp, doc, header, form,
      Slots(qualifier, entryListFields, sortList, &firstRetrieve, &maxRetrieve, entries, &numMatches).slots,
      replyStatus, status);
}

// A single reader fills slots 3, 4 and 6 together from the request and reply elements.
int PullGetListEntryWithFieldsFromXML(const QXXMLInputDoc *input, char *form, QXQualifierStruct *qualifier,
                                      QXEntryListFieldList *entryListFields, QXSortList *sortList,
                                      uint32_t *firstRetrieve, uint32_t *maxRetrieve,
                                      QXEntryListFieldValueList *entries, uint32_t *numMatches, int32_t *version,
                                      QXStatusList *status) {
  // If the entry rows cannot be read, a warning is recorded and the read ends with
  // QX_RETURN_ERROR. Because that is not below the error level, it is returned rather than turned
  // into 0.
  return PullEntryDoc(
      qx::xml::kGetListEntryWithFieldsOp, input, form, version,
      Slots(qualifier, entryListFields, sortList, firstRetrieve, maxRetrieve, entries, numMatches).slots, status,
      false);
}

// Only those entries whose existence flag is set are written. The loop stops at the shortest of
// the flag, id and value lists.
int PushGetMultipleEntriesToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                                const QXEntryIdListList *entryIds, const QXInternalIdList *fieldIds,
                                const QXBooleanList *existence, const QXFieldValueListList *values, void *,
                                const QXStatusList *replyStatus, QXStatusList *status) {
  // An entry is written for each set existence flag only when the flags, ids and values are all
  // given.
  return PushEntryDoc(qx::xml::kGetMultipleEntriesOp, doc, header, form,
                      Slots(entryIds, fieldIds, existence, values).slots, replyStatus, status);
}

// This call takes no existence flags. The reply row reads values from slot 3 and never touches
// slot 2.
int PullGetMultipleEntriesFromXML(const QXXMLInputDoc *input, char *form, QXEntryIdListList *entryIds,
                                  QXInternalIdList *fieldIds, QXFieldValueListList *values, int32_t *version,
                                  QXStatusList *status) {
  // The null pointer keeps slot 2 in place, so that values still lands at index 3 where the
  // GetMultipleEntries table expects it.
  QXBooleanList *noExistence = nullptr;
  return PullEntryDoc(qx::xml::kGetMultipleEntriesOp, input, form, version,
                      Slots(entryIds, fieldIds, noExistence, values).slots, status, false);
}

// This has the same slot layout as GetListEntryWithFields, but slot 5 holds a plain entry list.
int PushGetListEntryToXML(QXXMLOutputDoc *doc, unsigned char header, const char *form,
                          const QXQualifierStruct *qualifier, const QXEntryListFieldList *entryListFields,
                          const QXSortList *sortList, uint32_t firstRetrieve, uint32_t maxRetrieve,
                          const QXEntryListList *entries, uint32_t numMatches, void *, const QXStatusList *replyStatus,
                          QXStatusList *status) {
  // GetListEntry does not write a closing line break after the reply element, unlike most other
  // operations.
  return PushEntryDoc(
      qx::xml::kGetListEntryOp, doc, header, form,
      Slots(qualifier, entryListFields, sortList, &firstRetrieve, &maxRetrieve, entries, &numMatches).slots,
      replyStatus, status);
}

// In the pull form, slot 5 receives the entry list read from the entryList element.
int PullGetListEntryFromXML(const QXXMLInputDoc *input, char *form, QXQualifierStruct *qualifier,
                            QXEntryListFieldList *entryListFields, QXSortList *sortList, uint32_t *firstRetrieve,
                            uint32_t *maxRetrieve, QXEntryListList *entries, uint32_t *numMatches, int32_t *version,
                            QXStatusList *status) {
  // A failure to build the entry list ends the read with a warning and QX_RETURN_ERROR, leaving
  // the remaining rows unread.
  return PullEntryDoc(
      qx::xml::kGetListEntryOp, input, form, version,
      Slots(qualifier, entryListFields, sortList, firstRetrieve, maxRetrieve, entries, numMatches).slots, status,
      false);
}

}  // extern "C"

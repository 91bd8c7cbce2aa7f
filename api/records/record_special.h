// The members of the record family whose release or copy follows rules of
// their own: qualifier trees (walked without recursion), status entries,
// attachment locations and character menus.
#ifndef QX_API_RECORDS_RECORD_SPECIAL_H
#define QX_API_RECORDS_RECORD_SPECIAL_H

namespace qx::rec {

void clearQualifierTree(void *qualifier);
int copyQualifierTree(void *destination, const void *source);
int copyStatusEntry(void *destination, const void *source);
int copyAttachmentLocation(void *destination, const void *source);
int copyMenuItem(void *destination, const void *source);
int copyMenu(void *destination, const void *source);

}  // namespace qx::rec

#endif  // QX_API_RECORDS_RECORD_SPECIAL_H

// Attachment values on their way to and from the server: packed into
// compressed blocks in an outgoing copy of the caller's field values, and
// unpacked in the field values a reply hands back.
#ifndef QX_API_OPS_ENTRY_ATTACHMENTS_H
#define QX_API_OPS_ENTRY_ATTACHMENTS_H

#include <cstdint>
#include <vector>

#include "qx/qxrecords.h"
#include "qx/qxstatus.h"

constexpr int32_t kMsgExpandFailed = 160;
constexpr int32_t kMsgAttachReadFailed = 295;
constexpr int32_t kMsgAttachFileMissing = 342;
constexpr int32_t kMsgWriteFailed = 301;
constexpr int32_t kMsgBadLocationType = 8700;
constexpr int32_t kMsgNegativeAttachSize = 8703;

// The field values as they are sent: the caller's items with every
// attachment replaced by a loaded copy. The caller's list is never changed;
// the copy owns only the attachment records and buffers it made.
class OutgoingValues {
 public:
  OutgoingValues() = default;
  OutgoingValues(const OutgoingValues &) = delete;
  OutgoingValues &operator=(const OutgoingValues &) = delete;
  ~OutgoingValues() { Clear(); }
  // 0, or the result of the ERROR appended for the first attachment that
  // could not be loaded.
  int32_t Load(const QXFieldValueList *values, QXStatusList *status);
  QXFieldValueList List();
  void Clear();

 private:
  std::vector<QXFieldValueStruct> items_;
  std::vector<QXAttachStruct *> made_;
};

// Loads one attachment into `target` (location type 2 with a compressed
// block, or raw bytes when compression fails; type 0 when there is no
// data). 0, or the result of the ERROR appended.
int32_t LoadAttachment(const QXAttachStruct &source, QXAttachStruct *target,
                       QXStatusList *status);

// Expands every returned attachment buffer that holds a compressed block.
// A buffer without the container's magic is left as it came. 0, or the
// result of the ERROR 160 appended for a block that does not expand.
int32_t ExpandAttachments(QXFieldValueList *values, QXStatusList *status);

#endif

// Attachment values on their way to and from the server: packed into
// compressed blocks in an outgoing copy of the caller's field values, and
// unpacked in the field values a reply hands back.
#ifndef QX_API_OPS_ENTRY_ATTACHMENTS_H
#define QX_API_OPS_ENTRY_ATTACHMENTS_H

#include <cstdint>

#include "qx/qxrecords.h"
#include "qx/qxstatus.h"
#include "qx/api/session.h"

constexpr int32_t kMsgExpandFailed = 160;
constexpr int32_t kMsgAttachReadFailed = 295;
constexpr int32_t kMsgAttachFileMissing = 342;
constexpr int32_t kMsgWriteFailed = 301;
constexpr int32_t kMsgBadLocationType = 8700;
constexpr int32_t kMsgNegativeAttachSize = 8703;

// The field values of a request as they go out. `copy` is a deep copy of
// the caller's list (each value converted with ConvertValueStruct) with every
// attachment loaded into it; `enciphered` is the list that carries the
// password fields (102, 123) as the server expects them, made only when the
// copy holds one. The caller's list is never changed. Both lists are freed
// by FreeOutgoingFieldValues (the destructor calls it too).
struct OutgoingFieldValues {
  QXFieldValueList copy{};
  QXFieldValueList enciphered{};
  // No item of the copy owns memory: releasing it frees the array alone.
  bool copyOwnsNothing = false;

  OutgoingFieldValues() = default;
  OutgoingFieldValues(const OutgoingFieldValues &) = delete;
  OutgoingFieldValues &operator=(const OutgoingFieldValues &) = delete;
  ~OutgoingFieldValues();
  // The list the request carries.
  QXFieldValueList Sent() const { return enciphered.items != nullptr ? enciphered : copy; }
};

// Prepares the field values of a set, create, merge or service request:
// copies them, loads their attachments and enciphers their password fields.
// Needs the session bound to `control` (its connection decides how passwords
// go out). 0, or 2 with its ERROR appended: 154 when the copy's array cannot
// be made, the converter's code (300, 233, 310) for a value, the
// attachment's error, or the password field's. After a failure `out` holds
// nothing.
int32_t PrepareOutgoingFieldValues(const QXFieldValueList *values, QXControlStruct *control,
                                   QXStatusList *status, OutgoingFieldValues *out);
void FreeOutgoingFieldValues(OutgoingFieldValues *out);

// Loads every attachment of the caller's `values` into the matching item of
// `copy` (a converted copy of the same length). 0, or the result of the
// first ERROR appended.
int32_t LoadAttachments(const QXFieldValueList *values, QXFieldValueList *copy,
                        QXStatusList *status);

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

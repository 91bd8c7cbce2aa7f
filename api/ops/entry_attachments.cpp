// Packing attachments for sending and unpacking the ones a reply returns.
#include "ops/entry_attachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "compat/record_converters.h"
#include "ops/regular_file.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"
#include "records/record_desc.h"
#include "records/record_heap.h"
#include "session/password_fields.h"

namespace {

// Prepares attachments for sending and unpacks the ones a reply returns.
// PrepareOutgoingFieldValues copies a caller's field values, converting those that own memory. It
// then replaces each attachment's file or caller buffer with a compressed (or raw) in-memory block
// through LoadAttachments and LoadAttachment, and finally enciphers password fields into a second
// list. FreeOutgoingFieldValues, also run by the destructor, releases both lists.
// ExpandAttachments works the other way, decompressing reply attachment buffers in place.
constexpr unsigned int kDefaultLevel = 0;  // the container's default (6)

// Appends an error entry with the given number and text to the status list, and returns
// AppendStatus's result as the call's code.
int32_t Fail(QXStatusList *status, int32_t number, const char *text = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, text));
}

// Marks the target as having no data: location type 0, both sizes zero and a null buffer.
void SetNone(QXAttachStruct *target) {
  target->originalSize = 0;
  target->compressedSize = 0;
  target->location.locationType = 0;
  target->location.u.buf.bufferSize = 0;
  target->location.u.buf.buffer = nullptr;
}

// Hands `block` (or, when it is null, a raw copy of `data`) to the target.
int32_t SetBuffer(QXAttachStruct *target, const void *data, int32_t length, char *block,
                  int blockLength, QXStatusList *status) {
  // Type 2 means the bytes are held in memory. originalSize keeps the uncompressed length and
  // compressedSize the block's length. With a raw copy both are equal, e.g. 10 bytes give a
  // 10-byte block and compressedSize 10. The target takes ownership of the block.
  target->location.locationType = 2;
  target->originalSize = length;
  if (block == nullptr) {
    // An empty attachment still gets its own (one-byte) block, so a null
    // buffer never stands for "no memory".
    block = static_cast<char *>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (block == nullptr) return Fail(status, 154);
    if (length > 0 && data != nullptr) std::memcpy(block, data, static_cast<size_t>(length));
    blockLength = length;
  }
  target->compressedSize = blockLength;
  target->location.u.buf.bufferSize = static_cast<uint32_t>(blockLength);
  target->location.u.buf.buffer = reinterpret_cast<unsigned char *>(block);
  return 0;
}

int32_t PackBytes(QXAttachStruct *target, const void *data, int32_t length,
                  QXStatusList *status) {
  char *block = nullptr;
  int blockLength = 0;
  // A failed compression is not an error: the partial block is dropped and SetBuffer stores the
  // raw bytes instead, so only an allocation failure can fail this call.
  if (cmpcompressbuffer(kDefaultLevel, data, length, &block, &blockLength) != 0) {
    std::free(block);
    block = nullptr;
  }
  return SetBuffer(target, data, length, block, blockLength, status);
}

// Reads up to `wanted` bytes from the start of the file.
int32_t ReadHead(int fd, int64_t wanted, QXAttachStruct *target, QXStatusList *status) {
  // Callers pass a positive size here. pread reads at offset `got`, so each pass continues where
  // the last one stopped. End of file or an error ends the loop early, and whatever was read is
  // packed. Reading nothing at all is reported as a read failure.
  char *raw = static_cast<char *>(std::malloc(static_cast<size_t>(wanted)));
  if (raw == nullptr) return Fail(status, 154);
  int64_t got = 0;
  while (got < wanted) {
    ssize_t n = pread(fd, raw + got, static_cast<size_t>(wanted - got), got);
    if (n <= 0) break;
    got += n;
  }
  int32_t result = got == 0 ? Fail(status, kMsgAttachReadFailed)
                            : PackBytes(target, raw, static_cast<int32_t>(got), status);
  std::free(raw);
  return result;
}

// Sizes are int32_t, so a file above INT32_MAX is refused. An originalSize of 0, or one at least
// the file's size, sends the whole file, compressed straight from the descriptor. A smaller one
// sends only that many leading bytes, e.g. 100 of a 1000-byte file.
int32_t LoadFile(const QXAttachStruct &source, QXAttachStruct *target, QXStatusList *status) {
  const char *name = source.location.u.fileName;
  // Only a regular file is read: a named pipe or a device never holds the call.
  bool notRegular = false;
  // notRegular decides the message: a path that exists but is not a regular file gets the
  // read-failed number, and anything else gets file-missing.
  int fd = qxapi::OpenRegularFile(name, &notRegular);
  if (fd < 0)
    return Fail(status, notRegular ? kMsgAttachReadFailed : kMsgAttachFileMissing, name != nullptr ? name : "");
  struct stat info {};
  int32_t result = 0;
  if (fstat(fd, &info) != 0 || info.st_size > INT32_MAX) {
    result = Fail(status, kMsgAttachReadFailed, name);
  } else if (info.st_size == 0) {
    SetNone(target);
  } else if (source.originalSize == 0 || source.originalSize >= info.st_size) {
    char *block = nullptr;
    int blockLength = 0;
    // Rewinding first makes the compressor start at byte 0. If compression fails, the whole file
    // is read raw through ReadHead, which tries compressing the bytes once more.
    if (lseek(fd, 0, SEEK_SET) == 0 &&
        cmpcompressfiletobuffer(kDefaultLevel, fd, &block, &blockLength) == 0 && block != nullptr) {
      result = SetBuffer(target, nullptr, static_cast<int32_t>(info.st_size), block,
                         blockLength, status);
    } else {
      std::free(block);
      result = ReadHead(fd, info.st_size, target, status);
    }
  } else {
    result = ReadHead(fd, source.originalSize, target, status);
  }
  close(fd);
  return result;
}

}  // namespace

// A negative originalSize is refused before the location is looked at. Type 1 names a file and
// type 2 holds bytes. Type 0, and a type 2 with no bytes, both give an empty attachment.
int32_t LoadAttachment(const QXAttachStruct &source, QXAttachStruct *target,
                       QXStatusList *status) {
  if (source.originalSize < 0) return Fail(status, kMsgNegativeAttachSize);
  switch (source.location.locationType) {
    case 0:
      SetNone(target);
      return 0;
    case 1:
      return LoadFile(source, target, status);
    case 2:
      if (source.location.u.buf.buffer == nullptr || source.location.u.buf.bufferSize == 0) {
        SetNone(target);
        return 0;
      }
      if (source.location.u.buf.bufferSize > INT32_MAX) return Fail(status, 154);
      return PackBytes(target, source.location.u.buf.buffer,
                       static_cast<int32_t>(source.location.u.buf.bufferSize), status);
    default:
      return Fail(status, kMsgBadLocationType);
  }
}

int32_t LoadAttachments(const QXFieldValueList *values, QXFieldValueList *copy,
                        QXStatusList *status) {
  if (values == nullptr || copy == nullptr || values->items == nullptr || copy->items == nullptr)
    return 0;
  // Items are paired by index up to the shorter list. The first failure returns at once, and
  // attachments loaded before it stay loaded.
  for (uint32_t i = 0; i < values->count && i < copy->count; ++i) {
    const QXValueStruct &source = values->items[i].value;
    QXValueStruct &target = copy->items[i].value;
    if (source.dataType != QX_DATA_TYPE_ATTACH || source.value.attachment == nullptr ||
        target.value.attachment == nullptr)
      continue;
    // The copy's own location (a file name or the caller's bytes) gives way
    // to what is sent.
    qx::rec::clearRecord(qx::rec::dLocStruct, &target.value.attachment->location);
    int32_t result = LoadAttachment(*source.value.attachment, target.value.attachment, status);
    if (result != 0) return result;
  }
  return 0;
}

int32_t PrepareOutgoingFieldValues(const QXFieldValueList *values, QXControlStruct *control,
                                   QXStatusList *status, OutgoingFieldValues *out) {
  // Clearing `out` first lets one OutgoingFieldValues be reused. An empty or null input then
  // returns 0 with nothing held.
  FreeOutgoingFieldValues(out);
  if (values == nullptr || values->items == nullptr || values->count == 0) return 0;
  QXFieldValueList &copy = out->copy;
  copy.items = static_cast<QXFieldValueStruct *>(
      qx::rec::heapCalloc(values->count, sizeof(QXFieldValueStruct)));
  if (copy.items == nullptr) return Fail(status, kMsgNoMemory);
  // The zeroed items own nothing until converted, and a failed conversion
  // leaves its item zero, so the whole list can be released at any point.
  copy.count = values->count;
  bool owns = false;
  for (uint32_t i = 0; i < values->count; ++i) {
    const QXFieldValueStruct &source = values->items[i];
    copy.items[i].fieldId = source.fieldId;
    // A value that owns no memory is its own copy.
    if (!qx::rec::valueOwnsMemory(source.value.dataType)) {
      copy.items[i].value = source.value;
      continue;
    }
    owns = true;
    int converted = qx::compat::ConvertValueStruct(&copy.items[i].value, &source.value);
    if (converted != 0) {
      FreeOutgoingFieldValues(out);
      return Fail(status, converted);
    }
  }
  // With no converted item, the copy's items share memory with the caller's values. Freeing then
  // releases only the array.
  out->copyOwnsNothing = !owns;
  int32_t result = LoadAttachments(values, &copy, status);
  if (result == 0) result = qxapi::EncipherPasswordFields(&copy, control, &out->enciphered, status);
  // Results below QX_RETURN_ERROR, such as warnings, keep the prepared lists and return 0. Their
  // entries stay in the status list.
  if (result >= QX_RETURN_ERROR) {
    FreeOutgoingFieldValues(out);
    return result;
  }
  return 0;
}

void FreeOutgoingFieldValues(OutgoingFieldValues *out) {
  if (out == nullptr) return;
  qxapi::FreeOutgoingFieldValueList(&out->enciphered);
  // Resetting the copy leaves FreeQXFieldValueList an empty list, so shared values are never
  // released through it.
  if (out->copyOwnsNothing) {
    qx::rec::heapFree(out->copy.items);
    out->copy = QXFieldValueList{};
    out->copyOwnsNothing = false;
  }
  FreeQXFieldValueList(&out->copy, 0);
}

OutgoingFieldValues::~OutgoingFieldValues() { FreeOutgoingFieldValues(this); }

// Only in-memory attachments with a positive compressedSize and a buffer are expanded. The new
// buffer replaces the old one, and both size fields take the expanded length. compressedSize keeps
// its value. The first failure returns, leaving earlier items already expanded.
int32_t ExpandAttachments(QXFieldValueList *values, QXStatusList *status) {
  if (values == nullptr || values->items == nullptr) return 0;
  for (uint32_t i = 0; i < values->count; ++i) {
    QXValueStruct &value = values->items[i].value;
    if (value.dataType != QX_DATA_TYPE_ATTACH || value.value.attachment == nullptr) continue;
    QXAttachStruct &attach = *value.value.attachment;
    if (attach.location.locationType != 2 || attach.compressedSize <= 0 ||
        attach.location.u.buf.buffer == nullptr || attach.location.u.buf.bufferSize > INT32_MAX)
      continue;
    char *data = nullptr;
    int length = 0;
    int result = cmpexpandbuffer(attach.location.u.buf.buffer,
                                 static_cast<int>(attach.location.u.buf.bufferSize), &data,
                                 &length);
    if (result != 0) {
      std::free(data);
      return Fail(status, kMsgExpandFailed);
    }
    if (data == nullptr) continue;  // not a compressed block: sent raw, kept as it came
    std::free(attach.location.u.buf.buffer);
    attach.location.u.buf.buffer = reinterpret_cast<unsigned char *>(data);
    attach.originalSize = length;
    attach.location.u.buf.bufferSize = static_cast<uint32_t>(length);
  }
  return 0;
}

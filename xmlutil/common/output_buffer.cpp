/*
 * Appends text into a chain of segments. Slot 0 starts on the inline array, Grow moves on to the
 * next slot when the current one lacks room, and one write is never split across slots. GetText
 * and DetachText join the segments through Flatten, and Clear keeps the blocks for reuse.
 */
#include "common/output_buffer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/xml_exception.h"

namespace qx::xml {

// Slot 0 starts as the inline array of 260 bytes, so it holds 259 characters plus the terminator
// before any heap block is needed.
XmlOutputBuffer::XmlOutputBuffer(int32_t growthStep) : step_(growthStep), slots_() {
  inline_[0] = '\0';
  slots_[0] = {kInlineSize, 0, inline_};
}

XmlOutputBuffer::~XmlOutputBuffer() {
  // The inline array is not heap memory, so slot 0 is freed only after Flatten has replaced it.
  // Slots beyond current_ may still hold blocks from before a Clear.
  if (!inlineInUse_) std::free(slots_[0].data);
  for (uint32_t i = 1; i < kSegments; ++i) std::free(slots_[i].data);
}

void XmlOutputBuffer::Clear() {
  // Blocks stay allocated and only the lengths reset, so Grow can reuse them.
  for (uint32_t i = 0; i <= current_; ++i) slots_[i].length = 0;
  current_ = 0;
}

void XmlOutputBuffer::Grow(uint32_t needed) {
  if (current_ < limit_ - 1) ++current_;
  Slot &slot = slots_[current_];
  if (slot.data && slot.length + needed < slot.capacity) return;  // a block from earlier use serves
  // With step 8192, a 10001-byte need in a fresh slot gets 0 + 8192 + 10001 = 18193 bytes, while a
  // 100-byte need gets 8192.
  uint64_t capacity = static_cast<uint64_t>(slot.length) + static_cast<uint64_t>(step_) +
                      (needed > static_cast<uint32_t>(step_) ? needed : 0);
  // The last segment is reallocated for every further append that misses
  // room; doubling keeps that linear.
  if (current_ == limit_ - 1 && capacity < 2ull * slot.capacity) capacity = 2ull * slot.capacity;
  if (capacity > UINT32_MAX) throw QXXMLException(kErrNoMemory);
  char *block = static_cast<char *>(std::realloc(slot.data, capacity));
  if (!block) throw QXXMLException(kErrNoMemory);
  slot.data = block;
  slot.capacity = static_cast<uint32_t>(capacity);
}

void XmlOutputBuffer::Write(const char *bytes, int64_t count, bool replace) {
  if (!bytes || count <= 0) return;
  if (count >= UINT32_MAX) throw QXXMLException(kErrNoMemory);
  if (replace) Clear();
  uint32_t n = static_cast<uint32_t>(count);
  Slot *slot = &slots_[current_];
  // The +1 keeps room for the terminator written below. When the room is missing, Grow moves to
  // another slot and the rest of the old slot stays unused.
  if (slot->capacity - slot->length < n + 1) {
    Grow(n + 1);
    slot = &slots_[current_];
  }
  std::memcpy(slot->data + slot->length, bytes, n);
  slot->length += n;
  slot->data[slot->length] = '\0';
}

void XmlOutputBuffer::Assign(const char *text) {
  if (text) Write(text, static_cast<int64_t>(std::strlen(text)), true);
}

void XmlOutputBuffer::Append(const char *text) {
  if (text) Write(text, static_cast<int64_t>(std::strlen(text)), false);
}

void XmlOutputBuffer::AppendChar(char c) { Write(&c, 1, false); }

int XmlOutputBuffer::AppendBytes(const char *bytes, int64_t count) {
  Write(bytes, count, false);
  return 0;
}

size_t XmlOutputBuffer::GetLength() const {
  size_t total = 0;
  for (uint32_t i = 0; i <= current_; ++i) total += slots_[i].length;
  return total;
}

void XmlOutputBuffer::Flatten() {
  // A single segment is already one terminated block.
  if (current_ == 0 || slots_[1].length == 0) return;
  size_t total = GetLength();
  char *block = static_cast<char *>(std::malloc(total + 1));
  if (!block) throw QXXMLException(kErrNoMemory);
  size_t at = 0;
  for (uint32_t i = 0; i <= current_; ++i) {
    std::memcpy(block + at, slots_[i].data, slots_[i].length);
    at += slots_[i].length;
  }
  block[at] = '\0';
  if (!inlineInUse_) std::free(slots_[0].data);
  for (uint32_t i = 1; i <= current_; ++i) {
    std::free(slots_[i].data);
    slots_[i] = {0, 0, nullptr};
  }
  slots_[0] = {static_cast<uint32_t>(total + 1), static_cast<uint32_t>(total), block};
  inlineInUse_ = false;
  current_ = 0;
}

const char *XmlOutputBuffer::GetText() {
  if (IsEmpty()) return "";
  Flatten();
  return slots_[0].data;
}

int XmlOutputBuffer::DetachText(char **out) {
  *out = nullptr;
  if (IsEmpty()) {
    *out = static_cast<char *>(std::calloc(1, 1));
    if (!*out) throw QXXMLException(kErrNoMemory);
    Clear();
    return 0;
  }
  Flatten();
  // The inline array cannot be handed out, so its text is copied. A heap block is handed over as
  // it is and from then on belongs to the caller.
  if (inlineInUse_) {
    *out = strdup(slots_[0].data);
    if (!*out) throw QXXMLException(kErrNoMemory);
  } else {
    *out = slots_[0].data;
  }
  inline_[0] = '\0';
  slots_[0] = {kInlineSize, 0, inline_};
  inlineInUse_ = true;
  current_ = 0;
  return 0;
}

int XmlOutputBuffer::WriteToFile(const char *name) const {
  FILE *file = name ? std::fopen(name, "ab") : nullptr;
  if (!file) return kErrOpenOutput;
  bool ok = true;
  for (uint32_t i = 0; i <= current_ && ok; ++i)
    if (slots_[i].length) ok = std::fwrite(slots_[i].data, 1, slots_[i].length, file) == slots_[i].length;
  // Buffered bytes reach the file at fclose, so a failed close counts as a failed write.
  if (std::fclose(file) != 0) ok = false;
  return ok ? 0 : kErrOpenOutput;
}

int XmlOutputBuffer::WriteToDescriptor(int fd) const {
  for (uint32_t i = 0; i <= current_; ++i) {
    const char *p = slots_[i].data;
    size_t left = slots_[i].length;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      // A zero-byte write counts as a failure, so the loop cannot spin forever.
      if (n <= 0) return kErrWriteDescriptor;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  return 0;
}

}  // namespace qx::xml

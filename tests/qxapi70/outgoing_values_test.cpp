// Preparing the field values of a request: a converted copy that owns its
// values, attachments loaded into the copy only, the password list carried
// instead of the copy when there is one, and every allocation of the copy
// failing in turn with its ERROR, 2 and nothing left over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ops/entry_attachments.h"
#include "password_checks.h"
#include "records/record_heap.h"
#include "validate_fixture.h"

namespace {

// Sets only the field id and data type; the value union stays zeroed, so each caller fills the
// member that matches the type.
QXFieldValueStruct Value(uint32_t field, QXDataType type) {
  QXFieldValueStruct item{};
  item.fieldId = field;
  item.value.dataType = type;
  return item;
}

// Points the item at the caller's buffer without copying it. The tests later compare these
// pointers to tell the copy from the caller's list, so the buffer must outlive the item.
QXFieldValueStruct TextValue(uint32_t field, char *text) {
  QXFieldValueStruct item = Value(field, QX_DATA_TYPE_CHAR);
  item.value.value.text = text;
  return item;
}

// The caller's values of the tests: a text, a number, an attachment from a
// buffer, one from a file, a currency, and (when asked) the login password.
class CallerValues {
 public:
  // Writes a 4000-byte temporary file for the file attachment; the tests expect that number as its
  // originalSize. The buffer attachment spans all 64 bytes of bytes_. The password item (field
  // 102) is always built at index 5 but is counted only when withPassword is set, giving 6 or 5
  // items.
  explicit CallerValues(bool withPassword) {
    char path[] = "/tmp/qxoutgoingXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::string content(4000, 'q');
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    path_ = path;

    // The buffer size is sizeof bytes_ (64), not just the three bytes given initial values.
    bufferAttach_ = {name_, 0, 0, {QX_LOC_BUFFER, {}}};
    bufferAttach_.location.u.buf = {sizeof bytes_, bytes_};
    fileAttach_ = {name_, 0, 0, {QX_LOC_FILENAME, {}}};
    // The file name points into path_'s storage, so path_ must not be reassigned after this line.
    // Otherwise the pointer that ExpectUnchanged compares would dangle.
    fileAttach_.location.u.fileName = &path_[0];
    currency_ = {amount_, "EUR", 0, {0, nullptr}};

    items_[0] = TextValue(8, text_);
    items_[1] = Value(9, QX_DATA_TYPE_INTEGER);
    items_[1].value.value.integerValue = -4;
    items_[2] = Value(10, QX_DATA_TYPE_ATTACH);
    items_[2].value.value.attachment = &bufferAttach_;
    items_[3] = Value(11, QX_DATA_TYPE_ATTACH);
    items_[3].value.value.attachment = &fileAttach_;
    items_[4] = Value(12, QX_DATA_TYPE_CURRENCY);
    items_[4].value.value.currency = &currency_;
    items_[5] = TextValue(102, password_);
    list = {withPassword ? 6u : 5u, items_};
    // The snapshot is taken only after every item is set, so a later byte-wise compare catches any
    // change to a caller item.
    std::memcpy(before_, items_, sizeof items_);
  }
  // Removes the temporary file, so each CallerValues leaves no file behind.
  ~CallerValues() { unlink(path_.c_str()); }

  // The list, its items, the records they point to and their texts are as
  // they were.
  void ExpectUnchanged() const {
    // Comparing the whole item array byte by byte catches a caller item whose attachment or
    // currency pointer was swapped for one into the copy.
    EXPECT_EQ(list.items, items_);
    EXPECT_EQ(std::memcmp(before_, items_, sizeof items_), 0);
    EXPECT_STREQ(text_, "text");
    EXPECT_STREQ(password_, "secret");
    EXPECT_EQ(bufferAttach_.location.locationType, QX_LOC_BUFFER);
    EXPECT_EQ(bufferAttach_.location.u.buf.buffer, bytes_);
    EXPECT_EQ(bufferAttach_.location.u.buf.bufferSize, sizeof bytes_);
    EXPECT_EQ(fileAttach_.location.locationType, QX_LOC_FILENAME);
    EXPECT_EQ(fileAttach_.location.u.fileName, &path_[0]);
    EXPECT_EQ(currency_.value, amount_);
  }

  QXFieldValueList list{};
  const char *text() const { return text_; }

 private:
  char text_[5] = "text";
  char password_[7] = "secret";
  char name_[9] = "file.bin";
  char amount_[5] = "1.50";
  unsigned char bytes_[64] = {1, 2, 3};
  std::string path_;
  QXAttachStruct bufferAttach_{}, fileAttach_{};
  QXCurrencyStruct currency_{};
  QXFieldValueStruct items_[6]{};
  QXFieldValueStruct before_[6]{};
};

TEST(OutgoingValues, CopyOwnsItsValuesAndCarriesLoadedAttachments) {
  ConnectedSession session(12);
  CallerValues caller(false);
  Status status;
  OutgoingFieldValues out;
  // Without a login password, no enciphered list is made, and Sent() returns the copy.
  ASSERT_EQ(PrepareOutgoingFieldValues(&caller.list, &session.control, &status, &out), 0);
  EXPECT_EQ(out.enciphered.items, nullptr);
  QXFieldValueList sent = out.Sent();
  EXPECT_EQ(sent.items, out.copy.items);
  ASSERT_EQ(sent.count, 5u);
  // A different pointer with the same text shows the copy owns its own text.
  EXPECT_NE(sent.items[0].value.value.text, caller.text());
  EXPECT_STREQ(sent.items[0].value.value.text, "text");
  EXPECT_EQ(sent.items[1].value.value.integerValue, -4);
  // Both attachments arrive as buffers: the 64-byte buffer and the 4000-byte file. In each, the
  // buffer size equals compressedSize.
  for (int i : {2, 3}) {
    const QXAttachStruct &attach = *sent.items[i].value.value.attachment;
    EXPECT_STREQ(attach.name, "file.bin");
    EXPECT_EQ(attach.location.locationType, QX_LOC_BUFFER);
    EXPECT_EQ(attach.originalSize, i == 2 ? 64 : 4000);
    EXPECT_EQ(attach.location.u.buf.bufferSize, static_cast<uint32_t>(attach.compressedSize));
  }
  EXPECT_STREQ(sent.items[4].value.value.currency->value, "1.50");
  caller.ExpectUnchanged();
  // Freeing must leave the copy's item pointer null and its count zero.
  FreeOutgoingFieldValues(&out);
  EXPECT_EQ(out.copy.items, nullptr);
  EXPECT_EQ(out.copy.count, 0u);
}

TEST(OutgoingValues, PasswordListIsSentInsteadOfTheCopy) {
  ConnectedSession session(12);
  CallerValues caller(true);
  Status status;
  OutgoingFieldValues out;
  ASSERT_EQ(PrepareOutgoingFieldValues(&caller.list, &session.control, &status, &out), 0);
  QXFieldValueList sent = out.Sent();
  // With field 102 present, Sent() returns the enciphered list, not the copy.
  ASSERT_EQ(sent.items, out.enciphered.items);
  ASSERT_EQ(sent.count, 6u);
  EXPECT_TRUE(passwordcheck::HashMatches(sent.items[5].value.value.text, "secret"));
  // The copy keeps the plain password; only the sent list holds the hash.
  EXPECT_STREQ(out.copy.items[5].value.value.text, "secret");
  // The other values are the copy's.
  EXPECT_EQ(sent.items[0].value.value.text, out.copy.items[0].value.value.text);
  // Non-password items of the sent list point at the copy's values, not at new ones.
  EXPECT_EQ(sent.items[2].value.value.attachment, out.copy.items[2].value.value.attachment);
  caller.ExpectUnchanged();
}

// Allocation 1 is the copy's item array (154); every later one belongs to a
// value's conversion (300).
TEST(OutgoingValues, EachAllocationOfTheCopyFailingInTurnGivesItsErrorAndLeavesNothing) {
  ConnectedSession session(12);
  CallerValues caller(true);
  uint64_t allocations;
  {
    Status status;
    OutgoingFieldValues out;
    // First counts the allocations of one successful run; the loop below then fails each of them
    // in turn.
    uint64_t start = qx::rec::heapAllocations();
    ASSERT_EQ(PrepareOutgoingFieldValues(&caller.list, &session.control, &status, &out), 0);
    allocations = qx::rec::heapAllocations() - start;
  }
  // Requires at least 8 allocations, so a run that allocates too few cannot quietly pass with a
  // short loop.
  ASSERT_GE(allocations, 8u);
  for (uint64_t n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    Status status;
    OutgoingFieldValues out;
    // Fails only the nth allocation. Resetting to 0 straight after the call lets the checks run
    // with normal allocation.
    qx::rec::heapFailAt(n);
    int32_t result = PrepareOutgoingFieldValues(&caller.list, &session.control, &status, &out);
    qx::rec::heapFailAt(0);
    EXPECT_EQ(result, 2);
    // Failing allocation 1 (the item array) must report 154; any later failure must report 300.
    EXPECT_EQ(Entries(status.list), n == 1 ? "154" : "300");
    EXPECT_EQ(out.copy.items, nullptr);
    EXPECT_EQ(out.enciphered.items, nullptr);
    caller.ExpectUnchanged();
  }
}

// A file attachment whose path cannot be opened must fail the whole call, with code 2 and entry
// "342 <path>". Even the password list is not left behind, and the caller's file name pointer is
// kept.
TEST(OutgoingValues, AttachmentThatCannotBeLoadedLeavesNothing) {
  ConnectedSession session(12);
  char missing[] = "/nonexistent/qx-attachment";
  char name[] = "a";
  QXAttachStruct attach{name, 0, 0, {QX_LOC_FILENAME, {}}};
  attach.location.u.fileName = missing;
  char password[] = "secret";
  QXFieldValueStruct items[] = {Value(10, QX_DATA_TYPE_ATTACH), TextValue(102, password)};
  items[0].value.value.attachment = &attach;
  QXFieldValueList values{2, items};
  Status status;
  OutgoingFieldValues out;
  EXPECT_EQ(PrepareOutgoingFieldValues(&values, &session.control, &status, &out), 2);
  EXPECT_EQ(Entries(status.list), "342 /nonexistent/qx-attachment");
  EXPECT_EQ(out.copy.items, nullptr);
  EXPECT_EQ(out.enciphered.items, nullptr);
  EXPECT_EQ(attach.location.u.fileName, missing);
}

}  // namespace

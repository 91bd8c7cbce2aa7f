// Creating and deleting entries against the loopback server over TCP; the
// server keeps the entries of the test in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include "qx/api/entry.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/compress.h"
#include "entry_session.h"
#include "subprocess.h"

namespace {

using qxtest::AttachValue;
using qxtest::BufferAttach;

using qxtest::EntryServer;
using EntryOpsTest = qxtest::EntrySessionTest;

// Walks one entry through its whole life against the fixture's server: create it with two fields,
// read every field and then one field, change a field, read it again, then delete it twice. The
// server's maps and counters are only read while server_.lock is held, the mutex that guards them.
TEST_F(EntryOpsTest, CreatedEntryReachesTheServerReadsBackChangesAndDeletesOnce) {
  QXFieldValueStruct items[2]{};
  items[0].fieldId = 8;
  items[0].value.dataType = static_cast<QXDataType>(2);
  items[0].value.value.integerValue = 5;
  items[1].fieldId = 9;
  items[1].value.dataType = static_cast<QXDataType>(2);
  items[1].value.value.integerValue = -7;
  QXFieldValueList values{2, items};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  // Entry ids are numbered from 1 and zero-padded to fifteen digits. MergedEntryGetsItsId also
  // expects this first id, so each test starts with a server that has made no entries.
  EXPECT_STREQ(id, "000000000000001");
  // QXCreateEntry gets the list by pointer; these checks show that it leaves the caller's count
  // and items pointer as they were.
  EXPECT_EQ(values.count, 2u);  // the caller's list is unchanged
  EXPECT_EQ(values.items, items);
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    // Stored entries are keyed as "form/id". operator[] inserts an empty map when the key is
    // missing, so a missing entry shows up as a mismatch and not a crash.
    auto &stored = server_.entries["Form/000000000000001"];
    EXPECT_EQ(stored, (qxtest::EntryStore::Fields{{8, 5}, {9, -7}}));
  }

  QXEntryIdList idList{1, &id};
  // Read back: every field, then only field 9.
  QXFieldValueList got{};
  // A null field-id list asks for every field. The library fills got, and got must be released
  // with FreeQXFieldValueList before it is reused.
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.items[0].fieldId, 8u);
  EXPECT_EQ(got.items[0].value.value.integerValue, 5);
  EXPECT_EQ(got.items[1].value.value.integerValue, -7);
  // Freed before the next read, which writes fresh pointers into got; without this the earlier
  // items would leak.
  FreeQXFieldValueList(&got, 0);
  QXInternalId nine = 9;
  QXInternalIdList onlyNine{1, &nine};
  // A filtered read: only field 9 is asked for, so the count drops to 1.
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, &onlyNine, &got, &status_), 0);
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(got.items[0].fieldId, 9u);
  FreeQXFieldValueList(&got, 0);
  // Changed: field 8 only; an empty change list sends nothing.
  QXFieldValueList changeEight{1, items};
  // changeEight points only at items[0], so changing that value here is what the set sends: field
  // 8 goes from 5 to 6, and field 9 is not part of the request.
  items[0].value.value.integerValue = 6;
  EXPECT_EQ(QXSetEntry(&control_, "Form", &idList, &changeEight, 0, 0, &status_), 0);
  QXFieldValueList none{0, nullptr};
  // The empty change list still returns 0. server_.sets stays at 1 below, so only the change of
  // field 8 reached the server.
  EXPECT_EQ(QXSetEntry(&control_, "Form", &idList, &none, 0, 0, &status_), 0);
  // The read shows the set was merged into the stored entry: field 8 is now 6 and field 9 keeps
  // -7.
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.items[0].value.value.integerValue, 6);
  EXPECT_EQ(got.items[1].value.value.integerValue, -7);
  FreeQXFieldValueList(&got, 0);
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    EXPECT_EQ(server_.sets, 1);
  }
  // A null entry id asks nothing.
  EXPECT_EQ(QXGetEntry(&control_, "Form", nullptr, nullptr, &got, &status_), 0);
  EXPECT_EQ(got.count, 0u);

  // The first delete removes the entry and leaves status_ empty.
  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &idList, 0, &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  // The server's error comes back merged, with its type as the result.
  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &idList, 0, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 302);
  // This guard is held until the end of the test, over the final check of the server's map.
  std::lock_guard<std::mutex> hold(server_.lock);
  EXPECT_TRUE(server_.entries.empty());
}

// A value as text, field by field of its record, for comparing what went
// out with what came back.
std::string Shown(const QXValueStruct &value) {
  // Builds a "type:payload" string so two values can be compared in full. Reals use %.17g, which
  // prints two doubles the same only when they are equal.
  const auto &v = value.value;
  std::string text = std::to_string(value.dataType) + ":";
  // A null text pointer is shown as "(null)" and is never passed to std::string, where a null
  // pointer would be undefined behaviour.
  auto textOf = [](const char *t) { return t != nullptr ? std::string(t) : std::string("(null)"); };
  switch (value.dataType) {
    case QX_DATA_TYPE_REAL: {
      char digits[40];
      std::snprintf(digits, sizeof digits, "%.17g", v.realValue);
      return text + digits;
    }
    case QX_DATA_TYPE_CHAR:
    case QX_DATA_TYPE_DIARY:
    case QX_DATA_TYPE_DECIMAL:
      return text + textOf(v.text);
    case QX_DATA_TYPE_BYTES:
      // A byte list prints its type, a slash, then each byte in decimal followed by a comma. For
      // example, type 3 with bytes {0,7,255} ends in "3/0,7,255,".
      if (v.byteList == nullptr) return text + "(null)";
      text += std::to_string(v.byteList->type) + "/";
      for (uint32_t i = 0; i < v.byteList->count; ++i) text += std::to_string(v.byteList->bytes[i]) + ",";
      return text;
    case QX_DATA_TYPE_CURRENCY: {
      // A currency prints its value, code and conversion date, then each functional currency's
      // value and code, so nested data takes part in the comparison too.
      if (v.currency == nullptr) return text + "(null)";
      const QXCurrencyStruct &c = *v.currency;
      text += textOf(c.value) + " " + c.currencyCode + " @" + std::to_string(c.conversionDate);
      for (uint32_t i = 0; i < c.functionalCurrencies.count; ++i)
        text += " " + textOf(c.functionalCurrencies.items[i].value) + " " +
                c.functionalCurrencies.items[i].currencyCode;
      return text;
    }
    case QX_DATA_TYPE_KEYWORD: return text + std::to_string(v.keyword);
    case QX_DATA_TYPE_ENUM: return text + std::to_string(v.enumValue);
    case QX_DATA_TYPE_TIME: return text + std::to_string(v.timeValue);
    case QX_DATA_TYPE_DATE: return text + std::to_string(v.dateValue);
    case QX_DATA_TYPE_TIME_OF_DAY: return text + std::to_string(v.timeOfDay);
    case QX_DATA_TYPE_ULONG: return text + std::to_string(v.unsignedValue);
    // Every type not listed above, the integer type among them, prints integerValue.
    default: return text + std::to_string(v.integerValue);
  }
}

// Every data type an entry holds goes to the server, is kept there as it
// came and comes back the same, in a UTF-8 session and in a Latin-1 one;
// the server keeps the texts in its own character set (UTF-8). Each reply
// carries the server's cache id, which the caller's control record keeps.
TEST_F(EntryOpsTest, EveryDataTypeIsKeptAndComesBackAsStored) {
  // Each session pairs a charset name with the same word encoded in that set. The server must
  // store the UTF-8 form in both sessions, so the Latin-1 run shows that text is converted on the
  // way out and again on the way back.
  struct Session {
    const char *charset;
    const char *text;  // "grüße" in the session's character set
  } sessions[] = {{"UTF-8", "gr\xc3\xbc\xc3\x9f" "e"}, {"ISO-8859-1", "gr\xfc\xdf" "e"}};
  const std::string serverText = "gr\xc3\xbc\xc3\x9f" "e";
  for (const Session &session : sessions) {
    SCOPED_TRACE(session.charset);
    // The charset is written between QXTermination and QXInitialization, so the new session starts
    // with it.
    QXTermination(&control_, &status_);
    std::strcpy(control_.charset, session.charset);
    // Any result below 2 is accepted, so a lesser status at start-up does not stop the loop. The
    // status list is then freed so it does not carry into the create.
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    FreeQXStatusList(&status_, 0);

    // The bytes include 0 and 255, so both ends of the byte range must pass through unchanged.
    unsigned char bytes[] = {0, 7, 255};
    QXByteList byteList{3, 3, bytes};
    QXFuncCurrencyStruct functional[2] = {{const_cast<char *>("9.25"), "EUR"},
                                          {const_cast<char *>("1234"), "JPY"}};
    QXCurrencyStruct currency{const_cast<char *>("10.50"), "USD", 1700000000, {2, functional}};
    // Control bytes separate a number, a name and the session text, so the non-ASCII characters
    // also travel inside a diary value.
    std::string diary = std::string("1700000000\x03" "Demo\x03") + session.text + "\x04";
    QXFieldValueStruct items[12]{};
    // set fills one slot's field id and data type and returns its value union. Each line below
    // then writes only the member that matches the type.
    auto set = [&](int i, uint32_t field, uint32_t type) {
      items[i].fieldId = field;
      items[i].value.dataType = static_cast<QXDataType>(type);
      return &items[i].value.value;
    };
    set(0, 8, QX_DATA_TYPE_INTEGER)->integerValue = -7;
    set(1, 9, QX_DATA_TYPE_REAL)->realValue = -2.5e-3;
    set(2, 10, QX_DATA_TYPE_CHAR)->text = const_cast<char *>(session.text);
    set(3, 11, QX_DATA_TYPE_DIARY)->text = diary.data();
    set(4, 12, QX_DATA_TYPE_DECIMAL)->text = const_cast<char *>("-123.4500");
    set(5, 13, QX_DATA_TYPE_CURRENCY)->currency = &currency;
    set(6, 14, QX_DATA_TYPE_DATE)->dateValue = 2460000;
    set(7, 15, QX_DATA_TYPE_TIME_OF_DAY)->timeOfDay = 86399;
    set(8, 16, QX_DATA_TYPE_BYTES)->byteList = &byteList;
    set(9, 17, QX_DATA_TYPE_TIME)->timeValue = 1700000001;
    set(10, 18, QX_DATA_TYPE_ENUM)->enumValue = 3;
    set(11, 19, QX_DATA_TYPE_ULONG)->unsignedValue = 4000000000u;
    QXFieldValueList values{12, items};
    QXEntryId id;
    ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0)
        << (status_.numItems > 0 ? status_.statusList[0].messageNum : 0);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      // Key gives the same "form/id" string used literally elsewhere. kept.at throws when a field
      // is missing, and gtest reports that as a failure.
      const EntryServer::Fields &kept = server_.entries[EntryServer::Key("Form", id)];
      ASSERT_EQ(kept.size(), 12u);
      EXPECT_EQ(kept.at(8), -7);
      // Text is stored in UTF-8 whatever the session's charset. In the Latin-1 session the 5 bytes
      // sent become the 7 bytes of serverText.
      EXPECT_EQ(kept.at(10), serverText);
      // The stored values carry the server's own type tags; fields 9 and 13 are checked through
      // those tags.
      EXPECT_EQ(kept.at(9).type(), 3u);
      EXPECT_EQ(kept.at(13).type(), 12u);
    }
    QXEntryIdList idList{1, &id};
    QXFieldValueList got{};
    // Set to zero first, so the check below shows that the read reply itself set control_.cacheId.
    control_.cacheId = 0;
    ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
    EXPECT_EQ(control_.cacheId, server_.CacheId());
    ASSERT_EQ(got.count, 12u);
    // Fields come back in the order they were sent. Comparing Shown strings compares whole
    // payloads, including the currency, the byte list and the texts after conversion back into the
    // session's charset.
    for (uint32_t i = 0; i < got.count; ++i) {
      SCOPED_TRACE(got.items[i].fieldId);
      EXPECT_EQ(got.items[i].fieldId, items[i].fieldId);
      EXPECT_EQ(Shown(got.items[i].value), Shown(items[i].value));
    }
    FreeQXFieldValueList(&got, 0);
  }
}

// A merge given the argument 1 also returns the new id, the same first id a create would give.
TEST_F(EntryOpsTest, MergedEntryGetsItsId) {
  QXFieldValueStruct item{};
  item.fieldId = 8;
  item.value.dataType = static_cast<QXDataType>(2);
  item.value.value.integerValue = 3;
  QXFieldValueList values{1, &item};
  QXEntryId id;
  ASSERT_EQ(QXMergeEntry(&control_, "Form", &values, 1, id, &status_), 0);
  EXPECT_STREQ(id, "000000000000001");
  std::lock_guard<std::mutex> hold(server_.lock);
  EXPECT_EQ(server_.entries["Form/000000000000001"], (qxtest::EntryStore::Fields{{8, 3}}));
}

// The bytes a block carries, checked against the container layout and an
// independent raw inflate: magic, little-endian length, deflate stream,
// little-endian CRC-32.
std::string Unpack(const std::string &block) {
  // A block needs at least 12 bytes: 4 of magic, 4 of length and 4 of CRC, with the deflate stream
  // between them. Anything shorter returns empty, so the caller's comparison fails without reading
  // out of range.
  EXPECT_GE(block.size(), 12u);
  if (block.size() < 12) return {};
  // le32 builds a number from four bytes, lowest byte first: the bytes 1,0,0,0 give 1.
  auto le32 = [&](size_t at) {
    const auto *b = reinterpret_cast<const unsigned char *>(block.data()) + at;
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  };
  EXPECT_EQ(block.substr(0, 4), std::string("\x1f\x8c\x02\x00", 4));
  // The output is sized from the length header, so a single inflate call with Z_FINISH must fill
  // it exactly.
  std::string out(le32(4), '\0');
  z_stream z{};
  // windowBits of -15 selects raw deflate with no zlib or gzip wrapper; the container carries its
  // own header and checksum.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.data()) + 8);
  z.avail_in = static_cast<uInt>(block.size() - 12);
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  // All input consumed and total_out equal to the header's length together mean no trailing bytes
  // and no short stream.
  EXPECT_EQ(z.avail_in, 0u);
  EXPECT_EQ(z.total_out, out.size());
  inflateEnd(&z);
  // The CRC-32 of the inflated bytes must equal the block's last four bytes, read little-endian.
  EXPECT_EQ(le32(block.size() - 4),
            crc32(0, reinterpret_cast<const Bytef *>(out.data()), static_cast<uInt>(out.size())));
  return out;
}

std::string Pattern(size_t length) {
  std::string bytes;
  // Bytes that vary yet repeat, so they compress well. Byte i is (7i + i/13) mod 256; for i=13
  // that is 91+1 = 92.
  for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 13) & 0xff));
  return bytes;
}

// Each case creates a new entry holding one attachment, then checks the block the server received
// for it.
TEST_F(EntryOpsTest, AttachmentsGoOutAsCompressedBlocks) {
  std::string hundred = Pattern(100);
  std::string path = workDir_.path() + "/hundred.bin";
  // The temporary ofstream writes and closes at the end of the statement, so the file is complete
  // before the create reads it.
  std::ofstream(path, std::ios::binary) << hundred;
  std::string emptyPath = workDir_.path() + "/empty.bin";
  // Creates a file of zero bytes.
  std::ofstream(emptyPath, std::ios::binary).close();
  std::string large = Pattern(70000);
  struct Case {
    const char *what;
    uint32_t locationType;
    const std::string *file;  // for a file location
    int32_t originalSize;
    std::string expected;     // empty: no data goes out
  } cases[] = {
      {"buffer", 2, nullptr, 0, large},
      {"whole file, size 0", 1, &path, 0, hundred},
      {"first 10 bytes of the file", 1, &path, 10, hundred.substr(0, 10)},
      {"size past the file's end", 1, &path, 500, hundred},
      {"empty file", 1, &emptyPath, 0, ""},
  };
  int created = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts as a buffer attachment of large. File cases then switch to the file and
    // set originalSize, which limits the bytes read: 0 reads the whole file, 10 the first ten
    // bytes, and 500 past the 100-byte end still gives 100.
    QXAttachStruct attach = BufferAttach(large);
    if (c.file != nullptr) {
      attach.location.locationType = 1;
      attach.location.u.fileName = const_cast<char *>(c.file->c_str());
      attach.originalSize = c.originalSize;
    }
    // Kept for the memcmp below, which shows the caller's struct is unchanged byte for byte after
    // the create.
    const QXAttachStruct before = attach;
    QXFieldValueStruct item = AttachValue(20, &attach);
    QXFieldValueList values{1, &item};
    QXEntryId id;
    ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
    // The caller's value is left as it was.
    EXPECT_EQ(item.value.value.attachment, &attach);
    EXPECT_EQ(std::memcmp(&before, &attach, sizeof attach), 0);

    char key[32];
    // Entries are numbered in creation order, so the nth case's entry is "Form/" followed by n
    // padded to 15 digits; the third is Form/000000000000003.
    std::snprintf(key, sizeof key, "Form/%015d", ++created);
    std::lock_guard<std::mutex> hold(server_.lock);
    const EntryServer::Attachment &sent = server_.attachments[key][20];
    EXPECT_EQ(sent.name, "note.bin");
    // An empty file sends only the name: location type 0, a compressed size of 0 and no bytes.
    if (c.expected.empty()) {
      EXPECT_EQ(sent.locationType, 0u);
      EXPECT_EQ(sent.compressedSize, 0);
      EXPECT_TRUE(sent.bytes.empty());
      continue;
    }
    // Otherwise the server gets a buffer location whose compressedSize is the block's length and
    // whose originalSize is the expanded length. Unpack checks the block itself.
    EXPECT_EQ(sent.locationType, 2u);
    EXPECT_EQ(sent.originalSize, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(sent.compressedSize, static_cast<int32_t>(sent.bytes.size()));
    EXPECT_EQ(Unpack(sent.bytes), c.expected);
  }
}

// In every case the create must fail with result 2 and a single status item. Nothing may reach the
// server, which is checked once after the loop.
TEST_F(EntryOpsTest, AttachmentThatCannotBeLoadedIsRefusedBeforeSending) {
  std::string missing = workDir_.path() + "/no-such-file.bin";
  // Only regular files are read: a named pipe without a writer would block
  // the call for ever, a directory or a device is no attachment.
  std::string fifo = workDir_.path() + "/pipe";
  // The pipe must be created, or the two pipe cases would test a missing file instead.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string directory = workDir_.path();
  // /dev/zero is a character device whose reads never end.
  std::string device = "/dev/zero";
  std::string bytes = "abc";
  struct Case {
    const char *what;
    uint32_t locationType;
    int32_t originalSize;
    int32_t message;
    std::string appended;  // also the file of a file location
  } cases[] = {
      {"missing file", 1, 0, 342, missing},
      {"named pipe", 1, 0, 295, fifo},
      {"named pipe, first bytes", 1, 2, 295, fifo},
      {"directory", 1, 0, 295, directory},
      {"device", 1, 0, 295, device},
      {"negative size", 2, -1, 8703, ""},
      {"unknown location type", 5, 3, 8700, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer cases keep BufferAttach's data and change only the location type or the size.
    QXAttachStruct attach = BufferAttach(bytes);
    attach.location.locationType = c.locationType;
    attach.originalSize = c.originalSize;
    if (c.locationType == 1) attach.location.u.fileName = const_cast<char *>(c.appended.c_str());
    // A plain second field follows the attachment, so the test shows that one bad attachment fails
    // the whole entry.
    QXFieldValueStruct items[2] = {AttachValue(20, &attach), {}};
    items[1].fieldId = 8;
    items[1].value.dataType = static_cast<QXDataType>(2);
    QXFieldValueList values{2, items};
    QXEntryId id;
    EXPECT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, 2u);
    EXPECT_EQ(status_.statusList[0].messageNum, c.message);
    // File failures include the path in appendedText, so the caller can see which file was
    // refused.
    if (!c.appended.empty()) {
      ASSERT_NE(status_.statusList[0].appendedText, nullptr);
      EXPECT_NE(std::string(status_.statusList[0].appendedText).find(c.appended),
                std::string::npos);
    }
    // On failure the create writes an empty id.
    EXPECT_STREQ(id, "");
  }
  std::lock_guard<std::mutex> hold(server_.lock);
  EXPECT_TRUE(server_.entries.empty());
}

TEST_F(EntryOpsTest, ReturnedAttachmentsAreExpanded) {
  std::string first = Pattern(3000);
  // The attachment is large enough to compress, so the read must expand a real block.
  QXAttachStruct attach = BufferAttach(first);
  QXFieldValueStruct item = AttachValue(20, &attach);
  QXFieldValueList values{1, &item};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
  QXEntryIdList idList{1, &id};
  // Changed through a set, then read back expanded.
  std::string second = "changed text " + Pattern(5000);
  // values points at item, and item points at attach, so reassigning attach changes what the set
  // sends.
  attach = BufferAttach(second);
  ASSERT_EQ(QXSetEntry(&control_, "Form", &idList, &values, 0, 0, &status_), 0);
  QXFieldValueList got{};
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
  ASSERT_EQ(got.count, 1u);
  ASSERT_EQ(got.items[0].value.dataType, QX_DATA_TYPE_ATTACH);
  const QXAttachStruct *back = got.items[0].value.value.attachment;
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "note.bin");
  EXPECT_EQ(back->location.locationType, 2u);
  EXPECT_EQ(back->originalSize, static_cast<int32_t>(second.size()));
  ASSERT_EQ(back->location.u.buf.bufferSize, second.size());
  EXPECT_EQ(std::string(reinterpret_cast<char *>(back->location.u.buf.buffer), second.size()),
            second);
  // The returned buffer has a zero byte just past bufferSize, so it can also be read as C text.
  EXPECT_EQ(back->location.u.buf.buffer[second.size()], '\0');
  FreeQXFieldValueList(&got, 0);

  // A block damaged on the way (CRC, then the stream) gives 160 and 2; the
  // values still reach the caller, who frees them.
  std::string key = std::string("Form/") + id;
  // Flipping the last byte breaks the CRC; flipping the 20th byte from the end falls inside the
  // deflate stream of a block made from over 5000 bytes. Both give result 2 with the same status
  // number.
  for (size_t from_end : {1u, 20u}) {
    SCOPED_TRACE(from_end);
    // A fresh good block from a set, then damaged on the server.
    attach = BufferAttach(second);
    // Each round first sets a fresh good block, so the second round's damage does not add to the
    // first.
    ASSERT_EQ(QXSetEntry(&control_, "Form", &idList, &values, 0, 0, &status_), 0);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      std::string &bytes = server_.attachments[key][20].bytes;
      bytes[bytes.size() - from_end] ^= 0x5a;
    }
    EXPECT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageNum, 160);
    // The damaged value still comes back with count 1, and it is freed like any other.
    EXPECT_EQ(got.count, 1u);
    FreeQXFieldValueList(&got, 0);
  }

  // Bytes that are not a block (sent raw) keep their data.
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    EntryServer::Attachment &kept = server_.attachments[key][20];
    // An originalSize and compressedSize of 11 both describe an 11-byte payload sent as it is.
    kept.bytes = "plain bytes";
    kept.originalSize = kept.compressedSize = 11;
  }
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
  ASSERT_EQ(got.count, 1u);
  back = got.items[0].value.value.attachment;
  ASSERT_EQ(back->location.u.buf.bufferSize, 11u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(back->location.u.buf.buffer), 11), "plain bytes");
  FreeQXFieldValueList(&got, 0);
}

// A transfer as the server sends it: big-endian compressed flag and length,
// then the data.
std::string BlobTransfer(bool compressed, const std::string &data, uint32_t announced) {
  std::string out;
  // Two 32-bit words in big-endian order: a true flag gives 00 00 00 01, and an announced length
  // of 600 gives 00 00 02 58.
  for (uint32_t word : {compressed ? 1u : 0u, announced})
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(word >> shift));
  return out + data;
}

std::string Pack(const std::string &data) {
  char *block = nullptr;
  int length = 0;
  // Compresses with the library's own routine, option 0. The block it allocates is copied into a
  // string and then released with std::free.
  EXPECT_EQ(cmpcompressbuffer(0, data.data(), static_cast<int>(data.size()), &block, &length), 0);
  std::string out(block, static_cast<size_t>(length));
  std::free(block);
  return out;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; the result is empty if the file cannot be opened.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(EntryOpsTest, BlobArrivesOverThreeChunksIntoBufferOrFile) {
  std::string data = Pattern(9000);
  std::string block = Pack(data);
  std::string path = workDir_.path() + "/blob.bin";
  QXEntryId id = "000000000000001";
  QXEntryIdList idList{1, &id};
  // Four runs: a compressed or raw transfer, each into a buffer (type 2) or a file (type 1).
  for (bool compressed : {true, false}) {
    for (uint32_t type : {2u, 1u}) {
      SCOPED_TRACE(std::to_string(compressed) + " " + std::to_string(type));
      const std::string &carried = compressed ? block : data;
      {
        std::lock_guard<std::mutex> hold(server_.lock);
        server_.blob = BlobTransfer(compressed, carried, static_cast<uint32_t>(carried.size()));
        // The chunk size is a third of the transfer, rounded up, so the server answers in three
        // chunks. For example, 100 bytes give (100+2)/3 = 34, sent as chunks of 34, 34 and 32.
        server_.blobChunk = (server_.blob.size() + 2) / 3;
        // Cleared so the recorded offsets and reply sizes belong to this run only.
        server_.blobContinuations.clear();
        server_.blobReplySizes.clear();
      }
      QXLocStruct location{};
      location.locationType = type;
      if (type == 1) location.u.fileName = const_cast<char *>(path.c_str());
      ASSERT_EQ(QXGetEntryBLOB(&control_, "Form", &idList, 20, &location, &status_), 0)
          << (status_.numItems ? status_.statusList[0].messageNum : 0);
      if (type == 2) {
        ASSERT_EQ(location.u.buf.bufferSize, data.size());
        EXPECT_EQ(std::string(reinterpret_cast<char *>(location.u.buf.buffer), data.size()), data);
        // The buffer is allocated for the caller, which releases it with std::free.
        std::free(location.u.buf.buffer);
      } else {
        EXPECT_EQ(ReadFile(path), data);
      }
      std::lock_guard<std::mutex> hold(server_.lock);
      int32_t chunk = static_cast<int32_t>(server_.blobChunk);
      // The client asks three times, at offsets 0, chunk and 2*chunk; each request continues where
      // the previous chunk ended.
      EXPECT_EQ(server_.blobContinuations, (std::vector<int32_t>{0, chunk, 2 * chunk}));
      EXPECT_EQ(server_.blobReplySizes.size(), 3u);
      EXPECT_NE(server_.blobReplySizes.at(0), 0u);  // the session's largest reply size
    }
  }
}

TEST_F(EntryOpsTest, BlobFetchThatGoesWrongLeavesNoData) {
  std::string data = Pattern(600);
  QXEntryId id = "000000000000001";
  QXEntryIdList idList{1, &id};
  std::string damaged = Pack(data);
  damaged.back() ^= 0x5a;  // CRC-32 no longer matches
  struct Case {
    const char *what;
    std::string blob;
    bool neverLast;
    int32_t result;
    int32_t message;  // 0: no status entry
  } cases[] = {
      {"more bytes than announced", BlobTransfer(false, data, 100), false, 2, 160},
      {"damaged block", BlobTransfer(true, damaged, static_cast<uint32_t>(damaged.size())), false, 2, 160},
      {"interrupted: an empty chunk before the last", BlobTransfer(false, data, 600), true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      server_.blob = c.blob;
      // With 256-byte chunks, a 600-byte raw transfer of 608 bytes arrives as 256, 256 and 96.
      server_.blobChunk = 256;
      // blobNeverLast keeps the server from marking any chunk as the last. The client then returns
      // 0 with no status item, and it still discards the partial data.
      server_.blobNeverLast = c.neverLast;
    }
    QXLocStruct location{};
    location.locationType = 2;
    EXPECT_EQ(QXGetEntryBLOB(&control_, "Form", &idList, 20, &location, &status_), c.result);
    // Every case ends with no buffer and a size of 0, so nothing is left for the caller to free.
    EXPECT_EQ(location.u.buf.buffer, nullptr);
    EXPECT_EQ(location.u.buf.bufferSize, 0u);
    if (c.message == 0) {
      EXPECT_EQ(status_.numItems, 0u);
    } else {
      ASSERT_EQ(status_.numItems, 1u);
      EXPECT_EQ(status_.statusList[0].messageNum, c.message);
    }
  }
  // A location that is neither a file nor a buffer asks nothing of the server.
  QXLocStruct none{};
  // A zeroed location has type 0. It is refused with result 2 and a single status item.
  EXPECT_EQ(QXGetEntryBLOB(&control_, "Form", &idList, 20, &none, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 8700);
}

}  // namespace

namespace {

// Expands one block read from standard input with Python's zlib and writes
// the bytes to standard output; exits non-zero when the container's magic,
// length or CRC-32 does not match or the stream does not end exactly.
const char kPythonInflate[] = R"(
import struct, sys, zlib
block = sys.stdin.buffer.read()
if block[:4] != b'\x1f\x8c\x02\x00': sys.exit('magic')
length, = struct.unpack('<I', block[4:8])
raw = zlib.decompressobj(-15)
data = raw.decompress(block[8:-4]) + raw.flush()
if not raw.eof or raw.unused_data: sys.exit('stream')
if len(data) != length: sys.exit('length')
if struct.unpack('<I', block[-4:])[0] != zlib.crc32(data): sys.exit('crc')
sys.stdout.buffer.write(data)
)";

TEST_F(EntryOpsTest, AttachedFilesReachTheServerAsBlocksAnIndependentInflaterExpands) {
  // Skipped when python3 cannot import zlib; status is the exit status of the process.
  if (qxtest::RunProcess({"python3", "-c", "import zlib"}).status != 0)
    GTEST_SKIP() << "python3 is not installed";
  std::string noise;
  uint32_t state = 12345;
  for (int i = 0; i < 50000; ++i) {
    // A linear congruential generator with a fixed seed gives the same 50000 bytes on every run.
    // Shifting right by 23 keeps high-order bits, which vary more than the low ones.
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 23));
  }
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"one byte", "x"},
      {"short text", "The printer on the third floor jams on every second page.\n"},
      {"repetitive, 200000 bytes", Pattern(200000)},
      {"incompressible, 50000 bytes", noise},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = workDir_.path() + "/attached.bin";
    // The same path is overwritten in each case.
    std::ofstream(path, std::ios::binary) << c.bytes;
    QXAttachStruct attach{};
    attach.name = const_cast<char *>("attached.bin");
    attach.location.locationType = 1;
    attach.location.u.fileName = const_cast<char *>(path.c_str());
    QXFieldValueStruct item = AttachValue(20, &attach);
    QXFieldValueList values{1, &item};
    QXEntryId id;
    ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
    std::string block;
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      const EntryServer::Attachment &sent = server_.attachments[EntryServer::Key("Form", id)][20];
      EXPECT_EQ(sent.originalSize, static_cast<int32_t>(c.bytes.size()));
      EXPECT_EQ(sent.compressedSize, static_cast<int32_t>(sent.bytes.size()));
      block = sent.bytes;
    }
    // The block goes in on standard input. Exit status 0 and identical output show that a separate
    // zlib can read the container.
    qxtest::ProcessResult inflated = qxtest::RunProcess({"python3", "-c", kPythonInflate}, block);
    EXPECT_EQ(inflated.status, 0);
    EXPECT_TRUE(inflated.out == c.bytes) << inflated.out.size() << " bytes, not " << c.bytes.size();
  }
}

// Each case expects result 2, a single status item, and the location's file name left as it was.
TEST_F(EntryOpsTest, BlobIntoAFileThatCannotBeMadeOrWrittenGivesItsError) {
  QXEntryId id = "000000000000001";
  QXEntryIdList idList{1, &id};
  // The parent directory does not exist, so the file cannot be opened.
  const std::string uncreatable = workDir_.path() + "/no-such-directory/blob.bin";
  const std::string small = Pattern(600), large = Pattern(20000);
  struct Case {
    const char *what;
    std::string blob;
    const std::string *file;
    int32_t message;
    std::string appended;  // a part of the appended text
  } cases[] = {
      {"raw data, file cannot be created", BlobTransfer(false, small, 600), &uncreatable, 342,
       uncreatable},
      {"compressed data, file cannot be created",
       BlobTransfer(true, Pack(small), static_cast<uint32_t>(Pack(small).size())), &uncreatable, 342,
       uncreatable},
      // The chunks fit the stream's buffer: the failure shows when the file
      // is closed, and must not pass as success.
      {"raw data, write fails at the close", BlobTransfer(false, small, 600), nullptr, 301,
       "/dev/full"},
      {"raw data, write fails on the way", BlobTransfer(false, large, 20000), nullptr, 301,
       "/dev/full"},
      {"compressed data, expansion into the file fails",
       BlobTransfer(true, Pack(large), static_cast<uint32_t>(Pack(large).size())), nullptr, 160, ""},
  };
  // /dev/full can be opened, but every write to it fails, which lets the cases reach write errors.
  const std::string full = "/dev/full";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> hold(server_.lock);
      server_.blob = c.blob;
      // With 300-byte chunks, the 608-byte small raw transfer arrives as three chunks of 300, 300
      // and 8.
      server_.blobChunk = 300;
      server_.blobContinuations.clear();
    }
    // Cases with no file of their own write to /dev/full.
    const std::string &file = c.file != nullptr ? *c.file : full;
    QXLocStruct location{};
    location.locationType = 1;
    location.u.fileName = const_cast<char *>(file.c_str());
    EXPECT_EQ(QXGetEntryBLOB(&control_, "Form", &idList, 20, &location, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, 2u);
    EXPECT_EQ(status_.statusList[0].messageNum, c.message);
    ASSERT_NE(status_.statusList[0].appendedText, nullptr);
    EXPECT_NE(std::string(status_.statusList[0].appendedText).find(c.appended), std::string::npos)
        << status_.statusList[0].appendedText;
    EXPECT_STREQ(location.u.fileName, file.c_str());  // the caller's location stays
  }
}

// The limits of names and passwords hold through the entry points, counted
// in the server's character set: the server speaks UTF-8, the client the
// process's own single-byte set (windows-1252 in the C locale), where an
// e-acute is one byte that becomes two.
TEST_F(EntryOpsTest, NameAndPasswordLimitsHoldInTheServersCharacterSet) {
  QXTermination(&control_, &status_);
  // Restarted with an empty charset, so the client uses the process's own character set.
  control_.charset[0] = '\0';  // the process's own
  ASSERT_LT(QXInitialization(&control_, &status_), 2);
  char client[64] = "", server[64] = "";
  ASSERT_EQ(QXGetClientCharSet(&control_, client, &status_), 0);
  ASSERT_EQ(QXGetServerCharSet(&control_, server, &status_), 0);
  // The cases only mean something when the two sets differ and the server's set is UTF-8.
  ASSERT_STRNE(client, server);
  ASSERT_STREQ(server, "UTF-8");
  // A single byte 0xE9, which grows to two bytes in UTF-8.
  const std::string e(1, '\xE9');
  std::string password30(30, 'p'), password31(31, 'p');
  struct Case {
    const char *what;
    std::string form;
    const char *password;  // copied into the control record's field, which holds 31 bytes
    size_t passwordBytes;
    int32_t result;
    const char *appended;  // of the refusal
  } cases[] = {
      {"form name of 254", std::string(254, 'f'), "", 0, 0, nullptr},
      {"form name of 255", std::string(255, 'f'), "", 0, 2, ""},
      {"form name of 253 growing to 254", std::string(252, 'f') + e, "", 0, 0, nullptr},
      {"form name of 254 growing to 255", std::string(253, 'f') + e, "", 0, 2, ""},
      {"password of 30", "Form", password30.c_str(), 31, 0, nullptr},
      {"password of 31, filling its field", "Form", password31.c_str(), 31, 2, "Password"},
      {"password of 16 growing to 32", "Form", "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", 17, 2,
       "Password"},
  };
  // Counts successful creates to compare with server_.created; a refused case must leave that
  // count unchanged.
  uint64_t created = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared, then filled with passwordBytes bytes. That count includes the terminating zero
    // where it fits: 31 for 30 characters and 17 for 16 e-acutes. The 31-character case copies no
    // terminator.
    std::memset(control_.password, 0, sizeof control_.password);
    std::memcpy(control_.password, c.password, c.passwordBytes);
    QXFieldValueStruct item{};
    item.fieldId = 8;
    item.value.dataType = static_cast<QXDataType>(2);
    QXFieldValueList values{1, &item};
    QXEntryId id;
    // Form names are counted after conversion: 252 f's plus an e-acute is 253 bytes locally and
    // 254 in UTF-8, which is accepted. One more f makes 255, which is refused. Sixteen e-acutes
    // become 32 UTF-8 bytes.
    EXPECT_EQ(QXCreateEntry(&control_, c.form.c_str(), &values, id, &status_), c.result);
    std::lock_guard<std::mutex> hold(server_.lock);
    if (c.result == 0) {
      EXPECT_EQ(status_.numItems, 0u);
      EXPECT_EQ(server_.created, ++created);
      continue;
    }
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, 2u);
    // Each refusal carries the same status number. The form-name cases pass "", which any appended
    // text contains.
    EXPECT_EQ(status_.statusList[0].messageNum, 103);
    ASSERT_NE(status_.statusList[0].appendedText, nullptr);
    EXPECT_NE(std::string(status_.statusList[0].appendedText).find(c.appended), std::string::npos)
        << status_.statusList[0].appendedText;
    EXPECT_EQ(server_.created, created) << "nothing reached the server";
  }
  // Cleared so the last password does not stay in control_ after the test.
  std::memset(control_.password, 0, sizeof control_.password);
}

}  // namespace

// Support files stored, read back, deleted and listed against the loopback
// server over TCP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx/api/session.h"
#include "qx/api/session_config.h"
#include "qx/api/support_file.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "entry_session.h"
#include "qxtest/rpc_server.h"
#include "qxtest/support_store.h"

namespace {

using qxtest::SupportStore;
using Key = SupportStore::Key;

constexpr uint32_t kResponseSize = 4096;

// Every byte value, zero bytes and bytes above 127 included, so that any
// conversion on the way would show.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xff);
  return bytes;
}

// A temporary stream holding `bytes`, positioned at its end.
FILE *StreamWith(const std::string &bytes) {
  FILE *stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  if (stream != nullptr && !bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
  }
  return stream;
}

std::string Contents(FILE *stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string bytes;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) bytes.append(block, got);
  return bytes;
}

std::vector<uint8_t> Hex(const char *text) {
  std::vector<uint8_t> bytes;
  for (const char *p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return bytes;
}

// The entry fixture's session (its server's entry store answers the
// hand-shake calls) with the support-file store installed and a response
// size of 4096 bytes.
class SupportFilesTest : public qxtest::EntrySessionTest {
 protected:
  SupportFilesTest() { store_.Install(server_.server); }
  // The store goes before the server would stop: stop it first.
  ~SupportFilesTest() override { server_.server.Stop(); }
  void SetUp() override {
    qxtest::EntrySessionTest::SetUp();
    QXValueStruct size{};
    size.dataType = static_cast<QXDataType>(2);
    size.value.integerValue = static_cast<int32_t>(kResponseSize);
    ASSERT_EQ(QXSetSessionVariable(&control_, 1, &size, &status_), 0);
  }
  std::vector<SupportStore::Call> Calls() {
    std::lock_guard<std::mutex> hold(store_.lock);
    return store_.calls;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.calls.clear();
    server_.server.ClearCalls();
  }
  void Keep(const Key &key, const std::string &bytes, int32_t updated) {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.files[key] = {bytes, updated};
  }
  int32_t FirstNumber() const {
    return status_.numItems > 0 ? status_.statusList[0].messageNum : 0;
  }

  SupportStore store_;
};

using Store = int32_t (*)(QXControlStruct *, uint32_t, const char *, QXInternalId, QXInternalId,
                          FILE *, QXStatusList *);

TEST_F(SupportFilesTest, FileGoesInChunksOfTheResponseSizeAndArrivesByteExact) {
  struct Case {
    const char *what;
    Store call;
    size_t size;
    std::vector<size_t> chunks;
  } cases[] = {
      {"set, three chunks", QXSetSupportFile, 10000, {4096, 4096, 1808}},
      {"create, the same request", QXCreateSupportFile, 10000, {4096, 4096, 1808}},
      {"exactly the response size", QXSetSupportFile, 4096, {4096}},
      {"one byte more", QXSetSupportFile, 4097, {4096, 1}},
      {"one byte", QXCreateSupportFile, 1, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalls();
    std::string data = Pattern(c.size);
    FILE *stream = StreamWith(data);
    ASSERT_EQ(c.call(&control_, 1, "Report AL", 0, 7, stream, &status_), 0);
    EXPECT_EQ(status_.numItems, 0u);
    std::fclose(stream);
    std::vector<SupportStore::Call> calls = Calls();
    ASSERT_EQ(calls.size(), c.chunks.size());
    std::string sent;
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].procedure, 69u);
      EXPECT_EQ(calls[i].key.type, 1u);
      EXPECT_EQ(calls[i].key.name, "Report AL");
      EXPECT_EQ(calls[i].key.fieldId, 0u);
      EXPECT_EQ(calls[i].key.fileId, 7u);
      EXPECT_EQ(calls[i].responseSize, kResponseSize);
      EXPECT_EQ(calls[i].content.size(), c.chunks[i]);
      EXPECT_EQ(calls[i].lastChunk, i + 1 == calls.size() ? 1u : 0u);
      // Each reply's continuation word goes back with the next chunk.
      EXPECT_EQ(calls[i].continuation, static_cast<int32_t>(i));
      if (i > 0) {
        EXPECT_EQ(calls[i].cacheId, 77);
      }
      sent += calls[i].content;
    }
    EXPECT_TRUE(sent == data);
    std::lock_guard<std::mutex> hold(store_.lock);
    EXPECT_TRUE((store_.files[Key{1, "Report AL", 0, 7}].bytes == data));
  }
  EXPECT_EQ(control_.cacheId, 77);
}

TEST_F(SupportFilesTest, FileReadsBackOverSeveralChunksIntoTheCallersStream) {
  std::string data = Pattern(10000);
  Keep(Key{1, "Report AL", 0, 3}, data, 1700000123);
  // The call writes where the stream stands and leaves it there.
  FILE *stream = StreamWith("head");
  QXTimestamp updated = 5;
  ASSERT_EQ(QXGetSupportFile(&control_, 1, "Report AL", 0, 3, stream, &updated, &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  EXPECT_EQ(updated, 1700000123);
  EXPECT_EQ(std::ftell(stream), 4 + 10000);
  EXPECT_TRUE(Contents(stream) == "head" + data);
  std::fclose(stream);
  std::vector<SupportStore::Call> calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].procedure, 68u);
    EXPECT_EQ(calls[i].wanted, 1u);
    EXPECT_EQ(calls[i].responseSize, kResponseSize);
    EXPECT_EQ(calls[i].continuation, static_cast<int32_t>(i * kResponseSize));
    if (i > 0) {
      EXPECT_EQ(calls[i].cacheId, 77);
    }
  }

  // Without a stream no content is asked for; the time still comes back.
  // The transfer's client is dropped at its end: the next call connects anew.
  uint64_t connections = server_.server.ConnectionCount();
  ClearCalls();
  updated = 0;
  ASSERT_EQ(QXGetSupportFile(&control_, 1, "Report AL", 0, 3, nullptr, &updated, &status_), 0);
  EXPECT_EQ(updated, 1700000123);
  EXPECT_EQ(server_.server.ConnectionCount(), connections + 1);
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].wanted, 0u);
  // The time is optional too.
  ASSERT_EQ(QXGetSupportFile(&control_, 1, "Report AL", 0, 3, nullptr, nullptr, &status_), 0);
}

TEST_F(SupportFilesTest, DeletedFileLeavesTheListAndServerErrorsGiveTheirNumbers) {
  Keep(Key{1, "AL", 0, 1}, "one", 1700000001);
  Keep(Key{1, "AL", 0, 2}, "two", 1700000002);
  Keep(Key{1, "AL", 0, 3}, "three", 1700000003);
  Keep(Key{1, "AL", 5, 4}, "other field", 1700000003);
  Keep(Key{0, "AL", 0, 9}, "other type", 1700000003);
  auto list = [this](QXTimestamp since) {
    QXInternalIdList ids{};
    EXPECT_EQ(QXGetListSupportFile(&control_, 1, "AL", 0, since, &ids, &status_), 0);
    std::vector<QXInternalId> got(ids.items, ids.items + ids.count);
    FreeQXInternalIdList(&ids, 0);
    return got;
  };
  EXPECT_EQ(list(0), (std::vector<QXInternalId>{1, 2, 3}));
  EXPECT_EQ(list(1700000002), (std::vector<QXInternalId>{2, 3}));
  std::vector<SupportStore::Call> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].since, 1700000002);

  EXPECT_EQ(QXDeleteSupportFile(&control_, 1, "AL", 0, 2, &status_), 0);
  EXPECT_EQ(list(0), (std::vector<QXInternalId>{1, 3}));
  // Deleting it again, or reading it, is the server's error.
  EXPECT_EQ(QXDeleteSupportFile(&control_, 1, "AL", 0, 2, &status_), 2);
  EXPECT_EQ(FirstNumber(), SupportStore::kNoSuchFile);
  FILE *stream = StreamWith("");
  QXTimestamp updated = 9;
  EXPECT_EQ(QXGetSupportFile(&control_, 1, "AL", 0, 2, stream, &updated, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(FirstNumber(), SupportStore::kNoSuchFile);
  EXPECT_EQ(updated, 0);
  EXPECT_EQ(Contents(stream), "");
  // An error ends the read also when its reply does not say it is the last.
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.errorsWithoutLastChunk = true;
  }
  ClearCalls();
  EXPECT_EQ(QXGetSupportFile(&control_, 1, "AL", 0, 2, stream, &updated, &status_), 2);
  EXPECT_EQ(FirstNumber(), SupportStore::kNoSuchFile);
  EXPECT_EQ(Calls().size(), 1u);
  std::fclose(stream);

  // A null name lists the files of the empty name.
  QXInternalIdList ids{};
  EXPECT_EQ(QXGetListSupportFile(&control_, 1, nullptr, 0, 0, &ids, &status_), 0);
  EXPECT_EQ(ids.count, 0u);
  EXPECT_EQ(Calls().back().key.name, "");
}

TEST_F(SupportFilesTest, StreamThatCannotBeWrittenGives301AndKeepsWhatWasWritten) {
  Keep(Key{1, "AL", 0, 1}, Pattern(10000), 1700000001);
  Keep(Key{1, "AL", 0, 2}, "small", 1700000001);
  struct Case {
    const char *what;
    QXInternalId file;
    bool buffered;
  } cases[] = {
      {"unbuffered, the first chunk fails", 1, false},
      // The bytes wait in the stream's buffer: the failure shows at the end.
      {"buffered, the flush after the last chunk fails", 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalls();
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    if (!c.buffered) std::setvbuf(full, nullptr, _IONBF, 0);
    QXTimestamp updated = 0;
    EXPECT_EQ(QXGetSupportFile(&control_, 1, "AL", 0, c.file, full, &updated, &status_), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
    EXPECT_EQ(FirstNumber(), 301);
    ASSERT_NE(status_.statusList[0].appendedText, nullptr);
    EXPECT_NE(std::strstr(status_.statusList[0].appendedText, "No space left on device"), nullptr);
    EXPECT_EQ(updated, 1700000001);
    EXPECT_EQ(Calls().size(), 1u);  // no chunk asked for after the failure
    std::fclose(full);
  }

  // A call that fails in the middle leaves the first chunk in the stream.
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.breakReads = true;
  }
  FILE *stream = StreamWith("");
  EXPECT_EQ(QXGetSupportFile(&control_, 1, "AL", 0, 1, stream, nullptr, &status_), 2);
  ASSERT_GE(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  EXPECT_TRUE(Contents(stream) == Pattern(10000).substr(0, kResponseSize));
  std::fclose(stream);
}

TEST_F(SupportFilesTest, StoringStopsAtAStreamThatCannotBeReadOrAChunkTheServerRefuses) {
  // A stream open for appending only: its size is known, its bytes not.
  std::string path = workDir_.path() + "/appended.bin";
  FILE *writeOnly = std::fopen(path.c_str(), "wb");
  ASSERT_NE(writeOnly, nullptr);
  std::fputs("content", writeOnly);
  std::fclose(writeOnly);
  writeOnly = std::fopen(path.c_str(), "ab");
  ASSERT_NE(writeOnly, nullptr);
  EXPECT_EQ(QXSetSupportFile(&control_, 1, "AL", 0, 1, writeOnly, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(FirstNumber(), 316);
  ASSERT_NE(status_.statusList[0].appendedText, nullptr);
  EXPECT_NE(std::strstr(status_.statusList[0].appendedText, "Bad file descriptor"), nullptr);
  std::fclose(writeOnly);
  EXPECT_TRUE(Calls().empty());

  // The server refuses the second of three chunks: the third is not sent.
  {
    std::lock_guard<std::mutex> hold(store_.lock);
    store_.refuseChunk = 2;
  }
  FILE *stream = StreamWith(Pattern(10000));
  EXPECT_EQ(QXSetSupportFile(&control_, 1, "AL", 0, 1, stream, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(FirstNumber(), SupportStore::kChunkRefused);
  std::fclose(stream);
  EXPECT_EQ(Calls().size(), 2u);
  std::lock_guard<std::mutex> hold(store_.lock);
  EXPECT_TRUE(store_.files.empty());
}

TEST_F(SupportFilesTest, RefusedArgumentsSendNothing) {
  FILE *empty = StreamWith("");
  FILE *some = StreamWith("x");
  QXInternalIdList ids{3, nullptr};
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t number;
  } cases[] = {
      {"file type 2 wins over the missing stream",
       [&] { return QXSetSupportFile(&control_, 2, "AL", 0, 1, nullptr, &status_); }, 296},
      {"set, file type 2",
       [&] { return QXSetSupportFile(&control_, 2, "AL", 0, 1, some, &status_); }, 296},
      {"no stream", [&] { return QXSetSupportFile(&control_, 1, "AL", 0, 1, nullptr, &status_); },
       295},
      {"empty file", [&] { return QXCreateSupportFile(&control_, 0, "AL", 0, 1, empty, &status_); },
       295},
      {"get, file type 2",
       [&] { return QXGetSupportFile(&control_, 2, "AL", 0, 1, some, nullptr, &status_); }, 296},
      {"delete, file type 7",
       [&] { return QXDeleteSupportFile(&control_, 7, "AL", 0, 1, &status_); }, 296},
      {"list, no out list",
       [&] { return QXGetListSupportFile(&control_, 1, "AL", 0, 0, nullptr, &status_); }, 105},
      {"list, file type wins over the out list",
       [&] { return QXGetListSupportFile(&control_, 2, "AL", 0, 0, nullptr, &status_); }, 296},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 2);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(FirstNumber(), c.number);
  }
  // The stream of the refused get and set is untouched.
  EXPECT_EQ(std::ftell(some), 1);
  EXPECT_EQ(QXGetListSupportFile(&control_, 2, "AL", 0, 0, &ids, &status_), 2);
  EXPECT_EQ(ids.count, 0u);
  std::fclose(empty);
  std::fclose(some);
  EXPECT_TRUE(server_.server.Calls().empty());
}

// The calls write no record to either recording log: the logs of a
// recording with support-file calls hold what those of an empty one hold.
TEST_F(SupportFilesTest, CallsLeaveNoRecordInTheRecordingLogs) {
  auto logSize = [this](const std::string &name) {
    struct stat info {};
    return stat((workDir_.path() + "/" + name).c_str(), &info) == 0 ? info.st_size : off_t{-1};
  };
  auto record = [this](const std::string &name, const std::function<void()> &calls) {
    ASSERT_EQ(QXStartRecording(&control_, (workDir_.path() + "/" + name + ".cmd").c_str(),
                               (workDir_.path() + "/" + name + ".res").c_str(), &status_),
              0);
    calls();
    ASSERT_EQ(QXStopRecording(&control_, &status_), 0);
  };
  record("empty", [] {});
  record("calls", [this] {
    FILE *stream = StreamWith("abc");
    EXPECT_EQ(QXCreateSupportFile(&control_, 1, "AL", 0, 1, stream, &status_), 0);
    EXPECT_EQ(QXGetSupportFile(&control_, 1, "AL", 0, 1, stream, nullptr, &status_), 0);
    std::fclose(stream);
    QXInternalIdList ids{};
    EXPECT_EQ(QXGetListSupportFile(&control_, 1, "AL", 0, 0, &ids, &status_), 0);
    FreeQXInternalIdList(&ids, 0);
    EXPECT_EQ(QXDeleteSupportFile(&control_, 1, "AL", 0, 1, &status_), 0);
    EXPECT_EQ(QXDeleteSupportFile(&control_, 1, "AL", 0, 1, &status_), 2);
    FreeQXStatusList(&status_, 0);
  });
  EXPECT_GE(logSize("empty.cmd"), 0);
  EXPECT_EQ(logSize("calls.cmd"), logSize("empty.cmd"));
  EXPECT_EQ(logSize("calls.res"), logSize("empty.res"));
  EXPECT_EQ(Calls().size(), 5u);
}

// The requests' bytes after the control record's common part, as the
// server received them: the response size, the continuation word and the
// last-chunk flag (the control record's last three members), then the keys.
TEST_F(SupportFilesTest, RequestsCarryTheirMembersInOrder) {
  auto tail = [this](uint32_t procedure, size_t size) {
    for (const qxtest::RpcCall &call : server_.server.Calls())
      if (call.procedure == procedure && call.arguments.size() >= size)
        return std::vector<uint8_t>(call.arguments.end() - static_cast<long>(size),
                                    call.arguments.end());
    return std::vector<uint8_t>{};
  };
  FILE *stream = StreamWith("abc");
  ASSERT_EQ(QXSetSupportFile(&control_, 1, "AL", 0, 7, stream, &status_), 0);
  std::fclose(stream);
  EXPECT_EQ(tail(69, 40), Hex("00001000 00000000 00000001"
                              " 00000001 00000002 414c0000 00000000 00000007 00000003 61626300"));
  ASSERT_EQ(QXGetSupportFile(&control_, 1, "AL", 0, 7, nullptr, nullptr, &status_), 0);
  EXPECT_EQ(tail(68, 36), Hex("00001000 00000000 00000001"
                              " 00000001 00000002 414c0000 00000000 00000007 00000000"));
  // No such file: the request went all the same.
  ASSERT_EQ(QXDeleteSupportFile(&control_, 0, "AL", 4, 7, &status_), 2);
  EXPECT_EQ(tail(71, 20), Hex("00000000 00000002 414c0000 00000004 00000007"));
  QXInternalIdList ids{};
  ASSERT_EQ(QXGetListSupportFile(&control_, 1, "AL", 0, 1700000000, &ids, &status_), 0);
  EXPECT_EQ(tail(72, 20), Hex("00000001 00000002 414c0000 00000000 6553f100"));
  FreeQXInternalIdList(&ids, 0);
}

}  // namespace

// The server's log text in a reply status list: written to the caller's
// file, kept or dropped as the where-to-write mask says, and a failed write
// reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_text.h"
#include "ops/entry_engine.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"

namespace {

// A reply list with an ERROR, the log text and a later NOTE.
QXStatusList ReplyList(const char *logText) {
  QXStatusList list{};
  AppendStatus(&list, QX_MSG_ERROR, 300, "bad");
  AppendStatus(&list, QX_MSG_NOTE, kMsgServerLogText, "");
  AppendStatus(&list, QX_MSG_NOTE, 8914, "");
  for (uint32_t i = 0; i < list.numItems; ++i)
    if (list.statusList[i].messageNum == kMsgServerLogText) {
      std::free(list.statusList[i].messageText);
      list.statusList[i].messageText = logText != nullptr ? strdup(logText) : nullptr;
      break;
    }
  return list;
}

std::vector<int32_t> Numbers(const QXStatusList &list) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < list.numItems; ++i) out.push_back(list.statusList[i].messageNum);
  return out;
}

using qxtest::FileText;

TEST(ServerLogStatus, WhereMaskDecidesWritingAndKeeping) {
  struct Case {
    uint32_t kinds, where;
    std::string written;
    std::vector<int32_t> left;
  };
  // Only the first 8914 entry is handled; the second stays.
  const Case cases[] = {
      {0x02, 1, "log line", {300, 8914}},
      {0x02, 3, "log line", {300, 8914, 8914}},
      {0x02, 0, "", {300, 8914}},
      {0x10, 1, "log line", {300, 8914}},
      {0x04, 1, "", {300, 8914, 8914}},  // no server log asked for
  };
  for (const Case &c : cases) {
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    QXStatusList list = ReplyList("log line");
    ServerLogSettings settings{c.kinds, c.where, file};
    EXPECT_EQ(HandleServerLogStatus(&settings, &list), 0);
    EXPECT_EQ(FileText(file), c.written) << c.kinds << "/" << c.where;
    EXPECT_EQ(Numbers(list), c.left) << c.kinds << "/" << c.where;
    FreeQXStatusList(&list, 0);
    std::fclose(file);
  }
}

TEST(ServerLogStatus, OnlyEntryDroppedLeavesEmptyList) {
  QXStatusList list{};
  AppendStatus(&list, QX_MSG_NOTE, kMsgServerLogText, "");
  ServerLogSettings settings{0x01, 0, nullptr};
  EXPECT_EQ(HandleServerLogStatus(&settings, &list), 0);
  EXPECT_EQ(list.numItems, 0u);
  EXPECT_EQ(list.statusList, nullptr);
  EXPECT_EQ(HandleServerLogStatus(&settings, nullptr), 0);
}

TEST(ServerLogStatus, FailedWriteAddsWarningBeforeTheNotes) {
  // A stream opened for reading refuses the write.
  FILE *file = std::fopen("/dev/null", "r");
  ASSERT_NE(file, nullptr);
  QXStatusList list = ReplyList("log line");
  ServerLogSettings settings{0x02, 1, file};
  EXPECT_EQ(HandleServerLogStatus(&settings, &list), QX_RETURN_ERROR);  // the list's first type
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{300, kMsgServerLogWriteFailed, 8914}));
  FreeQXStatusList(&list, 0);
  std::fclose(file);
}

TEST(ServerLogStatus, EmptyTextIsNotWrittenButStillDropped) {
  FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  QXStatusList list = ReplyList(nullptr);
  ServerLogSettings settings{0x02, 1, file};
  EXPECT_EQ(HandleServerLogStatus(&settings, &list), 0);
  EXPECT_EQ(FileText(file), "");
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{300, 8914}));
  FreeQXStatusList(&list, 0);
  std::fclose(file);
}

}  // namespace

// Server maintenance calls against the loopback server over TCP.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entry_session.h"
#include "qx/api/server_maintenance.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxtest/maintenance_store.h"
#include "qxtest/rpc_server.h"

namespace {

using qxtest::MaintenanceStore;

class ServerMaintenanceTest : public qxtest::EntrySessionTest {
 protected:
  ServerMaintenanceTest() { store_.Install(server_.server); }
  ~ServerMaintenanceTest() override { server_.server.Stop(); }

  MaintenanceStore store_;
};

QXValueStruct Integer(int32_t value) {
  QXValueStruct out{};
  out.dataType = QX_DATA_TYPE_INTEGER;
  out.value.integerValue = value;
  return out;
}

TEST_F(ServerMaintenanceTest, FullTextSettingsGoToTheServerAndComeBackByType) {
  char words[2][4] = {"the", "and"};
  QXValueStruct stopWords[2] = {};
  for (int i = 0; i < 2; ++i) {
    stopWords[i].dataType = QX_DATA_TYPE_CHAR;
    stopWords[i].value.text = words[i];
  }
  QXFullTextInfoStruct items[2] = {};
  items[0].infoType = 2;
  items[0].u.valueList = {2, stopWords};
  items[1].infoType = 4;
  items[1].u.value = Integer(1);
  QXFullTextInfoList settings{2, items};
  ASSERT_EQ(QXSetFullTextInfo(&control_, &settings, &status_), 0);

  uint32_t asked[] = {4, 2, 5};
  QXFullTextInfoRequestList types{3, asked};
  QXFullTextInfoList got{7, nullptr};
  ASSERT_EQ(QXGetFullTextInfo(&control_, &types, &got, &status_), 0);
  ASSERT_EQ(got.count, 2u);  // type 5 was never set
  EXPECT_EQ(got.items[0].infoType, 4u);
  EXPECT_EQ(got.items[0].u.value.value.integerValue, 1);
  ASSERT_EQ(got.items[1].infoType, 2u);
  ASSERT_EQ(got.items[1].u.valueList.count, 2u);
  EXPECT_STREQ(got.items[1].u.valueList.items[0].value.text, "the");
  EXPECT_STREQ(got.items[1].u.valueList.items[1].value.text, "and");
  FreeQXFullTextInfoList(&got, 0);

  // No out list: the reply is asked for and dropped.
  EXPECT_EQ(QXGetFullTextInfo(&control_, &types, nullptr, &status_), 0);
  std::lock_guard<std::mutex> hold(store_.lock);
  ASSERT_EQ(store_.fullTextAsked.size(), 2u);
  EXPECT_EQ(store_.fullTextAsked[0], (std::vector<uint32_t>{4, 2, 5}));
}

}  // namespace

// Creating and deleting entries against the loopback server over TCP; the
// server keeps the entries of the test in memory.
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxtest/rpc_server.h"
#include "server_codec.h"
#include "session_workdir.h"
#include "tw_entry.h"
#include "tw_session.h"
#include "tw_wire.h"

namespace {

using qxtest::Reply;
using qxtest::RpcCall;

using qxtest::Decode;
using qxtest::EmptyTexts;
using qxtest::Encode;

#define CODEC(name) reinterpret_cast<xdrproc_t>(xdr_##name)

// The server: the information a first contact asks for, and a store of
// entries per form (field id -> integer value).
class EntryServer {
 public:
  EntryServer() {
    EXPECT_TRUE(server_.Start());
    for (uint32_t procedure : {36u, 97u})
      server_.Handle(procedure, [this](const RpcCall &call) { return Info(call); });
    server_.Handle(47, [](const RpcCall &) { return StatusOnly(nullptr); });
    server_.Handle(3, [this](const RpcCall &call) { return Create(call); });
    server_.Handle(37, [this](const RpcCall &call) { return Create(call); });
    server_.Handle(4, [this](const RpcCall &call) { return Delete(call); });
    server_.Handle(1, [this](const RpcCall &call) { return Get(call); });
    server_.Handle(2, [this](const RpcCall &call) { return Set(call); });
  }
  ~EntryServer() { server_.Stop(); }
  uint16_t port() const { return server_.port(); }

  std::mutex lock;
  std::map<std::string, std::map<uint32_t, int32_t>> entries;  // "form/id" -> values
  int sets = 0;

 private:
  static Reply StatusOnly(tw_status *error) {
    tw_status_result_v12 result{};
    EmptyTexts(&result.control);
    result.status = {error != nullptr ? 1u : 0u, error};
    return Reply::Success(Encode(CODEC(tw_status_result_v12), &result));
  }

  Reply Info(const RpcCall &call) {
    tw_info_args_v12 args;
    if (!Decode(CODEC(tw_info_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::vector<tw_info_item> items;
    for (u_int i = 0; i < args.options.options_len; ++i) {
      tw_info_item item{};
      item.option = args.options.options_val[i];
      if (item.option == 55 || item.option == 4) {
        item.value.data_type = 4;
        item.value.tw_value_u.text = const_cast<char *>(item.option == 55 ? "en_US.UTF-8" : "12.1.0");
      } else {
        item.value.data_type = 2;
        item.value.tw_value_u.integer = item.option == 133 ? 2 : 0;
      }
      items.push_back(item);
    }
    xdr_free(CODEC(tw_info_args_v12), reinterpret_cast<char *>(&args));
    tw_info_result_v12 result{};
    EmptyTexts(&result.control);
    result.items = {static_cast<u_int>(items.size()), items.data()};
    return Reply::Success(Encode(CODEC(tw_info_result_v12), &result));
  }

  Reply Create(const RpcCall &call) {
    tw_create_entry_args_v12 args;
    if (!Decode(CODEC(tw_create_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    tw_entry_id_result_v12 result{};
    EmptyTexts(&result.control);
    {
      std::lock_guard<std::mutex> hold(lock);
      char id[16] = {};
      std::snprintf(id, sizeof id, "%015zu", entries.size() + 1);
      std::map<uint32_t, int32_t> &values = entries[std::string(args.form) + "/" + id];
      for (u_int i = 0; i < args.values.tw_pair_list_len; ++i)
        values[args.values.tw_pair_list_val[i].id] =
            args.values.tw_pair_list_val[i].value.tw_value_u.integer;
      std::memcpy(result.id, id, sizeof id);
    }
    xdr_free(CODEC(tw_create_entry_args_v12), reinterpret_cast<char *>(&args));
    return Reply::Success(Encode(CODEC(tw_entry_id_result_v12), &result));
  }

  Reply Get(const RpcCall &call) {
    tw_get_entry_args_v12 args;
    if (!Decode(CODEC(tw_get_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::string key = std::string(args.form) + "/";
    if (args.id.id_len == 1) key.append(args.id.id_val[0], strnlen(args.id.id_val[0], 16));
    std::vector<uint32_t> fields(args.fields.fields_val, args.fields.fields_val + args.fields.fields_len);
    bool wanted = args.wanted == 1;
    xdr_free(CODEC(tw_get_entry_args_v12), reinterpret_cast<char *>(&args));
    std::vector<tw_pair> pairs;
    {
      std::lock_guard<std::mutex> hold(lock);
      for (const auto &[id, value] : entries[key]) {
        if (!wanted || (!fields.empty() && std::find(fields.begin(), fields.end(), id) == fields.end()))
          continue;
        tw_pair pair{};
        pair.id = id;
        pair.value.data_type = 2;
        pair.value.tw_value_u.integer = value;
        pairs.push_back(pair);
      }
    }
    tw_get_entry_result_v12 result{};
    EmptyTexts(&result.control);
    result.values = {static_cast<u_int>(pairs.size()), pairs.data()};
    return Reply::Success(Encode(CODEC(tw_get_entry_result_v12), &result));
  }

  Reply Set(const RpcCall &call) {
    tw_set_entry_args_v12 args;
    if (!Decode(CODEC(tw_set_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::string key = std::string(args.form) + "/";
    if (args.id.id_len == 1) key.append(args.id.id_val[0], strnlen(args.id.id_val[0], 16));
    {
      std::lock_guard<std::mutex> hold(lock);
      ++sets;
      for (u_int i = 0; i < args.values.tw_pair_list_len; ++i)
        entries[key][args.values.tw_pair_list_val[i].id] =
            args.values.tw_pair_list_val[i].value.tw_value_u.integer;
    }
    xdr_free(CODEC(tw_set_entry_args_v12), reinterpret_cast<char *>(&args));
    return StatusOnly(nullptr);
  }

  Reply Delete(const RpcCall &call) {
    tw_delete_entry_args_v12 args;
    if (!Decode(CODEC(tw_delete_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::string key = std::string(args.form) + "/";
    if (args.id.id_len == 1) key.append(args.id.id_val[0], strnlen(args.id.id_val[0], 16));
    xdr_free(CODEC(tw_delete_entry_args_v12), reinterpret_cast<char *>(&args));
    std::lock_guard<std::mutex> hold(lock);
    if (entries.erase(key) == 1) return StatusOnly(nullptr);
    static tw_status missing{2, 302, const_cast<char *>("Entry does not exist"), const_cast<char *>("")};
    return StatusOnly(&missing);
  }

  qxtest::RpcServer server_;
};

class EntryOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxentryops"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
  }
  void TearDown() override {
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    unsetenv("QXTCPPORT");
    ASSERT_TRUE(workDir_.Leave());
  }

  EntryServer server_;
  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
};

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
  EXPECT_STREQ(id, "000000000000001");
  EXPECT_EQ(values.count, 2u);  // the caller's list is unchanged
  EXPECT_EQ(values.items, items);
  {
    std::lock_guard<std::mutex> hold(server_.lock);
    auto &stored = server_.entries["Form/000000000000001"];
    EXPECT_EQ(stored, (std::map<uint32_t, int32_t>{{8, 5}, {9, -7}}));
  }

  QXEntryIdList idList{1, &id};
  // Read back: every field, then only field 9.
  QXFieldValueList got{};
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.items[0].fieldId, 8u);
  EXPECT_EQ(got.items[0].value.value.integerValue, 5);
  EXPECT_EQ(got.items[1].value.value.integerValue, -7);
  FreeQXFieldValueList(&got, 0);
  QXInternalId nine = 9;
  QXInternalIdList onlyNine{1, &nine};
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, &onlyNine, &got, &status_), 0);
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(got.items[0].fieldId, 9u);
  FreeQXFieldValueList(&got, 0);
  // Changed: field 8 only; an empty change list sends nothing.
  QXFieldValueList changeEight{1, items};
  items[0].value.value.integerValue = 6;
  EXPECT_EQ(QXSetEntry(&control_, "Form", &idList, &changeEight, 0, 0, &status_), 0);
  QXFieldValueList none{0, nullptr};
  EXPECT_EQ(QXSetEntry(&control_, "Form", &idList, &none, 0, 0, &status_), 0);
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

  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &idList, 0, &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  // The server's error comes back merged, with its type as the result.
  EXPECT_EQ(QXDeleteEntry(&control_, "Form", &idList, 0, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 302);
  std::lock_guard<std::mutex> hold(server_.lock);
  EXPECT_TRUE(server_.entries.empty());
}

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
  EXPECT_EQ(server_.entries["Form/000000000000001"], (std::map<uint32_t, int32_t>{{8, 3}}));
}

}  // namespace

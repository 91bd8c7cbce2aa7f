// A session on a loopback server that serves the test server's entry store:
// the fixture of the tests that create, read and change entries over TCP.
#ifndef QX_TESTS_SUPPORT_ENTRY_SESSION_H
#define QX_TESTS_SUPPORT_ENTRY_SESSION_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "demo_session.h"
#include "session_workdir.h"

namespace qxtest {

// The entry store, served on a server of its own for as long as it lives.
class EntryServer : public EntryStore {
 public:
  EntryServer() {
    Install(server);
    EXPECT_TRUE(server.Start());
  }
  ~EntryServer() { server.Stop(); }
  uint16_t port() const { return server.port(); }

  RpcServer server;
};

// An integer field value.
inline QXFieldValueStruct IntegerValue(uint32_t fieldId, int32_t value) {
  QXFieldValueStruct item{};
  item.fieldId = fieldId;
  item.value.dataType = static_cast<QXDataType>(2);
  item.value.value.integerValue = value;
  return item;
}

// A field value holding `attach`.
inline QXFieldValueStruct AttachValue(uint32_t fieldId, QXAttachStruct *attach) {
  QXFieldValueStruct item{};
  item.fieldId = fieldId;
  item.value.dataType = QX_DATA_TYPE_ATTACH;
  item.value.value.attachment = attach;
  return item;
}

// An attachment "note.bin" given in the buffer of `bytes`.
inline QXAttachStruct BufferAttach(std::string &bytes) {
  QXAttachStruct attach{};
  attach.name = const_cast<char *>("note.bin");
  attach.originalSize = static_cast<int32_t>(bytes.size());
  attach.location.locationType = 2;
  attach.location.u.buf.bufferSize = static_cast<uint32_t>(bytes.size());
  attach.location.u.buf.buffer = reinterpret_cast<unsigned char *>(bytes.data());
  return attach;
}

// Each test opens a session for user "Demo" (UTF-8) on the entry server, in
// a fresh working directory and registry, and ends it afterwards.
class EntrySessionTest : public ::testing::Test {
 protected:
  void SetUp() override { BeginDemoSession(workDir_, "qxentry", server_.port(), &control_, &status_); }
  void TearDown() override { EndDemoSession(workDir_, &control_, &status_); }

  EntryServer server_;
  SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
};

}  // namespace qxtest

#endif

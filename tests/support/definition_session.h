// A session on a loopback server that serves the entry store and the
// definition store (forms, fields): the fixture of the tests of the
// definition calls, with the requests as the server's codecs read them.
#ifndef QX_TESTS_SUPPORT_DEFINITION_SESSION_H
#define QX_TESTS_SUPPORT_DEFINITION_SESSION_H

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entry_session.h"
#include "qxtest/definition_store.h"
#include "qxtest/server_records.h"

namespace qxtest {

template <typename T>
using Request = std::unique_ptr<Decoded<T>>;

class DefinitionSessionTest : public EntrySessionTest {
 protected:
  DefinitionSessionTest() { store_.Install(server_.server); }
  // The store goes before the server would stop: stop it first.
  ~DefinitionSessionTest() override { server_.server.Stop(); }

  size_t CallsOf(uint32_t procedure) {
    size_t n = 0;
    for (const RpcCall &call : server_.server.Calls()) n += call.procedure == procedure;
    return n;
  }
  // The last request of `procedure` as the server's codec reads it.
  template <typename T>
  Request<T> Last(uint32_t procedure, xdrproc_t codec) {
    std::vector<RpcCall> calls = server_.server.Calls();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call)
      if (call->procedure == procedure) {
        auto decoded = std::make_unique<Decoded<T>>(codec, call->arguments);
        EXPECT_TRUE(decoded->ok());
        return decoded;
      }
    ADD_FAILURE() << "no call of procedure " << procedure;
    return nullptr;
  }
  int32_t FirstNumber() const {
    return status_.numItems > 0 ? status_.statusList[0].messageNum : 0;
  }

  DefinitionStore store_;
};

}  // namespace qxtest

#endif

// QXGetMultipleFields of a form of 1000 fields through the API library
// against the loopback server's definition store (in this process, over TCP
// on 127.0.0.1), next to the bare libtirpc round trip of the same request
// and reply with the server's own codecs: the difference is the kit's
// decode, hand-over and conversion cost.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loopback_session.h"
#include "qx/api/fields.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/definition_store.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/server_records.h"
#include "tw_fields.h"

namespace {

// Both benchmarks expect this many items back; a reply with any other count counts as a failed
// call.
constexpr uint32_t kFields = 1000;

// The entry store answers the calls of a session's start.
using Server = LoopbackServer<qxtest::EntryStore, qxtest::DefinitionStore>;

// One server for the process, built on first use and shared by both benchmarks and every Session.
Server &TheServer() {
  static Server server;
  return server;
}

// A session on the loopback server for one benchmark.
class Session : public LoopbackSession {
 public:
  // Calling TheServer() here starts the server before the session reads its port, so each session
  // connects to a running server.
  Session() : LoopbackSession(TheServer().rpc.port()) {}
};

// The form's 1000 character fields, created once through the API.
bool FillForm(Session &session) {
  // Set only after every creation has succeeded, so a failed fill is tried again by the next
  // benchmark.
  static bool filled = false;
  if (filled) return true;
  QXPermissionStruct permission{3, 2};
  QXPermissionList permissions{1, &permission};
  QXFieldLimitStruct limit{};
  limit.dataType = QX_DATA_TYPE_INTEGER;
  limit.u.integerLimit = {0, 1000};
  for (uint32_t i = 0; i < kFields; ++i) {
    // Ids run upward from this value; i = 999 gives 536871912.
    QXInternalId id = 536870913 + i;
    std::string name = "Field " + std::to_string(i);
    if (QXCreateField(session.control(), "Wide", &id, 0, name.c_str(), nullptr, QX_DATA_TYPE_INTEGER,
                      1, 1, 0, nullptr, &permissions, &limit, nullptr, "Help text", nullptr,
                      nullptr, session.status()) != 0) {
      const QXStatusList *status = session.status();
      std::fprintf(stderr, "create field: %d\n",
                   status->numItems > 0 ? status->statusList[0].messageNum : 0);
      return false;
    }
  }
  filled = true;
  return true;
}

// Six selector bits, sent unchanged in the bare request's args.
constexpr uint32_t kWanted = 0x1 | 0x2 | 0x8 | 0x100 | 0x400 | 0x1000;

void BM_KitGetMultipleFields(benchmark::State &state) {
  Session session;
  if (!session.open() || !FillForm(session)) {
    state.SkipWithError("no session or form");
    return;
  }
  for (auto _ : state) {
    QXBooleanList exists{};
    QXInternalIdList ids{};
    QXNameList names{};
    QXUnsignedIntList types{};
    QXFieldLimitList limits{};
    QXTextStringList help{};
    QXAccessNameList owners{};
    // Success needs a zero return and all 1000 fields reported in exists.
    if (QXGetMultipleFields(session.control(), "Wide", nullptr, &exists, &ids, &names, nullptr,
                            &types, nullptr, nullptr, nullptr, nullptr, nullptr, &limits, nullptr,
                            &help, nullptr, &owners, nullptr, nullptr, session.status()) != 0 ||
        exists.count != kFields) {
      state.SkipWithError("call failed");
      break;
    }
    FreeQXBooleanList(&exists, 0);
    FreeQXInternalIdList(&ids, 0);
    FreeQXNameList(&names, 0);
    FreeQXUnsignedIntList(&types, 0);
    FreeQXFieldLimitList(&limits, 0);
    FreeQXTextStringList(&help, 0);
    FreeQXAccessNameList(&owners, 0);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_KitGetMultipleFields)->UseRealTime();

void BM_BareGetMultipleFields(benchmark::State &state) {
  {
    Session session;
    if (!session.open() || !FillForm(session)) {
      state.SkipWithError("no session or form");
      return;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(TheServer().rpc.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // RPC_ANYSOCK lets clnttcp_create open and connect the socket itself.
  int socket = RPC_ANYSOCK;
  // Zero send and receive sizes leave the buffer sizes to libtirpc.
  CLIENT *client = clnttcp_create(&address, 390620, 12, &socket, 0, 0);
  if (client == nullptr) {
    state.SkipWithError("no client");
    return;
  }
  tw_form_ids_args_v12 args{};
  // The control's texts are emptied first, and then only user is set.
  qxtest::EmptyTexts(&args.control);
  args.control.user = const_cast<char *>("Demo");
  args.form = const_cast<char *>("Wide");
  args.selector = kWanted;
  // Each call may wait up to 25 seconds.
  timeval wait{25, 0};
  for (auto _ : state) {
    tw_multiple_fields_result_v12 result{};
    // A transport failure or a reply without exactly 1000 items skips the benchmark.
    if (clnt_call(client, 79, reinterpret_cast<xdrproc_t>(xdr_tw_form_ids_args_v12),
                  reinterpret_cast<caddr_t>(&args),
                  reinterpret_cast<xdrproc_t>(xdr_tw_multiple_fields_result_v12),
                  reinterpret_cast<caddr_t>(&result), wait) != RPC_SUCCESS ||
        result.exists.exists_len != kFields) {
      state.SkipWithError("call failed");
      break;
    }
    // The decoded result is released with the same codec that filled it.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_multiple_fields_result_v12),
             reinterpret_cast<char *>(&result));
  }
  // The client is destroyed after the loop on both the normal path and the break path.
  clnt_destroy(client);
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_BareGetMultipleFields)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

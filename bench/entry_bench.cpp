// Entries of 100 integer fields created and read back through the API
// library against the loopback server's entry store (in this process, over
// TCP on 127.0.0.1), next to the bare round trip of the call driver: a
// QXGetServerInfo of one option against the same server. Entries with an
// attachment of 256 bytes and of 64 KB are created next to the same entry
// without it and to bare zlib compressing the same bytes: the attachment
// should cost little beyond its compression.
//
// BM_BareSameBytesRoundTrip sends the create's very request bytes with a
// bare libtirpc client: the end prints the create's speed over it and over
// the call driver's smallest round trip.
//
// BM_LoadRun/120 drives four sessions with small attachments for two minutes
// and reports the resident size of the process (client and server) at its
// start, once warmed up (after a tenth of the run: the sessions, the
// server's connections and its bounded call log are there) and at its end,
// which stays at the warmed-up size; leave it out of quick runs with
// --benchmark_filter=-LoadRun.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>
#include <zlib.h>

#include "loopback_session.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "speed_ratio.h"
#include "tw_entry.h"

namespace {

constexpr uint32_t kFields = 100;
constexpr int64_t kEntriesKept = 1024;  // the store is emptied after this many

struct Server {
  Server() {
    store.Install(rpc);
    if (!rpc.Start()) std::abort();
  }
  ~Server() { rpc.Stop(); }
  // Forgets every entry; ids keep counting.
  void Empty() {
    std::lock_guard<std::mutex> hold(store.lock);
    store.entries.clear();
    store.attachments.clear();
  }
  qxtest::EntryStore store;
  qxtest::RpcServer rpc;
};

Server &TheServer() {
  static Server server;
  return server;
}

// Empties the store, off the clock, once `kept` reaches kEntriesKept.
void KeepStoreSmall(benchmark::State &state, int64_t &kept) {
  if (++kept < kEntriesKept) return;
  state.PauseTiming();
  TheServer().Empty();
  kept = 0;
  state.ResumeTiming();
}

constexpr uint32_t kCreateProcedure = 3;

// Writes request bytes encoded before (a whole number of XDR units).
bool_t PutRequestBytes(XDR *stream, std::vector<uint8_t> *bytes) {
  return xdr_opaque(stream, reinterpret_cast<char *>(bytes->data()),
                    static_cast<u_int>(bytes->size()));
}

// A session on the loopback server for one benchmark.
class Session : public LoopbackSession {
 public:
  Session() : LoopbackSession(TheServer().rpc.port()) {}
};

std::vector<QXFieldValueStruct> HundredFields() {
  std::vector<QXFieldValueStruct> items(kFields);
  for (uint32_t i = 0; i < kFields; ++i) {
    items[i].fieldId = 536870913 + i;
    items[i].value.dataType = QX_DATA_TYPE_INTEGER;
    items[i].value.value.integerValue = static_cast<int32_t>(i * 37);
  }
  return items;
}

// range(0): 1 reads each created entry back, 0 only creates.
void BM_EntryOf100Fields(benchmark::State &state) {
  const bool readBack = state.range(0) != 0;
  Session session;
  if (!session.open()) return state.SkipWithError("no session");
  std::vector<QXFieldValueStruct> items = HundredFields();
  QXFieldValueList values{kFields, items.data()};
  int64_t kept = 0;
  for (auto _ : state) {
    QXEntryId id;
    if (QXCreateEntry(session.control(), "Bench", &values, id, session.status()) != 0)
      return state.SkipWithError("create failed");
    if (readBack) {
      QXEntryIdList ids{1, &id};
      QXFieldValueList got{};
      int32_t result = QXGetEntry(session.control(), "Bench", &ids, nullptr, &got, session.status());
      bool whole = got.count == kFields;
      FreeQXFieldValueList(&got, 0);
      if (result != 0 || !whole) return state.SkipWithError("read back failed");
    }
    KeepStoreSmall(state, kept);
  }
  TheServer().Empty();
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(readBack ? "entries created and read back" : "entries created");
}
BENCHMARK(BM_EntryOf100Fields)->Arg(0)->Arg(1)->UseRealTime()->Repetitions(5);

// Text-like bytes that compress about as an attachment does: words from a
// small vocabulary in a fixed pseudo-random order.
std::string AttachmentBytes(size_t size) {
  static const char *const kWords[] = {"entry ", "status ", "request ", "assigned ", "closed ",
                                       "note ",  "2026 ",   "priority ", "\n",       "server "};
  std::string bytes;
  uint32_t state = 12345;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    bytes += kWords[(state >> 16) % 10];
  }
  bytes.resize(size);
  return bytes;
}

// range(0): the attachment's size in bytes, 0 for the same entry (one
// integer field) without one.
void BM_CreateEntryWithAttachment(benchmark::State &state) {
  const size_t size = static_cast<size_t>(state.range(0));
  Session session;
  if (!session.open()) return state.SkipWithError("no session");
  std::string bytes = AttachmentBytes(size);
  QXAttachStruct attach{};
  attach.name = const_cast<char *>("note.txt");
  attach.originalSize = static_cast<int32_t>(size);
  attach.location.locationType = 2;
  attach.location.u.buf.bufferSize = static_cast<uint32_t>(size);
  attach.location.u.buf.buffer = reinterpret_cast<unsigned char *>(&bytes[0]);
  QXFieldValueStruct items[2]{};
  items[0].fieldId = 536870913;
  items[0].value.dataType = QX_DATA_TYPE_INTEGER;
  items[0].value.value.integerValue = 7;
  items[1].fieldId = 536870920;
  items[1].value.dataType = QX_DATA_TYPE_ATTACH;
  items[1].value.value.attachment = &attach;
  QXFieldValueList values{size != 0 ? 2u : 1u, items};
  int64_t kept = 0;
  for (auto _ : state) {
    QXEntryId id;
    if (QXCreateEntry(session.control(), "Bench", &values, id, session.status()) != 0)
      return state.SkipWithError("create failed");
    KeepStoreSmall(state, kept);
  }
  TheServer().Empty();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_CreateEntryWithAttachment)->Arg(0)->Arg(256)->Arg(64 * 1024)->UseRealTime();

// Bare zlib: the same bytes into one raw deflate stream at the container's
// level, the stream made once and reset for each attachment (the cheapest
// way zlib offers).
void BM_ZlibCompressAttachment(benchmark::State &state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::string bytes = AttachmentBytes(size);
  std::vector<unsigned char> out(compressBound(static_cast<uLong>(size)) + 64);
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return state.SkipWithError("deflateInit2 failed");
  for (auto _ : state) {
    deflateReset(&zs);
    zs.next_in = reinterpret_cast<Bytef *>(&bytes[0]);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) {
      state.SkipWithError("deflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  deflateEnd(&zs);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_ZlibCompressAttachment)->Arg(256)->Arg(64 * 1024);

// The resident set size of this process in KB, from /proc.
int64_t ResidentKB() {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

// range(0): seconds of load. Four threads, each with its own session,
// create entries with an attachment of 512 bytes, read them back, list them
// and delete them.
void BM_LoadRun(benchmark::State &state) {
  const auto length = std::chrono::seconds(state.range(0));
  std::atomic<int64_t> calls{0};
  std::atomic<bool> failed{false};
  int64_t startKB = 0;
  int64_t warmKB = 0;
  int64_t endKB = 0;
  for (auto _ : state) {
    startKB = ResidentKB();
    const auto end = std::chrono::steady_clock::now() + length;
    // The sessions open here: opening one sets the environment.
    std::vector<std::unique_ptr<Session>> sessions;
    for (int t = 0; t < 4; ++t) sessions.push_back(std::make_unique<Session>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        Session &session = *sessions[t];
        if (!session.open()) {
          failed = true;
          return;
        }
        std::string bytes = AttachmentBytes(512);
        QXAttachStruct attach{};
        attach.name = const_cast<char *>("note.txt");
        attach.originalSize = static_cast<int32_t>(bytes.size());
        attach.location.locationType = 2;
        attach.location.u.buf.bufferSize = static_cast<uint32_t>(bytes.size());
        attach.location.u.buf.buffer = reinterpret_cast<unsigned char *>(&bytes[0]);
        QXFieldValueStruct item{};
        item.fieldId = 536870920;
        item.value.dataType = QX_DATA_TYPE_ATTACH;
        item.value.value.attachment = &attach;
        QXFieldValueList values{1, &item};
        while (!failed && std::chrono::steady_clock::now() < end) {
          QXEntryId id;
          QXEntryIdList ids{1, &id};
          QXFieldValueList got{};
          QXEntryListList list{};
          uint32_t matches = 0;
          bool done =
              QXCreateEntry(session.control(), "Load", &values, id, session.status()) == 0 &&
              QXGetEntry(session.control(), "Load", &ids, nullptr, &got, session.status()) == 0 &&
              QXGetListEntry(session.control(), "Load", nullptr, nullptr, nullptr, 0, 10, 0,
                             &list, &matches, session.status()) == 0 &&
              QXDeleteEntry(session.control(), "Load", &ids, 0, session.status()) == 0;
          FreeQXFieldValueList(&got, 0);
          FreeQXEntryListList(&list, 0);
          if (!done) failed = true;
          calls += 4;
        }
      });
    }
    std::this_thread::sleep_for(length / 10);
    warmKB = ResidentKB();
    for (std::thread &thread : threads) thread.join();
    endKB = ResidentKB();
  }
  if (failed) return state.SkipWithError("a call failed");
  state.counters["rss_start_kB"] = static_cast<double>(startKB);
  state.counters["rss_warm_kB"] = static_cast<double>(warmKB);
  state.counters["rss_end_kB"] = static_cast<double>(endKB);
  state.counters["calls"] = static_cast<double>(calls.load());
  std::printf(
      "load run: %lld calls, resident size %lld kB at the start, %lld kB warmed up, %lld kB at "
      "the end\n",
      static_cast<long long>(calls.load()), static_cast<long long>(startKB),
      static_cast<long long>(warmKB), static_cast<long long>(endKB));
}
BENCHMARK(BM_LoadRun)->Arg(120)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The call driver's bare round trip: the engine, bind, one call and its
// hand-over with the smallest request and reply.
void BM_CallDriverRoundTrip(benchmark::State &state) {
  Session session;
  if (!session.open()) return state.SkipWithError("no session");
  uint32_t option = 4;
  QXServerInfoRequestList request{1, &option};
  for (auto _ : state) {
    QXServerInfoList values{};
    int32_t result = QXGetServerInfo(session.control(), &request, &values, session.status());
    FreeQXServerInfoList(&values, 0);
    if (result != 0) return state.SkipWithError("call failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallDriverRoundTrip)->UseRealTime()->Repetitions(5);

// The round trip a create of 100 fields cannot do without: the very request
// bytes the kit sent for one (taken from the server's call log) sent by a
// bare libtirpc client on a connection of its own, and the reply read by
// the server's generated codec. Same server, same work on its side.
void BM_BareSameBytesRoundTrip(benchmark::State &state) {
  std::vector<uint8_t> request;
  uint32_t program = 0;
  uint32_t version = 0;
  {
    Session session;
    if (!session.open()) return state.SkipWithError("no session");
    std::vector<QXFieldValueStruct> items = HundredFields();
    QXFieldValueList values{kFields, items.data()};
    QXEntryId id;
    TheServer().rpc.ClearCalls();
    if (QXCreateEntry(session.control(), "Bench", &values, id, session.status()) != 0)
      return state.SkipWithError("create failed");
    for (const qxtest::RpcCall &call : TheServer().rpc.Calls())
      if (call.procedure == kCreateProcedure) {
        request = call.arguments;
        program = call.program;
        version = call.version;
      }
  }
  if (request.empty()) return state.SkipWithError("no create seen");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(TheServer().rpc.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int socket = RPC_ANYSOCK;
  CLIENT *client = clnttcp_create(&address, program, version, &socket, 0, 0);
  if (client == nullptr) return state.SkipWithError("no client");
  timeval wait{25, 0};
  int64_t kept = 0;
  for (auto _ : state) {
    tw_entry_id_result_v12 result{};
    if (clnt_call(client, kCreateProcedure, reinterpret_cast<xdrproc_t>(PutRequestBytes),
                  reinterpret_cast<caddr_t>(&request),
                  reinterpret_cast<xdrproc_t>(xdr_tw_entry_id_result_v12),
                  reinterpret_cast<caddr_t>(&result), wait) != RPC_SUCCESS) {
      state.SkipWithError("call failed");
      break;
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_entry_id_result_v12), reinterpret_cast<char *>(&result));
    KeepStoreSmall(state, kept);
  }
  clnt_destroy(client);
  TheServer().Empty();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSameBytesRoundTrip)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char **argv) {
  return RunWithSpeedRatios(
      argc, argv,
      {{"create of 100 fields over the bare round trip of the same bytes", "BM_EntryOf100Fields/0",
        "BM_BareSameBytesRoundTrip"},
       {"create of 100 fields over the call driver's smallest round trip", "BM_EntryOf100Fields/0",
        "BM_CallDriverRoundTrip"}});
}

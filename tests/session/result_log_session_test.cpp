// Result records written by a recording session against the loopback server
// over TCP: server information (with a password option masked), entries
// created, read and deleted, a failure, the character-set calls, and the
// flag that leaves the returned records out.
#include <gtest/gtest.h>
#include <glob.h>
#include <rpc/rpc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/server.h"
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

using qxtest::Decode;
using qxtest::EmptyTexts;
using qxtest::Encode;
using qxtest::Reply;
using qxtest::RpcCall;

// Casts each generated XDR routine to the generic xdrproc_t that Encode, Decode and xdr_free take,
// so every codec below is named by its type alone.
#define CODEC(name) reinterpret_cast<xdrproc_t>(xdr_##name)

// The session's opening call is recorded with its result first.
const std::string kInitResults =
    "\n   QXInitialization results\nReturn Code: OK\nStatus List: 0 items\n";

// Options 4 (a version text) and 151 (a password) answer with texts, the
// rest with 0; entries keep integer values in memory.
class RecordingServer {
 public:
  // Procedures 36 and 97 share the same stateless Info handler; the entry handlers capture this
  // because they share entries_ under lock_. A failed Start is reported, not fatal, so
  // construction still finishes.
  RecordingServer() {
    EXPECT_TRUE(server_.Start());
    for (uint32_t procedure : {36u, 97u})
      server_.Handle(procedure, [](const RpcCall &call) { return Info(call); });
    server_.Handle(3, [this](const RpcCall &call) { return Create(call); });
    server_.Handle(1, [this](const RpcCall &call) { return Get(call); });
    server_.Handle(4, [this](const RpcCall &call) { return Delete(call); });
  }
  // Stops the server first, so no handler is still running when the object's members are
  // destroyed.
  ~RecordingServer() { server_.Stop(); }
  uint16_t port() const { return server_.port(); }
  // Reading an entry fails at the RPC level.
  std::atomic<bool> refuseGet{false};

 private:
  // Sends the error count as 1 with the given status, or 0 with none. The status is only read
  // while encoding, so static storage is enough.
  static Reply StatusOnly(tw_status *error) {
    tw_status_result_v12 result{};
    EmptyTexts(&result.control);
    result.status = {error != nullptr ? 1u : 0u, error};
    return Reply::Success(Encode(CODEC(tw_status_result_v12), &result));
  }
  // Answers each requested option in request order, and a repeated option gets one answer per
  // request. Undecodable arguments are refused at the RPC level, which is a failure different from
  // an error status.
  static Reply Info(const RpcCall &call) {
    tw_info_args_v12 args;
    if (!Decode(CODEC(tw_info_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::vector<tw_info_item> items;
    for (u_int i = 0; i < args.options.options_len; ++i) {
      tw_info_item item{};
      item.option = args.options.options_val[i];
      // Options 4, 151 and 55 get type-4 text that points at string literals. The const_cast only
      // fits the XDR field type, because encoding reads the text and never writes it. Every other
      // option gets type-2 integer 0.
      if (item.option == 4 || item.option == 151 || item.option == 55) {
        item.value.data_type = 4;
        item.value.tw_value_u.text = const_cast<char *>(
            item.option == 4 ? "12.1.0" : item.option == 151 ? "s3cret-dso" : "en_US.UTF-8");
      } else {
        item.value.data_type = 2;
        item.value.tw_value_u.integer = 0;
      }
      items.push_back(item);
    }
    // The arguments can be freed before encoding because the items hold only copied option numbers
    // and literal pointers.
    xdr_free(CODEC(tw_info_args_v12), reinterpret_cast<char *>(&args));
    tw_info_result_v12 result{};
    EmptyTexts(&result.control);
    // The list borrows the vector's storage, which stays alive until Encode returns.
    result.items = {static_cast<u_int>(items.size()), items.data()};
    return Reply::Success(Encode(CODEC(tw_info_result_v12), &result));
  }
  // The new id is the current number of entries plus one, so against an empty map the first entry
  // made is "000000000000001", as the expected log shows.
  Reply Create(const RpcCall &call) {
    tw_create_entry_args_v12 args;
    if (!Decode(CODEC(tw_create_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    tw_entry_id_result_v12 result{};
    EmptyTexts(&result.control);
    {
      std::lock_guard<std::mutex> hold(lock_);
      char id[16] = {};
      // Fifteen zero-padded digits plus the terminator fill the 16-byte buffer exactly.
      std::snprintf(id, sizeof id, "%015zu", entries_.size() + 1);
      // operator[] creates the entry, so an entry made with no values still exists and can be read
      // or deleted.
      auto &values = entries_[id];
      // Only the integer member of each value is kept, whatever its data type. A repeated field id
      // keeps its last value.
      for (u_int i = 0; i < args.values.tw_pair_list_len; ++i)
        values[args.values.tw_pair_list_val[i].id] = args.values.tw_pair_list_val[i].value.tw_value_u.integer;
      // Copies all 16 bytes, terminator included, into the reply's id.
      std::memcpy(result.id, id, sizeof id);
    }
    xdr_free(CODEC(tw_create_entry_args_v12), reinterpret_cast<char *>(&args));
    return Reply::Success(Encode(CODEC(tw_entry_id_result_v12), &result));
  }
  template <typename Ids>
  static std::string IdOf(const Ids &id) {
    // Only a list of exactly one id gives an id, read up to 16 characters. Any other count gives
    // the empty string, which matches no created entry.
    return id.id_len == 1 ? std::string(id.id_val[0], strnlen(id.id_val[0], 16)) : std::string();
  }
  Reply Get(const RpcCall &call) {
    // Checked before decoding, so while the flag is set every read fails as a garbage-arguments
    // RPC rejection.
    if (refuseGet) return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    tw_get_entry_args_v12 args;
    if (!Decode(CODEC(tw_get_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::string id = IdOf(args.id);
    xdr_free(CODEC(tw_get_entry_args_v12), reinterpret_cast<char *>(&args));
    std::vector<tw_pair> pairs;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // An unknown id is inserted with no fields by operator[], so reading it answers with an
      // empty list instead of an error.
      for (const auto &[field, value] : entries_[id]) {
        tw_pair pair{};
        pair.id = field;
        pair.value.data_type = 2;
        pair.value.tw_value_u.integer = value;
        pairs.push_back(pair);
      }
    }
    tw_get_entry_result_v12 result{};
    EmptyTexts(&result.control);
    // Pairs come out in ascending field id because the inner map is ordered.
    result.values = {static_cast<u_int>(pairs.size()), pairs.data()};
    return Reply::Success(Encode(CODEC(tw_get_entry_result_v12), &result));
  }
  Reply Delete(const RpcCall &call) {
    tw_delete_entry_args_v12 args;
    if (!Decode(CODEC(tw_delete_entry_args_v12), call.arguments, &args))
      return Reply::Refuse(qxtest::AcceptStat::GarbageArgs);
    std::string id = IdOf(args.id);
    xdr_free(CODEC(tw_delete_entry_args_v12), reinterpret_cast<char *>(&args));
    // The lock stays held through the erase and the encoding of the reply.
    std::lock_guard<std::mutex> hold(lock_);
    // erase returns 1 only when the id was present, so deleting the same id a second time reaches
    // the 302 error below.
    if (entries_.erase(id) == 1) return StatusOnly(nullptr);
    // The static status holds type 2, number 302, a message and an empty appended text; the
    // expected log records it as ERROR, 302 and "Appended: ".
    static tw_status missing{2, 302, const_cast<char *>("Entry does not exist"), const_cast<char *>("")};
    return StatusOnly(&missing);
  }

  std::mutex lock_;
  // Maps each entry id to its field ids and their integer values.
  std::map<std::string, std::map<uint32_t, int32_t>> entries_;
  qxtest::RpcServer server_;
};

class ResultLogSessionTest : public ::testing::Test {
 protected:
  // Opens a session whose recording starts from QXAPILOGGING = `flags`.
  void Open(const char *flags) {
    // The work directory holds both the registry and the result log that ResultLog globs for.
    ASSERT_TRUE(workDir_.Enter("qxresultlog"));
    // The variables are set before QXInitialization so the session opened there records into this
    // directory, reaches this server's port and uses the given flags.
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    setenv("QXAPILOGGING", flags, 1);
    // Zeroing the control first leaves every unset field at zero and keeps the copied strings
    // terminated.
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    // Any result below 2 is accepted as an opened session.
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    // Set only after a successful open, so TearDown skips termination when Open never ran or
    // stopped on a failed assertion.
    opened_ = true;
  }
  void TearDown() override {
    if (!opened_) return;
    QXTermination(&control_, &status_);
    // Frees whatever status entries the last call left before leaving the work directory.
    FreeQXStatusList(&status_, 0);
    unsetenv("QXTCPPORT");
    unsetenv("QXAPILOGGING");
    ASSERT_TRUE(workDir_.Leave());
  }
  // The session's result log: "qxapires.log" for the process's first
  // recording session, "qxapires_<n>.log" for later ones.
  // Creates an entry with field 8 = 5 and reads it back.
  void CreateAndRead(QXEntryId id) {
    // A single integer field, which the server stores and reads back as the one Field Value Struct
    // in the log.
    QXFieldValueStruct item{};
    item.fieldId = 8;
    item.value.dataType = QX_DATA_TYPE_INTEGER;
    item.value.value.integerValue = 5;
    QXFieldValueList values{1, &item};
    ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
    // id decays to a pointer to its first character, and the cast views it as one QXEntryId so the
    // one-item list names the entry just created.
    QXEntryIdList idList{1, reinterpret_cast<QXEntryId *>(id)};
    QXFieldValueList got{};
    ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 0);
    // The returned list is freed because only the log's record of it is checked.
    FreeQXFieldValueList(&got, 0);
  }
  std::string ResultLog() {
    glob_t found{};
    std::string path;
    // A path is taken only when exactly one result log exists. With none or several, path stays
    // empty, the expectation fails and the empty stream yields empty text.
    if (glob((workDir_.path() + "/qxapires*.log").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1)
      path = found.gl_pathv[0];
    globfree(&found);
    EXPECT_FALSE(path.empty());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Declared first, so the server is running before Open reads its port and is destroyed after the
  // other members.
  RecordingServer server_;
  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_;
  QXStatusList status_{};
  bool opened_ = false;
};

TEST_F(ResultLogSessionTest, RecordsOfServerInformationAndEntryCalls) {
  Open("1");
  // Option 300 has no name, so the server answers it with integer 0 and the log prints it as an
  // undefined operation.
  uint32_t options[] = {4, 151, 300};
  QXServerInfoRequestList asked{3, options};
  QXServerInfoList info{};
  ASSERT_EQ(QXGetServerInfo(&control_, &asked, &info, &status_), 0);
  FreeQXServerInfoList(&info, 0);

  QXEntryId id;
  CreateAndRead(id);
  QXEntryIdList idList{1, &id};
  ASSERT_EQ(QXDeleteEntry(&control_, "Form", &idList, 0, &status_), 0);
  // The entry is already gone, so the server's 302 status turns this call's result into 2.
  ASSERT_EQ(QXDeleteEntry(&control_, "Form", &idList, 0, &status_), 2);
  char charset[64];
  // The character set is compared by whatever the call returned, because the expected record is
  // built from it.
  ASSERT_EQ(QXGetClientCharSet(&control_, charset, &status_), 0);

  const std::string expected =
      kInitResults +
      "\n   QXGetServerInfo results\n"
      "Return Code: OK\n"
      "Server Info List: 3 items\n"
      "   Server Info Struct: VERSION\n"
      "      Value: (char) 12.1.0\n"
      "   Server Info Struct: DSO USER PASSWORD\n"
      "      Value: (char) ****\n"
      "   Server Info Struct: <undefined operation = 300>\n"
      "      Value: (integer) 0\n"
      "Status List: 0 items\n"
      "\n   QXCreateEntry results\n"
      "Return Code: OK\n"
      "Entry id: 000000000000001\n"
      "Status List: 0 items\n"
      "\n   QXGetEntry results\n"
      "Return Code: OK\n"
      "Field Value List: 1 items\n"
      "   Field Value Struct:\n"
      "      Field Id: 8\n"
      "      Value: (integer) 5\n"
      "Status List: 0 items\n"
      "\n   QXDeleteEntry results\n"
      "Return Code: OK\n"
      "Status List: 0 items\n"
      "\n   QXDeleteEntry results\n"
      "Return Code: ERROR\n"
      "Status List: 1 items\n"
      "Status Struct:\n"
      "   Message type: ERROR\n"
      "   Message number: 302\n"
      "   Message: Entry does not exist\n"
      "   Appended: \n"
      "\n   QXGetClientCharSet results\n"
      "Return Code: OK\n"
      "char-set: " + std::string(charset) + "\n"
      "Status List: 0 items\n";
  std::string log = ResultLog();
  EXPECT_EQ(log, expected);
  // The password option's text is masked to "****" in the record, so none of it may appear
  // anywhere in the log.
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST_F(ResultLogSessionTest, NoResultDataFlagKeepsOnlyTheCharacterSetLine) {
  // With flags 32, the records keep their return code and status list but leave out the entry id
  // and field list, as the expected text shows.
  Open("32");
  QXEntryId id;
  CreateAndRead(id);
  char charset[64];
  ASSERT_EQ(QXGetServerCharSet(&control_, charset, &status_), 0);
  // A call that fails its checks ends before its command record: no
  // result record either.
  EXPECT_EQ(QXGetServerCharSet(&control_, nullptr, &status_), 2);
  EXPECT_EQ(ResultLog(),
            kInitResults +
            "\n   QXCreateEntry results\nReturn Code: OK\nStatus List: 0 items\n"
            "\n   QXGetEntry results\nReturn Code: OK\nStatus List: 0 items\n"
            "\n   QXGetServerCharSet results\nReturn Code: OK\n"
            "char-set: " + std::string(charset) + "\nStatus List: 0 items\n");
}

// The id is given directly because the read fails before the server looks anything up, so no entry
// needs to exist.
TEST_F(ResultLogSessionTest, CallThatFailsAfterItsCommandRecordWritesTheShortRecord) {
  Open("1");
  server_.refuseGet = true;
  QXEntryId id = "000000000000001";
  QXEntryIdList idList{1, &id};
  QXFieldValueList got{};
  ASSERT_EQ(QXGetEntry(&control_, "Form", &idList, nullptr, &got, &status_), 2);
  // The status count depends on the client's RPC failure, so the expected head is built from the
  // actual count.
  ASSERT_GE(status_.numItems, 1u);
  std::string log = ResultLog();
  const std::string head = kInitResults + "\n   QXGetEntry results\nReturn Code: ERROR\nStatus List: " +
                           std::to_string(status_.numItems) + " items\nStatus Struct:\n   Message type: ERROR\n";
  // Only the head is compared, because the status text after the message type comes from the RPC
  // failure.
  EXPECT_EQ(log.substr(0, head.size()), head);
  EXPECT_EQ(log.find("Field Value List"), std::string::npos);
}

}  // namespace

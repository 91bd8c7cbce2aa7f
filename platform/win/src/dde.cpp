// The in-process DDE broker: instances, string and data handles, the name
// service, conversations and synchronous transactions with a time-out.
// Server callbacks run without the broker's lock, each transaction on a
// thread of its own; a call that times out leaves its thread to finish and
// free what it made.
#include "qxwin/dde.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qxwin/processes.h"

namespace {

// Keyed by id in g_instances; services holds names registered through DdeNameService.
struct Instance {
  PFNCALLBACK callback = nullptr;
  UINT last_error = DMLERR_NO_ERROR;
  std::vector<std::string> services;
};

// Both ends are instance ids, so a removed end makes lookups fail rather than dangle.
struct Conversation {
  DWORD client;
  DWORD server;
  std::string service, topic;
};

struct DataObject {
  std::vector<BYTE> bytes;
};

std::mutex g_lock;  // guards every table below
// Ids count up from 1 and are never reused, so 0 is never live and a freed id stays invalid.
DWORD g_next_instance = 1;
std::map<DWORD, Instance> g_instances;
uintptr_t g_next_string = 1;
std::map<uintptr_t, std::string> g_strings;
std::map<HCONV, Conversation> g_conversations;
uintptr_t g_next_conversation = 1;
// Data handles are DataObject addresses, looked up here before any use or delete, so a stale or
// foreign handle is refused rather than followed.
std::set<const void *> g_data;

bool Same(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Like the other helpers here, called with g_lock held.
void Fail(DWORD instance, UINT code) {
  auto it = g_instances.find(instance);
  if (it != g_instances.end()) it->second.last_error = code;
}

bool Text(HSZ hsz, std::string *out) {
  auto it = g_strings.find(reinterpret_cast<uintptr_t>(hsz));
  if (it == g_strings.end()) return false;
  *out = it->second;
  return true;
}

// Each call makes a new handle, even for text already stored.
HSZ NewString(const std::string &text) {
  uintptr_t id = g_next_string++;
  g_strings[id] = text;
  return reinterpret_cast<HSZ>(id);
}

HDDEDATA NewData(std::vector<BYTE> bytes) {
  // A failed allocation returns null, reported as DMLERR_MEMORY_ERROR.
  auto *object = new (std::nothrow) DataObject{std::move(bytes)};
  if (object) g_data.insert(object);
  return object;
}

void FreeData(HDDEDATA data) {
  // Null and unregistered handles are ignored, so freeing twice deletes once.
  if (data && g_data.erase(data)) delete static_cast<DataObject *>(data);
}

// One transaction handed to the server's callback.
struct Call {
  // Shared by the waiting client and the worker through shared_ptr; done, abandoned and result
  // change only under lock.
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  bool abandoned = false;  // the client gave up: the thread frees the result
  HDDEDATA result = nullptr;
};

// Execute and poke have their own codes; every other type gets the data time-out code.
UINT TimeoutCode(UINT type) {
  return type == XTYP_EXECUTE ? DMLERR_EXECACKTIMEOUT : type == XTYP_POKE ? DMLERR_POKEACKTIMEOUT
                                                                          : DMLERR_DATAACKTIMEOUT;
}

}  // namespace

extern "C" {

UINT DdeInitializeA(DWORD *instance, PFNCALLBACK callback, DWORD, DWORD) {
  if (!instance || !callback) return DMLERR_INVALIDPARAMETER;
  std::lock_guard<std::mutex> hold(g_lock);
  // A non-zero id replaces an existing instance's callback; 0 asks for a new instance.
  if (*instance != 0) {
    auto it = g_instances.find(*instance);
    if (it == g_instances.end()) return DMLERR_INVALIDPARAMETER;
    it->second.callback = callback;
    return DMLERR_NO_ERROR;
  }
  DWORD id = g_next_instance++;
  g_instances[id].callback = callback;
  *instance = id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_instances.erase(instance)) return FALSE;
  // Conversations with the instance at either end are removed, so later transactions on them fail.
  for (auto it = g_conversations.begin(); it != g_conversations.end();)
    it = it->second.client == instance || it->second.server == instance ? g_conversations.erase(it) : ++it;
  return TRUE;
}

UINT DdeGetLastError(DWORD instance) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_instances.find(instance);
  if (it == g_instances.end()) return DMLERR_DLL_NOT_INITIALIZED;
  // Reading the code resets it, so each error is reported once.
  UINT code = it->second.last_error;
  it->second.last_error = DMLERR_NO_ERROR;
  return code;
}

// The code-page argument is ignored.
HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_instances.count(instance) || !text) {
    Fail(instance, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  return NewString(text);
}

BOOL DdeFreeStringHandle(DWORD, HSZ hsz) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The instance is not checked, so any instance's handle can be freed.
  return g_strings.erase(reinterpret_cast<uintptr_t>(hsz)) ? TRUE : FALSE;
}

DWORD DdeQueryStringA(DWORD, HSZ hsz, LPSTR buffer, DWORD size, int) {
  std::lock_guard<std::mutex> hold(g_lock);
  std::string text;
  if (!Text(hsz, &text)) return 0;
  // Copies at most size - 1 bytes and terminates, yet returns the full length: "System" into 4
  // bytes gives "Sys" and 6.
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<DWORD>(text.size());
}

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_instances.find(instance);
  std::string name;
  if (it == g_instances.end() || !Text(service, &name)) {
    Fail(instance, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  auto &names = it->second.services;
  // Names match ignoring case, so registering "Srv" after "SRV" adds nothing.
  auto found = std::find_if(names.begin(), names.end(), [&](const std::string &s) { return Same(s, name); });
  if (command & DNS_REGISTER) {
    if (found == names.end()) names.push_back(name);
  } else if (command & DNS_UNREGISTER) {
    if (found != names.end()) names.erase(found);
  }
  // A non-null success marker that is not in g_data.
  return reinterpret_cast<HDDEDATA>(1);
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT) {
  std::string service_name, topic_name;
  std::vector<std::pair<DWORD, PFNCALLBACK>> servers;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_instances.count(instance) || !Text(service, &service_name) || !Text(topic, &topic_name)) {
      Fail(instance, DMLERR_INVALIDPARAMETER);
      return nullptr;
    }
    // Servers are gathered in ascending id under the lock and called after it is released, so
    // their callbacks can call back into the broker.
    for (const auto &entry : g_instances)
      for (const std::string &s : entry.second.services)
        if (Same(s, service_name)) servers.push_back({entry.first, entry.second.callback});
  }
  for (const auto &server : servers) {
    // The server sees handles of its own for the topic and service.
    HSZ t, s;
    {
      std::lock_guard<std::mutex> hold(g_lock);
      // Fresh handles are made for each attempt and erased once the callback returns.
      t = NewString(topic_name);
      s = NewString(service_name);
    }
    // A non-null answer accepts; the first server to accept wins.
    HDDEDATA accepted = server.second(XTYP_CONNECT, 0, nullptr, t, s, nullptr, 0, 0);
    std::lock_guard<std::mutex> hold(g_lock);
    g_strings.erase(reinterpret_cast<uintptr_t>(t));
    g_strings.erase(reinterpret_cast<uintptr_t>(s));
    // Either instance may have gone while the lock was released.
    if (accepted && g_instances.count(server.first) && g_instances.count(instance)) {
      HCONV conv = reinterpret_cast<HCONV>(g_next_conversation++);
      g_conversations[conv] = Conversation{instance, server.first, service_name, topic_name};
      return conv;
    }
  }
  std::lock_guard<std::mutex> hold(g_lock);
  Fail(instance, DMLERR_NO_CONV_ESTABLISHED);
  return nullptr;
}

BOOL DdeDisconnect(HCONV conv) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_conversations.erase(conv) ? TRUE : FALSE;
}

HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE *data, DWORD size, DWORD offset, HSZ, UINT, UINT) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_instances.count(instance) || (!data && size > 0)) {
    Fail(instance, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  // Offset bytes of zero precede the data: offset 4 with size 3 gives 7 bytes, the first four 0.
  std::vector<BYTE> bytes(static_cast<size_t>(offset) + size, 0);
  if (size > 0) std::memcpy(bytes.data() + offset, data, size);
  HDDEDATA h = NewData(std::move(bytes));
  if (!h) Fail(instance, DMLERR_MEMORY_ERROR);
  return h;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_data.count(data)) return FALSE;
  FreeData(data);
  return TRUE;
}

LPBYTE DdeAccessData(HDDEDATA data, DWORD *size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_data.count(data)) return nullptr;
  auto *object = static_cast<DataObject *>(data);
  if (size) *size = static_cast<DWORD>(object->bytes.size());
  // Valid until the handle is freed; access is not tracked, so DdeUnaccessData only checks the
  // handle.
  return object->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA data) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_data.count(data) ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type,
                              DWORD timeout_ms, DWORD *result) {
  // Cleared first so every failure leaves it 0.
  if (result) *result = 0;
  // A size of 0xFFFFFFFF passes a data handle, which the broker now owns.
  HDDEDATA given = size == 0xFFFFFFFFu ? reinterpret_cast<HDDEDATA>(data) : nullptr;
  Conversation c;
  PFNCALLBACK callback = nullptr;
  HSZ topic = nullptr, item_copy = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_conversations.find(conv);
    std::string item_name;
    // A handle passed in is freed on each failure path, since the broker took it.
    if (it == g_conversations.end() || timeout_ms == TIMEOUT_ASYNC || (item && !Text(item, &item_name))) {
      if (it != g_conversations.end()) Fail(it->second.client, DMLERR_INVALIDPARAMETER);
      FreeData(given);
      return nullptr;
    }
    c = it->second;
    // The server may have been uninitialized since the connect.
    auto server = g_instances.find(c.server);
    if (server == g_instances.end()) {
      Fail(c.client, DMLERR_NO_CONV_ESTABLISHED);
      FreeData(given);
      return nullptr;
    }
    callback = server->second.callback;
    // Raw bytes become a new handle, so the server always gets a handle or null.
    if (!given && size != 0xFFFFFFFFu && data)
      given = NewData(std::vector<BYTE>(data, data + size));
    topic = NewString(c.topic);
    if (item) item_copy = NewString(item_name);
  }
  auto call = std::make_shared<Call>();
  // The callback runs without g_lock; cleanup takes g_lock and then call->lock, and the client
  // never holds call->lock while taking g_lock, so the order never inverts.
  auto body = [call, callback, type, format, conv, topic, item_copy, given] {
    HDDEDATA answer = callback(type, format, conv, topic, item_copy, given, 0, 0);
    std::lock_guard<std::mutex> tables(g_lock);
    g_strings.erase(reinterpret_cast<uintptr_t>(topic));
    if (item_copy) g_strings.erase(reinterpret_cast<uintptr_t>(item_copy));
    FreeData(given);
    std::lock_guard<std::mutex> hold(call->lock);
    // No one will read the answer, so a request's data handle is freed here.
    if (call->abandoned) {
      if (type == XTYP_REQUEST) FreeData(answer);
      return;
    }
    call->result = answer;
    call->done = true;
    call->done_signal.notify_all();
  };
  try {
    // The thread owns copies of call and the captured handles and may outlive this call.
    std::thread(body).detach();
  } catch (...) {
    body();  // no thread to spare: answer on this one
  }
  std::unique_lock<std::mutex> wait(call->lock);
  // The predicate also catches an answer that came before the wait, including the inline case.
  if (!call->done_signal.wait_for(wait, std::chrono::milliseconds(timeout_ms), [&] { return call->done; })) {
    // Set under call->lock while done is false, so the worker will see it and clean up.
    call->abandoned = true;
    wait.unlock();
    std::lock_guard<std::mutex> hold(g_lock);
    Fail(c.client, TimeoutCode(type));
    return nullptr;
  }
  HDDEDATA answer = call->result;
  wait.unlock();
  std::lock_guard<std::mutex> hold(g_lock);
  // A request succeeds with a live data handle, which passes to the client; other types need the
  // DDE_FACK bit and return 1 as a marker.
  if (type == XTYP_REQUEST) {
    if (answer && g_data.count(answer)) return answer;
  } else if (reinterpret_cast<uintptr_t>(answer) & DDE_FACK) {
    if (result) *result = DDE_FACK;
    return reinterpret_cast<HDDEDATA>(1);
  }
  Fail(c.client, DMLERR_NOTPROCESSED);
  return nullptr;
}

UINT WinExec(LPCSTR command_line, UINT) {
  if (!command_line) return 0;
  // CreateProcessA may write into the command line, so it gets a writable copy.
  std::string line = command_line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 2 : 0;
  CloseHandle(info.hThread);
  QXCloseProcessDetached(info.hProcess);
  return 33;
}

}  // extern "C"

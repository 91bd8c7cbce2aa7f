// The DDE client functions over the platform's DDE broker. Failure texts
// are resource texts used as formats, each checked against the arguments
// it is given before it runs.
#include "qx/cmn/osdde.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "genstr/vformat.h"
#include "qx/cmn/osresource.h"
#include "qxwin/dde.h"

namespace {

// The DDE instance shared by every call here; 0 means not initialized, and both OSDDESend and
// OSDDEUnInit test it first.
DWORD g_instance = 0;
// The service name registered by OSDDEInit, kept so OSDDEUnInit can unregister and free it; at
// most one is held at a time.
HSZ g_service = nullptr;

constexpr long kEmptyText = 25215;
constexpr long kBadKind = 25221;
constexpr long kNoConversation = 25222;
constexpr long kNoHandle = 25223;
constexpr long kTransactionFailed = 25224;
constexpr long kCloseFailed = 25225;

struct Kind {
  UINT type;
  const char *name;
};
// Indexed by kind - 1: 1 is EXECUTE, 2 is POKE, 3 is REQUEST; the name goes into the transaction
// failure text.
constexpr Kind kKinds[] = {{XTYP_EXECUTE, "EXECUTE"}, {XTYP_POKE, "POKE"}, {XTYP_REQUEST, "REQUEST"}};

// Formats resource text `id` into `result` when the text exists and suits
// the arguments (kinds as qxcmn::FormatFits reads them); else `result`
// stays as it was.
void Message(CGNString &result, long id, const char *kinds, ...) {
  CGNString text;
  // Checking the text against `kinds` before formatting keeps a resource text from reading
  // arguments of types it was not given; a load result of zero or below leaves `result` untouched.
  if (OSLoadString(text, id) <= 0 || !qxcmn::FormatFits(text, kinds)) return;
  std::string out;
  va_list args;
  va_start(args, kinds);
  int n = qxcmn::VFormat(out, text, args);
  va_end(args);
  // A negative count from VFormat is a formatting failure and also leaves `result` unchanged.
  if (n >= 0) result = out.c_str();
}

// Used only for failure texts: an empty item or data shows as the resource text instead of
// nothing, while what is sent to the partner stays the caller's.
std::string OrEmptyText(const CGNString &s) {
  if (!s.IsEmpty()) return static_cast<const char *>(s);
  CGNString text;
  OSLoadString(text, kEmptyText);
  return static_cast<const char *>(text);
}

// Used when OSDDEInit gets no callback; it answers every transaction with no data.
HDDEDATA Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

}  // namespace

unsigned char OSDDEInit(unsigned long flags, void *callback, CGNString &service, long *instance) {
  auto *function = callback != nullptr ? reinterpret_cast<PFNCALLBACK>(callback) : nullptr;
  unsigned char ok = 0;
  if (DdeInitializeA(&g_instance, function != nullptr ? function : Callback, static_cast<DWORD>(flags), 0) ==
          DMLERR_NO_ERROR &&
      g_instance != 0) {
    ok = 1;
    // Only the first successful call that names a service registers it; later names are ignored
    // while g_service is held.
    if (!service.IsEmpty() && g_service == nullptr) {
      g_service = DdeCreateStringHandleA(g_instance, service, CP_WINANSI);
      if (g_service != nullptr) DdeNameService(g_instance, g_service, nullptr, DNS_REGISTER);
    }
  }
  if (instance != nullptr) *instance = static_cast<long>(g_instance);
  return ok;
}

unsigned char OSDDEUnInit() {
  // Nothing initialized counts as success.
  if (g_instance == 0) return 1;
  if (g_service != nullptr) {
    DdeNameService(g_instance, g_service, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(g_instance, g_service);
    g_service = nullptr;
  }
  // On failure g_instance is kept, so a later call can try again; the service has already been
  // released by then.
  if (!DdeUninitialize(g_instance)) return 0;
  g_instance = 0;
  return 1;
}

unsigned char OSDDESupported() { return 1; }

unsigned char OSDDESend(const CGNString &service, const CGNString &topic, const CGNString &item,
                        unsigned long kind, const CGNString &commandLine, const CGNString &data,
                        unsigned long connectSeconds, unsigned long transactionSeconds, CGNString &result) {
  result.Empty();
  if (g_instance == 0) return 0;
  // Example: kind 2 picks kKinds[1], POKE; 0 or 4 gives the bad-kind text and no connection is
  // tried.
  if (kind < 1 || kind > 3) {
    Message(result, kBadKind, "");
    return 0;
  }
  const Kind &k = kKinds[kind - 1];
  const std::string item_text = OrEmptyText(item), data_text = OrEmptyText(data);
  auto no_conversation = [&](UINT code) {
    Message(result, kNoConversation, "isssss", code, static_cast<const char *>(service),
            static_cast<const char *>(topic), item_text.c_str(), data_text.c_str(),
            static_cast<const char *>(commandLine));
  };

  HSZ topic_h = DdeCreateStringHandleA(g_instance, topic, CP_WINANSI);
  HSZ service_h = DdeCreateStringHandleA(g_instance, service, CP_WINANSI);
  HCONV conv = DdeConnect(g_instance, service_h, topic_h, nullptr);
  // The error code is read right after the failed connect, before another DDE call can replace it.
  UINT code = conv == nullptr ? DdeGetLastError(g_instance) : 0;
  if (conv == nullptr) {
    no_conversation(code);
    // WinExec values of 32 and above mean the program started; only then is the connect retried.
    if (!commandLine.IsEmpty() && WinExec(commandLine, 5) >= 32) {
      const std::time_t start = std::time(nullptr);
      // Retrying stops on any error other than no conversation, or once connectSeconds whole
      // seconds have passed as std::time counts them; with 0 no retry is made.
      while (code == DMLERR_NO_CONV_ESTABLISHED &&
             static_cast<unsigned long>(std::time(nullptr) - start) < connectSeconds) {
        conv = DdeConnect(g_instance, service_h, topic_h, nullptr);
        if (conv != nullptr) break;
        code = DdeGetLastError(g_instance);
        // A pause between attempts leaves the starting program the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  if (conv == nullptr) {
    // The text is written again with the last code, replacing the one written before the retries.
    no_conversation(code);
    DdeFreeStringHandle(g_instance, topic_h);
    DdeFreeStringHandle(g_instance, service_h);
    return 0;
  }

  unsigned char ok = 0;
  HSZ item_h = nullptr;
  HDDEDATA data_h = nullptr;
  bool made = true;
  // EXECUTE sends no item; POKE and REQUEST send one only when it is non-empty.
  if (k.type != XTYP_EXECUTE && !item.IsEmpty()) {
    item_h = DdeCreateStringHandleA(g_instance, item, CP_WINANSI);
    if (item_h == nullptr) {
      Message(result, kNoHandle, "s", "item");
      made = false;
    }
  }
  if (made && k.type != XTYP_REQUEST) {
    const char *bytes = data;
    // The length counts the terminating NUL, so the partner gets a C string; a null text is sent
    // as an empty one, and a POKE ties the data to its item.
    data_h = DdeCreateDataHandle(g_instance, reinterpret_cast<const BYTE *>(bytes != nullptr ? bytes : ""),
                                 static_cast<DWORD>(data.GetLength() + 1), 0,
                                 k.type == XTYP_POKE ? item_h : nullptr, CF_TEXT, 0);
    if (data_h == nullptr) {
      Message(result, kNoHandle, "s", "data handle");
      made = false;
    }
  }
  if (made) {
    DWORD status = 0;
    // The length 0xFFFFFFFF marks the first argument as a data handle rather than bytes; REQUEST
    // passes no data and length 0. The timeout is given in milliseconds.
    HDDEDATA answer = DdeClientTransaction(reinterpret_cast<LPBYTE>(data_h), data_h != nullptr ? 0xFFFFFFFFu : 0,
                                           conv, k.type == XTYP_EXECUTE ? nullptr : item_h, CF_TEXT, k.type,
                                           static_cast<DWORD>(transactionSeconds * 1000), &status);
    code = DdeGetLastError(g_instance);
    if (answer != nullptr) {
      ok = 1;
      if (k.type == XTYP_REQUEST) {
        DWORD size = 0;
        const BYTE *bytes = DdeAccessData(answer, &size);
        // Copies up to the first NUL within the returned size, so a partner that omits the
        // terminator cannot make the copy run past the data.
        if (bytes != nullptr && size > 0)
          result = std::string(reinterpret_cast<const char *>(bytes), strnlen(reinterpret_cast<const char *>(bytes), size))
                       .c_str();
        DdeUnaccessData(answer);
        DdeFreeDataHandle(answer);
      }
    } else {
      // A failed transaction is a failed call, told by its text.
      Message(result, kTransactionFailed, "isssss", code, k.name, static_cast<const char *>(service),
              static_cast<const char *>(topic), item_text.c_str(), data_text.c_str());
    }
  }
  DdeFreeStringHandle(g_instance, topic_h);
  DdeFreeStringHandle(g_instance, service_h);
  if (item_h != nullptr) DdeFreeStringHandle(g_instance, item_h);
  // A failed disconnect replaces `result` with its text but leaves the return value as the
  // transaction set it.
  if (!DdeDisconnect(conv)) Message(result, kCloseFailed, "i", DdeGetLastError(g_instance));
  return ok;
}

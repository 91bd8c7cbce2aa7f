// The automation client against a test class registered in the classes
// root of a private registry, served in process through the platform's
// automation layer: registration and creation, the chain's object choice,
// argument building, call kinds, by-reference outputs, failures and their
// texts, the records' accessors, and the layer's identifiers and VARIANT
// conversions.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qx/cmn/osoleauto.h"
#include "qx/cmn/osresource.h"
#include "qxwin/automation.h"
#include "qxwin/message.h"
#include "temp_registry.h"

namespace {

constexpr char kClass[] = "{7D3A1C20-5B4E-4F61-8A0B-1C2D3E4F5061}";
constexpr char kDocIid[] = "{7D3A1C21-5B4E-4F61-8A0B-1C2D3E4F5061}";
constexpr char kMissingVariantClass[] = "{00020906-0000-0000-C000-000000000046}";
constexpr char kServerName[] = "/opt/qxtest/automation.so";

const IID &DocIid() {
  // The braced text is parsed once on first use and kept for every later call.
  static IID iid;
  static bool parsed = false;
  if (!parsed) {
    std::u16string w(kDocIid, kDocIid + std::strlen(kDocIid));
    IIDFromString(reinterpret_cast<LPCOLESTR>(w.c_str()), &iid);
    parsed = true;
  }
  return iid;
}

// Stops at the first NUL. That is enough for the single-line texts compared here.
std::string Of(const CGNString &s) { return static_cast<const char *>(s); }
// Widens each byte as it stands, so it is only suited to the ASCII literals of this file.
std::u16string W(const char *s) { return std::u16string(s, s + std::strlen(s)); }
std::string Narrow(BSTR b) {
  std::string out;
  // Uses the stored BSTR length rather than a terminator, and a null BSTR gives "". Each UTF-16
  // unit is cut to one byte.
  for (UINT i = 0; b != nullptr && i < SysStringLen(b); ++i) out += static_cast<char>(b[i]);
  return out;
}
BSTR Bstr(const char *s) {
  std::u16string w = W(s);
  // The length is passed explicitly, so the BSTR has the exact length of the text. Whoever
  // receives it must free it.
  return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(w.data()), static_cast<UINT>(w.size()));
}

// The platform's message text for an HRESULT, or "" when it has none. Failure details in the tests
// are compared with this.
std::string SystemText(HRESULT code) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code), 0,
                 text, sizeof text, nullptr);
  return text;
}

// An argument as the server saw it.
std::string Describe(const VARIANT &v) {
  // Types without a case fall through to "vt N". For example, VT_BYREF | VT_R8 prints as "vt
  // 16389", which one row of the by-reference test expects.
  char text[64];
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_R8: std::snprintf(text, sizeof text, "R8:%g", v.dblVal); return text;
    case VT_BSTR: return "BSTR:" + Narrow(v.bstrVal);
    case VT_ERROR: std::snprintf(text, sizeof text, "ERROR:%08X", static_cast<unsigned>(v.scode)); return text;
    case VT_DISPATCH: return "DISPATCH";
    case VT_BYREF | VT_I4: return "BYREF I4:" + std::to_string(*v.plVal);
    case VT_BYREF | VT_R4: std::snprintf(text, sizeof text, "BYREF R4:%g", *v.pfltVal); return text;
    case VT_BYREF | VT_BSTR: return "BYREF BSTR:" + Narrow(*v.pbstrVal);
    // Follows a VARIANT reference one level and describes what it holds, such as "BYREF
    // VARIANT:BSTR:v".
    case VT_BYREF | VT_VARIANT: return "BYREF VARIANT:" + Describe(*v.pvarVal);
    default: return "vt " + std::to_string(v.vt);
  }
}

// ---- the test class ----------------------------------------------------------

struct Call {
  std::string object;  // "server" or "document"
  std::string member;
  WORD kind;
  std::string args;  // rgvarg in its order (last parameter first)
  // The DISPIDs of named arguments. A property put carries DISPID_PROPERTYPUT here.
  std::vector<DISPID> named;
};
// One record for each Invoke the server receives, in order. SetUp and some loops clear it.
std::vector<Call> g_calls;
std::map<std::string, int> g_queries;  // QueryInterface for the document IID, per object
// Raised by each Server constructor and lowered on its final Release. TearDown expects 0, which
// exposes any reference the client leaked.
int g_live = 0;                        // objects not yet released
int g_fill_ins = 0;

// Called through pfnDeferredFillIn, so the description exists only if the client calls this before
// reading the EXCEPINFO.
HRESULT FillIn(EXCEPINFO *e) {
  ++g_fill_ins;
  e->bstrDescription = Bstr("the sheet is locked");
  e->bstrSource = Bstr("TestServer");
  e->scode = E_FAIL;
  return S_OK;
}

// The DISPID of each name is its index plus one, so "Document" is 1 and "Nothing" is 9. Invoke's
// switch follows these numbers.
const char *const kMembers[] = {"Document", "Number", "Echo", "Bump", "Twice", "Name", "Fail", "Variant", "Nothing"};

// One class plays both the created "server" object and the "document" it hands out, told apart
// only by name_.
class Server : public IDispatch {
 public:
  explicit Server(const char *name) : name_(name) { ++g_live; }
  // Answers IUnknown, IDispatch and the document IID with the same object. Each request for the
  // document IID is counted under the object's name, which lets the chain tests see which object
  // was queried.
  HRESULT QueryInterface(REFIID iid, void **object) override {
    *object = nullptr;
    if (IsEqualGUID(iid, DocIid())) ++g_queries[name_];
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch) && !IsEqualGUID(iid, DocIid()))
      return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDispatch *>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // The destructor is private, so the last Release is the only way an object ends, and it also
  // lowers g_live.
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      --g_live;
      delete this;
    }
    return left;
  }
  HRESULT GetTypeInfoCount(UINT *count) override { return *count = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, void **) override { return E_NOTIMPL; }
  // Checks that the client asks with IID_NULL, one name and the system default locale. An unknown
  // name gives DISP_E_UNKNOWNNAME, whose system text one failure row expects.
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) override {
    EXPECT_TRUE(IsEqualGUID(iid, IID_NULL));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(locale, static_cast<LCID>(LOCALE_SYSTEM_DEFAULT));
    for (DISPID id = 0; id < static_cast<DISPID>(sizeof kMembers / sizeof *kMembers); ++id) {
      if (W(kMembers[id]) == reinterpret_cast<const char16_t *>(names[0])) return ids[0] = id + 1, S_OK;
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID locale, WORD flags, DISPPARAMS *params, VARIANT *result,
                 EXCEPINFO *exception, UINT *) override {
    EXPECT_EQ(locale, static_cast<LCID>(LOCALE_USER_DEFAULT));
    // The call is recorded before anything else, so failing and echoing members are still counted.
    Call call{name_, kMembers[member - 1], flags, "", {}};
    // These two markers make an argument count that disagrees with the array show up as text in
    // the comparisons.
    if (params->cArgs > 0 && params->rgvarg == nullptr) call.args = "no array";
    for (UINT i = 0; i < params->cArgs && params->rgvarg != nullptr; ++i)
      call.args += (i ? "," : "") + Describe(params->rgvarg[i]);
    if (params->cArgs == 0 && params->rgvarg != nullptr) call.args = "array without arguments";
    for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
    g_calls.push_back(call);
    VARIANT ignored;
    VariantInit(&ignored);
    // The cases below can write to result without checking it. Document checks first so that no
    // object is created when nobody receives it, which would leave g_live above zero.
    if (result == nullptr) result = &ignored;  // called without a result VARIANT
    switch (member) {
      case 1:  // Document: a new object
        if (result == &ignored) return S_OK;
        result->vt = VT_DISPATCH;
        result->pdispVal = new Server("document");
        // The new object starts with 0 references, so this AddRef is the single reference handed
        // to the caller.
        result->pdispVal->AddRef();
        return S_OK;
      case 2:  // Number
        result->vt = VT_I4;
        result->lVal = 42;
        return S_OK;
      case 3:  // Echo: the arguments as the server saw them
        if (result != &ignored) {
          result->vt = VT_BSTR;
          // The Echo result carries the recorded argument text back, which is how several tests
          // read what the server saw through the client's result.
          result->bstrVal = Bstr(g_calls.back().args.c_str());
        }
        return S_FALSE;  // a success code other than 0
      case 4:  // Bump: adds one to a by-reference integer
        // Bumps only a single by-reference I4. The tests show by-reference I2 and INT fields
        // arrive as such an I4.
        if (params->cArgs == 1 && params->rgvarg[0].vt == (VT_BYREF | VT_I4)) *params->rgvarg[0].plVal += 1;
        return S_OK;
      case 5:  // Twice: puts a number into a by-reference VARIANT
        if (params->cArgs == 1 && params->rgvarg[0].vt == (VT_BYREF | VT_VARIANT)) {
          // Clearing first frees the BSTR the client sent, for example "old", before 2.5 is
          // stored.
          VariantClear(params->rgvarg[0].pvarVal);
          params->rgvarg[0].pvarVal->vt = VT_R8;
          params->rgvarg[0].pvarVal->dblVal = 2.5;
        }
        return S_OK;
      case 6: return S_OK;  // Name
      case 7:               // Fail: an exception described later
        // With DISP_E_EXCEPTION the description is not filled yet. The client must run the
        // deferred fill-in to get "the sheet is locked".
        exception->wCode = 1001;
        exception->pfnDeferredFillIn = FillIn;
        return DISP_E_EXCEPTION;
      case 8:  // Variant: a reference to a VARIANT that holds a number
        // held_ lives as long as the object, so the returned reference stays valid while the
        // client looks at it.
        held_.vt = VT_I4;
        held_.lVal = 7;
        result->vt = VT_BYREF | VT_VARIANT;
        result->pvarVal = &held_;
        return S_OK;
      case 9:  // Nothing: an object reference that is null
        result->vt = VT_DISPATCH;
        result->pdispVal = nullptr;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  // Lets the root-release test count references without calling AddRef or Release.
  ULONG refs() const { return refs_; }

 private:
  virtual ~Server() = default;
  std::string name_;
  ULONG refs_ = 0;
  VARIANT held_{};
};

// g_factory is a global that is never freed, so AddRef and Release return fixed numbers and change
// nothing.
class Factory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID, void **object) override { return *object = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) override {
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto *server = new Server("server");
    // AddRef, then QueryInterface, then Release leaves exactly the reference that QueryInterface
    // added. If the interface is refused, the count returns to 0 and the object is deleted.
    server->AddRef();
    HRESULT hr = server->QueryInterface(iid, object);
    server->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};
Factory g_factory;

// Registered with the layer under kServerName for the whole suite. It hands out the factory only
// for IID_IClassFactory.
HRESULT GetClassObject(REFCLSID, REFIID iid, void **object) {
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IClassFactory *>(&g_factory);
  return S_OK;
}

// ---- descriptions ------------------------------------------------------------

struct P {
  int type;
  int kind;
  const char *value = nullptr;  // kind 1: copied into the record; kind 2: used as it is
  unsigned int link = 0;
  unsigned int fieldId = 0;
};
struct M {
  const char *name;
  int returnType;
  unsigned int tag = 0;
  std::vector<P> params = {};
  const char *iid = kDocIid;
};

OSQXAutomationStruct Chain(const char *clsid, const std::vector<M> &methods) {
  // The records are built from calloc and strdup and never freed here, because SetOSQXAutoStruct
  // takes them. The methods array has one zeroed record beyond methodCount.
  OSQXAutomationStruct d{};
  d.clsid = const_cast<char *>(clsid);
  d.methodCount = static_cast<unsigned int>(methods.size());
  d.methods = static_cast<OSQXCOMMethodStruct *>(std::calloc(methods.size() + 1, sizeof(OSQXCOMMethodStruct)));
  for (size_t i = 0; i < methods.size(); ++i) {
    OSQXCOMMethodStruct &m = d.methods[i];
    m.name = const_cast<char *>(methods[i].name);
    m.iid = const_cast<char *>(methods[i].iid);
    m.returnType = methods[i].returnType;
    m.resultTag = methods[i].tag;
    m.paramCount = static_cast<unsigned int>(methods[i].params.size());
    if (m.paramCount == 0) continue;
    m.params = static_cast<OSQXCOMParamStruct *>(std::calloc(m.paramCount, sizeof(OSQXCOMParamStruct)));
    for (unsigned int k = 0; k < m.paramCount; ++k) {
      const P &p = methods[i].params[k];
      OSQXCOMParamStruct &r = m.params[k];
      r.type = p.type;
      r.kind = p.kind;
      r.linkId = p.link;
      r.fieldId = p.fieldId;
      // A field parameter without a value keeps a null fieldText, which the accessor test reads
      // back as the starting value.
      if (p.kind == OSAUTO_PARAM_FIELD && p.value != nullptr) r.fieldText = strdup(p.value);
      if (p.kind == OSAUTO_PARAM_TEXT) r.text = const_cast<char *>(p.value);
    }
  }
  return d;
}

struct Reported {
  void *context;
  unsigned int fieldId;
  std::string value;
  int valueType;
};
std::vector<Reported> g_reported;
// Copies the context's members at call time, because the value it points to may change afterwards.
void Report(void *context) {
  auto *c = static_cast<POINTERPARAMCONTEXT *>(context);
  g_reported.push_back({c->self, c->fieldId, Of(c->value), c->valueType});
}

// Shorthands for the call-kind bits OR'ed into a method's return type and for the three parameter
// kinds.
constexpr int kGet = OSAUTO_PROPERTYGET, kPut = OSAUTO_PROPERTYPUT, kMethod = OSAUTO_METHOD;
constexpr int kText = OSAUTO_PARAM_TEXT, kField = OSAUTO_PARAM_FIELD, kLinked = OSAUTO_PARAM_LINKED;

class Automation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The resource texts are attached from the module that holds InvokeMethodChain, so Text(id)
    // returns the same strings the client puts into its messages.
    HMODULE self = QXModuleFromAddress(reinterpret_cast<const void *>(&InvokeMethodChain));
    CGNString path;
    texts_ = OSAttachLocaleResDLL(static_cast<long>(reinterpret_cast<intptr_t>(self)), "qxcmnres.dll", path, 0x0409);
    ASSERT_NE(texts_, 0);
    ASSERT_EQ(QXRegisterInprocServer(kServerName, GetClassObject), S_OK);
  }
  static void TearDownTestSuite() {
    QXRegisterInprocServer(kServerName, nullptr);
    OSDetachLocaleResDLL(texts_);
  }
  // The registry is a new member for each test, so the class key has to be written again every
  // time.
  void SetUp() override {
    g_calls.clear();
    g_queries.clear();
    g_reported.clear();
    g_fill_ins = 0;
    Register(kClass, "InprocServer32", kServerName);
  }
  void TearDown() override { EXPECT_EQ(g_live, 0) << "objects left unreleased"; }

  // Sets the default value of CLSID\<clsid>\<sub> under the classes root. The size includes the
  // terminating NUL.
  static void Register(const char *clsid, const char *sub, const char *value) {
    HKEY key = nullptr;
    std::string name = std::string("CLSID\\") + clsid + "\\" + sub;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, name.c_str(), &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                             static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static std::string Text(long id) {
    CGNString t;
    OSLoadString(t, id);
    return Of(t);
  }

  // One run of a description on a new server object.
  struct Run {
    unsigned char ok = 0;
    std::string result, text, detail, hint;
    // -1 stays when the client leaves the type alone, which the last-result test checks.
    int resultType = -1;
  };
  // Creates a new server object for each run. After success CleanUP releases it, otherwise
  // ReleaseUnks does, so TearDown's live count stays at 0 either way.
  Run Invoke(COSOLEAutomation &a, const char *clsid = kClass) {
    Run r;
    void *server = nullptr;
    CGNString t, d, h;
    EXPECT_EQ(a.CreateUnknownPointer(const_cast<char *>(clsid), &server, t, d, h), 1) << Of(t);
    r.ok = InvokeOn(a, server, &r);
    if (r.ok)
      a.CleanUP();
    else
      a.ReleaseUnks(server);
    return r;
  }
  // Copies all four texts even when the call fails, because the failure tests read them.
  static unsigned char InvokeOn(COSOLEAutomation &a, void *server, Run *r) {
    CGNString result, t, d, h;
    unsigned char ok = a.Invoke(server, result, r->resultType, t, d, h);
    r->result = Of(result);
    r->text = Of(t);
    r->detail = Of(d);
    r->hint = Of(h);
    return ok;
  }

  qxtest::TempRegistry registry_;
  static long texts_;
};
long Automation::texts_ = 0;

// ---- registration and creation ---------------------------------------------------

TEST_F(Automation, RegistrationDecidesHowTheServerIsMade) {
  struct Row {
    const char *label;
    std::vector<std::pair<const char *, const char *>> keys;  // subkey, default value
    unsigned char registered;
    unsigned char ownProcess;
    bool created;
    HRESULT failure;  // its text is the detail
  };
  // Longer than the 128-byte limit in the row's label, so the value is not taken as a server.
  const std::string longName(140, 'x');
  const Row rows[] = {
      {"in process", {{"InprocServer32", kServerName}}, 1, 0, true, S_OK},
      {"blank in-process value, local server", {{"InprocServer32", "  "}, {"LocalServer32", "srv.exe"}}, 1, 1,
       false, CO_E_SERVER_EXEC_FAILURE},
      {"only a local server", {{"LocalServer", "srv.exe"}}, 1, 1, false, CO_E_SERVER_EXEC_FAILURE},
      {"empty InprocServer hides InprocServer32", {{"InprocServer", ""}, {"InprocServer32", kServerName}}, 0, 1,
       false, S_OK},
      {"value longer than 128 bytes", {{"InprocServer32", longName.c_str()}}, 0, 1, false, S_OK},
      {"server name nobody registered", {{"InprocServer32", "/opt/other.so"}}, 1, 0, false,
       HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"class key without servers", {{"ProgID", "Test.Server"}}, 0, 1, false, S_OK},
  };
  int n = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    char clsid[40];
    // Each row writes its own class key, numbered 01 to 07, so the keys of one row never mix with
    // another's.
    std::snprintf(clsid, sizeof clsid, "{00000000-0000-0000-0000-0000000001%02d}", ++n);
    for (const auto &key : row.keys) Register(clsid, key.first, key.second);
    // The sentinel 9 shows that IsServerRegistered always writes the flag.
    unsigned char own = 9;
    EXPECT_EQ(IsServerRegistered(clsid, own), row.registered);
    EXPECT_EQ(own, row.ownProcess);

    COSOLEAutomation a;
    void *server = reinterpret_cast<void *>(1);
    CGNString t("t"), d("d"), h("h");
    // The pointer starts non-null to show that a failed creation sets it to nullptr.
    EXPECT_EQ(a.CreateUnknownPointer(clsid, &server, t, d, h), row.created ? 1 : 0);
    if (row.created) {
      ASSERT_NE(server, nullptr);
      EXPECT_EQ(Of(t), "t");
      a.ReleaseUnks(server);
      continue;
    }
    EXPECT_EQ(server, nullptr);
    // Every failure has the hint with id 25201. Only a registered class gets the platform text of
    // its HRESULT as the detail, with id 25204 as the main text.
    EXPECT_EQ(Of(h), Text(25201));
    if (row.registered) {
      EXPECT_EQ(Of(t), Text(25204));
      EXPECT_EQ(Of(d), SystemText(row.failure));
      EXPECT_FALSE(Of(d).empty());
    } else {
      EXPECT_EQ(Of(t), Text(25200));
      EXPECT_EQ(Of(d), "d");  // no detail for a class that is not there
    }
  }
  unsigned char own = 0;
  EXPECT_EQ(IsServerRegistered("{00000000-0000-0000-0000-000000000999}", own), 0);
  // An unknown class gives 0 and still sets the flag to 1.
  EXPECT_EQ(own, 1);
  // The text names one key; a separator in it does not reach another.
  EXPECT_EQ(IsServerRegistered((std::string(kClass) + "\\..").c_str(), own), 0);
  EXPECT_EQ(IsServerRegistered(nullptr, own), 0);
}

TEST_F(Automation, InvokeChecksTheClassAndTheChainBeforeAnyCall) {
  COSOLEAutomation good;
  void *server = nullptr;
  CGNString t, d, h;
  ASSERT_EQ(good.CreateUnknownPointer(const_cast<char *>(kClass), &server, t, d, h), 1);

  {  // a class that is not registered
    COSOLEAutomation a;
    // The class is checked first: an unregistered class fails with text 25200, hint 25201 and no
    // detail.
    OSQXAutomationStruct desc = Chain("{00000000-0000-0000-0000-000000000999}", {{"Number", VT_I4 | kGet}});
    a.SetOSQXAutoStruct(desc);
    Run r;
    r.result = "kept";
    EXPECT_EQ(InvokeOn(a, server, &r), 0);
    EXPECT_EQ(r.text, Text(25200));
    EXPECT_EQ(r.hint, Text(25201));
    EXPECT_EQ(r.detail, "");
  }
  {  // no methods
    COSOLEAutomation a;
    // An empty chain fails with text 25202 and no hint.
    OSQXAutomationStruct desc = Chain(kClass, {});
    a.SetOSQXAutoStruct(desc);
    Run r;
    EXPECT_EQ(InvokeOn(a, server, &r), 0);
    EXPECT_EQ(r.text, Text(25202));
    EXPECT_EQ(r.hint, "");
  }
  {  // no server object: false, and no text
    COSOLEAutomation a;
    OSQXAutomationStruct desc = Chain(kClass, {{"Number", VT_I4 | kGet}});
    a.SetOSQXAutoStruct(desc);
    Run r;
    EXPECT_EQ(InvokeOn(a, nullptr, &r), 0);
    EXPECT_EQ(r.text + r.detail + r.hint, "");
  }
  // None of the three failures reached the server.
  EXPECT_TRUE(g_calls.empty());
  good.ReleaseUnks(server);
}

// ---- the chain --------------------------------------------------------------------------

TEST_F(Automation, AnUntaggedObjectResultCarriesTheNextMethod) {
  COSOLEAutomation a;
  // The Document result carries no tag, so Echo runs on the returned document object and not on
  // the server.
  OSQXAutomationStruct desc =
      Chain(kClass, {{"Document", VT_DISPATCH | kGet}, {"Echo", VT_BSTR | kMethod, 0, {{VT_BSTR, kText, "hi"}}}});
  a.SetOSQXAutoStruct(desc);
  Run r = Invoke(a);
  ASSERT_EQ(r.ok, 1) << r.text << r.detail;
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].object, "server");
  EXPECT_EQ(g_calls[1].object, "document");
  EXPECT_EQ(g_queries["server"], 1);    // for the first method only
  EXPECT_EQ(g_queries["document"], 0);  // the second takes the object as it came
  EXPECT_EQ(r.result, "BSTR:hi");
  EXPECT_EQ(r.resultType, VT_BSTR);
}

TEST_F(Automation, ATaggedResultFeedsLaterParameters) {
  COSOLEAutomation a;
  // Number is tagged 7 and Document 8. Echo's first parameter is linked to tag 7 and gets 42. A
  // tagged result does not carry the next method, so all three run on the server, each after its
  // own interface query.
  OSQXAutomationStruct desc = Chain(
      kClass, {{"Number", VT_I4 | kGet, 7},
               {"Document", VT_DISPATCH | kGet, 8},
               {"Echo", VT_BSTR, 0, {{VT_I4, kLinked, nullptr, 7}, {VT_DISPATCH, kText, "unused", 8}, {VT_I4, kText, "12"}, {VT_R8, kText, "x"}}}});
  a.SetOSQXAutoStruct(desc);
  Run r = Invoke(a);
  ASSERT_EQ(r.ok, 1) << r.text << r.detail;
  ASSERT_EQ(g_calls.size(), 3u);
  // Every method ran on the server's interface, asked for each time.
  for (const Call &c : g_calls) EXPECT_EQ(c.object, "server");
  EXPECT_EQ(g_queries["server"], 3);
  // Last parameter first: a text that does not convert goes as a string.
  EXPECT_EQ(g_calls[2].args, "BSTR:x,I4:12,DISPATCH,I4:42");
  EXPECT_EQ(r.result, "BSTR:x,I4:12,DISPATCH,I4:42");

  unsigned char linked = 9;
  // A linked parameter has no text of its own, so nullptr comes back and the flag reports the
  // link.
  EXPECT_EQ(a.GetParamValue(2, 0, linked), nullptr);
  EXPECT_EQ(linked, 1);  // tag 7 is in the table after the run
}

TEST_F(Automation, APreviousResultThatIsNoObjectStopsTheChain) {
  struct Row {
    const char *first;
    const char *detail;  // null: the texts stay as they were
  };
  const Row rows[] = {
      {"Number", "return type mismatch to invoke next method"},
      {"Variant", "return type variant is not of dipatch type to invoke the next method"},
      {"Nothing", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.first);
    g_calls.clear();
    COSOLEAutomation a;
    // The first method's result must be an object to carry Echo. An I4 and a reference to a
    // VARIANT holding an I4 fail with the texts below. A null object fails without changing any
    // text, and Echo is never called.
    OSQXAutomationStruct desc = Chain(kClass, {{row.first, VT_VARIANT | kGet}, {"Echo", VT_BSTR}});
    a.SetOSQXAutoStruct(desc);
    Run r = Invoke(a);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(r.text, row.detail ? Text(25205) : "");
    EXPECT_EQ(r.detail, row.detail ? row.detail : "");
    EXPECT_EQ(r.hint, row.detail ? Text(25206) : "");
  }
}

TEST_F(Automation, ArgumentsAreBuiltInReverseOrder) {
  struct Row {
    const char *label;
    const char *clsid;
    std::vector<P> params;
    const char *seen;
  };
  const int opt = OSAUTO_OPTIONAL;
  // seen lists rgvarg, which runs from the last description parameter to the first. An optional
  // parameter without a value arrives as VT_ERROR, and a by-reference I2 arrives as a by-reference
  // I4.
  const Row rows[] = {
      {"no parameters", kClass, {}, ""},
      {"optional and required without value",
       kClass,
       {{VT_BSTR, kText, "a"}, {VT_BSTR | opt, kText}, {VT_BSTR, kText}, {VT_BSTR, kText, "d"}},
       "EMPTY,EMPTY,ERROR:80020004,BSTR:a"},
      {"a link to no result is no value", kClass, {{VT_I4, kLinked, nullptr, 5}, {VT_BSTR, kText, "b"}}, "EMPTY,EMPTY"},
      {"by-reference texts",
       kClass,
       {{VT_BYREF | VT_BSTR, kText, "s"}, {VT_BYREF | VT_VARIANT, kText, "v"}, {VT_BYREF | VT_R4, kText, "1.5"}},
       "BYREF R4:1.5,BYREF VARIANT:BSTR:v,BYREF BSTR:s"},
      {"by-reference VARIANT without value, any class", kClass, {{VT_BYREF | VT_VARIANT, kText}, {VT_BSTR, kText, "z"}},
       "EMPTY,EMPTY"},
      {"by-reference VARIANT without value, the one class", kMissingVariantClass,
       {{VT_BYREF | VT_VARIANT, kText}, {VT_BSTR, kText, "z"}}, "EMPTY,ERROR:80020004"},
      {"VARIANT and other types", kClass,
       {{VT_VARIANT, kText, "7"}, {VT_I2, kText, "3"}, {VT_BYREF | VT_I2, kText, "-4"}}, "BYREF I4:-4,I2:3,BSTR:7"},
  };
  // The second class needs its own registration for the row that uses it.
  Register(kMissingVariantClass, "InprocServer32", kServerName);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    g_calls.clear();
    COSOLEAutomation a;
    OSQXAutomationStruct desc = Chain(row.clsid, {{"Echo", VT_BSTR | kMethod, 0, row.params}});
    a.SetOSQXAutoStruct(desc);
    Run r = Invoke(a, row.clsid);
    ASSERT_EQ(r.ok, 1) << r.text << r.detail;
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args, row.seen);
    EXPECT_EQ(g_calls[0].kind, DISPATCH_METHOD);
    EXPECT_TRUE(g_calls[0].named.empty());
  }
}

TEST_F(Automation, CallKindsComeFromTheReturnTypeOnce) {
  COSOLEAutomation a;
  // The first run maps get, put and method bits to the call kinds. A return type without one of
  // these bits, such as 0x0100, is called as a method. Only the put carries the named
  // DISPID_PROPERTYPUT.
  OSQXAutomationStruct desc = Chain(kClass, {{"Number", VT_I4 | kGet, 1},
                                                {"Name", VT_EMPTY | kPut, 0, {{VT_BSTR, kText, "x"}}},
                                                {"Echo", VT_BSTR | kMethod, 2},
                                                {"Echo", VT_BSTR | 0x0100, 3}});
  a.SetOSQXAutoStruct(desc);
  ASSERT_EQ(Invoke(a).ok, 1);
  ASSERT_EQ(g_calls.size(), 4u);
  const WORD first[] = {DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_METHOD, DISPATCH_METHOD};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_calls[i].kind, first[i]) << i;
  EXPECT_EQ(g_calls[1].named, std::vector<DISPID>{DISPID_PROPERTYPUT});
  EXPECT_TRUE(g_calls[0].named.empty());
  // The kind bits are gone from the records; other bits stay.
  EXPECT_EQ(a.GetOSQXStruct().methods[0].returnType, VT_I4);
  EXPECT_EQ(a.GetOSQXStruct().methods[1].returnType, VT_EMPTY);
  EXPECT_EQ(a.GetOSQXStruct().methods[3].returnType, VT_BSTR | 0x0100);

  g_calls.clear();
  // The bits were removed from the records during the first run, so a second run with the same
  // records calls every member as a method and sends no named argument.
  ASSERT_EQ(Invoke(a).ok, 1);
  ASSERT_EQ(g_calls.size(), 4u);
  for (const Call &c : g_calls) EXPECT_EQ(c.kind, DISPATCH_METHOD);
  EXPECT_TRUE(g_calls[1].named.empty());
}

TEST_F(Automation, ByReferenceFieldValuesComeBack) {
  struct Row {
    const char *member;
    int type;
    const char *given;
    const char *seen;
    const char *back;
    int valueType;
  };
  // given is the field text sent by reference, and back is what the callback reports after the
  // call. For example, I2 "41" is bumped to "42" and keeps type VT_I2. A by-reference VARIANT
  // holding "old" comes back as "2.5" typed VT_BSTR, and R8 0.25 prints as "0.250000".
  const Row rows[] = {
      {"Bump", VT_BYREF | VT_I2, "41", "BYREF I4:41", "42", VT_I2},
      {"Bump", VT_BYREF | VT_INT, "-1", "BYREF I4:-1", "0", VT_INT},
      {"Twice", VT_BYREF | VT_VARIANT, "old", "BYREF VARIANT:BSTR:old", "2.5", VT_BSTR},
      {"Echo", VT_BYREF | VT_R8, "0.25", "vt 16389", "0.250000", VT_R8},
      {"Echo", VT_BYREF | VT_BSTR, "same", "BYREF BSTR:same", "same", VT_BSTR},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.member) + " " + row.given);
    g_calls.clear();
    g_reported.clear();
    COSOLEAutomation a;
    int data = 0;
    // The callback is set before the records are handed over and before the run. The two client
    // data pointers are stored but not checked here.
    a.FillParamCallBackInfo(&data, nullptr, Report);
    OSQXAutomationStruct desc =
        Chain(kClass, {{row.member, VT_EMPTY | kMethod, 0, {{row.type, kField, row.given, 0, 536870913}}}});
    a.SetOSQXAutoStruct(desc);
    ASSERT_EQ(Invoke(a).ok, 1);
    EXPECT_EQ(g_calls[0].args, row.seen);
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].context, static_cast<void *>(&a));  // the context is the object's start
    EXPECT_EQ(g_reported[0].fieldId, 536870913u);
    EXPECT_EQ(g_reported[0].value, row.back);
    EXPECT_EQ(g_reported[0].valueType, row.valueType);
    unsigned char linked = 1;
    // The returned value also replaces the field's text in the records.
    EXPECT_STREQ(a.GetParamValue(0, 0, linked), row.back);  // stored in the field text
  }
  // Text parameters and by-value fields report nothing.
  g_reported.clear();
  COSOLEAutomation a;
  a.FillParamCallBackInfo(nullptr, nullptr, Report);
  // A by-reference text parameter and a by-value field both reach the server, but neither triggers
  // the callback.
  OSQXAutomationStruct desc = Chain(
      kClass, {{"Bump", VT_EMPTY, 0, {{VT_BYREF | VT_I4, kText, "1"}}}, {"Echo", VT_BSTR, 0, {{VT_I4, kField, "5", 0, 9}}}});
  a.SetOSQXAutoStruct(desc);
  ASSERT_EQ(Invoke(a).ok, 1);
  EXPECT_TRUE(g_reported.empty());
}

TEST_F(Automation, FailuresInsideTheChainGiveTheirTexts) {
  struct Row {
    const char *label;
    M method;
    long first;
    std::string detail;
  };
  // A server exception or a failed argument conversion gives text 25205. A bad or missing
  // interface gives 25207, with the system text of CO_E_IIDSTRING or E_NOINTERFACE as the detail.
  // Every row has hint 25206.
  const Row rows[] = {
      {"server exception", {"Fail", VT_EMPTY}, 25205, "the sheet is locked"},
      {"unknown name", {"Nope", VT_EMPTY}, 25205, SystemText(DISP_E_UNKNOWNNAME)},
      {"interface text that does not parse", {"Echo", VT_BSTR, 0, {}, "{not-an-iid}"}, 25207,
       SystemText(CO_E_IIDSTRING)},
      {"interface the server lacks", {"Echo", VT_BSTR, 0, {}, "{00000000-0000-0000-0000-00000000ABCD}"}, 25207,
       SystemText(E_NOINTERFACE)},
      {"by-reference number that does not convert", {"Bump", VT_EMPTY, 0, {{VT_BYREF | VT_I4, kText, "abc"}}}, 25205,
       SystemText(DISP_E_TYPEMISMATCH)},
      {"by-reference number out of range", {"Bump", VT_EMPTY, 0, {{VT_BYREF | VT_I2, kText, "1e10"}}}, 25205,
       SystemText(DISP_E_OVERFLOW)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    g_calls.clear();
    COSOLEAutomation a;
    OSQXAutomationStruct desc = Chain(kClass, {row.method});
    a.SetOSQXAutoStruct(desc);
    Run r = Invoke(a);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.text, Text(row.first));
    EXPECT_EQ(r.detail, row.detail);
    EXPECT_FALSE(r.detail.empty());
    EXPECT_EQ(r.hint, Text(25206));
  }
  // Only the "server exception" row sets a deferred fill-in, so exactly one call across all rows
  // proves the client ran it.
  EXPECT_EQ(g_fill_ins, 1);  // the deferred description was filled in before it was read
}

TEST_F(Automation, TheLastResultBecomesText) {
  struct Row {
    M last;
    const char *text;
    int type;
  };
  // The result text is replaced even when the call has no result: "stale" becomes "". A VT_EMPTY
  // or VT_VOID return type leaves the type argument at -1, while an object result sets VT_DISPATCH
  // with no text.
  const Row rows[] = {
      {{"Number", VT_I4 | kGet}, "42", VT_I4},
      {{"Echo", VT_BSTR, 0, {{VT_BSTR, kText, "x"}}}, "BSTR:x", VT_BSTR},
      {{"Document", VT_DISPATCH | kGet}, "", VT_DISPATCH},  // no text for an object
      {{"Number", VT_EMPTY}, "", -1},                      // no result: type unchanged
      {{"Number", VT_VOID}, "", -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.last.name);
    COSOLEAutomation a;
    OSQXAutomationStruct desc = Chain(kClass, {row.last});
    a.SetOSQXAutoStruct(desc);
    void *server = nullptr;
    CGNString t, d, h;
    ASSERT_EQ(a.CreateUnknownPointer(const_cast<char *>(kClass), &server, t, d, h), 1);
    CGNString result("stale");
    int type = -1;
    EXPECT_EQ(a.Invoke(server, result, type, t, d, h), 1);
    EXPECT_EQ(Of(result), row.text);
    EXPECT_EQ(type, row.type);
    a.CleanUP();
  }
}

// ---- the object and its records -------------------------------------------------------

TEST_F(Automation, TheRootObjectIsReleasedOnce) {
  COSOLEAutomation a;
  OSQXAutomationStruct desc = Chain(kClass, {{"Number", VT_I4 | kGet}});
  a.SetOSQXAutoStruct(desc);
  void *server = nullptr;
  CGNString t, d, h, result;
  ASSERT_EQ(a.CreateUnknownPointer(const_cast<char *>(kClass), &server, t, d, h), 1);
  // The void pointer from CreateUnknownPointer is an IUnknown pointer. It goes back through
  // IDispatch to reach the Server.
  auto *object = static_cast<Server *>(static_cast<IDispatch *>(static_cast<IUnknown *>(server)));
  object->AddRef();  // the test's own reference
  int type = 0;
  ASSERT_EQ(a.Invoke(server, result, type, t, d, h), 1);
  ASSERT_EQ(a.Invoke(server, result, type, t, d, h), 1);  // the same root again
  // Creation holds one reference and the test holds one. Two runs on the same root add none that
  // stay.
  EXPECT_EQ(object->refs(), 2u);
  a.CleanUP();
  // CleanUP releases the root only once, even when it is called twice, leaving the test's own
  // reference.
  a.CleanUP();
  EXPECT_EQ(object->refs(), 1u);
  object->Release();
}

TEST_F(Automation, RecordsAnswerTheirAccessors) {
  COSOLEAutomation a;
  unsigned char flag = 9;
  // Without records.
  EXPECT_EQ(a.GetMethodName(0), nullptr);
  EXPECT_EQ(a.GetParamCount(0), 0u);
  EXPECT_EQ(a.GetPTid(0, 0), 0u);
  // Without records, GetFieldID sets the flag to 1 and GetParamValue sets it to 0.
  EXPECT_EQ(a.GetFieldID(0, 0, flag), 0u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(a.GetParamValue(0, 0, flag), nullptr);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(a.SetParamValueText(0, 0, "x"), 0);

  static char caller_text[] = "caller";
  OSQXAutomationStruct desc = Chain(
      kClass, {{"Echo", VT_BSTR, 0, {{VT_BSTR, kField, "f", 0, 77}, {VT_BSTR, kText, caller_text}, {VT_I4, kLinked, nullptr, 3}}}});
  a.SetOSQXAutoStruct(desc);
  EXPECT_EQ(Of(a.GetServerCLSID()), kClass);
  EXPECT_EQ(a.GetClsID(), desc.clsid);
  EXPECT_EQ(a.GetMethodCount(), 1u);
  EXPECT_STREQ(a.GetMethodName(0), "Echo");
  EXPECT_STREQ(a.GetMethodIID(0), kDocIid);
  EXPECT_EQ(a.GetMethodName(1), nullptr);  // out of range
  EXPECT_EQ(a.GetParamCount(0), 3u);
  EXPECT_EQ(a.GetPTid(0, 2), 3u);
  // Only a field parameter has a field id. A text parameter and an out-of-range index give 0 with
  // the flag set to 1.
  EXPECT_EQ(a.GetFieldID(0, 0, flag), 77u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(a.GetFieldID(0, 1, flag), 0u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(a.GetFieldID(0, 3, flag), 0u);  // out of range
  EXPECT_EQ(flag, 1);
  flag = 9;
  EXPECT_EQ(a.GetParamValue(0, 2, flag), nullptr);  // before any run
  EXPECT_EQ(flag, 0);

  // Empty texts change nothing; a kind-2 text the caller gave stays the
  // caller's, and copies made here replace each other.
  EXPECT_EQ(a.SetParamValueText(0, 0, ""), 1);
  EXPECT_STREQ(a.GetParamValue(0, 0, flag), "f");
  EXPECT_EQ(a.SetParamValueText(0, 0, "field"), 1);
  EXPECT_STREQ(a.GetParamValue(0, 0, flag), "field");
  EXPECT_EQ(a.SetParamValueText(0, 1, "one"), 1);
  EXPECT_STREQ(a.GetParamValue(0, 1, flag), "one");
  EXPECT_STREQ(caller_text, "caller");
  EXPECT_EQ(a.SetParamValueText(0, 1, "two"), 1);
  EXPECT_STREQ(a.GetParamValue(0, 1, flag), "two");
  EXPECT_EQ(a.SetParamValueText(0, 2, "linked"), 1);
  // Setting a text on a linked parameter returns 1 but leaves no value to read.
  EXPECT_EQ(a.GetParamValue(0, 2, flag), nullptr);
  EXPECT_EQ(a.SetParamValueText(0, 9, "x"), 1);  // out of range: nothing

  a.SetOSAutoFldValue(0, 0, CGNString("stored"));  // parameter first
  EXPECT_STREQ(a.GetParamValue(0, 0, flag), "stored");
  // The index order is parameter then method. (1, 0) names the text parameter of method 0, which
  // this call leaves as "two".
  a.SetOSAutoFldValue(1, 0, CGNString("ignored"));
  EXPECT_STREQ(a.GetParamValue(0, 1, flag), "two");

  // Handing over new records frees the old ones (LSan watches).
  OSQXAutomationStruct other = Chain(kClass, {{"Number", VT_I4, 0, {{VT_BSTR, kField, "g"}}}});
  a.SetOSQXAutoStruct(other);
  EXPECT_STREQ(a.GetMethodName(0), "Number");
  // Handing over the same records a second time keeps them, so "g" can still be read.
  a.SetOSQXAutoStruct(other);  // the same records again stay
  EXPECT_STREQ(a.GetParamValue(0, 0, flag), "g");

  CGNString title;
  a.GetTitle(title);
  EXPECT_EQ(Of(title), Text(25203));
  EXPECT_EQ(a.IsAutomationSupported(), 1);
}

TEST(PointerParamContext, CopiesEveryMember) {
  POINTERPARAMCONTEXT c;
  // A default-constructed context has no callback.
  EXPECT_EQ(c.callback, nullptr);
  int one = 1, two = 2;
  c.callback = Report;
  c.clientData1 = &one;
  c.clientData2 = &two;
  c.self = &c;
  c.fieldId = 8;
  c.value = "v";
  c.valueType = VT_I4;
  POINTERPARAMCONTEXT copy(c), assigned;
  assigned = c;
  // The copy constructor and the assignment must each carry all seven members, pointers as the
  // same addresses.
  for (const POINTERPARAMCONTEXT *x : {&copy, &assigned}) {
    EXPECT_EQ(x->callback, Report);
    EXPECT_EQ(x->clientData1, &one);
    EXPECT_EQ(x->clientData2, &two);
    EXPECT_EQ(x->self, &c);
    EXPECT_EQ(x->fieldId, 8u);
    EXPECT_EQ(Of(x->value), "v");
    EXPECT_EQ(x->valueType, VT_I4);
  }
}

// ---- the platform's automation layer -------------------------------------------------

TEST(AutomationLayer, IdentifiersParseInTheBracedFormOnly) {
  struct Row {
    const char *text;
    bool ok;
  };
  // Only the braced 38-character form parses, and hex digits may be in either case. Missing
  // braces, extra text, a wrong separator, a non-hex digit or a short group each fail.
  const Row rows[] = {
      {"{00020906-0000-0000-C000-000000000046}", true},
      {"{7d3a1c20-5b4e-4f61-8a0b-1c2d3e4f5061}", true},
      {"00020906-0000-0000-C000-000000000046", false},
      {"{00020906-0000-0000-C000-000000000046", false},
      {"{00020906-0000-0000-C000-000000000046}x", false},
      {"{00020906-0000-0000-C000+000000000046}", false},
      {"{0002090G-0000-0000-C000-000000000046}", false},
      {"{00020906-0000-0000-C000-00000000004}", false},
      {"", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    std::u16string w = W(row.text);
    CLSID clsid;
    IID iid;
    EXPECT_EQ(CLSIDFromString(reinterpret_cast<LPCOLESTR>(w.c_str()), &clsid), row.ok ? S_OK : CO_E_CLASSSTRING);
    EXPECT_EQ(IIDFromString(reinterpret_cast<LPCOLESTR>(w.c_str()), &iid), row.ok ? S_OK : CO_E_IIDSTRING);
    if (!row.ok) {
      // A failed parse still zeroes the output identifier.
      EXPECT_TRUE(IsEqualGUID(clsid, IID_NULL));
      continue;
    }
    OLECHAR back[39];
    // 39 is the 38 characters plus the terminator. Formatting writes hex digits in upper case,
    // hence the upper-cased comparison.
    ASSERT_EQ(StringFromGUID2(clsid, back, 39), 39);
    std::string upper(row.text);
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(back)), W(upper.c_str()));
  }
  // The fields in their order, pinned by hand.
  std::u16string w = W("{00020906-0000-0000-C000-000000000046}");
  CLSID c;
  ASSERT_EQ(CLSIDFromString(reinterpret_cast<LPCOLESTR>(w.c_str()), &c), S_OK);
  EXPECT_EQ(c.Data1, 0x00020906u);
  EXPECT_EQ(c.Data4[0], 0xC0);
  EXPECT_EQ(c.Data4[7], 0x46);
  OLECHAR small[38];
  // A buffer one unit short of 39 gets nothing, and the call returns 0.
  EXPECT_EQ(StringFromGUID2(c, small, 38), 0);
}

TEST(AutomationLayer, VariantsConvertByTheTypeRules) {
  struct Row {
    VARTYPE from;
    const char *text;  // the source, as a text converted first (or a number for numbers)
    double number;
    VARTYPE to;
    HRESULT hr;
    const char *back;  // the result read back as a BSTR
  };
  // Number sources start as R8 and are first converted to the row's type. Rounding is half to
  // even: "2.5" becomes 2 and "3.5" becomes 4. For dates, the fraction is the time of day counted
  // forward even for a negative day number, so -1.25 lands at 06:00.
  const Row rows[] = {
      {VT_BSTR, " 12 ", 0, VT_I4, S_OK, "12"},
      {VT_BSTR, "2.5", 0, VT_I4, S_OK, "2"},  // half to even
      {VT_BSTR, "3.5", 0, VT_I2, S_OK, "4"},
      {VT_BSTR, "-32769", 0, VT_I2, DISP_E_OVERFLOW, nullptr},
      {VT_BSTR, "abc", 0, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
      {VT_BSTR, "0x10", 0, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {VT_BSTR, "inf", 0, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
      {VT_BSTR, "", 0, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {VT_BSTR, "1e39", 0, VT_R4, DISP_E_OVERFLOW, nullptr},
      {VT_BSTR, "true", 0, VT_BOOL, S_OK, "True"},
      {VT_BSTR, "0", 0, VT_BOOL, S_OK, "False"},
      {VT_BSTR, "2024-02-29 06:30:00", 0, VT_DATE, S_OK, "2024-02-29 06:30:00"},
      {VT_BSTR, "1899-12-29", 0, VT_DATE, S_OK, "1899-12-29"},
      {VT_BSTR, "2023-02-29", 0, VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
      {VT_R8, nullptr, 0.1, VT_BSTR, S_OK, "0.1"},
      {VT_R8, nullptr, 45352.25, VT_DATE, S_OK, "2024-03-01 06:00:00"},
      {VT_R8, nullptr, -1.25, VT_DATE, S_OK, "1899-12-29 06:00:00"},  // the time counts forward
      {VT_R4, nullptr, 1.5, VT_BSTR, S_OK, "1.5"},
      {VT_I4, nullptr, -7, VT_BSTR, S_OK, "-7"},
      {VT_I4, nullptr, 300, VT_UI1, DISP_E_OVERFLOW, nullptr},
      {VT_EMPTY, nullptr, 0, VT_I4, S_OK, "0"},
      {VT_EMPTY, nullptr, 0, VT_BSTR, S_OK, ""},
      {VT_NULL, nullptr, 0, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {VT_I4, nullptr, 1, static_cast<VARTYPE>(99), DISP_E_BADVARTYPE, nullptr},
      {VT_I4, nullptr, 1, VT_BYREF | VT_I4, DISP_E_BADVARTYPE, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.text ? row.text : "") + " to " + std::to_string(row.to));
    VARIANT v;
    VariantInit(&v);
    if (row.from == VT_BSTR) {
      v.vt = VT_BSTR;
      v.bstrVal = Bstr(row.text);
    } else if (row.from != VT_EMPTY && row.from != VT_NULL) {
      VARIANT n;
      VariantInit(&n);
      n.vt = VT_R8;
      n.dblVal = row.number;
      ASSERT_EQ(VariantChangeType(&v, &n, 0, row.from), S_OK);
    } else {
      v.vt = row.from;
    }
    const VARTYPE before = v.vt;
    // Source and destination are the same VARIANT. On failure, vt must stay as it was.
    EXPECT_EQ(VariantChangeType(&v, &v, 0, row.to), row.hr);  // in place
    if (row.hr != S_OK) {
      EXPECT_EQ(v.vt, before);  // unchanged on failure
    } else {
      EXPECT_EQ(v.vt, row.to);
      // Each success is read back by a second conversion to BSTR, which is the text the table
      // compares.
      ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
      EXPECT_EQ(Narrow(v.bstrVal), row.back);
    }
    VariantClear(&v);
  }

  // A reference is followed; the copy of a string is a string of its own.
  LONG value = 5;
  VARIANT ref, out, copy;
  VariantInit(&ref);
  VariantInit(&out);
  VariantInit(&copy);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &value;
  // The reference is followed and 5 becomes "5". The copy then has its own BSTR of length 1.
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Narrow(out.bstrVal), "5");
  ASSERT_EQ(VariantCopy(&copy, &out), S_OK);
  EXPECT_NE(copy.bstrVal, out.bstrVal);
  EXPECT_EQ(SysStringLen(copy.bstrVal), 1u);
  VariantClear(&out);
  VariantClear(&copy);
  ref.plVal = nullptr;
  // A by-reference VARIANT with a null pointer is refused with E_INVALIDARG rather than read.
  EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), E_INVALIDARG);
  // A reference to a reference (here to itself) is refused, not followed.
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &ref;
  EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), E_INVALIDARG);
}

}  // namespace

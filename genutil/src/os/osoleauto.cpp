// The automation client: its records and accessors, server lookup and
// creation, the outer Invoke and the method chain, over the platform's
// automation layer.
//
// Ownership: the object owns the method and parameter records and the field
// texts of kind-1 parameters (C heap), the kind-2 texts that
// SetParamValueText made, and the result table with its VARIANTs. An object
// taken from a method's result for the next method is a reference of its
// own, released after that method, so the result still holds its own until
// the table is freed.
#include "qx/cmn/osoleauto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qx/cmn/osresource.h"
#include "qxwin/automation.h"
#include "qxwin/codepage.h"
#include "qxwin/message.h"
#include "qxwin/qxwin.h"

namespace {

constexpr long kNotRegistered = 25200;
constexpr long kNotRegisteredHint = 25201;
constexpr long kNoMethod = 25202;
constexpr long kTitle = 25203;
constexpr long kNotCreated = 25204;
constexpr long kMethodFailed = 25205;
constexpr long kMethodFailedHint = 25206;
constexpr long kNoInterface = 25207;

constexpr char kMismatch[] = "return type mismatch to invoke next method";
constexpr char kVariantNotObject[] = "return type variant is not of dipatch type to invoke the next method";
// A by-reference VT_VARIANT parameter without value goes as a missing
// argument to this one server class, which expects it so.
constexpr char kMissingVariantClass[] = "{00020906-0000-0000-C000-000000000046}";
constexpr int kDetailRoom = 512;  // 511 characters and the terminator

// A resource text into `out`; a missing text leaves `out` as it was.
void PutText(CGNString &out, long id) {
  CGNString text;
  if (OSLoadString(text, id) > 0) out = text;
}

// The system's text for a code (at most 511 characters), "" when none.
std::string SystemText(HRESULT code) {
  char text[kDetailRoom] = "";
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
                     LOCALE_SYSTEM_DEFAULT, text, sizeof text, nullptr) == 0)
    return std::string();
  return text;
}

std::u16string Wide(const char *text) {
  std::u16string out;
  if (text == nullptr || *text == 0) return out;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(&out[0]), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

BSTR ToBstr(const char *text) {
  std::u16string w = Wide(text);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(w.data()), static_cast<UINT>(w.size()));
}

// A BSTR in the ANSI code page; "" for a null string.
std::string Narrow(BSTR text, UINT length) {
  if (text == nullptr || length == 0) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}
std::string Narrow(BSTR text) { return Narrow(text, SysStringLen(text)); }

char *CopyText(const char *text, size_t extra) {
  const size_t n = std::strlen(text);
  char *out = static_cast<char *>(std::calloc(n + extra, 1));
  if (out != nullptr) std::memcpy(out, text, n);
  return out;
}

// An error of the OLE layer inside a guarded step of the chain.
struct OleError {
  HRESULT code = S_OK;
  std::string description;  // a server exception's own text
  bool dispatch = false;
  std::string Text() const { return (dispatch ? description : SystemText(code)).substr(0, kDetailRoom - 1); }
};

// A chain failure: the three texts it writes.
void Fail(CGNString &errorText, CGNString &errorDetail, CGNString &errorHint, long first, const std::string &detail) {
  PutText(errorText, first);
  errorDetail = detail.c_str();
  PutText(errorHint, kMethodFailedHint);
}

// By-reference number and date parameters given as text: the text is
// converted into the backing VARIANT, and the argument points at its value.
struct ByRefRow {
  VARTYPE slot;    // the argument type of the slot
  VARTYPE backed;  // the backing VARIANT's type
};
constexpr ByRefRow kByRefRows[] = {
    {VT_BYREF | VT_I2, VT_I4}, {VT_BYREF | VT_I4, VT_I4}, {VT_BYREF | VT_INT, VT_I4},
    {VT_BYREF | VT_R4, VT_R4}, {VT_BYREF | VT_R8, VT_R8}, {VT_BYREF | VT_DATE, VT_DATE},
};

// The text a by-reference field value comes back as, by the parameter's
// base type; false when there is none.
bool OutputText(VARTYPE base, VARIANT &backing, std::string *out) {
  char number[512];
  switch (base) {
    case VT_I2:
    case VT_I4:
    case VT_INT: std::snprintf(number, sizeof number, "%d", static_cast<int>(backing.lVal)); break;
    case VT_R4: std::snprintf(number, sizeof number, "%f", static_cast<double>(backing.fltVal)); break;
    case VT_R8: std::snprintf(number, sizeof number, "%f", backing.dblVal); break;
    case VT_BSTR: *out = Narrow(backing.bstrVal); return true;
    case VT_VARIANT:
      if (backing.vt != VT_BSTR && FAILED(VariantChangeType(&backing, &backing, 0, VT_BSTR))) return false;
      *out = Narrow(backing.bstrVal);
      return true;
    default: return false;
  }
  *out = number;
  return true;
}

// The per-method arrays, cleared and freed when the method is done.
struct Arguments {
  explicit Arguments(unsigned int n) : types(n, 0), args(n), backing(n) {
    for (unsigned int j = 0; j < n; ++j) {
      VariantInit(&args[j]);
      VariantInit(&backing[j]);
    }
  }
  ~Arguments() {
    for (size_t j = 0; j < args.size(); ++j) {
      VariantClear(&args[j]);
      VariantClear(&backing[j]);
    }
  }
  Arguments(const Arguments &) = delete;
  Arguments &operator=(const Arguments &) = delete;
  std::vector<VARTYPE> types;
  std::vector<VARIANT> args;
  std::vector<VARIANT> backing;
};

// Releases an interface when the method is done with it.
struct Held {
  IUnknown *object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

std::vector<char *> &OwnedTexts(void *p) { return *static_cast<std::vector<char *> *>(p); }

}  // namespace

// ---- POINTERPARAMCONTEXT --------------------------------------------------------

// Only `value` is constructed, as the callback fields are set by
// FillParamCallBackInfo; they start null here so an unset callback is seen.
POINTERPARAMCONTEXT::POINTERPARAMCONTEXT()
    : callback(nullptr), clientData2(nullptr), self(nullptr), clientData1(nullptr), fieldId(0), valueType(0) {}

// Copies take every member as it is.
POINTERPARAMCONTEXT::POINTERPARAMCONTEXT(const POINTERPARAMCONTEXT &other) = default;
POINTERPARAMCONTEXT &POINTERPARAMCONTEXT::operator=(const POINTERPARAMCONTEXT &other) = default;
POINTERPARAMCONTEXT::~POINTERPARAMCONTEXT() = default;

// ---- registration ------------------------------------------------------------------

namespace {

// The default value of `key`\`sub`: -1 when the subkey is absent, 1 when its
// value reads into 128 bytes and is not blank, else 0.
int UsableServerKey(HKEY key, const char *sub) {
  HKEY server = nullptr;
  if (RegOpenKeyExA(key, sub, 0, KEY_READ, &server) != ERROR_SUCCESS) return -1;
  char value[128] = "";
  DWORD size = sizeof value;
  const LONG rc = RegQueryValueExA(server, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size);
  RegCloseKey(server);
  if (rc != ERROR_SUCCESS) return 0;  // a value that does not fit counts as absent
  CGNString text(std::string(value, strnlen(value, size)).c_str()), trimmed;
  text.RightTrim(trimmed);
  return trimmed.IsEmpty() ? 0 : 1;
}

// The first of two names that opens decides.
bool UsableServer(HKEY key, const char *first, const char *second) {
  int found = UsableServerKey(key, first);
  if (found < 0) found = UsableServerKey(key, second);
  return found > 0;
}

}  // namespace

unsigned char IsServerRegistered(const char *clsid, unsigned char &ownProcess) {
  ownProcess = 1;
  // The text is one key name: a separator would reach another key.
  if (clsid == nullptr || std::strchr(clsid, '\\') != nullptr) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + clsid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  unsigned char registered = 0;
  if (UsableServer(key, "InprocServer", "InprocServer32")) {
    ownProcess = 0;
    registered = 1;
  } else if (UsableServer(key, "LocalServer", "LocalServer32")) {
    registered = 1;
  }
  RegCloseKey(key);
  return registered;
}

// ---- COSOLEAutomation: records -----------------------------------------------------

COSOLEAutomation::COSOLEAutomation()
    : results_(nullptr), description_(), root_(nullptr), ownedTexts_(nullptr), resultCount_(0) {}

COSOLEAutomation::~COSOLEAutomation() {
  if (description_.methods != nullptr) FreeOSMethodList();
  FreeResults();
  if (ownedTexts_ != nullptr) {
    for (char *text : OwnedTexts(ownedTexts_)) std::free(text);
    delete &OwnedTexts(ownedTexts_);
  }
}

void COSOLEAutomation::FreeOSMethodList() {
  for (unsigned int m = 0; m < description_.methodCount; ++m) {
    OSQXCOMMethodStruct &method = description_.methods[m];
    for (unsigned int p = 0; method.params != nullptr && p < method.paramCount; ++p) {
      OSQXCOMParamStruct &param = method.params[p];
      if (param.kind == OSAUTO_PARAM_FIELD) {
        std::free(param.fieldText);
        param.fieldText = nullptr;
      } else if (param.kind == OSAUTO_PARAM_TEXT) {
        param.text = nullptr;
      }
    }
    std::free(method.params);
    method.params = nullptr;
  }
  std::free(description_.methods);
  description_.methods = nullptr;
}

void COSOLEAutomation::FreeResults() {
  for (unsigned int i = 0; results_ != nullptr && i < resultCount_; ++i) {
    if (results_[i].result != nullptr) {
      VariantClear(results_[i].result);
      delete results_[i].result;
    }
  }
  delete[] results_;
  results_ = nullptr;
  resultCount_ = 0;
}

void COSOLEAutomation::SetOSQXAutoStruct(OSQXAutomationStruct &description) {
  // The records held so far are this object's: handing over others frees
  // them, unless the caller hands the same records back.
  if (description_.methods != nullptr && description_.methods != description.methods) FreeOSMethodList();
  FreeResults();
  description_ = description;
}

OSQXAutomationStruct &COSOLEAutomation::GetOSQXStruct() { return description_; }
CGNString COSOLEAutomation::GetServerCLSID() { return CGNString(description_.clsid); }
char *COSOLEAutomation::GetClsID() { return description_.clsid; }
unsigned int COSOLEAutomation::GetMethodCount() { return description_.methodCount; }

char *COSOLEAutomation::GetMethodName(unsigned int m) {
  return description_.methods != nullptr && m < description_.methodCount ? description_.methods[m].name : nullptr;
}

char *COSOLEAutomation::GetMethodIID(unsigned int m) {
  return description_.methods != nullptr && m < description_.methodCount ? description_.methods[m].iid : nullptr;
}

unsigned int COSOLEAutomation::GetParamCount(unsigned int m) {
  return description_.methods != nullptr && m < description_.methodCount ? description_.methods[m].paramCount : 0;
}

OSQXCOMParamStruct *COSOLEAutomation::Param(unsigned int m, unsigned int p) {
  if (description_.methods == nullptr || m >= description_.methodCount) return nullptr;
  OSQXCOMMethodStruct &method = description_.methods[m];
  return method.params != nullptr && p < method.paramCount ? &method.params[p] : nullptr;
}

unsigned int COSOLEAutomation::GetPTid(unsigned int m, unsigned int p) {
  OSQXCOMParamStruct *param = Param(m, p);
  return param != nullptr ? param->linkId : 0;
}

unsigned int COSOLEAutomation::GetFieldID(unsigned int m, unsigned int p, unsigned char &notField) {
  OSQXCOMParamStruct *param = Param(m, p);
  notField = 1;
  if (param == nullptr || param->kind != OSAUTO_PARAM_FIELD) return 0;
  notField = 0;
  return param->fieldId;
}

char *COSOLEAutomation::GetParamValue(unsigned int m, unsigned int p, unsigned char &linked) {
  linked = 0;
  OSQXCOMParamStruct *param = Param(m, p);
  if (param == nullptr) return nullptr;
  switch (param->kind) {
    case OSAUTO_PARAM_FIELD: return param->fieldText;
    case OSAUTO_PARAM_TEXT: return param->text;
    case OSAUTO_PARAM_LINKED:
      // Entries of methods not yet run hold tag 0, which no link names.
      for (unsigned int i = 0; param->linkId != 0 && results_ != nullptr && i < resultCount_; ++i)
        if (results_[i].tag == param->linkId) linked = 1;
      return nullptr;
    default: return nullptr;
  }
}

unsigned char COSOLEAutomation::SetParamValueText(int m, int p, const char *text) {
  if (description_.methods == nullptr) return 0;
  if (m < 0 || p < 0 || text == nullptr || *text == 0) return 1;
  OSQXCOMParamStruct *param = Param(static_cast<unsigned int>(m), static_cast<unsigned int>(p));
  if (param == nullptr) return 1;
  if (param->kind == OSAUTO_PARAM_FIELD) {
    char *copy = CopyText(text, 2);
    if (copy == nullptr) return 1;
    std::free(param->fieldText);
    param->fieldText = copy;
  } else if (param->kind == OSAUTO_PARAM_TEXT) {
    char *copy = CopyText(text, 1);
    if (copy == nullptr) return 1;
    if (ownedTexts_ == nullptr) ownedTexts_ = new (std::nothrow) std::vector<char *>();
    if (ownedTexts_ == nullptr) {
      std::free(copy);
      return 1;
    }
    // A text this object made before is replaced and freed; the caller's
    // own texts stay the caller's.
    std::vector<char *> &owned = OwnedTexts(ownedTexts_);
    for (char *&mine : owned) {
      if (mine == param->text) {
        std::free(mine);
        mine = copy;
        param->text = copy;
        return 1;
      }
    }
    owned.push_back(copy);
    param->text = copy;
  }
  return 1;
}

void COSOLEAutomation::SetOSAutoFldValue(int p, int m, CGNString value) {
  if (m < 0 || p < 0) return;
  OSQXCOMParamStruct *param = Param(static_cast<unsigned int>(m), static_cast<unsigned int>(p));
  if (param == nullptr || param->kind != OSAUTO_PARAM_FIELD || param->fieldText == nullptr) return;
  const char *text = value;
  char *copy = CopyText(text != nullptr ? text : "", 2);
  if (copy == nullptr) return;
  std::free(param->fieldText);
  param->fieldText = copy;
}

void COSOLEAutomation::FillParamCallBackInfo(void *clientData1, void *clientData2, void (*callback)(void *)) {
  context_.callback = callback;
  context_.clientData2 = clientData2;
  context_.self = &context_;
  context_.clientData1 = clientData1;
}

// ---- COSOLEAutomation: server ----------------------------------------------------------

unsigned char COSOLEAutomation::CreateUnknownPointer(char *clsid, void **serverObject, CGNString &errorText,
                                                     CGNString &errorDetail, CGNString &errorHint) {
  CLSID id;
  std::u16string wide = Wide(clsid);
  CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &id);  // a bad text fails the creation below
  unsigned char ownProcess = 1;
  if (serverObject != nullptr) *serverObject = nullptr;
  if (!IsServerRegistered(clsid, ownProcess)) {
    PutText(errorText, kNotRegistered);
    PutText(errorHint, kNotRegisteredHint);
    return 0;
  }
  void *object = nullptr;
  const HRESULT hr =
      CoCreateInstance(id, nullptr, ownProcess ? CLSCTX_LOCAL_SERVER : CLSCTX_ALL, IID_IUnknown, &object);
  if (FAILED(hr) || object == nullptr) {
    PutText(errorText, kNotCreated);
    errorDetail = SystemText(FAILED(hr) ? hr : E_NOINTERFACE).c_str();
    PutText(errorHint, kNotRegisteredHint);
    return 0;
  }
  if (serverObject != nullptr)
    *serverObject = object;
  else
    static_cast<IUnknown *>(object)->Release();
  return 1;
}

unsigned char COSOLEAutomation::Invoke(void *serverObject, CGNString &resultText, int &resultType,
                                       CGNString &errorText, CGNString &errorDetail, CGNString &errorHint) {
  FreeResults();
  // No message filter exists on this platform, so there is no
  // message-pending delay to set.
  unsigned char ownProcess = 1;
  if (!IsServerRegistered(description_.clsid, ownProcess)) {
    PutText(errorText, kNotRegistered);
    PutText(errorHint, kNotRegisteredHint);
    return 0;
  }
  if (description_.methodCount == 0 || description_.methods == nullptr) {
    PutText(errorText, kNoMethod);
    return 0;
  }
  if (!InvokeMethodChain(this, serverObject, errorText, errorDetail, errorHint)) return 0;

  VARIANT *last = resultCount_ > 0 ? results_[resultCount_ - 1].result : nullptr;
  if (last != nullptr) {
    resultType = last->vt;
    if (last->vt != VT_BSTR) VariantChangeType(last, last, 0, VT_BSTR);
    if (last->vt == VT_BSTR)
      resultText = Narrow(last->bstrVal).c_str();
    else
      resultText.Empty();
  } else {
    resultText.Empty();
  }
  // The object is held until CleanUP; one held from an earlier run on
  // another object is given up now rather than lost.
  auto *object = static_cast<IUnknown *>(serverObject);
  if (root_ != nullptr && root_ != object) root_->Release();
  root_ = object;
  return 1;
}

void COSOLEAutomation::CleanUP() {
  if (root_ != nullptr) root_->Release();
  root_ = nullptr;
}

void COSOLEAutomation::ReleaseUnks(void *unknown) {
  if (unknown != nullptr) static_cast<IUnknown *>(unknown)->Release();
}

void COSOLEAutomation::GetTitle(CGNString &title) { PutText(title, kTitle); }

unsigned char COSOLEAutomation::IsAutomationSupported() { return 1; }

// ---- the method chain --------------------------------------------------------------------

namespace {

// The result of the first method already run whose tag is `tag`.
VARIANT *LinkedResult(const OSAutoResultEntry *results, unsigned int ran, unsigned int tag) {
  for (unsigned int i = 0; tag != 0 && i < ran; ++i)
    if (results[i].tag == tag) return results[i].result;
  return nullptr;
}

}  // namespace

unsigned char InvokeMethodChain(COSOLEAutomation *automation, void *serverObject, CGNString &errorText,
                                CGNString &errorDetail, CGNString &errorHint) {
  if (automation == nullptr || serverObject == nullptr) return 0;
  COSOLEAutomation &self = *automation;
  OSQXAutomationStruct &description = self.description_;
  auto *server = static_cast<IUnknown *>(serverObject);

  self.FreeResults();
  const unsigned int count = description.methods != nullptr ? description.methodCount : 0;
  self.results_ = new (std::nothrow) OSAutoResultEntry[count]();
  if (self.results_ == nullptr) return 0;
  self.resultCount_ = count;
  OSAutoResultEntry *results = self.results_;
  const bool missingVariantClass =
      description.clsid != nullptr && std::strcmp(description.clsid, kMissingVariantClass) == 0;

  for (unsigned int i = 0; i < count; ++i) {
    OSQXCOMMethodStruct &method = description.methods[i];
    results[i].tag = 0;

    // The object: the previous method's untagged result, else the server's
    // interface for this method's identifier.
    Held target;
    const OSAutoResultEntry *previous = i > 0 ? &results[i - 1] : nullptr;
    if (previous != nullptr && previous->tag == 0 && previous->result != nullptr) {
      const VARIANT *v = previous->result;
      IDispatch *object = nullptr;
      if (v->vt == VT_DISPATCH) {
        object = v->pdispVal;
      } else if (v->vt == VT_VARIANT || v->vt == (VT_BYREF | VT_VARIANT)) {
        if (v->pvarVal == nullptr || v->pvarVal->vt != VT_DISPATCH) {
          Fail(errorText, errorDetail, errorHint, kMethodFailed, kVariantNotObject);
          return 0;
        }
        object = v->pvarVal->pdispVal;
      } else {
        Fail(errorText, errorDetail, errorHint, kMethodFailed, kMismatch);
        return 0;
      }
      if (object == nullptr) return 0;
      object->AddRef();
      target.object = object;
    } else {
      IID iid;
      std::u16string wide = Wide(method.iid);
      HRESULT hr = IIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &iid);
      void *object = nullptr;
      if (SUCCEEDED(hr)) hr = server->QueryInterface(iid, &object);
      if (SUCCEEDED(hr) && object == nullptr) hr = E_NOINTERFACE;
      if (FAILED(hr)) {
        Fail(errorText, errorDetail, errorHint, kNoInterface, SystemText(hr));
        return 0;
      }
      target.object = static_cast<IUnknown *>(object);
    }
    auto *dispatch = static_cast<IDispatch *>(target.object);

    const unsigned int n = method.params != nullptr ? method.paramCount : 0;
    Arguments a(n);
    for (unsigned int k = 0; k < n; ++k)
      a.types[n - 1 - k] = static_cast<VARTYPE>(method.params[k].type & ~OSAUTO_KIND_BITS);

    OleError error;
    DISPID dispid = 0;
    // Guarded step 1: arguments, then the name.
    auto build = [&]() -> bool {
      for (unsigned int k = 0; k < n; ++k) {
        const unsigned int j = n - 1 - k;
        const OSQXCOMParamStruct &param = method.params[k];
        const VARTYPE type = a.types[j];
        unsigned char linked = 0;
        const char *value = self.GetParamValue(i, k, linked);
        if (value == nullptr && !linked) {
          if ((param.type & OSAUTO_KIND_BITS) == OSAUTO_OPTIONAL) {
            a.args[j].vt = VT_ERROR;
            a.args[j].scode = DISP_E_PARAMNOTFOUND;
            continue;
          }
          // A required parameter without value ends the building: it and
          // the parameters after it go empty.
          if (type == (VT_BYREF | VT_VARIANT) && missingVariantClass) {
            a.args[j].vt = VT_ERROR;
            a.args[j].scode = DISP_E_PARAMNOTFOUND;
          }
          return true;
        }
        if (value == nullptr) {
          const VARIANT *result = LinkedResult(results, i, param.linkId);
          if (result != nullptr && FAILED(error.code = VariantCopy(&a.args[j], result))) return false;
          continue;
        }
        if (type == VT_DISPATCH) {
          const VARIANT *result = LinkedResult(results, i, param.linkId);
          if (result != nullptr && FAILED(error.code = VariantCopy(&a.args[j], result))) return false;
          continue;
        }
        BSTR text = ToBstr(value);
        if (text == nullptr) return error.code = E_OUTOFMEMORY, false;
        const ByRefRow *row = nullptr;
        for (const ByRefRow &r : kByRefRows)
          if (r.slot == type) row = &r;
        if (row != nullptr) {
          VARIANT given;
          VariantInit(&given);
          given.vt = VT_BSTR;
          given.bstrVal = text;
          error.code = VariantChangeType(&a.backing[j], &given, 0, row->backed);
          VariantClear(&given);
          if (FAILED(error.code)) return false;
          a.args[j].vt = static_cast<VARTYPE>(VT_BYREF | row->backed);
          a.args[j].byref = &a.backing[j].lVal;  // the value field, whatever its type
        } else if (type == (VT_BYREF | VT_BSTR)) {
          a.backing[j].vt = VT_BSTR;
          a.backing[j].bstrVal = text;
          a.args[j].vt = VT_BYREF | VT_BSTR;
          a.args[j].pbstrVal = &a.backing[j].bstrVal;
        } else if (type == (VT_BYREF | VT_VARIANT)) {
          a.backing[j].vt = VT_BSTR;
          a.backing[j].bstrVal = text;
          a.args[j].vt = VT_BYREF | VT_VARIANT;
          a.args[j].pvarVal = &a.backing[j];
        } else {
          a.args[j].vt = VT_BSTR;
          a.args[j].bstrVal = text;
          if (type != VT_BSTR && type != VT_VARIANT) VariantChangeType(&a.args[j], &a.args[j], 0, type);
        }
      }
      return true;
    };
    auto lookup = [&]() -> bool {
      std::u16string name = Wide(method.name);
      std::u16string wide_iid = Wide(method.iid);
      IID iid;
      if (FAILED(error.code = IIDFromString(reinterpret_cast<LPCOLESTR>(wide_iid.c_str()), &iid))) return false;
      LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(&name[0])};
      return SUCCEEDED(error.code = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispid));
    };
    auto failed = [&]() {
      Fail(errorText, errorDetail, errorHint, kMethodFailed, error.Text());
      return static_cast<unsigned char>(0);
    };
    if (!build() || !lookup()) return failed();

    // The call kind, taken out of the stored return type.
    WORD kind = DISPATCH_METHOD;
    const int bits = method.returnType & OSAUTO_KIND_BITS;
    if (bits == OSAUTO_PROPERTYGET || bits == OSAUTO_PROPERTYPUT || bits == OSAUTO_METHOD) {
      kind = bits == OSAUTO_PROPERTYGET ? DISPATCH_PROPERTYGET
                                        : bits == OSAUTO_PROPERTYPUT ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD;
      method.returnType &= ~bits;
    }
    if (method.returnType != VT_EMPTY && method.returnType != VT_VOID) {
      results[i].result = new (std::nothrow) VARIANT;
      if (results[i].result == nullptr) return error.code = E_OUTOFMEMORY, failed();
      VariantInit(results[i].result);
    }

    // Guarded step 2: the call.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {n > 0 ? a.args.data() : nullptr, kind == DISPATCH_PROPERTYPUT ? &named : nullptr, n,
                         kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO exception;
    std::memset(&exception, 0, sizeof exception);
    UINT argError = 0;
    error.code = dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, results[i].result,
                                  &exception, &argError);
    if (error.code == DISP_E_EXCEPTION) {
      if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
      error.dispatch = true;
      error.description = Narrow(exception.bstrDescription);
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(error.code)) return failed();

    if (method.resultTag != 0) results[i].tag = method.resultTag;

    // Values that came back through by-reference field parameters.
    POINTERPARAMCONTEXT &context = self.context_;
    for (unsigned int p = 0; p < n; ++p) {
      const OSQXCOMParamStruct &param = method.params[p];
      if (!(param.type & VT_BYREF) || param.kind != OSAUTO_PARAM_FIELD) continue;
      VARIANT &backing = a.backing[n - 1 - p];
      const VARTYPE base = static_cast<VARTYPE>(param.type & ~(VT_BYREF | OSAUTO_KIND_BITS));
      std::string text;
      if (OutputText(base, backing, &text)) {
        context.fieldId = param.fieldId;
        context.value = text.c_str();
        context.valueType = param.type & ~VT_BYREF;
        if (context.valueType == VT_VARIANT) context.valueType = backing.vt;
        // Without FillParamCallBackInfo there is nobody to tell; the field
        // text still takes the value.
        if (context.callback != nullptr) context.callback(&context);
        self.SetOSAutoFldValue(static_cast<int>(p), static_cast<int>(i), CGNString(text.c_str()));
      } else {
        context.fieldId = 0;
        context.value.Empty();
        context.valueType = 0;
      }
    }
  }
  return 1;
}

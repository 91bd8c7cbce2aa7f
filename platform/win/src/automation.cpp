// Automation inside one process: identifiers, BSTR texts, VARIANT values and
// their conversions, class registrations and object creation, and the
// system texts of the automation codes.
//
// Conversions run through one engine: the source value is read into a
// neutral scalar (number, text, object, ...) by its type's row, and the
// target type's row writes the scalar back, checking the range. A type that
// has no row is DISP_E_BADVARTYPE.
#include "qxwin/automation.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "system_text.h"

namespace {

// ---- identifiers -----------------------------------------------------------

int Hex(WCHAR c) {
  // Gives the digit's value, or -1 for any character that is not a hex digit, so a single sign
  // test in ParseGuid rejects it.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The braced form, exactly 38 characters.
bool ParseGuid(LPCOLESTR text, GUID *out) {
  // Each 'x' stands for one hex digit, read in pairs as one byte each, and any other character
  // must match exactly; the 32 'x' give the 16 bytes.
  static const char kShape[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  // On any failure the caller's GUID is left zeroed rather than half filled.
  std::memset(out, 0, sizeof *out);
  if (!text) return false;
  uint8_t bytes[16];
  int n = 0;
  for (int i = 0; kShape[i]; ++i) {
    // A text shorter than the shape stops at its terminator and is never read past it; a
    // terminator in the second digit of a pair makes Hex return -1 instead.
    if (text[i] == 0) return false;
    if (kShape[i] != 'x') {
      if (text[i] != static_cast<WCHAR>(kShape[i])) return false;
      continue;
    }
    int hi = Hex(text[i]), lo = Hex(text[i + 1]);
    if (hi < 0 || lo < 0 || kShape[i + 1] != 'x') return false;
    bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
    ++i;
  }
  // Exactly 38 characters: the same form with anything after the closing brace is rejected.
  if (text[38] != 0) return false;
  // The first three groups are read big-endian and the last eight bytes in text order, so
  // "{00000001-0002-0003-0405-060708090A0B}" gives Data1 1, Data2 2, Data3 3 and Data4 04 05 06 07
  // 08 09 0A 0B.
  out->Data1 = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  out->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  out->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(out->Data4, bytes + 8, 8);
  return true;
}

std::string GuidText(const GUID &g) {
  char text[40];
  // Writes 38 uppercase characters plus a terminator into the 40-byte buffer, in the shape
  // ParseGuid reads back.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// ---- texts -----------------------------------------------------------------

std::u16string FromBstr(BSTR b) {
  // The length comes from the BSTR's own count, so embedded zero units are kept; a null BSTR reads
  // as empty text.
  return b ? std::u16string(reinterpret_cast<const char16_t *>(b), SysStringLen(b)) : std::u16string();
}

BSTR ToBstr(const std::u16string &s) {
  // Returns null when allocation fails; Write turns that into E_OUTOFMEMORY.
  return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(s.data()), static_cast<UINT>(s.size()));
}

// Each byte becomes one unit; callers pass the ASCII texts that NumberText produces.
std::u16string Widen(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// An ASCII rendering of a text, or false when it holds anything else.
bool Narrow(const std::u16string &s, std::string *out) {
  out->clear();
  for (char16_t c : s) {
    // Any unit above 0x7F rejects the whole text, so the number and date parsers only ever see
    // ASCII.
    if (c > 0x7F) return false;
    *out += static_cast<char>(c);
  }
  return true;
}

std::string Trimmed(const std::string &s) {
  // Only spaces and tabs are trimmed; a text that is all blanks becomes empty.
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A decimal number: sign, digits with at most one '.', an optional exponent.
bool ReadNumber(const std::u16string &text, double *out) {
  std::string s;
  if (!Narrow(text, &s)) return false;
  s = Trimmed(s);
  // This character filter runs before strtod so that forms strtod would also take, such as "0x10",
  // "inf" or "nan", fail here.
  if (s.empty() || s.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
  char *end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  // The whole text must be consumed and the result finite: "1.2.3" stops at the second '.', and
  // "1e999" overflows to infinity; both are rejected.
  return end == s.c_str() + s.size() && std::isfinite(*out);
}

// ---- dates: days since 1899-12-30 ------------------------------------------

long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Counts years from March so that a leap day falls at the end of the year; the result is days
  // from 1970-01-01, which gives 0 for that day.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of DaysFromCivil: days from 1970-01-01 back to year, month and day.
void CivilFromDays(long z, long *y, unsigned *m, unsigned *d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long>(yoe) + era * 400 + (*m <= 2);
}

// A negative day count, so a serial date is simply days minus this value; 1970-01-01 becomes
// 25569.
const long kDateEpoch = DaysFromCivil(1899, 12, 30);
constexpr double kDateMin = -657434.0, kDateMax = 2958465.999999;  // years 100 to 9999

bool ReadDate(const std::u16string &text, double *out) {
  std::string s;
  if (!Narrow(text, &s)) return false;
  s = Trimmed(s);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
  // Both numbers must be two digits: with a one-digit month, used is 9 rather than 10 and the text
  // is rejected.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10) return false;
  // An optional time may follow as hh:mm:ss; the leading space in the format also matches no
  // whitespace at all, and the time must end the text.
  if (used < static_cast<int>(s.size())) {
    int more = 0;
    if (std::sscanf(s.c_str() + used, " %2d:%2d:%2d%n", &h, &mi, &sec, &more) != 3 ||
        used + more != static_cast<int>(s.size()))
      return false;
  }
  // Only the low bound of the day is checked here; the round trip below catches days beyond the
  // month's end.
  if (y < 100 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59 || h < 0 || mi < 0 || sec < 0)
    return false;
  long y2;
  unsigned m2, d2;
  const long days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  CivilFromDays(days, &y2, &m2, &d2);
  // A day past the month's end rolls into the next month, so the day that comes back differs from
  // the one given.
  if (static_cast<int>(d2) != d) return false;  // 31 April and the like
  const double day = static_cast<double>(days - kDateEpoch);
  // The fraction of a day: 12:00:00 gives 0.5.
  const double time = (h * 3600 + mi * 60 + sec) / 86400.0;
  // Before the epoch the fraction still counts forward within its day.
  *out = day >= 0 ? day + time : day - time;
  return true;
}

std::string DateText(double date) {
  // Truncation toward zero keeps the day in the integer part for negative dates too: -1.25 gives
  // day -1 and 21600 seconds.
  const double day = std::trunc(date);
  long seconds = std::lround(std::fabs(date - day) * 86400.0);
  long days = static_cast<long>(day) + kDateEpoch;
  // Rounding to whole seconds can reach a full day: a fraction of 0.99999999 gives 86400 seconds,
  // which carries into the next day at midnight.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;  // the fraction counts forward within its day, before 1899-12-30 too
  }
  long y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  char text[40];
  // A value with no time of day prints as the date alone, which ReadDate also accepts.
  if (seconds == 0)
    std::snprintf(text, sizeof text, "%04ld-%02u-%02u", y, m, d);
  else
    std::snprintf(text, sizeof text, "%04ld-%02u-%02u %02ld:%02ld:%02ld", y, m, d, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  return text;
}

// ---- conversion engine -------------------------------------------------------

enum class Kind { kEmpty, kNull, kInteger, kReal, kDate, kBool, kText, kError, kObject };

// The neutral value between the source and the target rows. number holds the row's load result,
// text a copy of a BSTR, scode an error code; from keeps the source type so that R4 precision and
// the IDispatch query can depend on it.
struct Scalar {
  Kind kind = Kind::kEmpty;
  VARTYPE from = VT_EMPTY;
  double number = 0;
  std::u16string text;
  IUnknown *object = nullptr;  // not referenced by the scalar
  SCODE scode = 0;
};

// One row per supported VARTYPE. load and store exist only for the number kinds (integer, real,
// date, bool), which are the only kinds Write stores through.
struct TypeRow {
  VARTYPE vt;
  Kind kind;
  unsigned char size;  // bytes of the value a VT_BYREF of the type points to
  double min, max;  // the range of a number kind
  double (*load)(const VARIANT &);
  void (*store)(VARIANT &, double);
};

// Looked up by RowOf; a type missing here is DISP_E_BADVARTYPE both as a source and as a target.
// Bool loads true as -1, and its zero range is never checked.
const TypeRow kTypes[] = {
    {VT_EMPTY, Kind::kEmpty, 0, 0, 0, nullptr, nullptr},
    {VT_NULL, Kind::kNull, 0, 0, 0, nullptr, nullptr},
    {VT_I2, Kind::kInteger, 2, -32768.0, 32767.0, [](const VARIANT &v) -> double { return v.iVal; },
     [](VARIANT &v, double x) { v.iVal = static_cast<SHORT>(x); }},
    {VT_I4, Kind::kInteger, 4, -2147483648.0, 2147483647.0, [](const VARIANT &v) -> double { return v.lVal; },
     [](VARIANT &v, double x) { v.lVal = static_cast<LONG>(x); }},
    {VT_INT, Kind::kInteger, 4, -2147483648.0, 2147483647.0, [](const VARIANT &v) -> double { return v.intVal; },
     [](VARIANT &v, double x) { v.intVal = static_cast<INT>(x); }},
    {VT_UI1, Kind::kInteger, 1, 0, 255.0, [](const VARIANT &v) -> double { return v.bVal; },
     [](VARIANT &v, double x) { v.bVal = static_cast<BYTE>(x); }},
    {VT_UINT, Kind::kInteger, 4, 0, 4294967295.0, [](const VARIANT &v) -> double { return v.uintVal; },
     [](VARIANT &v, double x) { v.uintVal = static_cast<UINT>(x); }},
    {VT_R4, Kind::kReal, 4, -FLT_MAX, FLT_MAX, [](const VARIANT &v) -> double { return v.fltVal; },
     [](VARIANT &v, double x) { v.fltVal = static_cast<FLOAT>(x); }},
    {VT_R8, Kind::kReal, 8, -DBL_MAX, DBL_MAX, [](const VARIANT &v) -> double { return v.dblVal; },
     [](VARIANT &v, double x) { v.dblVal = x; }},
    {VT_DATE, Kind::kDate, 8, kDateMin, kDateMax, [](const VARIANT &v) -> double { return v.date; },
     [](VARIANT &v, double x) { v.date = x; }},
    {VT_BOOL, Kind::kBool, 2, 0, 0, [](const VARIANT &v) -> double { return v.boolVal != 0 ? -1.0 : 0.0; },
     [](VARIANT &v, double x) { v.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE; }},
    {VT_BSTR, Kind::kText, sizeof(BSTR), 0, 0, nullptr, nullptr},
    {VT_ERROR, Kind::kError, 4, 0, 0, nullptr, nullptr},
    {VT_DISPATCH, Kind::kObject, sizeof(void *), 0, 0, nullptr, nullptr},
    {VT_UNKNOWN, Kind::kObject, sizeof(void *), 0, 0, nullptr, nullptr},
};

// A linear search on the exact vt, so types carrying VT_BYREF never match; Dereference strips that
// flag first.
const TypeRow *RowOf(VARTYPE vt) {
  for (const TypeRow &row : kTypes)
    if (row.vt == vt) return &row;
  return nullptr;
}

// The value a VT_BYREF variant points to, as a plain variant (not owning).
HRESULT Dereference(const VARIANT &src, VARIANT *out) {
  // The plain case is a bitwise copy that shares the source's BSTR or interface pointer, so the
  // result must not be cleared.
  VariantInit(out);
  if (!(src.vt & VT_BYREF)) {
    *out = src;
    return S_OK;
  }
  const VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
  // A reference with no target is rejected before anything is read through it.
  if (!src.byref) return E_INVALIDARG;
  if (base == VT_VARIANT) {
    // One level only: a reference to a reference could lead back to itself.
    if (src.pvarVal->vt & VT_BYREF) return E_INVALIDARG;
    // Recursing once is enough, because the nested variant was just checked to be no reference.
    return Dereference(*src.pvarVal, out);
  }
  const TypeRow *row = RowOf(base);
  // Types with size 0 (EMPTY, NULL) cannot be held by reference, and types with no row are
  // unknown.
  if (!row || row->size == 0) return DISP_E_BADVARTYPE;
  out->vt = base;
  // For example, VT_I2|VT_BYREF copies 2 bytes into iVal.
  std::memcpy(&out->byref, src.byref, row->size);  // every value starts the union
  return S_OK;
}

// Reads the value by its row alone: VT_I2 holding 7 becomes kInteger with number 7. A BSTR is
// copied into the scalar's text, so the source may be freed afterwards.
HRESULT Read(const VARIANT &v, Scalar *out) {
  const TypeRow *row = RowOf(v.vt);
  if (!row) return DISP_E_BADVARTYPE;
  out->kind = row->kind;
  out->from = v.vt;
  if (row->load) out->number = row->load(v);
  if (v.vt == VT_BSTR) out->text = FromBstr(v.bstrVal);
  if (v.vt == VT_ERROR) out->scode = v.scode;
  if (v.vt == VT_DISPATCH) out->object = v.pdispVal;
  if (v.vt == VT_UNKNOWN) out->object = v.punkVal;
  return S_OK;
}

// Integers print with no decimals; reals use 7 significant digits for R4 and 15 otherwise, and %G
// drops trailing zeros, so 0.1f as R4 gives "0.1" rather than "0.100000001490116".
std::string NumberText(const Scalar &s) {
  char text[64];
  switch (s.kind) {
    case Kind::kBool: return s.number != 0 ? "True" : "False";
    case Kind::kDate: return DateText(s.number);
    case Kind::kInteger: std::snprintf(text, sizeof text, "%.0f", s.number); break;
    default: std::snprintf(text, sizeof text, s.from == VT_R4 ? "%.7G" : "%.15G", s.number); break;
  }
  return text;
}

// The number a scalar gives to a number kind of `target`.
HRESULT ToNumber(const Scalar &s, const TypeRow &target, double *out) {
  switch (s.kind) {
    case Kind::kEmpty: *out = 0; return S_OK;
    case Kind::kInteger:
    case Kind::kReal:
    case Kind::kDate:
    case Kind::kBool: *out = s.number; return S_OK;
    case Kind::kText: {
      std::string ascii;
      if (target.kind == Kind::kDate) return ReadDate(s.text, out) ? S_OK : DISP_E_TYPEMISMATCH;
      if (target.kind == Kind::kBool && Narrow(s.text, &ascii)) {
        ascii = Trimmed(ascii);
        // -1 matches what the VT_BOOL row loads for true.
        if (strcasecmp(ascii.c_str(), "True") == 0) return *out = -1, S_OK;
        if (strcasecmp(ascii.c_str(), "False") == 0) return *out = 0, S_OK;
      }
      return ReadNumber(s.text, out) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Writes the scalar as type `row` into a fresh variant (owning what it holds).
HRESULT Write(const Scalar &s, const TypeRow &row, VARIANT *out) {
  // Writing to VT_EMPTY always succeeds and drops whatever the source held.
  VariantInit(out);
  switch (row.kind) {
    case Kind::kEmpty: return S_OK;
    case Kind::kNull:
      // Only Null and Empty sources become VT_NULL.
      if (s.kind != Kind::kNull && s.kind != Kind::kEmpty) return DISP_E_TYPEMISMATCH;
      out->vt = VT_NULL;
      return S_OK;
    // Empty becomes an empty BSTR; Null, Error and Object sources are a mismatch.
    case Kind::kText: {
      std::u16string text;
      if (s.kind == Kind::kText)
        text = s.text;
      else if (s.kind == Kind::kInteger || s.kind == Kind::kReal || s.kind == Kind::kDate || s.kind == Kind::kBool)
        text = Widen(NumberText(s));
      else if (s.kind != Kind::kEmpty)
        return DISP_E_TYPEMISMATCH;
      out->bstrVal = ToBstr(text);
      // vt is set only after the BSTR exists, so a failed allocation leaves out as VT_EMPTY with
      // nothing to free.
      if (!out->bstrVal) return E_OUTOFMEMORY;
      out->vt = VT_BSTR;
      return S_OK;
    }
    case Kind::kError:
      // An error code can only come from another error value.
      if (s.kind != Kind::kError) return DISP_E_TYPEMISMATCH;
      out->vt = VT_ERROR;
      out->scode = s.scode;
      return S_OK;
    case Kind::kObject: {
      if (s.kind != Kind::kObject) return DISP_E_TYPEMISMATCH;
      void *object = nullptr;
      if (s.object) {
        // Turning an IUnknown into VT_DISPATCH asks the object for IDispatch; every other object
        // conversion adds one reference to the same pointer. Either way out owns one reference,
        // and a null object stays null.
        HRESULT hr = row.vt == VT_DISPATCH && s.from != VT_DISPATCH ? s.object->QueryInterface(IID_IDispatch, &object)
                                                                     : (s.object->AddRef(), object = s.object, S_OK);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      }
      out->vt = row.vt;
      out->byref = object;
      return S_OK;
    }
    default: {
      double x = 0;
      HRESULT hr = ToNumber(s, row, &x);
      if (FAILED(hr)) return hr;
      // For example, 2.5 becomes 2 and 3.5 becomes 4.
      if (row.kind == Kind::kInteger) x = std::nearbyint(x);  // half to even
      // The range is checked after rounding: 32767.4 fits VT_I2, but 32767.5 rounds to 32768 and
      // is DISP_E_OVERFLOW. Bool has no range; any nonzero value is true.
      if (row.kind != Kind::kBool && (x < row.min || x > row.max)) return DISP_E_OVERFLOW;
      out->vt = row.vt;
      row.store(*out, x);
      return S_OK;
    }
  }
}

// ---- in-process servers ---------------------------------------------------------

std::mutex g_servers_lock;
// Maps the text of an InprocServer32 value to the callback that serves it; callers hold
// g_servers_lock around every use.
std::map<std::string, QXGETCLASSOBJECT> &Servers() {
  static auto *servers = new std::map<std::string, QXGETCLASSOBJECT>();  // usable at exit
  return *servers;
}

// The default value of HKCR "CLSID\{...}\<sub>", when the key exists and its
// value is a text that is not blank.
bool ServerValue(const std::string &clsid_key, const char *sub, std::string *value) {
  // The buffer keeps one byte spare, so the text read is always terminated; a value too long for
  // it fails the query and counts as absent.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (clsid_key + "\\" + sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char text[MAX_PATH + 1] = "";
  DWORD size = sizeof text - 1, type = REG_NONE;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  *value = std::string(text, strnlen(text, size));
  // The value is returned untrimmed, and CoCreateInstance looks it up by exact text; only a value
  // that is blank throughout is refused.
  return !Trimmed(*value).empty();
}

// ---- system texts --------------------------------------------------------------

struct SystemText {
  DWORD code;
  const char *text;
};
// Win32 codes and HRESULTs share this DWORD key, so module-not-found appears both bare and as its
// HRESULT, with the same text.
const SystemText kSystemTexts[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {static_cast<DWORD>(E_NOTIMPL), "Not implemented."},
    {static_cast<DWORD>(E_NOINTERFACE), "No such interface supported."},
    {static_cast<DWORD>(E_POINTER), "Invalid pointer."},
    {static_cast<DWORD>(E_FAIL), "Unspecified error."},
    {static_cast<DWORD>(E_OUTOFMEMORY), "Not enough memory to complete this operation."},
    {static_cast<DWORD>(E_INVALIDARG), "The parameter is incorrect."},
    {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)), "The specified module could not be found."},
    {static_cast<DWORD>(CLASS_E_NOAGGREGATION), "Class does not support aggregation."},
    {static_cast<DWORD>(CLASS_E_CLASSNOTAVAILABLE), "The class is not available from this server."},
    {static_cast<DWORD>(REGDB_E_CLASSNOTREG), "Class not registered."},
    {static_cast<DWORD>(CO_E_CLASSSTRING), "Invalid class string."},
    {static_cast<DWORD>(CO_E_IIDSTRING), "Invalid interface string."},
    {static_cast<DWORD>(CO_E_SERVER_EXEC_FAILURE), "Server execution failed."},
    {static_cast<DWORD>(DISP_E_UNKNOWNINTERFACE), "Unknown interface."},
    {static_cast<DWORD>(DISP_E_MEMBERNOTFOUND), "Member not found."},
    {static_cast<DWORD>(DISP_E_PARAMNOTFOUND), "Parameter not found."},
    {static_cast<DWORD>(DISP_E_TYPEMISMATCH), "Type mismatch."},
    {static_cast<DWORD>(DISP_E_UNKNOWNNAME), "Unknown name."},
    {static_cast<DWORD>(DISP_E_BADVARTYPE), "Bad variable type."},
    {static_cast<DWORD>(DISP_E_EXCEPTION), "Exception occurred."},
    {static_cast<DWORD>(DISP_E_OVERFLOW), "Out of present range."},
    {static_cast<DWORD>(DISP_E_BADPARAMCOUNT), "Invalid number of parameters."},
};

}  // namespace

namespace qxwin {

// The first row with the code, or null for a code the table does not have.
const char *SystemMessageText(DWORD code) {
  for (const SystemText &row : kSystemTexts)
    if (row.code == code) return row.text;
  return nullptr;
}

}  // namespace qxwin

// ---- identifiers ----------------------------------------------------------------

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  // A null or malformed text fails with CO_E_CLASSSTRING after ParseGuid has zeroed *clsid.
  if (!clsid) return E_INVALIDARG;
  return ParseGuid(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!iid) return E_INVALIDARG;
  return ParseGuid(text, iid) ? S_OK : CO_E_IIDSTRING;
}

int StringFromGUID2(REFGUID guid, LPOLESTR out, int size) {
  // 39 units: 38 characters and the terminator, which the copy loop below includes; the count
  // returned includes it too.
  if (!out || size < 39) return 0;
  const std::string text = GuidText(guid);
  for (size_t i = 0; i <= text.size(); ++i) out[i] = static_cast<OLECHAR>(text.c_str()[i]);
  return 39;
}

BOOL IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// ---- BSTR: a 32-bit byte count before the text, a terminator after it ------------

BSTR SysAllocStringLen(const OLECHAR *text, UINT length) {
  // The limit keeps the byte count and the block size within 32 bits.
  if (length > 0x3FFFFFF0u) return nullptr;
  // The block is a 4-byte byte count, the text, then a terminator; calloc zeroes the terminator,
  // and the whole text when none is given.
  auto *block = static_cast<unsigned char *>(std::calloc(1, sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  // The prefix counts bytes, not characters; SysStringLen divides it back.
  const uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto *out = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
  if (text) std::memcpy(out, text, bytes);
  return out;
}

BSTR SysAllocString(const OLECHAR *text) {
  // A null text gives a null BSTR, not an empty one.
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  // Steps back over the count to the start of the block that calloc returned.
  if (text) std::free(reinterpret_cast<unsigned char *>(text) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<unsigned char *>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

// ---- VARIANT ----------------------------------------------------------------------

void VariantInit(VARIANTARG *v) {
  // Zeroing also sets vt to VT_EMPTY.
  if (v) std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANTARG *v) {
  if (!v) return E_INVALIDARG;
  // Only BSTRs and object pointers own anything; every other type, reference types included, is
  // simply reset.
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG *dest, const VARIANTARG *src) {
  if (!dest || !src) return E_INVALIDARG;
  // Copying a variant onto itself returns at once and leaves it unchanged.
  if (dest == src) return S_OK;
  // The new BSTR or reference is made before dest is cleared, so an allocation failure leaves dest
  // as it was.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
    src->punkVal->AddRef();
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

// The flags argument is ignored. The value is dereferenced, read into a scalar and written as the
// target row; dest is touched only after every step has succeeded.
HRESULT VariantChangeType(VARIANTARG *dest, const VARIANTARG *src, WORD, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  const TypeRow *target = RowOf(vt);
  if (!target) return DISP_E_BADVARTYPE;
  VARIANT plain;
  HRESULT hr = Dereference(*src, &plain);
  if (FAILED(hr)) return hr;
  Scalar scalar;
  hr = Read(plain, &scalar);
  if (FAILED(hr)) return hr;
  VARIANT out;
  hr = Write(scalar, *target, &out);
  if (FAILED(hr)) return hr;
  VariantClear(dest);  // src may be dest: the scalar holds its own copy
  *dest = out;
  return S_OK;
}

// ---- object creation -----------------------------------------------------------------

HRESULT QXRegisterInprocServer(LPCSTR server, QXGETCLASSOBJECT get_class_object) {
  // An empty name is rejected; a null callback unregisters the name.
  if (!server || !*server) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(g_servers_lock);
  if (get_class_object)
    Servers()[server] = get_class_object;
  else
    Servers().erase(server);
  return S_OK;
}

// Finds the CLSID's InprocServer32 value in the registry, maps that text to a registered callback,
// takes a class factory from it, creates the object and releases the factory. Context flags other
// than the in-process and local ones are ignored.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::string key = "CLSID\\" + GuidText(clsid);
  std::string server;
  if ((context & CLSCTX_INPROC_SERVER) && ServerValue(key, "InprocServer32", &server)) {
    QXGETCLASSOBJECT get_class_object = nullptr;
    {
      std::lock_guard<std::mutex> hold(g_servers_lock);
      auto found = Servers().find(server);
      if (found != Servers().end()) get_class_object = found->second;
    }
    // A class registered in the registry whose server name has no callback gives module-not-found,
    // which SystemMessageText can describe.
    if (!get_class_object) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    void *factory_object = nullptr;
    HRESULT hr = get_class_object(clsid, IID_IClassFactory, &factory_object);
    if (FAILED(hr)) return hr;
    // A callback that succeeds but hands back no factory is treated as lacking the interface.
    if (!factory_object) return E_NOINTERFACE;
    auto *factory = static_cast<IClassFactory *>(factory_object);
    hr = factory->CreateInstance(outer, iid, object);
    factory->Release();
    // On failure the caller's pointer is cleared, whatever CreateInstance left in it.
    if (FAILED(hr)) *object = nullptr;
    return hr;
  }
  // There are no local servers in this process's world.
  if ((context & CLSCTX_LOCAL_SERVER) &&
      (ServerValue(key, "LocalServer32", &server) || ServerValue(key, "LocalServer", &server)))
    return CO_E_SERVER_EXEC_FAILURE;
  // Reached when the class has no server for the requested contexts, or no entry at all.
  return REGDB_E_CLASSNOTREG;
}

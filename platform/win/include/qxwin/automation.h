/*
 * Automation inside one process: class identifiers, BSTR texts, VARIANT
 * values with their conversions, the IUnknown / IDispatch / IClassFactory
 * interfaces, and object creation through class registrations.
 *
 * HKEY_CLASSES_ROOT is the registry store's HKEY_LOCAL_MACHINE
 * "Software\Classes". A class is registered under "CLSID\{...}" there. An
 * in-process server is named by the default value of its "InprocServer32"
 * key; in place of loading a library of that name, the program registers the
 * server's class-object function under the same name
 * (QXRegisterInprocServer). There are no local servers here: creation in the
 * local-server context fails with CO_E_SERVER_EXEC_FAILURE.
 *
 * The interfaces are C++ classes with the usual reference counting; the
 * rest is callable from C.
 */
#ifndef QXWIN_AUTOMATION_H
#define QXWIN_AUTOMATION_H

#include "qxwin/codepage.h"
#include "qxwin/qxwin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LONG HRESULT;
typedef LONG SCODE;
typedef int16_t SHORT;
typedef int32_t INT;
typedef float FLOAT;
typedef double DOUBLE;
typedef double DATE; /* days since 1899-12-30, the time as the fraction */
typedef int16_t VARIANT_BOOL;
typedef WCHAR OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR *BSTR;
typedef uint16_t VARTYPE;
typedef LONG DISPID;

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_FROM_WIN32(e) ((HRESULT)(e) <= 0 ? (HRESULT)(e) : (HRESULT)(((e)&0x0000FFFF) | 0x80070000))

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_IIDSTRING ((HRESULT)0x800401F4)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)

/* ---- class and interface identifiers ---------------------------------- */
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID, IID, CLSID;
typedef CLSID *LPCLSID;
typedef IID *LPIID;
#ifdef __cplusplus
#define REFGUID const GUID &
#define REFIID const IID &
#define REFCLSID const CLSID &
#else
#define REFGUID const GUID *
#define REFIID const IID *
#define REFCLSID const CLSID *
#endif

static const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
static const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in hex digits of either case,
 * nothing before or after. A text of another shape gives CO_E_CLASSSTRING
 * (CLSIDFromString) or CO_E_IIDSTRING (IIDFromString) and a zero GUID. */
QXWIN_API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
QXWIN_API HRESULT IIDFromString(LPCOLESTR text, LPIID iid);
/* The braced form in capitals; the characters stored with the terminator
 * (39), or 0 when size is below 39. */
QXWIN_API int StringFromGUID2(REFGUID guid, LPOLESTR out, int size);
QXWIN_API BOOL IsEqualGUID(REFGUID a, REFGUID b);

/* ---- BSTR: a counted UTF-16 text --------------------------------------- */
QXWIN_API BSTR SysAllocString(const OLECHAR *text);
/* `length` units copied from text (or left zero when text is null). */
QXWIN_API BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
QXWIN_API void SysFreeString(BSTR text);
QXWIN_API UINT SysStringLen(BSTR text);

/* ---- VARIANT ------------------------------------------------------------ */
enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF
};
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
#endif

#if defined(__GNUC__) && !defined(__cplusplus) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L)
#define QXWIN_ANONYMOUS_UNION __extension__
#else
#define QXWIN_ANONYMOUS_UNION
#endif

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  /* The value's members are reached directly (v.lVal), so the union has no
   * name; C11 and C++ allow that, and __extension__ keeps C99 -pedantic
   * builds of programs that include this header quiet. */
  QXWIN_ANONYMOUS_UNION union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown *punkVal;
    IDispatch *pdispVal;
    INT intVal;
    UINT uintVal;
    BYTE *pbVal;
    SHORT *piVal;
    LONG *plVal;
    FLOAT *pfltVal;
    DOUBLE *pdblVal;
    VARIANT_BOOL *pboolVal;
    SCODE *pscode;
    DATE *pdate;
    BSTR *pbstrVal;
    IUnknown **ppunkVal;
    IDispatch **ppdispVal;
    struct tagVARIANT *pvarVal;
    INT *pintVal;
    UINT *puintVal;
    void *byref;
  };
} VARIANT, VARIANTARG;
#undef QXWIN_ANONYMOUS_UNION

/* Empties the whole value (type VT_EMPTY, every byte of the value zero). */
QXWIN_API void VariantInit(VARIANTARG *v);
/* Frees what the value owns (a BSTR, an interface reference; nothing for
 * VT_BYREF) and leaves it empty. */
QXWIN_API HRESULT VariantClear(VARIANTARG *v);
/* dest is cleared, then gets a copy of src with its own BSTR or reference. */
QXWIN_API HRESULT VariantCopy(VARIANTARG *dest, const VARIANTARG *src);
/* Converts src (followed when VT_BYREF) to type vt into dest; dest may be
 * src. Types: EMPTY, NULL, I2, I4, INT, UI1, UINT, R4, R8, DATE, BOOL, BSTR,
 * ERROR, and DISPATCH / UNKNOWN to themselves. Numbers round half to even
 * and give DISP_E_OVERFLOW outside the type's range; texts are read and
 * written with '.' as the decimal point, BOOL as "True" / "False", DATE as
 * "YYYY-MM-DD" with " HH:MM:SS" when it has a time. A text that does not
 * read gives DISP_E_TYPEMISMATCH, an unknown type DISP_E_BADVARTYPE. On
 * failure dest is unchanged. `flags` is not used. */
QXWIN_API HRESULT VariantChangeType(VARIANTARG *dest, const VARIANTARG *src, WORD flags, VARTYPE vt);

/* ---- calls through IDispatch -------------------------------------------- */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPID_PROPERTYPUT (-3)

typedef struct tagDISPPARAMS {
  VARIANTARG *rgvarg; /* the arguments, last one first */
  DISPID *rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void *pvReserved;
  HRESULT (*pfnDeferredFillIn)(struct tagEXCEPINFO *);
  SCODE scode;
} EXCEPINFO;

/* ---- object creation ------------------------------------------------------ */
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

/* The class-object function of an in-process server. */
typedef HRESULT (*QXGETCLASSOBJECT)(REFCLSID clsid, REFIID iid, void **object);
/* Registers (or, with a null function, forgets) the in-process server that
 * the "InprocServer32" value `server` names. Names compare exactly. */
QXWIN_API HRESULT QXRegisterInprocServer(LPCSTR server, QXGETCLASSOBJECT get_class_object);

/* With CLSCTX_INPROC_SERVER in context and a usable "InprocServer32" value:
 * the registered server's class object for IID_IClassFactory makes the
 * object (HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when no server of that
 * name is registered). Otherwise, with CLSCTX_LOCAL_SERVER and a
 * "LocalServer32" value: CO_E_SERVER_EXEC_FAILURE. Otherwise
 * REGDB_E_CLASSNOTREG. *object is null on failure. */
QXWIN_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **object);

/* FormatMessage with FORMAT_MESSAGE_FROM_SYSTEM knows the texts of the
 * codes above (and of the Windows errors the platform gives). */

#ifdef __cplusplus
}

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT *count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, void **info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS *params, VARIANT *result,
                         EXCEPINFO *exception, UINT *arg_error) = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};
#endif

#endif

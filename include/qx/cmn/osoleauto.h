// An automation client: finds a server class in the classes root, creates
// the server object, and runs a described chain of dispatch methods on it.
// Each method works on the object the method before returned (or on the
// server's interface for its own identifier), parameters can take earlier
// results, and values that come back through by-reference field parameters
// go to the caller's callback and into the field texts.
//
// Failures come back as three texts: what failed (a resource text), the
// system's or server's description, and a follow-up hint (a resource text).
// An operation writes only the texts its failure supplies.
#ifndef QX_CMN_OSOLEAUTO_H
#define QX_CMN_OSOLEAUTO_H

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

struct IUnknown;
struct tagVARIANT;

// Parameter kinds.
#define OSAUTO_PARAM_LINKED 0  // the value is an earlier method's result
#define OSAUTO_PARAM_FIELD 1   // a text bound to a caller's field
#define OSAUTO_PARAM_TEXT 2    // a plain text

// Call kinds in bits 0x0F00 of a method's return type; a parameter whose
// type has OSAUTO_OPTIONAL in those bits may be left without a value.
#define OSAUTO_PROPERTYGET 0x0B00
#define OSAUTO_PROPERTYPUT 0x0A00
#define OSAUTO_METHOD 0x0C00
#define OSAUTO_OPTIONAL 0x0A00
#define OSAUTO_KIND_BITS 0x0F00

// One parameter of a method, in the method's declared order.
struct OSQXCOMParamStruct {
  unsigned int reserved1;
  int type;  // a VARTYPE in the low 16 bits, VT_BYREF, flag bits 0x0F00
  unsigned int reserved2;
  unsigned int linkId;  // the result tag this parameter takes; 0 for none
  int kind;             // OSAUTO_PARAM_...
  char *fieldText;      // kind 1: owned by the record (C heap)
  unsigned int fieldId; // kind 1
  char *text;           // kind 2: not owned by the record
};

// One method of the chain.
struct OSQXCOMMethodStruct {
  char *name;      // looked up with GetIDsOfNames
  char *iid;       // the braced interface identifier that carries it
  int returnType;  // a VARTYPE in the low 16 bits, the call kind in 0x0F00
  unsigned int reserved1;
  unsigned int resultTag;  // 0: the result goes to the next method
  unsigned int reserved2[4];
  unsigned int paramCount;
  OSQXCOMParamStruct *params;  // C heap
};

// A server and its chain.
struct OSQXAutomationStruct {
  char *clsid;  // braced class identifier
  unsigned int reserved;
  unsigned int methodCount;
  OSQXCOMMethodStruct *methods;  // C heap
};

// What the callback of a by-reference field value is given (its address).
struct QX_EXPORT POINTERPARAMCONTEXT {
  void (*callback)(void *context);
  void *clientData2;
  void *self;
  void *clientData1;
  unsigned int fieldId;
  CGNString value;
  int valueType;  // VARTYPE of the value, without VT_BYREF

  POINTERPARAMCONTEXT();
  POINTERPARAMCONTEXT(const POINTERPARAMCONTEXT &other);
  POINTERPARAMCONTEXT &operator=(const POINTERPARAMCONTEXT &other);
  ~POINTERPARAMCONTEXT();
};

// One entry of the result table: a method's tag and result (or null).
struct OSAutoResultEntry {
  unsigned int tag;
  tagVARIANT *result;
};

class COSOLEAutomation;
QX_EXPORT unsigned char InvokeMethodChain(COSOLEAutomation *automation, void *serverObject, CGNString &errorText,
                                          CGNString &errorDetail, CGNString &errorHint);

// True when the class that the braced text names is registered;
// `ownProcess` is 0 for an in-process server, 1 for a local server (and
// when it is not registered).
QX_EXPORT unsigned char IsServerRegistered(const char *clsid, unsigned char &ownProcess);

class QX_EXPORT COSOLEAutomation {
 public:
  COSOLEAutomation();
  // The object owns its records and results: it is not copied.
  COSOLEAutomation(const COSOLEAutomation &) = delete;
  COSOLEAutomation &operator=(const COSOLEAutomation &) = delete;
  // Frees the records and the result table; the root object stays the
  // caller's to release (CleanUP).
  ~COSOLEAutomation();

  // Takes over the description and its records; records held before are
  // freed unless the new description uses the same method array.
  void SetOSQXAutoStruct(OSQXAutomationStruct &description);
  OSQXAutomationStruct &GetOSQXStruct();
  CGNString GetServerCLSID();
  char *GetClsID();
  unsigned int GetMethodCount();
  // m and p count from 0; an index out of range gives null or 0.
  char *GetMethodName(unsigned int m);
  char *GetMethodIID(unsigned int m);
  unsigned int GetParamCount(unsigned int m);
  unsigned int GetPTid(unsigned int m, unsigned int p);
  unsigned int GetFieldID(unsigned int m, unsigned int p, unsigned char &notField);
  char *GetParamValue(unsigned int m, unsigned int p, unsigned char &linked);
  unsigned char SetParamValueText(int m, int p, const char *text);
  void SetOSAutoFldValue(int p, int m, CGNString value);
  void FillParamCallBackInfo(void *clientData1, void *clientData2, void (*callback)(void *));

  unsigned char CreateUnknownPointer(char *clsid, void **serverObject, CGNString &errorText, CGNString &errorDetail,
                                     CGNString &errorHint);
  unsigned char Invoke(void *serverObject, CGNString &resultText, int &resultType, CGNString &errorText,
                       CGNString &errorDetail, CGNString &errorHint);
  void CleanUP();
  void ReleaseUnks(void *unknown);
  void GetTitle(CGNString &title);
  unsigned char IsAutomationSupported();

 private:
  friend unsigned char InvokeMethodChain(COSOLEAutomation *, void *, CGNString &, CGNString &, CGNString &);
  void FreeOSMethodList();
  void FreeResults();
  OSQXCOMParamStruct *Param(unsigned int m, unsigned int p);

  POINTERPARAMCONTEXT context_;  // first: its address is the object's
  OSAutoResultEntry *results_;
  OSQXAutomationStruct description_;
  IUnknown *root_;
  void *ownedTexts_;  // kind-2 texts that SetParamValueText made
  unsigned int resultCount_;
};

#endif

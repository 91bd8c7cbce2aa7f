// Per-thread named variables and in-process named mutexes.
#ifndef QX_CMN_LCLST_H
#define QX_CMN_LCLST_H

#include "qx/cmn/cgnlist.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/osthread.h"
#include "qx/qxdefs.h"

// A table of named void* variables: one per thread once the threads layer is
// on (registered as the thread's data), one for the process before that.
class QX_EXPORT CGNLclSt {
 public:
  static CGNLclSt *Instance();
  static void Free();

  unsigned char Init(long n);
  long SetLocalVariable(char *name, void *value);
  long ResetLocalVariable(long index, char *name, void *value);
  void *GetLocalVariable(char *name);
  void *GetLocalVariable(long i);
  long GetIndex(char *name);
  char *GetVarName(long i);
  void UnsetLocalVariable(char *name);
  void UnsetLocalVariable(long i);

  static CGNLclSt *m_pInstance;

 private:
  CGNLclSt();
  ~CGNLclSt();
  CGNLclSt(const CGNLclSt &) = delete;
  CGNLclSt &operator=(const CGNLclSt &) = delete;

  int m_numSlots;
  void *m_slots;
};

// Mutexes handed out by name inside the process: made on first use, gone
// when the last user releases them.
class QX_EXPORT CGNNamedMutexPool {
 public:
  CGNNamedMutexPool();
  virtual ~CGNNamedMutexPool();
  unsigned char Init();
  unsigned char WaitNamedMutex(const CGNString &name);
  void ReleaseNamedMutex(const CGNString &name);
  void RelIfWaitNamedMutex(const CGNString &name);

 private:
  // A pool owns its lock and entries; copies would share and free them twice.
  CGNNamedMutexPool(const CGNNamedMutexPool &) = delete;
  CGNNamedMutexPool &operator=(const CGNNamedMutexPool &) = delete;
  int Find(const CGNString &name) const;
  void ReleaseEntry(int index);

  CGNList m_entries;
  _osmutex *m_lock;
};

class QX_EXPORT CGNGlobalNamedMutexPool : public CGNNamedMutexPool {
 public:
  static CGNGlobalNamedMutexPool *GetInstance();
  static CGNGlobalNamedMutexPool *instance;
};

#endif

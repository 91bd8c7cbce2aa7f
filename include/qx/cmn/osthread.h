/* Threads and synchronisation of the general utility class library.
 *
 * Every wait, release, signal and registry call does nothing until
 * OSSetThreaded() has been called once; objects created before that stay
 * inert for their whole life. Failures of system calls print "Error %x\n"
 * to standard output and the operation goes on. */
#ifndef QX_CMN_OSTHREAD_H
#define QX_CMN_OSTHREAD_H

#include "qx/qxdefs.h"

struct _osthread;
struct _osmutex;
struct _osrdwr;
struct _oscondition;

/* Layer switch. */
QX_EXPORT unsigned char OSIsThreaded();
QX_EXPORT void OSSetThreaded();

/* Threads (work whether or not the layer is on). */
QX_EXPORT _osthread *OSThreadCreate(unsigned int (*fn)(void *), void *arg, void *threadData);
QX_EXPORT unsigned long OSGetCurrentThreadID();
QX_EXPORT void OSThreadTerminateWait(_osthread *thread);
QX_EXPORT void OSThreadExit();
QX_EXPORT void OSThreadDestroy(_osthread *thread);

/* Per-thread data registry. */
QX_EXPORT unsigned char OSSetThreadData(unsigned long tid, void *data);
QX_EXPORT unsigned char OSSetCurrentThreadData(void *data);
QX_EXPORT void *OSGetThreadData();

/* Recursive mutexes. */
QX_EXPORT _osmutex *OSMutexCreate();
QX_EXPORT void OSMutexWait(_osmutex *mutex);
QX_EXPORT void OSMutexRelease(_osmutex *mutex);
QX_EXPORT void OSMutexWaitRemoveThisThread();
QX_EXPORT unsigned char OSMutexWaitIsPresentThisThread(_osmutex *mutex);
QX_EXPORT void OSMutexDestroy(_osmutex *mutex);

/* Reader-writer locks (readers are preferred). */
QX_EXPORT _osrdwr *OSRWLockCreate();
QX_EXPORT void OSRWLockReadWait(_osrdwr *lock);
QX_EXPORT void OSRWLockReadRelease(_osrdwr *lock);
QX_EXPORT void OSRWLockWriteWait(_osrdwr *lock);
QX_EXPORT void OSRWLockWriteRelease(_osrdwr *lock);
QX_EXPORT void OSRWLockDestroy(_osrdwr *lock);

/* Condition variables (no timed wait). */
QX_EXPORT _oscondition *OSConditionCreate();
QX_EXPORT void OSConditionWait(_oscondition *cond, _osmutex *mutex);
QX_EXPORT void OSConditionSignal(_oscondition *cond);
QX_EXPORT void OSConditionBroadcast(_oscondition *cond);
QX_EXPORT void OSConditionDestroy(_oscondition *cond);

#endif /* QX_CMN_OSTHREAD_H */

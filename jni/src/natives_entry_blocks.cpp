// Entry blocks kept in the bridge: QXGetListEntryBlocks registers the blocks
// of a query under an integer handle, QXGetEntryBlock opens one block of a
// handle into Entry objects, and QXFreeEntryBlock (also reached through
// EntryBlockManager) drops the handle. The registry is process-wide and every
// access holds the bridge's entry-block lock.
#include <stdint.h>
#include <string.h>

#include <map>

#include "com_mirovex_qxsys_api_EntryBlockManager.h"
#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "list_query.h"
#include "native_call.h"
#include "qx/api/entry_lists.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace {

struct EntryBlocks {
  QXEntryBlockList blocks{0, nullptr};
  QXName form;
  uint32_t rows = 0;
};

// Guarded by EnterLock/LeaveLock.
std::map<int32_t, EntryBlocks *> g_blocks;
uint32_t g_nextHandle = 0;

struct BlockLock {
  BlockLock() { EnterLock(); }
  ~BlockLock() { LeaveLock(); }
  BlockLock(const BlockLock &) = delete;
  BlockLock &operator=(const BlockLock &) = delete;
};

// Registers `record` under the next free handle: the counter's value, after
// which the counter moves on past every handle still in use.
int32_t Register(EntryBlocks *record) {
  BlockLock hold;
  int32_t handle = static_cast<int32_t>(g_nextHandle);
  g_blocks[handle] = record;
  do {
    ++g_nextHandle;
  } while (g_blocks.count(static_cast<int32_t>(g_nextHandle)) != 0);
  return handle;
}

void FreeBlocks(jint handle) {
  EntryBlocks *record = nullptr;
  {
    BlockLock hold;
    auto at = g_blocks.find(handle);
    if (at == g_blocks.end()) return;
    record = at->second;
    g_blocks.erase(at);
  }
  FreeQXEntryBlockList(&record->blocks, 0);
  delete record;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListEntryBlocks(
    JNIEnv *, jobject proxy, jobject user, jobject criteria, jobject fieldCriteria, jint rowsPerBlock,
    jboolean useLocale, jobject blockCount, jobject rowsReturned, jobject matchCount) {
  EntryBlocks *record = new EntryBlocks();
  ListQuery query(criteria, fieldCriteria);
  memcpy(record->form, query.form, sizeof record->form);  // already cut on a character
  Call call(proxy, user);
  uint32_t matches = 0;
  int rc = query.Refused(call) ? 2
                               : QXGetListEntryBlocks(&call.control, query.form, query.Qualifier(), &query.fields,
                                                      &query.sort, static_cast<uint32_t>(rowsPerBlock), query.first,
                                                      query.max, useLocale ? 1 : 0, &record->blocks, &record->rows,
                                                      matchCount != nullptr ? &matches : nullptr, &call.status);
  if (rc < 2) {
    SetCount(matchCount, matches);
    SetCount(rowsReturned, record->rows);
    SetCount(blockCount, record->blocks.count);
  }
  int32_t handle = Register(record);  // whatever the code: a failed call's record holds no blocks
  Finish(user, call, rc);
  return handle;
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetEntryBlock(JNIEnv *, jobject, jint handle,
                                                                                jint block) {
  QXStatusList status{0, nullptr};
  jobjectArray entries = nullptr;
  {
    BlockLock hold;
    auto at = g_blocks.find(handle);
    if (at == g_blocks.end()) return nullptr;  // an unknown handle is no error
    QXEntryListFieldValueList list{0, nullptr};
    int rc = QXGetEntryBlock(&at->second->blocks, static_cast<uint32_t>(block), &list, &status);
    if (rc >= 2)
      ThrowQXException(&status);
    else
      entries = NewEntries(&list, at->second->form);
    FreeQXEntryListFieldValueList(&list, 0);
  }
  FreeQXStatusList(&status, 0);
  return entries;
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXFreeEntryBlock(JNIEnv *, jobject, jint handle) {
  FreeBlocks(handle);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_EntryBlockManager_FreeQXEntryBlock(JNIEnv *, jclass, jint handle) {
  FreeBlocks(handle);
}

}  // extern "C"

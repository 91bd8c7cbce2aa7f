// Converter units of entries: the entry identity (one id gives an EntryID,
// two or more the JoinEntryID of a join form's member entries), EntryItem
// field values, Entry, EntryKey, EntryCriteria with its EntryListFieldInfo
// items, and the form and ids of an EntryListCriteria.
#include <string.h>

#include <string>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace {

// The local references that building one entry, or one of its items, may
// hold at once.
constexpr int kEntryFrame = 50;
constexpr int kItemFrame = 8;

// A FieldID or EntryItem as its constructor makes it. Their generated
// constructors only store their arguments in the fields, so the object is
// allocated and its fields set directly, without a call into the VM for the
// constructor: a list of entries makes two such objects per field value.
jobject Allocate(const ClassCache &c) {
  JNIEnv *env = Env();
  if (env == nullptr || c.ref == nullptr) return nullptr;
  jobject object = env->AllocObject(c.ref);
  return TakeException(env) ? nullptr : object;
}

jobject NewFieldID(uint32_t id) {
  jobject object = Allocate(cache::FieldID);
  if (object != nullptr)
    Env()->SetLongField(object, Fid(cache::FieldID, row::FieldID::m_id), static_cast<jlong>(id));
  return object;
}

jobject NewEntryItem(jobject id, jobject value) {
  jobject object = Allocate(cache::EntryItem);
  SetObjectField(object, Fid(cache::EntryItem, row::EntryItem::_fieldID), id);
  SetObjectField(object, Fid(cache::EntryItem, row::EntryItem::_value), value);
  return object;
}

// An entry id (16 bytes, not always terminated) as a Java EntryID.
jobject NewEntryIdOf(const QXEntryId id) {
  char text[sizeof(QXEntryId) + 1] = {};
  memcpy(text, id, sizeof(QXEntryId));
  return NewEntryID(text);
}

// An array of `count` objects of the class of `c`, each built inside a
// local frame of its own of `frame` references, so that its part objects are
// released before the next one and a long list holds few references. An
// element that cannot be made stays null.
template <typename Make>
jobjectArray BuildFramed(const ClassCache &c, int count, int frame, Make make) {
  if (c.ref == nullptr) return nullptr;
  ScopedEnv scope;
  jobjectArray array = ::NewObjects(c.ref, count);
  for (int i = 0; array != nullptr && i < count; ++i) {
    if (!PushFrame(frame)) break;
    jobject element = PopFrame(make(i));
    if (element == nullptr) continue;
    if (!StoreElement(array, i, element)) break;
  }
  ClearPendingJavaException();
  return array;
}

}  // namespace

namespace qxjni {

// ---- identity -------------------------------------------------------------------

jobject NewEntryIdentity(const QXEntryIdList *ids) {
  if (ids == nullptr || ids->count == 0) return nullptr;
  if (ids->count < 2) return NewEntryIdOf(ids->items[0]);
  jobjectArray members = BuildArray(cache::EntryID, static_cast<int>(ids->count), 1, OnMissing::Stop,
                                    [&](int i) { return NewEntryIdOf(ids->items[i]); });
  jobject join = members != nullptr ? Construct(cache::JoinEntryID, row::JoinEntryID::init, members) : nullptr;
  DeleteLocal(members);
  return join;
}

bool EntryIdListOf(jobject identity, QXEntryIdList *ids) {
  if (identity == nullptr || ids == nullptr) return false;
  if (IsInstance(identity, cache::JoinEntryID)) {
    jobjectArray members =
        static_cast<jobjectArray>(CallObject(identity, Mid(cache::JoinEntryID, row::JoinEntryID::getValue)));
    ReadArray(members, *ids, OnMissing::Stop, [](jobject id, QXEntryId &item) {
      if (IsInstance(id, cache::EntryID)) EntryIdOf(id, item);
    });
    DeleteLocal(members);
    return true;
  }
  if (!IsInstance(identity, cache::EntryID)) return false;
  ids->items = static_cast<QXEntryId *>(QXHeapCalloc(1, sizeof(QXEntryId)));
  if (ids->items == nullptr) return false;
  ids->count = 1;
  EntryIdOf(identity, ids->items[0]);
  return true;
}

// The identity that an Entry or EntryKey holds: its join id when it has
// one, else its EntryID.
void HolderIdentity(jobject holder, const ClassCache &c, int joinRow, int idRow, QXEntryIdList *ids) {
  if (holder == nullptr) return;
  jobject join = CallObject(holder, Mid(c, joinRow));
  if (join != nullptr) {
    EntryIdListOf(join, ids);
    DeleteLocal(join);
    return;
  }
  jobject id = CallObject(holder, Mid(c, idRow));
  EntryIdListOf(id, ids);
  DeleteLocal(id);
}

void EntryIdListsOf(jobjectArray array, QXEntryIdListList &lists) {
  ReadArray(array, lists, OnMissing::Stop, [](jobject id, QXEntryIdList &item) { EntryIdListOf(id, &item); });
}

// ---- field values ----------------------------------------------------------------

jobjectArray NewEntryItems(const QXFieldValueList *values) {
  if (values == nullptr) return nullptr;
  return BuildFramed(cache::EntryItem, static_cast<int>(values->count), kItemFrame, [&](int i) {
    jobject id = NewFieldID(values->items[i].fieldId);
    jobject value = JValue::NewObject(&values->items[i].value);
    return NewEntryItem(id, value);
  });
}

void GetFieldValues(jobjectArray items, QXFieldValueList &values) {
  if (items == nullptr) return;
  // The item's references go with ReadArray's frame. The value field is
  // declared a Value, so the value needs no class check.
  ReadArray(items, values, OnMissing::Stop, [](jobject item, QXFieldValueStruct &record) {
    record.fieldId = InternalIdOf(GetObjectField(item, Fid(cache::EntryItem, row::EntryItem::_fieldID)));
    ValueOf(GetObjectField(item, Fid(cache::EntryItem, row::EntryItem::_value)), &record.value);
  });
}

// ---- Entry -------------------------------------------------------------------------

jobject NewEntry(const QXEntryListFieldValueStruct *record, const char *form) {
  if (record == nullptr) return nullptr;
  jobject name = NewNameID(form);
  jobject identity = NewEntryIdentity(&record->entryId);
  jobjectArray items = NewEntryItems(record->entryValues);
  int constructor = record->entryId.count < 2 ? row::Entry::init_2 : row::Entry::init_3;
  jobject entry = Construct(cache::Entry, constructor, name, identity, items);
  DeleteLocal(name);
  DeleteLocal(identity);
  DeleteLocal(items);
  return entry;
}

jobjectArray NewEntries(const QXEntryListFieldValueList *list, const char *form) {
  if (list == nullptr) return nullptr;
  return BuildFramed(cache::Entry, static_cast<int>(list->count), kEntryFrame,
                     [&](int i) { return NewEntry(&list->items[i], form); });
}

jobjectArray NewMultipleEntries(jobjectArray ids, const QXFieldValueListList *values, const char *form,
                                const QXBooleanList *exists) {
  if (values == nullptr) return nullptr;
  return BuildFramed(cache::Entry, static_cast<int>(values->count), kEntryFrame, [&](int i) {
    jobject name = NewNameID(form);
    jobject id = ArrayElement(ids, i);
    jobjectArray items = NewEntryItems(&values->items[i]);
    jobject entry = Construct(cache::Entry, row::Entry::init_2, name, IsInstance(id, cache::EntryID) ? id : nullptr,
                              items);
    bool present = exists != nullptr && static_cast<uint32_t>(i) < exists->count && exists->items[i] != 0;
    CallVoid(entry, Mid(cache::Entry, row::Entry::setPresent), static_cast<jboolean>(present));
    return entry;
  });
}

void EntryFormOf(jobject entry, char *form) {
  memset(form, 0, sizeof(QXName));
  jobject name = CallObject(entry, Mid(cache::Entry, row::Entry::getSchemaID));
  NameOf(name, form, sizeof(QXName));
  DeleteLocal(name);
}

void EntryIdsOf(jobject entry, QXEntryIdList *ids) {
  HolderIdentity(entry, cache::Entry, row::Entry::getJoinEntryID, row::Entry::getEntryID, ids);
}

void EntryValuesOf(jobject entry, QXFieldValueList &values) {
  jobjectArray items = static_cast<jobjectArray>(CallObject(entry, Mid(cache::Entry, row::Entry::getEntryItems)));
  GetFieldValues(items, values);
  DeleteLocal(items);
}

void SetEntryId(jobject entry, const char *id) {
  jobject object = NewEntryIdOf(id);
  CallVoid(entry, Mid(cache::Entry, row::Entry::setEntryID), object);
  DeleteLocal(object);
}

void SetEntryItems(jobject entry, const QXFieldValueList *values) {
  jobjectArray items = NewEntryItems(values);
  CallVoid(entry, Mid(cache::Entry, row::Entry::setEntryItems), items);
  DeleteLocal(items);
}

// ---- entry lists -------------------------------------------------------------------

// Consumes the items it converts: each item's ids and description are freed
// once they are in Java.
jobjectArray NewEntryListInfos(QXEntryListList *list) {
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildFramed(cache::EntryListInfo, static_cast<int>(list->count), 4, [&](int i) {
    QXEntryListStruct &item = list->items[i];
    jobject identity = NewEntryIdentity(&item.entryId);
    jcharArray description = CharToJCharArray(item.shortDescription);
    int constructor = item.entryId.count < 2 ? row::EntryListInfo::init : row::EntryListInfo::init_2;
    jobject info = Construct(cache::EntryListInfo, constructor, identity, description);
    FreeQXEntryIdList(&item.entryId, 0);
    QXHeapFree(item.shortDescription);
    item.shortDescription = nullptr;
    return info;
  });
}

namespace {

// The ids of an entry joined with "|".
std::string JoinedIds(const QXEntryIdList &ids) {
  std::string text;
  for (uint32_t i = 0; i < ids.count; ++i) {
    if (i > 0) text += '|';
    text.append(ids.items[i], strnlen(ids.items[i], sizeof(QXEntryId)));
  }
  return text;
}

}  // namespace

// The per-entry pieces of a compact result and of an iterated query.

jstring NewEntryIdText(const QXEntryListFieldValueStruct *entry) {
  return entry != nullptr ? CharToJString(JoinedIds(entry->entryId).c_str()) : nullptr;
}

jlongArray NewFieldIdArray(const QXEntryListFieldValueStruct *entry) {
  JNIEnv *env = GetJNIEnv();
  if (env == nullptr || entry == nullptr || entry->entryValues == nullptr) return nullptr;
  const QXFieldValueList &values = *entry->entryValues;
  jlongArray ids = env->NewLongArray(static_cast<jsize>(values.count));
  if (IsJavaExceptionPending(true) || ids == nullptr) return nullptr;
  for (uint32_t k = 0; k < values.count; ++k) {
    jlong id = static_cast<jlong>(values.items[k].fieldId);
    env->SetLongArrayRegion(ids, static_cast<jsize>(k), 1, &id);
  }
  return ids;
}

// `count` values of an entry: its own as far as it has them (borrowed into
// a temporary list), null values after, so that an entry with fewer values
// is never read past its end.
jobjectArray NewEntryValues(const QXEntryListFieldValueStruct *entry, uint32_t count) {
  if (entry == nullptr || entry->entryValues == nullptr) return nullptr;
  const QXFieldValueList &own = *entry->entryValues;
  QXValueList line{count, static_cast<QXValueStruct *>(QXHeapCalloc(count > 0 ? count : 1, sizeof(QXValueStruct)))};
  if (line.items == nullptr) return nullptr;
  for (uint32_t k = 0; k < count && k < own.count; ++k) line.items[k] = own.items[k].value;
  jobjectArray values = JValue::NewObjects(&line);
  QXHeapFree(line.items);
  return values;
}

// The field ids come from the first entry; every entry gives as many values.
jobject NewCompactQueryResult(const QXEntryListFieldValueList *list) {
  if (list == nullptr || list->count == 0) return nullptr;
  int entries = static_cast<int>(list->count);
  const QXFieldValueList *first = list->items[0].entryValues;
  uint32_t n = first != nullptr ? first->count : 0;
  JNIEnv *env = GetJNIEnv();
  if (env == nullptr) return nullptr;
  jlongArray fieldIds = first != nullptr ? NewFieldIdArray(&list->items[0]) : env->NewLongArray(0);
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray ids = stringClass != nullptr ? env->NewObjectArray(entries, stringClass, nullptr) : nullptr;
  ClearPendingJavaException();
  DeleteLocal(stringClass);
  for (int i = 0; ids != nullptr && i < entries; ++i)
    if (!StoreElement(ids, i, NewEntryIdText(&list->items[i]))) break;
  jobject result = ids != nullptr && fieldIds != nullptr
                       ? Construct(cache::CompactQueryResult, row::CompactQueryResult::init, fieldIds, ids)
                       : nullptr;
  DeleteLocal(fieldIds);
  DeleteLocal(ids);
  static const QXFieldValueList kNoValues{0, nullptr};
  for (int i = 0; result != nullptr && i < entries; ++i) {
    if (!PushFrame(static_cast<int>(n) * 4 + 2)) break;
    QXEntryListFieldValueStruct entry = list->items[i];
    if (entry.entryValues == nullptr) entry.entryValues = const_cast<QXFieldValueList *>(&kNoValues);
    CallVoid(result, Mid(cache::CompactQueryResult, row::CompactQueryResult::setContents), static_cast<jint>(i),
             NewEntryValues(&entry, n));
    PopFrame(nullptr);
  }
  return result;
}

// ---- statistics ---------------------------------------------------------------------

jobjectArray NewStatisticsResults(const QXStatisticsResultList *list) {
  if (list == nullptr) return nullptr;
  return BuildFramed(cache::StatisticsResultInfo, static_cast<int>(list->count), kItemFrame, [&](int i) {
    jobjectArray groups = JValue::NewObjects(&list->items[i].groupValues);
    jobject result = JValue::NewObject(&list->items[i].result);
    return Construct(cache::StatisticsResultInfo, row::StatisticsResultInfo::init, groups, result);
  });
}

// ---- keys and criteria -----------------------------------------------------------

void KeyOf(jobject key, char *form, QXEntryIdList *ids) {
  memset(form, 0, sizeof(QXName));
  if (key == nullptr) return;
  jobject name = CallObject(key, Mid(cache::EntryKey, row::EntryKey::getSchemaID));
  NameOf(name, form, sizeof(QXName));
  DeleteLocal(name);
  HolderIdentity(key, cache::EntryKey, row::EntryKey::getJoinEntryID, row::EntryKey::getEntryID, ids);
}

namespace {
jobjectArray ListFields(jobject criteria) {
  return static_cast<jobjectArray>(
      CallObject(criteria, Mid(cache::EntryCriteria, row::EntryCriteria::getEntryListFieldInfo)));
}
uint32_t ListFieldId(jobject field) {
  jobject id = CallObject(field, Mid(cache::EntryListFieldInfo, row::EntryListFieldInfo::getFieldID));
  uint32_t value = InternalIdOf(id);
  DeleteLocal(id);
  return value;
}
}  // namespace

void CriteriaFieldIds(jobject criteria, QXInternalIdList &ids) {
  jobjectArray fields = ListFields(criteria);
  if (fields != nullptr)
    ReadArray(fields, ids, OnMissing::Skip, [](jobject field, QXInternalId &id) { id = ListFieldId(field); });
  DeleteLocal(fields);
}

void CriteriaListFields(jobject criteria, QXEntryListFieldList &list) {
  jobjectArray fields = ListFields(criteria);
  if (fields != nullptr)
    ReadArray(fields, list, OnMissing::Skip, [](jobject field, QXEntryListFieldStruct &item) {
      const ClassCache &c = cache::EntryListFieldInfo;
      item.fieldId = ListFieldId(field);
      item.columnWidth = static_cast<uint32_t>(CallInt(field, Mid(c, row::EntryListFieldInfo::getColumnWidth)));
      jcharArray separator = static_cast<jcharArray>(CallObject(field, Mid(c, row::EntryListFieldInfo::getSeparator)));
      JCharArrayToChars(separator, item.separator, sizeof item.separator);
      DeleteLocal(separator);
    });
  DeleteLocal(fields);
}

void ListCriteriaForm(jobject criteria, char *form) {
  memset(form, 0, sizeof(QXName));
  jobject name = GetObjectField(criteria, Fid(cache::EntryListCriteria, row::EntryListCriteria::_schemaID));
  NameOf(name, form, sizeof(QXName));
  DeleteLocal(name);
}

jobjectArray ListCriteriaEntries(jobject criteria) {
  return static_cast<jobjectArray>(
      GetObjectField(criteria, Fid(cache::EntryListCriteria, row::EntryListCriteria::_entriesToRetrieve)));
}

}  // namespace qxjni

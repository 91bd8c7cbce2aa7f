// Converter units of the listing natives' criteria (one table per criteria
// class, all filling one request), form aliases, workflow links and locks,
// and support files with their keys and temporary files.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

using R = ListRequest;
// The base criteria give only the changed-since time, read from a field.
const MemberDesc kBase[] = {QX_UNIT_READ(Timestamp, R, changedSince, row::ListCriteriaBase::m_changedSince)};
// Menu criteria give two name lists, the form keys and the active link keys. ~ListRequest frees
// both.
const MemberDesc kMenuList[] = {
    QX_UNIT_READ(Names, R, names, row::MenuListCriteria::getSchemaKeys),
    QX_UNIT_READ(Names, R, activeLinks, row::MenuListCriteria::getActiveLinkKeys),
};
// The alias criteria give only the view label, stored as a name.
const MemberDesc kSchemaAliases[] = {QX_UNIT_READ(Name, R, viewLabel, row::SchemaAliasesCriteria::getVuiLabel)};
// Schema list criteria also write changedSince, through getTimestampAsLong. Because this reader
// runs after the base's, its value is the one kept. The field ids are a list that ~ListRequest
// frees.
const MemberDesc kSchemaList[] = {
    QX_UNIT_READ(Name, R, form, row::SchemaListCriteria::getSchemaName),
    QX_UNIT_READ(SignedLong, R, changedSince, row::SchemaListCriteria::getTimestampAsLong),
    QX_UNIT_READ(Int, R, formType, row::SchemaListCriteria::getSchemaTypeAsInt),
    QX_UNIT_READ(Ids, R, fieldIds, row::SchemaListCriteria::getFieldIDs),
};
// View list criteria give the form and a changed-since time, which again replaces the base's
// value.
const MemberDesc kViewList[] = {
    QX_UNIT_READ(Name, R, form, row::ViewListCriteria::getSchemaName),
    QX_UNIT_READ(SignedLong, R, changedSince, row::ViewListCriteria::getTimestampAsLong),
};
// Workflow criteria fill the same names list as menu criteria, plus the form.
const MemberDesc kWorkflowList[] = {
    QX_UNIT_READ(Names, R, names, row::WorkflowObjectListCriteria::getWorkflowNames),
    QX_UNIT_READ(Name, R, form, row::WorkflowObjectListCriteria::getSchema),
};
// Support file criteria give the form, the file type and one field id.
const MemberDesc kSupportFileList[] = {
    QX_UNIT_READ(Name, R, form, row::SupportFileListCriteria::m_name),
    QX_UNIT_READ(UnsignedLong, R, fileType, row::SupportFileListCriteria::m_fileType),
    QX_UNIT_READ(Id, R, fieldId, row::SupportFileListCriteria::m_fieldId),
};
// Builds a unit for one criteria class with -1 in the constructor slot. It derives the member
// count from the array size, so adding an entry to a table needs no other change.
#define QX_READER(cls, members) \
  { &cache::cls, -1, members, static_cast<int>(sizeof(members) / sizeof(members[0])) }
// In this order: a class's own reader runs after its base's.
const UnitDesc kListReaders[] = {
    QX_READER(ListCriteriaBase, kBase),         QX_READER(MenuListCriteria, kMenuList),
    QX_READER(SchemaAliasesCriteria, kSchemaAliases), QX_READER(SchemaListCriteria, kSchemaList),
    QX_READER(ViewListCriteria, kViewList),     QX_READER(WorkflowObjectListCriteria, kWorkflowList),
    QX_READER(SupportFileListCriteria, kSupportFileList),
};

// A workflow lock: the type through getLockType and the key as an access name, read from a field.
const MemberDesc kLock[] = {
    QX_UNIT_MEMBER(Int, QXWorkflowLockStruct, lockType, row::WorkflowLockInfo::getLockType),
    QX_UNIT_MEMBER(AccessName, QXWorkflowLockStruct, lockKey, row::WorkflowLockInfo::m_lockKey),
};
// Locks are built with the init_2 constructor.
const UnitDesc kLockUnit = QX_UNIT(WorkflowLockInfo, init_2, kLock);

using Key = SupportFileKeyParts;
// The four parts of a support file key, read from its fields in the same order as kKeySetters.
const MemberDesc kKey[] = {
    QX_UNIT_READ(UnsignedLong, Key, fileType, row::SupportFileKey::m_fileType),
    QX_UNIT_READ(Name, Key, name, row::SupportFileKey::m_name),
    QX_UNIT_READ(Id, Key, fieldId, row::SupportFileKey::m_fieldId),
    QX_UNIT_READ(Id, Key, fileId, row::SupportFileKey::m_fileId),
};
// Read-only use: the key is built through kKeySetters, not through a constructor.
const UnitDesc kKeyUnit{&cache::SupportFileKey, -1, kKey, 4};
// The order must match the given array in NewSupportFileKey. The name setter carries
// sizeof(QXName) as its length, and the field id is passed as an unsigned long through
// setFieldIdFromLong.
const PartSetter kKeySetters[] = {
    {MemberKind::UnsignedLong, 0, &cache::SupportFileKey, row::SupportFileKey::setFileType},
    {MemberKind::Name, sizeof(QXName), &cache::SupportFileKey, row::SupportFileKey::setName},
    {MemberKind::UnsignedLong, 0, &cache::SupportFileKey, row::SupportFileKey::setFieldIdFromLong},
    {MemberKind::UnsignedLong, 0, &cache::SupportFileKey, row::SupportFileKey::setFileId},
};

}  // namespace

// Frees only the lists the readers may fill. The other request members are fixed size.
ListRequest::~ListRequest() {
  FreeQXInternalIdList(&fieldIds, 0);
  FreeQXNameList(&names, 0);
  FreeQXNameList(&activeLinks, 0);
}

// Every reader in kListReaders is tried against the one criteria object, in table order. All of
// them write into the same request, so later readers override shared members such as changedSince.
void GetListCriteria(jobject criteria, ListRequest &request) {
  for (const UnitDesc &reader : kListReaders) GetUnitRecord(reader, criteria, &request);
}

// Forms and aliases are parallel lists. The array length comes from the form count, and a null
// list on either side yields null.
jobjectArray NewSchemaAliasInfos(const QXNameList *forms, const QXNameList *aliases) {
  if (forms == nullptr || aliases == nullptr) return nullptr;
  return BuildArray(cache::SchemaAliasInfo, static_cast<int>(forms->count), 3, OnMissing::Skip, [&](int at) -> jobject {
    uint32_t i = static_cast<uint32_t>(at);
    // An index past the alias count yields null for the Skip rule.
    if (i >= aliases->count) return nullptr;
    // Each name is copied as sizeof(QXName) bytes and cut at the first NUL, so an unterminated
    // full-length name still ends.
    std::string form(forms->items[i], sizeof(QXName)), alias(aliases->items[i], sizeof(QXName));
    jstring f = CharToJString(form.c_str()), a = CharToJString(alias.c_str());
    jobject info = Construct(cache::SchemaAliasInfo, row::SchemaAliasInfo::init_2, f, a);
    DeleteLocal(f);
    DeleteLocal(a);
    return info;
  });
}

jobject NewWorkflowLockObject(const QXWorkflowLockStruct *lock) { return NewUnitObject(kLockUnit, lock); }

// Zeroing first means the lock holds zeros wherever the unit writes nothing, including when the
// object cannot be read at all.
void GetWorkflowLock(jobject object, QXWorkflowLockStruct *lock) {
  if (lock == nullptr) return;
  memset(lock, 0, sizeof *lock);
  GetUnitRecord(kLockUnit, object, lock);
}

void GetSupportFileKey(jobject key, SupportFileKeyParts &parts) { GetUnitRecord(kKeyUnit, key, &parts); }

// The key starts from the default constructor, and each part is then applied through its setter in
// kKeySetters order. The given array must list the parts in that same order.
jobject NewSupportFileKey(const SupportFileKeyParts &parts) {
  jobject key = Construct(cache::SupportFileKey, row::SupportFileKey::init);
  const void *given[] = {&parts.fileType, parts.name, &parts.fieldId, &parts.fileId};
  ApplyParts(key, kKeySetters, 4, given);
  return key;
}

// Does nothing unless the object is a SupportFile. It sets the update time and the path into
// fields, then installs a freshly built key through setKey, releasing each local reference once it
// is stored.
void SetSupportFileParts(jobject file, const SupportFileKeyParts &key, const char *path, QXTimestamp time) {
  const ClassCache &c = cache::SupportFile;
  if (!IsInstance(file, c)) return;
  jobject stamp = JTimestamp::NewObject(time);
  SetObjectField(file, Fid(c, row::SupportFile::m_lastUpdateTime), stamp);
  DeleteLocal(stamp);
  jstring text = CharToJString(path);
  SetObjectField(file, Fid(c, row::SupportFile::m_fileNameWithPath), text);
  DeleteLocal(text);
  jobject newKey = NewSupportFileKey(key);
  CallVoid(file, Mid(c, row::SupportFile::setKey), newKey);
  DeleteLocal(newKey);
}

// Returns a heap string, or null. Without makeTemporary, an empty stored path is returned as it
// is.
char *GetSupportFilePath(jobject file, bool makeTemporary) {
  char *path = nullptr;
  if (IsInstance(file, cache::SupportFile)) {
    jstring text = static_cast<jstring>(GetObjectField(file, Fid(cache::SupportFile, row::SupportFile::m_fileNameWithPath)));
    jStringToChars(text, &path);
    DeleteLocal(text);
  }
  // A missing or empty path is replaced by a new temporary file name in a 4096-byte zeroed buffer.
  // If the name cannot be made, the result is null.
  if ((path == nullptr || path[0] == '\0') && makeTemporary) {
    // Releases the empty path that jStringToChars may have produced, before the pointer is reused.
    QXHeapFree(path);
    constexpr size_t kPathBytes = 4096;
    path = static_cast<char *>(QXHeapCalloc(1, kPathBytes));
    if (path != nullptr && !MakeSupportFileTempName(file, path, kPathBytes)) {
      QXHeapFree(path);
      path = nullptr;
    }
  }
  return path;
}

// mkstemp makes the file itself, readable and writable by its owner only,
// so no other process can take the name between choosing and opening it.
bool MakeSupportFileTempName(jobject file, char *buffer, size_t size) {
  // A null buffer or a zero size gives false at once, before the buffer is written.
  if (buffer == nullptr || size == 0) return false;
  // From here on, the buffer holds an empty string on every failure path.
  buffer[0] = '\0';
  // The directory defaults to ".". The object's default output directory is used only when it is a
  // non-empty string.
  std::string directory = ".";
  if (IsInstance(file, cache::SupportFile)) {
    jstring text =
        static_cast<jstring>(CallObject(file, Mid(cache::SupportFile, row::SupportFile::getDefaultOutputDirectory)));
    char *chosen = nullptr;
    jStringToChars(text, &chosen);
    DeleteLocal(text);
    if (chosen != nullptr && chosen[0] != '\0') directory = chosen;
    QXHeapFree(chosen);
  }
  // mkstemp replaces the six trailing X characters in place.
  std::string name = directory + "/sfXXXXXX";
  // The name and its NUL must fit. For example, "./sfXXXXXX" is 10 characters, so a size of 10
  // fails and a size of 11 succeeds.
  if (name.size() >= size) return false;
  // std::string storage is contiguous and NUL-terminated, so mkstemp can rewrite the template in
  // place.
  int fd = mkstemp(&name[0]);
  if (fd < 0) return false;
  // Only the name is wanted, so the descriptor is closed. The empty file stays on disk, keeping
  // the name reserved.
  close(fd);
  // Copies the final name together with its terminating NUL.
  memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace qxjni

// Converter units of the administration natives' results and arguments:
// roles, users, process and SQL results, export items and localized-value
// requests.
#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

const MemberDesc kRole[] = {
    QX_UNIT_BUILD(Int, QXRoleInfoStruct, roleId),
    QX_UNIT_BUILD(Name, QXRoleInfoStruct, roleName),
    QX_UNIT_BUILD(Int, QXRoleInfoStruct, roleType),
};
const UnitDesc kRoleUnit = QX_UNIT(RoleInfo, init_2, kRole);

const MemberDesc kUser[] = {
    QX_UNIT_BUILD(AccessName, QXUserInfoStruct, userName),
    QX_UNIT_BUILD(SignedLong, QXUserInfoStruct, connectTime),
    QX_UNIT_BUILD(SignedLong, QXUserInfoStruct, lastAccess),
    QX_UNIT_BUILD(Int, QXUserInfoStruct, defaultNotifyMechanism),
    QX_UNIT_BUILD(Text, QXUserInfoStruct, emailAddress),
};
const UnitDesc kUserUnit = QX_UNIT(UserInfo, init, kUser);

const MemberDesc kStructItem[] = {
    QX_UNIT_READ(Int, QXStructItemStruct, itemType, row::StructItemInfo::getType),
    QX_UNIT_READ(Name, QXStructItemStruct, itemName, row::StructItemInfo::getName),
    QX_UNIT_READ(Names, QXStructItemStruct, selectedElements, row::StructItemInfo::getSelectedElements),
};
// Built from QX_UNIT_READ members, so it fills a record from a StructItemInfo through the listed
// getters; the count 3 must equal the entries of kStructItem.
const UnitDesc kStructItemUnit{&cache::StructItemInfo, -1, kStructItem, 3};

using Request = QXLocalizedRequestStruct;
// The part common to every localized-value request: its name and message type, read first.
const MemberDesc kRequest[] = {
    QX_UNIT_READ(Name, Request, name, row::LocalizedRequestInfo::getName),
    QX_UNIT_READ(Int, Request, messageType, row::LocalizedRequestInfo::getMessageType),
};
const MemberDesc kWorkflowRequest[] = {
    QX_UNIT_READ(Int, Request, ifElse, row::LocalizedRequestInfo::getIfElse),
    QX_UNIT_READ(Int, Request, actionIndex, row::LocalizedRequestInfo::getAction),
};
const MemberDesc kIdRequest[] = {
    QX_UNIT_READ(Id, Request, ifElse, row::LocalizedRequestInfo::getInternalID),
};
// Each count must equal the entries of its table.
const UnitDesc kRequestUnit{&cache::LocalizedRequestInfo, -1, kRequest, 2};
const UnitDesc kWorkflowRequestUnit{&cache::LocalizedRequestInfo, -1, kWorkflowRequest, 2};
const UnitDesc kIdRequestUnit{&cache::LocalizedRequestInfo, -1, kIdRequest, 1};

// The further part of a request by message type.
const UnitDesc *RequestPartOf(uint32_t messageType) {
  // Message type 1 or 2 reads two more members through kWorkflowRequestUnit, and 5, 8 or 15 reads
  // one through kIdRequestUnit. Any other type, such as 3, gives null, so only name and message
  // type are read.
  switch (messageType) {
    case 1:
    case 2: return &kWorkflowRequestUnit;
    case 5:
    case 8:
    case 15: return &kIdRequestUnit;
    default: return nullptr;
  }
}

}  // namespace

jobjectArray NewRoleInfos(const QXRoleInfoList *list) {
  if (list == nullptr) return nullptr;
  bool complete = true;
  // `complete` turns false at the first role that fails to build.
  jobjectArray array = BuildArray(cache::RoleInfo, static_cast<int>(list->count), 2, OnMissing::Stop, [&](int i) {
    jobject role = NewUnitObject(kRoleUnit, &list->items[i]);
    complete = complete && role != nullptr;
    return role;
  });
  // A partly built array is never returned: it is deleted, any pending Java exception is cleared,
  // and the caller gets null.
  if (array != nullptr && complete) return array;
  DeleteLocal(array);
  ClearPendingJavaException();
  return nullptr;
}

jobject NewUserInfo(const QXUserInfoStruct *user) { return NewUnitObject(kUserUnit, user); }

jobjectArray NewUserInfos(const QXUserInfoList *list) {
  return NewUnitObjects(kUserUnit, list, sizeof(QXUserInfoStruct));
}

jobject NewProcessResult(int32_t status, const char *output) {
  // The local string is needed only until the constructor has run, so it is released right after.
  jstring text = CharToJString(output);
  jobject result = Construct(cache::ProcessResult, row::ProcessResult::init, static_cast<jint>(status), text);
  DeleteLocal(text);
  return result;
}

jobject NewSQLResult(const QXValueListList *rows) {
  // A null row list gives an SQLResult sized for zero rows.
  uint32_t count = rows != nullptr ? rows->count : 0;
  jobject result = Construct(cache::SQLResult, row::SQLResult::init, static_cast<jint>(count));
  // The loop stops at once if construction failed. Each row's value array is released after it is
  // stored, so local references do not pile up over many rows.
  for (uint32_t i = 0; result != nullptr && i < count; ++i) {
    jobjectArray values = JValue::NewObjects(&rows->items[i]);
    CallVoid(result, Mid(cache::SQLResult, row::SQLResult::setContents), static_cast<jint>(i), values);
    DeleteLocal(values);
  }
  return result;
}

void SetSQLResultTotal(jobject result, int32_t total) {
  CallVoid(result, Mid(cache::SQLResult, row::SQLResult::setTotalNumberOfMatches), static_cast<jint>(total));
}

void GetStructItemList(jobjectArray array, QXStructItemList &list) {
  GetUnitList(kStructItemUnit, array, &list, sizeof(QXStructItemStruct));
}

void GetLocalizedRequest(jobject object, QXLocalizedRequestStruct *request) {
  if (request == nullptr) return;
  // Zeroing first leaves members not in the chosen units at zero. The common unit must run before
  // RequestPartOf, since it writes the messageType that picks the further part.
  memset(request, 0, sizeof *request);
  GetUnitRecord(kRequestUnit, object, request);
  if (const UnitDesc *part = RequestPartOf(request->messageType)) GetUnitRecord(*part, object, request);
}

void GetLocalizedRequestList(jobjectArray array, QXLocalizedRequestList &list) {
  // The list is reset first, so an empty or null array and a failed allocation both leave it {0,
  // nullptr}.
  list = {0, nullptr};
  int count = ArrayLength(array);
  if (count == 0) return;
  list.items = static_cast<QXLocalizedRequestStruct *>(QXHeapCalloc(static_cast<size_t>(count), sizeof *list.items));
  if (list.items == nullptr) return;
  // The count is set only after the allocation succeeds, so it never describes missing items.
  list.count = static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    jobject element = ArrayElement(array, i);
    GetLocalizedRequest(element, &list.items[i]);
    DeleteLocal(element);
  }
}

}  // namespace qxjni

// Converter units of the small detail records of field limits, schedules and
// diaries: CurrencyDetail, EnumItem, DayInfo and DiaryInfo.
#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

jobjectArray JCurrencyDetail::NewObjects(const QXCurrencyDetailList *list) {
  if (list == nullptr) return nullptr;
  // A null list gives null, but an empty list still goes to BuildArray.
  return BuildArray(cache::CurrencyDetail, static_cast<int>(list->count), 2, OnMissing::Skip, [&](int i) {
    // The zeroed extra byte terminates a currency code that fills its whole field.
    char code[sizeof(QXCurrencyCode) + 1] = {};
    memcpy(code, list->items[i].currencyCode, sizeof(QXCurrencyCode));
    jstring text = CharToJString(code);
    // If the code string cannot be made, no detail is constructed and this element gives null.
    jobject detail = text != nullptr ? Construct(cache::CurrencyDetail, row::CurrencyDetail::init_2, text,
                                                 static_cast<jint>(list->items[i].precision))
                                     : nullptr;
    DeleteLocal(text);
    return detail;
  });
}

// All or nothing: a null element or a Java exception leaves the list empty.
void JCurrencyDetail::GetQXCurrencyDetailList(jobjectArray array, QXCurrencyDetailList &list) {
  bool complete = true;
  ReadArray(array, list, OnMissing::Stop, [&](jobject detail, QXCurrencyDetailStruct &item) {
    const ClassCache &c = cache::CurrencyDetail;
    jstring code = static_cast<jstring>(CallObject(detail, Mid(c, row::CurrencyDetail::getCurrencyCode)));
    jStringToChars(code, item.currencyCode, sizeof(QXCurrencyCode));
    DeleteLocal(code);
    item.precision = CallInt(detail, Mid(c, row::CurrencyDetail::getPrecision));
  });
  // ReadArray stops at a null element, so this second pass looks for one over the whole array; the
  // loop ends at the first null it finds.
  for (int i = 0; i < ArrayLength(array) && complete; ++i) {
    jobject element = ArrayElement(array, i);
    complete = element != nullptr;
    DeleteLocal(element);
  }
  if (complete) return;
  // On a null element, the partly read items are freed and the list is reset to empty.
  QXHeapFree(list.items);
  list = {0, nullptr};
}

jobjectArray JEnumItem::NewObjects(const QXEnumItemList *list) {
  if (list == nullptr) return nullptr;
  return BuildArray(cache::EnumItem, static_cast<int>(list->count), 2, OnMissing::Skip, [&](int i) {
    char text[sizeof(QXName) + 1] = {};
    memcpy(text, list->items[i].itemName, sizeof(QXName));
    jobject name = NewNameID(text);
    jobject item = Construct(cache::EnumItem, row::EnumItem::init_2, name, static_cast<jlong>(list->items[i].itemNumber));
    DeleteLocal(name);
    return item;
  });
}

QXEnumItemList *JEnumItem::GetQXList(jobjectArray array, QXEnumItemList *list) {
  // When either argument is null, the list is returned untouched.
  if (list == nullptr || array == nullptr) return list;
  ReadArray(array, *list, OnMissing::Stop, [](jobject item, QXEnumItemStruct &record) {
    const ClassCache &c = cache::EnumItem;
    jobject name = CallObject(item, Mid(c, row::EnumItem::getEnumItemName));
    GetNameStruct(name, record.itemName);
    DeleteLocal(name);
    // The Java long is narrowed to 32 bits, so a number such as 4294967297 arrives as 1.
    record.itemNumber = static_cast<uint32_t>(CallLong(item, Mid(c, row::EnumItem::getEnumItemNumber)));
  });
  return list;
}

namespace qxjni {

jobject NewDayInfo(const QXDaySchedule *day) {
  if (day == nullptr) return nullptr;
  // All four fields are widened to jlong for the constructor.
  return Construct(cache::DayInfo, row::DayInfo::init_2, static_cast<jlong>(day->monthday),
                   static_cast<jlong>(day->weekday), static_cast<jlong>(day->hourmask), static_cast<jlong>(day->minute));
}

void GetDaySchedule(jobject object, QXDaySchedule *day) {
  // Zeroing first means a null object yields an all-zero schedule.
  memset(day, 0, sizeof *day);
  if (object == nullptr) return;
  const ClassCache &c = cache::DayInfo;
  day->monthday = static_cast<int32_t>(CallLong(object, Mid(c, row::DayInfo::getMonthday)));
  day->weekday = static_cast<int32_t>(CallLong(object, Mid(c, row::DayInfo::getWeekday)));
  day->hourmask = static_cast<int32_t>(CallLong(object, Mid(c, row::DayInfo::getHourmask)));
  // `minute` is read as unsigned, while the other three fields are signed.
  day->minute = static_cast<uint32_t>(CallLong(object, Mid(c, row::DayInfo::getMinute)));
}

jobjectArray NewDiaryInfos(const QXDiaryList *list) {
  // Both a null list and an empty list give null.
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::DiaryInfo, static_cast<int>(list->count), 3, OnMissing::Stop, [&](int i) {
    char user[sizeof(QXName) + 1] = {};
    memcpy(user, list->items[i].user, sizeof(QXName));
    jobject name = JAccessNameID::NewObject(user);
    // The diary text goes over as a C string read to its terminator; only the user name is bounded
    // by sizeof(QXName).
    jstring text = CharToJString(list->items[i].text);
    jobject item = Construct(cache::DiaryInfo, row::DiaryInfo::init, name, text,
                             static_cast<jlong>(list->items[i].timestamp));
    DeleteLocal(name);
    DeleteLocal(text);
    return item;
  });
}

void GetDiaryList(jobjectArray array, QXDiaryList &list) {
  ReadArray(array, list, OnMissing::Stop, [](jobject item, QXDiaryStruct &record) {
    const ClassCache &c = cache::DiaryInfo;
    jobject time = CallObject(item, Mid(c, row::DiaryInfo::getTimestamp));
    // The timestamp is set only when getTimestamp returns an object; otherwise the record keeps
    // what ReadArray gave it.
    if (time != nullptr) record.timestamp = TimestampSeconds(time);
    DeleteLocal(time);
    jobject user = CallObject(item, Mid(c, row::DiaryInfo::getUser));
    JAccessNameID::toString(user, record.user, sizeof(QXName));
    DeleteLocal(user);
    jstring text = static_cast<jstring>(CallObject(item, Mid(c, row::DiaryInfo::getDiaryInfo)));
    // The text becomes a heap byte string held by the record.
    record.text = JStringToBytes(text, nullptr);
    DeleteLocal(text);
  });
}

}  // namespace qxjni

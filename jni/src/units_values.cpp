// Converter units of data values and identifiers: Value with the single
// data types it wraps, Timestamp, Time, InternalID, NameID, ServerNameID,
// EntryID, PropInfo, LocalizedValueInfo, the status-history classes, and the
// server-information and full-text items made of values.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace {

// Zeroed heap allocation through QXHeapCalloc of `count` elements of T. A count of 0 is raised to
// 1, so the call always asks for at least one element. The result is null when allocation fails,
// and every caller checks it before filling.
template <typename T>
T *HeapNew(size_t count = 1) {
  return static_cast<T *>(QXHeapCalloc(count > 0 ? count : 1, sizeof(T)));
}

// A String result of a call as an owned text; null for null.
char *OwnedText(jobject object, jmethodID method) {
  // The text comes from JStringToBytes and belongs to the caller. The local reference to the Java
  // string is dropped before returning, so repeated calls inside a loop do not pile up local
  // references.
  jstring s = static_cast<jstring>(CallObject(object, method));
  char *text = JStringToBytes(s, nullptr);
  DeleteLocal(s);
  return text;
}

// The three characters of a currency code and its terminating zero.
void CurrencyCodeInto(jstring code, QXCurrencyCode out) {
  // The whole fixed field is zeroed first, so a code shorter than the field, or no code at all,
  // leaves zero bytes after whatever jStringToChars writes.
  memset(out, 0, sizeof(QXCurrencyCode));
  jStringToChars(code, out, sizeof(QXCurrencyCode));
}

// A global reference made by BindValueExtras and dropped by ReleaseValueExtras. HoldsExpectedClass
// checks coordinate arrays against it. While it is null, no coordinate value is recognised.
jclass g_coordinateArray = nullptr;  // "[Lcom/mirovex/qxsys/api/CoordinateInfo;"

// What a Value of exactly the package's class is read through: its own
// fields, and the fields of the boxed numbers its getters unbox. Found at
// load; a member that is missing leaves the getters in use.
struct DirectIds {
  // ValueOf uses these ids to read an exact Value without calling its getters. The whole direct
  // path needs both of these ids.
  jfieldID type, value;  // Value.m_type, Value.m_value
  // Each class reference here is a global reference. It is set only when the matching field id
  // below was found, so HolderOf sees a pair that is either both set or has a null member.
  jclass integerClass, longClass, doubleClass;
  jfieldID integerValue, longValue, doubleValue;
} g_direct{};

}  // namespace

namespace qxjni {

// Fills g_coordinateArray and g_direct from the VM. Any lookup may fail. The pending exception is
// cleared after each lookup, so a missing class or field leaves that slot null instead of breaking
// the next JNI call.
void BindValueExtras() {
  // Dropping the earlier global references first keeps a repeated bind from leaking them.
  ReleaseValueExtras();  // a second load binds afresh
  JNIEnv *env = GetJNIEnv();
  // Without an env, every slot stays null, and ValueOf keeps to the getters.
  if (env == nullptr) return;
  jclass local = env->FindClass("[Lcom/mirovex/qxsys/api/CoordinateInfo;");
  if (env->ExceptionCheck()) env->ExceptionClear();
  // Only the global reference outlives this function; the local one from FindClass is deleted.
  if (local != nullptr) {
    g_coordinateArray = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
  }
  // A null path names the Value class itself.
  struct {
    // Each row gives the class path, the field name, its JNI signature, where to keep the class's
    // global reference, and where to keep the field id.
    const char *path, *name, *signature;
    jclass *classRef;
    jfieldID *field;
  } const fields[] = {
      {nullptr, "m_type", "I", nullptr, &g_direct.type},
      {nullptr, "m_value", "Ljava/lang/Object;", nullptr, &g_direct.value},
      {"java/lang/Integer", "value", "I", &g_direct.integerClass, &g_direct.integerValue},
      {"java/lang/Long", "value", "J", &g_direct.longClass, &g_direct.longValue},
      {"java/lang/Double", "value", "D", &g_direct.doubleClass, &g_direct.doubleValue},
  };
  // The Value rows take their class from cache::Value. That reference is not a local one made
  // here, so it is neither deleted nor given a second global reference.
  for (const auto &f : fields) {
    jclass c = f.path != nullptr ? env->FindClass(f.path) : cache::Value.ref;
    // A field that does not exist makes GetFieldID return null with a pending exception, which the
    // next line clears.
    if (c != nullptr) *f.field = env->GetFieldID(c, f.name, f.signature);
    if (env->ExceptionCheck()) env->ExceptionClear();
    // Value rows stop here because their class reference belongs to the cache. A failed FindClass
    // has nothing to keep or delete.
    if (f.path == nullptr || c == nullptr) continue;
    // A boxed class is kept globally only when its field was found. Otherwise its class slot stays
    // null from the reset in ReleaseValueExtras.
    if (*f.field != nullptr) *f.classRef = static_cast<jclass>(env->NewGlobalRef(c));
    env->DeleteLocalRef(c);
  }
}

// Deletes the global references when an env is available. It then resets every slot even without
// an env, so later readers fall back to the getters instead of using stale ids.
void ReleaseValueExtras() {
  JNIEnv *env = GetJNIEnv();
  if (env != nullptr) {
    for (jclass c : {g_coordinateArray, g_direct.integerClass, g_direct.longClass, g_direct.doubleClass})
      if (c != nullptr) env->DeleteGlobalRef(c);
  }
  g_coordinateArray = nullptr;
  g_direct = DirectIds{};
}

// ---- Timestamp, Time, InternalID ------------------------------------------------

jobject NewTime(int32_t seconds) {
  // The no-argument constructor followed by setValue. The seconds are widened to the Java long
  // that setValue takes.
  jobject t = Construct(cache::Time, row::Time::init);
  CallVoid(t, Mid(cache::Time, row::Time::setValue), static_cast<jlong>(seconds));
  return t;
}

int32_t TimestampSeconds(jobject timestamp) {
  // Reads the long field directly and narrows it to 32 bits. A stored value outside the int32
  // range does not keep its value after the cast.
  return static_cast<int32_t>(GetLongField(timestamp, Fid(cache::Timestamp, row::Timestamp::m_timestamp)));
}

// Each element is read through its toLong call rather than the field, and narrowed to QXTimestamp.
// Elements are handled in ReadArray's Skip mode.
void GetTimestampList(jobjectArray array, QXTimestampList &list) {
  ReadArray(array, list, OnMissing::Skip, [](jobject t, QXTimestamp &item) {
    item = static_cast<QXTimestamp>(CallLong(t, Mid(cache::Timestamp, row::Timestamp::toLong)));
  });
}

// The id is widened to a Java long without sign extension, so 4294967295 arrives in Java as
// 4294967295.
jobject NewInternalID(uint32_t id) {
  return Construct(cache::InternalID, row::InternalID::init_2, static_cast<jlong>(id));
}

// The inverse of NewInternalID: reads the long field and narrows it back to 32 bits.
uint32_t InternalIdOf(jobject id) {
  return static_cast<uint32_t>(GetLongField(id, Fid(cache::InternalID, row::InternalID::m_id)));
}

jobjectArray NewInternalIDs(const QXInternalIdList *list) {
  // A null or empty list gives a null array, not a zero-length one.
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::InternalID, static_cast<int>(list->count), 1, OnMissing::Stop,
                    [&](int i) { return NewInternalID(list->items[i]); });
}

// The list is reset to empty before reading. A null array returns that empty list. A failed read
// returns null, so callers can tell a failure from an empty input.
QXInternalIdList *GetInternalIdList(jobjectArray array, QXInternalIdList *list) {
  if (list == nullptr) return nullptr;
  *list = {0, nullptr};
  if (array == nullptr) return list;
  bool read = ReadArray(array, *list, OnMissing::Stop, [](jobject id, QXInternalId &item) { item = InternalIdOf(id); });
  return read ? list : nullptr;
}

// ---- names ----------------------------------------------------------------------

jobject NewNameID(const char *text) {
  // Null text gives a null object rather than an empty name; NewEmptyNameID builds the empty one.
  if (text == nullptr) return nullptr;
  jstring s = CharToJString(text);
  jobject name = Construct(cache::NameID, row::NameID::init_3, s);
  DeleteLocal(s);
  return name;
}

jobject NewEmptyNameID() { return Construct(cache::NameID, row::NameID::init); }

// Only the null object is refused. The text goes to CharToJString as given.
void SetNameID(jobject object, const char *text) {
  if (object == nullptr) return;
  jstring s = CharToJString(text);
  CallVoid(object, Mid(cache::NameID, row::NameID::setValue), s);
  DeleteLocal(s);
}

// The buffer is left untouched for a null object. NameID is tested first, so its subclasses are
// read through the NameID method; jStringToChars bounds the copy by `size`.
void NameOf(jobject object, char *buffer, int size) {
  if (object == nullptr) return;
  // Names and the key classes derived from NameID, and server names, read
  // through their toString.
  jmethodID toString = IsInstance(object, cache::NameID)
                           ? Mid(cache::NameID, row::NameID::toString)
                           : IsInstance(object, cache::ServerNameID) ? Mid(cache::ServerNameID, row::ServerNameID::toString)
                                                                     : nullptr;
  jstring s = static_cast<jstring>(CallObject(object, toString));
  jStringToChars(s, buffer, size);
  DeleteLocal(s);
}

// The fixed QXName buffer is cleared before the null check. A null object therefore leaves an
// empty name in the buffer, yet returns null, while a read object returns the buffer itself.
char *GetNameStruct(jobject object, char *name) {
  if (name == nullptr) return nullptr;
  memset(name, 0, sizeof(QXName));
  if (object == nullptr) return nullptr;
  jstring s = static_cast<jstring>(CallObject(object, Mid(cache::NameID, row::NameID::toString)));
  jStringToChars(s, name, sizeof(QXName));
  DeleteLocal(s);
  return name;
}

jobject NewServerNameID(const char *text) {
  if (text == nullptr) return nullptr;
  jstring s = CharToJString(text);
  jobject name = Construct(cache::ServerNameID, row::ServerNameID::init_3, s);
  DeleteLocal(s);
  return name;
}

namespace {
// NameID and ServerNameID arrays of fixed-size names.
template <typename Name>
jobjectArray NewNameArray(const ClassCache &c, uint32_t count, const Name *items, jobject (*make)(const char *)) {
  return BuildArray(c, static_cast<int>(count), 2, OnMissing::Skip, [&](int i) {
    char text[sizeof(Name) + 1] = {};
    memcpy(text, items[i], sizeof(Name));
    return make(text);
  });
}
}  // namespace

// Only a null list gives null here. A count of 0 still goes to BuildArray, unlike NewInternalIDs.
jobjectArray NewServerNameIDs(const QXServerNameList *list) {
  if (list == nullptr) return nullptr;
  return NewNameArray(cache::ServerNameID, list->count, list->items, NewServerNameID);
}

jobject NewEntryID(const char *text) {
  if (text == nullptr) return nullptr;
  jstring s = CharToJString(text);
  jobject id = Construct(cache::EntryID, row::EntryID::init_2, s);
  DeleteLocal(s);
  return id;
}

// When getValue gives null, the caller's id buffer is not touched. Otherwise up to
// sizeof(QXEntryId) bytes are written through jStringToChars.
void EntryIdOf(jobject object, char *id) {
  jstring s = static_cast<jstring>(CallObject(object, Mid(cache::EntryID, row::EntryID::getValue)));
  if (s == nullptr) return;
  jStringToChars(s, id, sizeof(QXEntryId));
  DeleteLocal(s);
}

}  // namespace qxjni

// NameID objects from fixed-size names, built through NewNameArray and NewNameID.
jobjectArray JNameID::NewObjects(const QXNameList *list) {
  if (list == nullptr) return nullptr;
  return NewNameArray(cache::NameID, list->count, list->items, NewNameID);
}

// Same contract as GetInternalIdList: reset to empty, empty for a null array, and null when
// ReadArray reports failure. Each element is read through GetNameStruct.
QXNameList *JNameID::GetQXList(jobjectArray array, QXNameList *list) {
  if (list == nullptr) return nullptr;
  *list = {0, nullptr};
  if (array == nullptr) return list;
  bool read = ReadArray(array, *list, OnMissing::Stop, [](jobject name, QXName &item) { GetNameStruct(name, item); });
  return read ? list : nullptr;
}

// Same steps as NewTime, but for the Timestamp class.
jobject JTimestamp::NewObject(int32_t seconds) {
  jobject t = Construct(cache::Timestamp, row::Timestamp::init);
  CallVoid(t, Mid(cache::Timestamp, row::Timestamp::setValue), static_cast<jlong>(seconds));
  return t;
}

// ---- the single data types of a value -------------------------------------------

jobject JAttachmentInfo::NewObject(const QXAttachStruct *a) {
  // The Java object gets only the name and the two sizes, widened to long. The stored location is
  // attached afterwards through SetValue.
  if (a == nullptr) return nullptr;
  jstring name = CharToJString(a->name);
  jobject object = Construct(cache::AttachmentInfo, row::AttachmentInfo::init, name,
                             static_cast<jlong>(a->originalSize), static_cast<jlong>(a->compressedSize));
  DeleteLocal(name);
  return object;
}

// The location type is always read. Only type 1 reads a file name, which the caller then owns; any
// other type leaves the union as it was.
void JAttachmentInfo::GetLocationInfo(jobject object, QXLocStruct *location) {
  if (location == nullptr || object == nullptr) return;
  const ClassCache &c = cache::AttachmentInfo;
  location->locationType = static_cast<uint32_t>(CallInt(object, Mid(c, row::AttachmentInfo::getLocationType)));
  if (location->locationType == 1)
    location->u.fileName = OwnedText(object, Mid(c, row::AttachmentInfo::getValueFileName));
}

// Type 1 sends a file name string and type 2 a byte array. Any other type sends nothing.
void JAttachmentInfo::SetValue(jobject object, const QXLocStruct *location) {
  if (location == nullptr || object == nullptr) return;
  const ClassCache &c = cache::AttachmentInfo;
  if (location->locationType == 1) {
    jstring s = CharToJString(location->u.fileName);
    CallVoid(object, Mid(c, row::AttachmentInfo::setValue_2), s);
    DeleteLocal(s);
  } else if (location->locationType == 2) {
    // A null buffer is replaced by a valid one-byte address, so BytesToJByteArray always gets a
    // real pointer. With a size of 0 this yields an empty Java array.
    static const unsigned char kNone = 0;
    jbyteArray bytes = BytesToJByteArray(location->u.buf.buffer != nullptr ? location->u.buf.buffer : &kNone,
                                         static_cast<int>(location->u.buf.bufferSize));
    CallVoid(object, Mid(c, row::AttachmentInfo::setValue), bytes);
    DeleteLocal(bytes);
  }
}

namespace {

using namespace qxjni;

// Fills an attachment record that the caller has zeroed (StoreHeld allocates it through HeapNew).
// Both sizes are narrowed to 32 bits.
void GetAttachment(jobject object, QXAttachStruct *a) {
  const ClassCache &c = cache::AttachmentInfo;
  a->name = OwnedText(object, Mid(c, row::AttachmentInfo::getName));
  a->originalSize = static_cast<int32_t>(CallLong(object, Mid(c, row::AttachmentInfo::getOriginalSize)));
  a->compressedSize = static_cast<int32_t>(CallLong(object, Mid(c, row::AttachmentInfo::getCompressedSize)));
  // The value object is fetched only to learn whether a value exists. Without one, the location
  // stays zeroed.
  jobject value = CallObject(object, Mid(c, row::AttachmentInfo::getValue));
  if (value == nullptr) return;
  DeleteLocal(value);
  a->location.locationType = static_cast<uint32_t>(CallInt(object, Mid(c, row::AttachmentInfo::getLocationType)));
  if (a->location.locationType == 1) {
    a->location.u.fileName = OwnedText(object, Mid(c, row::AttachmentInfo::getValueFileName));
  } else if (a->location.locationType == 2) {
    // Type 2 copies the Java bytes into a new buffer. A null buffer forces the size to 0, so the
    // count never describes memory that was not allocated.
    jbyteArray bytes = static_cast<jbyteArray>(CallObject(object, Mid(c, row::AttachmentInfo::getValueBytes)));
    int size = 0;
    a->location.u.buf.buffer = JByteArrayToBytes(bytes, &size);
    a->location.u.buf.bufferSize = a->location.u.buf.buffer != nullptr ? static_cast<uint32_t>(size) : 0;
    DeleteLocal(bytes);
  }
}

// The byte list type and a Java byte array go to the constructor. A null byte pointer is swapped
// for kNone as in SetValue, so an empty list becomes an empty array.
jobject NewByteListInfo(const QXByteList *b) {
  if (b == nullptr) return nullptr;
  static const unsigned char kNone = 0;
  jbyteArray bytes = BytesToJByteArray(b->bytes != nullptr ? b->bytes : &kNone, static_cast<int>(b->count));
  jobject object = Construct(cache::ByteListInfo, row::ByteListInfo::init_2, static_cast<jint>(b->type), bytes);
  DeleteLocal(bytes);
  return object;
}

// After the copy, an empty array ends up as a null pointer with count 0. Any zero-length
// allocation is freed, so callers only ever see one form of an empty byte list.
void GetByteList(jobject object, QXByteList *b) {
  b->type = static_cast<uint32_t>(CallInt(object, Mid(cache::ByteListInfo, row::ByteListInfo::getType)));
  jbyteArray bytes = static_cast<jbyteArray>(CallObject(object, Mid(cache::ByteListInfo, row::ByteListInfo::getValue)));
  int size = 0;
  b->bytes = JByteArrayToBytes(bytes, &size);
  b->count = b->bytes != nullptr ? static_cast<uint32_t>(size) : 0;
  if (b->count == 0 && b->bytes != nullptr) {
    QXHeapFree(b->bytes);
    b->bytes = nullptr;
  }
  DeleteLocal(bytes);
}

// Coordinates are widened to Java longs, and BuildArray runs in Stop mode.
jobjectArray NewCoordinates(const QXCoordList *list) {
  if (list == nullptr) return nullptr;
  return BuildArray(cache::CoordinateInfo, static_cast<int>(list->count), 1, OnMissing::Stop, [&](int i) {
    return Construct(cache::CoordinateInfo, row::CoordinateInfo::init, static_cast<jlong>(list->items[i].x),
                     static_cast<jlong>(list->items[i].y));
  });
}

// An element that is not a CoordinateInfo leaves its item unfilled. Each field read is narrowed
// from long to 32 bits.
void GetCoordinates(jobjectArray array, QXCoordList *list) {
  ReadArray(array, *list, OnMissing::Skip, [](jobject c, QXCoordStruct &item) {
    if (!IsInstance(c, cache::CoordinateInfo)) return;
    item.x = static_cast<int32_t>(GetLongField(c, Fid(cache::CoordinateInfo, row::CoordinateInfo::x)));
    item.y = static_cast<int32_t>(GetLongField(c, Fid(cache::CoordinateInfo, row::CoordinateInfo::y)));
  });
}

// Codes are copied with a terminator as in NewNameArray. Both local strings are dropped after each
// element is constructed.
jobjectArray NewFuncCurrencies(const QXFuncCurrencyList *list) {
  return BuildArray(cache::FuncCurrencyInfo, static_cast<int>(list->count), 3, OnMissing::Stop, [&](int i) {
    char code[sizeof(QXCurrencyCode) + 1] = {};
    memcpy(code, list->items[i].currencyCode, sizeof(QXCurrencyCode));
    jstring value = CharToJString(list->items[i].value);
    jstring codeText = CharToJString(code);
    jobject item = Construct(cache::FuncCurrencyInfo, row::FuncCurrencyInfo::init_2, value, codeText);
    DeleteLocal(value);
    DeleteLocal(codeText);
    return item;
  });
}

// Builds the amount, the code, the conversion date as a Timestamp and the functional currencies.
// The four are passed to the constructor, and each local is then deleted.
jobject NewCurrencyInfo(const QXCurrencyStruct *c) {
  if (c == nullptr) return nullptr;
  char code[sizeof(QXCurrencyCode) + 1] = {};
  memcpy(code, c->currencyCode, sizeof(QXCurrencyCode));
  jstring value = CharToJString(c->value);
  jstring codeText = CharToJString(code);
  jobject date = JTimestamp::NewObject(c->conversionDate);
  jobjectArray funcs = NewFuncCurrencies(&c->functionalCurrencies);
  jobject object = Construct(cache::CurrencyInfo, row::CurrencyInfo::init_3, value, codeText, date, funcs);
  DeleteLocal(value);
  DeleteLocal(codeText);
  DeleteLocal(date);
  DeleteLocal(funcs);
  return object;
}

// The record is zeroed first. So a missing conversion date stays 0, and an empty functional list
// stays empty. The amount comes from a getter, while the code and the function list are read
// straight from fields.
void GetCurrency(jobject object, QXCurrencyStruct *c) {
  const ClassCache &cc = cache::CurrencyInfo;
  memset(c, 0, sizeof *c);
  c->value = OwnedText(object, Mid(cc, row::CurrencyInfo::getValueString));
  jstring code = static_cast<jstring>(GetObjectField(object, Fid(cc, row::CurrencyInfo::m_currencyCode)));
  CurrencyCodeInto(code, c->currencyCode);
  DeleteLocal(code);
  jobject date = CallObject(object, Mid(cc, row::CurrencyInfo::getConversionDate));
  if (date != nullptr) c->conversionDate = TimestampSeconds(date);
  DeleteLocal(date);
  jobjectArray funcs = static_cast<jobjectArray>(GetObjectField(object, Fid(cc, row::CurrencyInfo::m_funcCurrencyList)));
  // Each functional currency gets an owned amount text and a code copied into its fixed field.
  ReadArray(funcs, c->functionalCurrencies, OnMissing::Skip, [](jobject f, QXFuncCurrencyStruct &item) {
    const ClassCache &fc = cache::FuncCurrencyInfo;
    item.value = OwnedText(f, Mid(fc, row::FuncCurrencyInfo::getValueString));
    jstring code = static_cast<jstring>(GetObjectField(f, Fid(fc, row::FuncCurrencyInfo::m_currencyCode)));
    CurrencyCodeInto(code, item.currencyCode);
    DeleteLocal(code);
  });
  DeleteLocal(funcs);
}

// ---- Value -----------------------------------------------------------------------

namespace VR = row::Value;

// How each data type travels: the Value constructor that builds it, the
// getter that reads it back and what that getter returns (an int, a long, a
// double or an object), and the record member they stand for.
enum class Form { Null, Keyword, Integer, Real, Text, Diary, Enum, Time, Bitmask, Bytes, Decimal, Attachment,
                  Currency, Date, TimeOfDay, Unsigned, Coordinates };

// One row of kValueKinds. `constructor` and `getter` are row indexes into the Value cache, and
// `returns` picks which call or field read brings the number back.
struct ValueKind {
  uint32_t type;
  Form form;
  int constructor;
  int getter;
  char returns;  // 'I', 'J', 'D' or 'L'
};

// Types 6, 8 and 40 share one constructor and pass their type along so the Java value keeps it.
// Types 42 and 43 are sent and read as text. The Null row's getter is never used, because ValueOf
// stops at Form::Null.
const ValueKind kValueKinds[] = {
    {0, Form::Null, VR::init, -1, 'L'},
    {1, Form::Keyword, VR::init, VR::getKeywordValue, 'I'},
    {2, Form::Integer, VR::init_8, VR::getIntValue, 'I'},
    {3, Form::Real, VR::init_7, VR::getDoubleValue, 'D'},
    {4, Form::Text, VR::init_9, VR::getValue, 'L'},
    {5, Form::Diary, VR::init_14, VR::getValue, 'L'},
    {6, Form::Enum, VR::init_12, VR::getEnumValue, 'J'},
    {7, Form::Time, VR::init_5, VR::getTimestampValue, 'J'},
    {8, Form::Bitmask, VR::init_12, VR::getLongValue, 'J'},
    {9, Form::Bytes, VR::init_10, VR::getValue, 'L'},
    {10, Form::Decimal, VR::init_13, VR::getDecimalStringValue, 'L'},
    {11, Form::Attachment, VR::init_3, VR::getValue, 'L'},
    {12, Form::Currency, VR::init_4, VR::getValue, 'L'},
    {13, Form::Date, VR::init_6, VR::getDateValue, 'I'},
    {14, Form::TimeOfDay, VR::init_15, VR::getTimeValue, 'J'},
    {40, Form::Unsigned, VR::init_12, VR::getLongValue, 'J'},
    {41, Form::Coordinates, VR::init_11, VR::getValue, 'L'},
    {42, Form::Text, VR::init_9, VR::getValue, 'L'},  // view: arrives as a character value
    {43, Form::Text, VR::init_9, VR::getValue, 'L'},  // display: the same
};

// A linear search over the table. An unknown type gives null, so NewObject returns null and
// ValueOf leaves only dataType set.
const ValueKind *KindOf(uint32_t type) {
  for (const ValueKind &k : kValueKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// The class the object behind an object getter must have for `form`.
bool HoldsExpectedClass(Form form, jobject object) {
  // Only called for object-returning forms. The number forms fall to `default` and count as a
  // wrong class.
  switch (form) {
    case Form::Text:
    case Form::Decimal: return IsJavaString(object);
    case Form::Diary: return IsInstance(object, cache::Diary);
    case Form::Bytes: return IsInstance(object, cache::ByteListInfo);
    case Form::Attachment: return IsInstance(object, cache::AttachmentInfo);
    case Form::Currency: return IsInstance(object, cache::CurrencyInfo);
    // Coordinates come as a Java array, checked against the global array class. If that class was
    // not bound, every coordinate value is treated as missing.
    case Form::Coordinates: {
      JNIEnv *env = GetJNIEnv();
      return env != nullptr && object != nullptr && g_coordinateArray != nullptr &&
             env->IsInstanceOf(object, g_coordinateArray);
    }
    default: return false;
  }
}

// ---- reading a Value ------------------------------------------------------------
//
// The getters of the package's own Value class return its fields: getType
// m_type, getValue and (for a String) getDecimalStringValue m_value, and the
// number getters unbox m_value: an Integer, Long or Double through its
// value, a Timestamp, DateInfo or Time through its own field (their
// getters return it). So a Value of exactly that class is read through
// those fields without calling into the VM; when m_value holds any other
// class, the getter itself is called, as for a subclass of Value, whose
// getters may differ.

// The holder a number getter of `form` unboxes without a call, and the
// field it reads; a holder class that is not final must match exactly.
struct Holder {
  jclass classRef;
  jfieldID field;
  bool exact;
};

// Integer, Long and Double are final classes, so instanceof is enough for them. The package's
// Timestamp, DateInfo and Time must match exactly, because a subclass could return something else
// from its getter. Any other form gets an empty Holder.
Holder HolderOf(Form form) {
  switch (form) {
    case Form::Keyword:
    case Form::Integer: return {g_direct.integerClass, g_direct.integerValue, false};
    case Form::Real: return {g_direct.doubleClass, g_direct.doubleValue, false};
    case Form::Enum:
    case Form::Bitmask:
    case Form::Unsigned: return {g_direct.longClass, g_direct.longValue, false};
    case Form::Time: return {cache::Timestamp.ref, Fid(cache::Timestamp, row::Timestamp::m_timestamp), true};
    case Form::Date: return {cache::DateInfo.ref, Fid(cache::DateInfo, row::DateInfo::m_numberOfDays), true};
    case Form::TimeOfDay: return {cache::Time.ref, Fid(cache::Time, row::Time::m_time), true};
    default: return {};
  }
}

// Class identity, not instanceof: a subclass instance returns false.
bool IsExactly(JNIEnv *env, jobject object, jclass classRef) {
  jclass own = env->GetObjectClass(object);
  bool same = env->IsSameObject(own, classRef) == JNI_TRUE;
  env->DeleteLocalRef(own);
  return same;
}

// What a number getter returns, in the widest form of its kind.
struct Number {
  // `whole` holds the int and long results, and `real` holds the double result.
  jlong whole = 0;
  jdouble real = 0;
};

// The number that the getter of `k` returns for the holder `held` of an
// exact Value, read without a call; false when only the getter knows it.
// Every number getter gives 0 for a null holder.
bool NumberOfHolder(JNIEnv *env, const ValueKind &k, jobject held, Number &n) {
  // Returning true leaves `n` at its zero defaults, matching a getter on a null holder.
  if (held == nullptr) return true;
  Holder h = HolderOf(k.form);
  // An unbound holder class or field sends the caller to the getter.
  if (h.classRef == nullptr || h.field == nullptr) return false;
  if (h.exact ? !IsExactly(env, held, h.classRef) : !env->IsInstanceOf(held, h.classRef)) return false;
  switch (k.returns) {
    // Date reads its int field, while Time and TimeOfDay read long ones.
    case 'I': n.whole = env->GetIntField(held, h.field); break;
    case 'J': n.whole = env->GetLongField(held, h.field); break;
    default: n.real = env->GetDoubleField(held, h.field); break;
  }
  return true;
}

// The fallback path: calls the table's getter with the call that matches `returns`.
Number NumberOfGetter(jobject object, const ValueKind &k) {
  Number n;
  jmethodID getter = Mid(cache::Value, k.getter);
  switch (k.returns) {
    case 'I': n.whole = CallInt(object, getter); break;
    case 'J': n.whole = CallLong(object, getter); break;
    default: n.real = CallDouble(object, getter); break;
  }
  return n;
}

// Narrows the widest form to the record member. For example, Enum with 4294967295 stores
// 4294967295, while 4294967296 stores 0. A Keyword of -1 becomes 4294967295.
void StoreNumber(Form form, const Number &n, QXValueStruct *v) {
  switch (form) {
    case Form::Keyword: v->value.keyword = static_cast<uint32_t>(static_cast<jint>(n.whole)); break;
    case Form::Integer: v->value.integerValue = static_cast<jint>(n.whole); break;
    case Form::Real: v->value.realValue = n.real; break;
    case Form::Enum:
    case Form::Bitmask:
    case Form::Unsigned: v->value.unsignedValue = static_cast<uint32_t>(n.whole); break;
    case Form::Time: v->value.timeValue = static_cast<QXTimestamp>(n.whole); break;
    case Form::Date: v->value.dateValue = static_cast<jint>(n.whole); break;
    case Form::TimeOfDay: v->value.timeOfDay = static_cast<int32_t>(n.whole); break;
    default: break;
  }
}

// Fills `v` from the object behind an object getter, of the class `form`
// expects.
void StoreHeld(Form form, jobject held, QXValueStruct *v) {
  switch (form) {
    case Form::Text:
    case Form::Decimal: v->value.text = JStringToBytes(static_cast<jstring>(held), nullptr); return;
    // The diary text is owned by the record, and comes from Diary.getValue.
    case Form::Diary: v->value.text = OwnedText(held, Mid(cache::Diary, row::Diary::getValue)); break;
    case Form::Bytes:
      // If allocation fails, the pointer stays null and nothing is read.
      if ((v->value.byteList = HeapNew<QXByteList>()) != nullptr) GetByteList(held, v->value.byteList);
      break;
    case Form::Attachment:
      if ((v->value.attachment = HeapNew<QXAttachStruct>()) != nullptr) GetAttachment(held, v->value.attachment);
      break;
    case Form::Currency:
      if ((v->value.currency = HeapNew<QXCurrencyStruct>()) != nullptr) GetCurrency(held, v->value.currency);
      // A currency without its amount goes out as the null value: every call
      // that takes a value retypes it so, and a record left behind a retyped
      // value would be lost when the bridge frees its values after the call.
      if (v->value.currency != nullptr && v->value.currency->value == nullptr) {
        // The half-read currency record is released here, and the value is retyped to the null
        // type, as the comment above explains.
        FreeQXValueStruct(v, 0);
        v->value.currency = nullptr;
        v->dataType = QX_DATA_TYPE_NULL;
      }
      break;
    case Form::Coordinates:
      if ((v->value.coordList = HeapNew<QXCoordList>()) != nullptr)
        GetCoordinates(static_cast<jobjectArray>(held), v->value.coordList);
      break;
    default: return;
  }
  // The parts of the composite forms are read through calls.
  ClearPendingJavaException();
}

}  // namespace

// Picks the constructor from the table. Any object built for it is held in `part` and released
// after the Value exists. An unknown dataType yields null.
jobject JValue::NewObject(const QXValueStruct *v) {
  if (v == nullptr) return nullptr;
  const ValueKind *k = KindOf(v->dataType);
  if (k == nullptr) return nullptr;
  const ClassCache &c = cache::Value;
  jobject part = nullptr;  // the object handed to the constructor
  jobject value = nullptr;
  switch (k->form) {
    case Form::Null: value = Construct(c, k->constructor); break;
    case Form::Keyword:
      value = Construct(c, k->constructor);
      // The keyword's constructor takes no arguments, so the keyword is set afterwards.
      CallVoid(value, Mid(c, VR::setKeyword), static_cast<jint>(v->value.keyword));
      break;
    case Form::Integer: value = Construct(c, k->constructor, static_cast<jint>(v->value.integerValue)); break;
    case Form::Real: value = Construct(c, k->constructor, static_cast<jdouble>(v->value.realValue)); break;
    case Form::Text:
      part = CharToJString(v->value.text);
      value = Construct(c, k->constructor, part);
      break;
    case Form::Diary: {
      jstring text = CharToJString(v->value.text);
      // Null text passes a null Diary to the Value constructor. The temporary string is dropped
      // either way.
      part = v->value.text != nullptr ? Construct(cache::Diary, row::Diary::init, text) : nullptr;
      DeleteLocal(text);
      value = Construct(c, k->constructor, part);
      break;
    }
    case Form::Enum:
    case Form::Bitmask:
    case Form::Unsigned:
      // The 32-bit value zero-extended: 4294967295 stays 4294967295.
      value = Construct(c, k->constructor, static_cast<jint>(k->type), static_cast<jlong>(v->value.unsignedValue));
      break;
    case Form::Time:
      part = JTimestamp::NewObject(v->value.timeValue);
      value = Construct(c, k->constructor, part);
      break;
    case Form::Bytes:
      part = NewByteListInfo(v->value.byteList);
      value = Construct(c, k->constructor, part);
      break;
    case Form::Decimal:
      part = CharToJString(v->value.text);
      value = Construct(c, k->constructor, static_cast<jint>(10), part);
      break;
    case Form::Attachment:
      part = JAttachmentInfo::NewObject(v->value.attachment);
      value = Construct(c, k->constructor, part);
      break;
    case Form::Currency:
      part = NewCurrencyInfo(v->value.currency);
      value = Construct(c, k->constructor, part);
      break;
    case Form::Date:
      part = Construct(cache::DateInfo, row::DateInfo::init_2, static_cast<jint>(v->value.dateValue));
      value = Construct(c, k->constructor, part);
      break;
    case Form::TimeOfDay:
      part = NewTime(v->value.timeOfDay);
      value = Construct(c, k->constructor, part);
      break;
    case Form::Coordinates:
      part = NewCoordinates(v->value.coordList);
      value = Construct(c, k->constructor, part);
      break;
  }
  DeleteLocal(part);
  return value;
}

// Anything that is not a Value, including null, leaves `v` untouched.
void JValue::GetValue(jobject object, QXValueStruct *v) {
  if (IsInstance(object, cache::Value)) ValueOf(object, v);
}

// Two paths. An exact Value with bound ids is read through its fields. Anything else goes through
// the getters. dataType is always set before any early return.
void qxjni::ValueOf(jobject object, QXValueStruct *v) {
  JNIEnv *env = Env();
  if (object == nullptr || v == nullptr || env == nullptr) return;
  const ClassCache &c = cache::Value;
  // The direct path needs all its ids, plus the class to match exactly, because a subclass's
  // getters may differ from the fields.
  bool direct = g_direct.type != nullptr && g_direct.value != nullptr && c.ref != nullptr && IsExactly(env, object, c.ref);
  v->dataType = static_cast<QXDataType>(direct ? env->GetIntField(object, g_direct.type)
                                               : CallInt(object, Mid(c, VR::getType)));
  const ValueKind *k = KindOf(v->dataType);
  if (k == nullptr || k->form == Form::Null) return;
  // `held` is fetched only on the direct path; the getter path fetches it later, when needed.
  jobject held = direct ? env->GetObjectField(object, g_direct.value) : nullptr;
  if (k->returns != 'L') {
    Number n;
    // Falls back to the getter when the read is not direct, or when the holder's class is not the
    // one expected.
    if (!direct || !NumberOfHolder(env, *k, held, n)) n = NumberOfGetter(object, *k);
    StoreNumber(k->form, n, v);
  } else {
    // getDecimalStringValue gives null for any holder but a String, which
    // the class check below refuses as well.
    if (!direct) held = CallObject(object, Mid(c, k->getter));
    // A wrong class counts as missing, so no class's ids are used on
    // another class.
    if (HoldsExpectedClass(k->form, held)) StoreHeld(k->form, held, v);
  }
  // `held` may come from either path and is deleted once here.
  DeleteLocal(held);
}

// `v` is zeroed first, so a null object returns null but leaves a zeroed value. A non-Value object
// returns `v` with only zeros.
QXValueStruct *JValue::GetQXStruct(jobject object, QXValueStruct *v) {
  if (v == nullptr) return nullptr;
  memset(v, 0, sizeof *v);
  if (object == nullptr) return nullptr;
  GetValue(object, v);
  return v;
}

// Each element goes through NewObject; an unknown type gives a null element, handled in Skip mode.
jobjectArray JValue::NewObjects(const QXValueList *list) {
  if (list == nullptr) return nullptr;
  return BuildArray(cache::Value, static_cast<int>(list->count), 4, OnMissing::Skip,
                    [&](int i) { return NewObject(&list->items[i]); });
}

// Each element goes through GetValue, so non-Value elements leave their items as ReadArray
// provides them.
void JValue::GetValues(jobjectArray array, QXValueList &list) {
  ReadArray(array, list, OnMissing::Skip, [](jobject value, QXValueStruct &item) { GetValue(value, &item); });
}

// ---- PropInfo -----------------------------------------------------------------------

jobject JPropInfo::NewObject(const QXPropStruct *prop) {
  // The value is converted first and passed with the tag widened to int. Its local is dropped
  // after construction.
  if (prop == nullptr) return nullptr;
  jobject value = JValue::NewObject(&prop->value);
  jobject object = Construct(cache::PropInfo, row::PropInfo::init, static_cast<jint>(prop->propertyTag), value);
  DeleteLocal(value);
  return object;
}

// Tags [5, 20, 7, 20] give order [1, 0, 2, 3], that is 20, 5, 7, 20. With no tag-20 property the
// order stays as given.
jobjectArray JPropInfo::NewObjects(const QXPropList *list) {
  if (list == nullptr || list->count == 0) return nullptr;
  int count = static_cast<int>(list->count);
  // The first property with tag 20 goes first; the others follow in their
  // order (a second tag-20 property among them).
  std::vector<int> order;
  for (int i = 0; i < count && order.empty(); ++i)
    if (list->items[i].propertyTag == 20) order.push_back(i);
  for (int i = 0; i < count; ++i)
    if (order.empty() || i != order[0]) order.push_back(i);
  return BuildArray(cache::PropInfo, count, 3, OnMissing::Stop, [&](int i) { return NewObject(&list->items[order[i]]); });
}

// Unlike the name and id lists, this returns `list` for every non-null list, whatever ReadArray
// reports.
QXPropList *JPropInfo::GetQXList(jobjectArray array, QXPropList *list) {
  if (list == nullptr) return nullptr;
  GetQXList(array, *list);
  return list;
}

void JPropInfo::GetQXList(jobjectArray array, QXPropList &list) {
  // Both the tag and the value come through getters. A value that is not a Value leaves item.value
  // as ReadArray provides it.
  ReadArray(array, list, OnMissing::Skip, [](jobject prop, QXPropStruct &item) {
    item.propertyTag = static_cast<uint32_t>(CallInt(prop, Mid(cache::PropInfo, row::PropInfo::getPropertyTag)));
    jobject value = CallObject(prop, Mid(cache::PropInfo, row::PropInfo::getPropertyValue));
    JValue::GetValue(value, &item.value);
    DeleteLocal(value);
  });
}

namespace qxjni {

// ---- localized values and status history --------------------------------------

jobject NewLocalizedValueInfo(const QXValueStruct *value, const QXTimestamp *timestamp) {
  // Either input may be null, and then the constructor gets a null in its place.
  jobject v = value != nullptr ? JValue::NewObject(value) : nullptr;
  jobject t = timestamp != nullptr ? JTimestamp::NewObject(*timestamp) : nullptr;
  jobject object = Construct(cache::LocalizedValueInfo, row::LocalizedValueInfo::init_2, v, t);
  DeleteLocal(v);
  DeleteLocal(t);
  return object;
}

jobjectArray NewLocalizedValueInfos(const QXValueList *values, const QXTimestampList *timestamps) {
  if (values == nullptr && timestamps == nullptr) return nullptr;
  // The count follows values when present, else timestamps. For example, 3 values and 2 timestamps
  // give 3 items, the third without a timestamp. 1 value and 5 timestamps give 1 item.
  int count = static_cast<int>(values != nullptr ? values->count : timestamps->count);
  if (count == 0) return nullptr;
  return BuildArray(cache::LocalizedValueInfo, count, 4, OnMissing::Skip, [&](int i) {
    uint32_t at = static_cast<uint32_t>(i);
    return NewLocalizedValueInfo(values != nullptr && at < values->count ? &values->items[at] : nullptr,
                                 timestamps != nullptr && at < timestamps->count ? &timestamps->items[at] : nullptr);
  });
}

// The constructor takes userOrTime first, then enumValue.
jobject NewStatusHistoryValue(const QXStatusHistoryValue *value) {
  if (value == nullptr) return nullptr;
  return Construct(cache::StatusHistoryValue, row::StatusHistoryValue::init, static_cast<jint>(value->userOrTime),
                   static_cast<jint>(value->enumValue));
}

// Zeroed first. A null object returns null, with the record left at zero.
QXStatusHistoryValue *GetStatusHistoryValue(jobject object, QXStatusHistoryValue *value) {
  if (value == nullptr) return nullptr;
  memset(value, 0, sizeof *value);
  if (object == nullptr) return nullptr;
  value->enumValue = static_cast<uint32_t>(CallInt(object, Mid(cache::StatusHistoryValue, row::StatusHistoryValue::getValue)));
  value->userOrTime = static_cast<uint32_t>(CallInt(object, Mid(cache::StatusHistoryValue, row::StatusHistoryValue::getType)));
  return value;
}

// Each user name is copied with a terminator, as in NewNameArray. The timestamp is widened to
// long.
jobjectArray NewStatusHistoryInfos(const QXStatusHistoryList *list) {
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::StatusHistoryInfo, static_cast<int>(list->count), 3, OnMissing::Stop, [&](int i) {
    char user[sizeof(QXName) + 1] = {};
    memcpy(user, list->items[i].user, sizeof(QXName));
    jobject name = JAccessNameID::NewObject(user);
    jobject item = Construct(cache::StatusHistoryInfo, row::StatusHistoryInfo::init, name,
                             static_cast<jlong>(list->items[i].timestamp));
    DeleteLocal(name);
    return item;
  });
}

// The timestamp is narrowed to 32 bits by TimestampSeconds. The user name is written through
// JAccessNameID::toString, bounded by sizeof(QXName).
QXStatusHistoryStruct *GetStatusHistoryInfo(jobject object, QXStatusHistoryStruct *item) {
  if (item == nullptr) return nullptr;
  memset(item, 0, sizeof *item);
  if (object == nullptr) return nullptr;
  jobject t = CallObject(object, Mid(cache::StatusHistoryInfo, row::StatusHistoryInfo::getTimestamp));
  item->timestamp = TimestampSeconds(t);
  DeleteLocal(t);
  jobject user = CallObject(object, Mid(cache::StatusHistoryInfo, row::StatusHistoryInfo::getUser));
  JAccessNameID::toString(user, item->user, sizeof(QXName));
  DeleteLocal(user);
  return item;
}

// Unlike the server and full-text lists, this reads in Stop mode.
void GetStatusHistoryList(jobjectArray array, QXStatusHistoryList &list) {
  ReadArray(array, list, OnMissing::Stop,
            [](jobject item, QXStatusHistoryStruct &record) { GetStatusHistoryInfo(item, &record); });
}

// ---- server information and full-text items -----------------------------------

jobjectArray NewServerInfos(const QXServerInfoList *list) {
  // Each item pairs an operation code with its converted value. The value's local reference is
  // dropped after construction.
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::ServerInfo, static_cast<int>(list->count), 4, OnMissing::Skip, [&](int i) {
    jobject value = JValue::NewObject(&list->items[i].value);
    jobject item = Construct(cache::ServerInfo, row::ServerInfo::init, static_cast<jint>(list->items[i].operation), value);
    DeleteLocal(value);
    return item;
  });
}

// A null array returns before ReadArray, so the list is left exactly as the caller had it.
void GetServerInfoList(jobjectArray array, QXServerInfoList &list) {
  if (array == nullptr) return;
  ReadArray(array, list, OnMissing::Skip, [](jobject item, QXServerInfoStruct &record) {
    record.operation = static_cast<uint32_t>(CallInt(item, Mid(cache::ServerInfo, row::ServerInfo::getOperation)));
    jobject value = CallObject(item, Mid(cache::ServerInfo, row::ServerInfo::getValue));
    JValue::GetValue(value, &record.value);
    DeleteLocal(value);
  });
}

// Full-text items consume the values they convert.
jobjectArray NewFullTextInfos(QXFullTextInfoList *list) {
  // Type 2 carries a list of values, and the other types from 1 to 8 carry one value. After
  // converting, the source values are released through the Free functions. A type outside 1 to 8
  // yields a null element, and its values are left untouched.
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::FullTextInfo, static_cast<int>(list->count), 4, OnMissing::Skip, [&](int i) {
    QXFullTextInfoStruct &info = list->items[i];
    jobject item = nullptr;
    if (info.infoType == 2) {
      jobjectArray values = JValue::NewObjects(&info.u.valueList);
      item = Construct(cache::FullTextInfo, row::FullTextInfo::init_2, static_cast<jint>(2), values);
      DeleteLocal(values);
      FreeQXValueList(&info.u.valueList, 0);
    } else if (info.infoType >= 1 && info.infoType <= 8) {
      jobject value = JValue::NewObject(&info.u.value);
      item = Construct(cache::FullTextInfo, row::FullTextInfo::init, static_cast<jint>(info.infoType), value);
      DeleteLocal(value);
      FreeQXValueStruct(&info.u.value, 0);
    }
    return item;
  });
}

// getValue returns an array for every type. Type 2 reads all of it. Types 1 to 8 read only the
// first element, and an empty array leaves the value untouched.
void GetFullTextInfoList(jobjectArray array, QXFullTextInfoList &list) {
  if (array == nullptr) return;
  ReadArray(array, list, OnMissing::Skip, [](jobject item, QXFullTextInfoStruct &info) {
    info.infoType = static_cast<uint32_t>(CallInt(item, Mid(cache::FullTextInfo, row::FullTextInfo::getInfoType)));
    jobjectArray values =
        static_cast<jobjectArray>(CallObject(item, Mid(cache::FullTextInfo, row::FullTextInfo::getValue)));
    if (info.infoType == 2) {
      JValue::GetValues(values, info.u.valueList);
    } else if (info.infoType >= 1 && info.infoType <= 8 && ArrayLength(values) > 0) {
      jobject first = ArrayElement(values, 0);
      JValue::GetValue(first, &info.u.value);
      DeleteLocal(first);
    }
    DeleteLocal(values);
  });
}

}  // namespace qxjni

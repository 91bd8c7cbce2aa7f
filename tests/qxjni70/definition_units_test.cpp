// The structure converters of definitions inside a Java VM: field limits of
// every data type, mappings, display instances and the Field object, both
// directions, and the field reads against the loopback definition store.
#include <gtest/gtest.h>
#include <jni.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "definition_session.h"
#include "jni_calls.h"
#include "vm_fixture.h"
#include "member_tables.h"
#include "qx/api/char_menus.h"
#include "qx/api/fields.h"
#include "qx/api/forms.h"
#include "qx/api/vuis.h"
#include "qx/qxfree.h"
#include "record_fixture.h"
#include "rule_units.h"
#include "struct_units.h"
#include "units.h"

namespace {

using namespace qxjni;

// The copy comes from QXHeapCalloc and is zeroed, so the terminator is already in place when
// strlen bytes are copied. Records filled with it are released by the QX free functions or
// QXHeapFree.
char *Dup(const char *text) {
  char *copy = static_cast<char *>(QXHeapCalloc(std::strlen(text) + 1, 1));
  std::memcpy(copy, text, std::strlen(text));
  return copy;
}

// Copies the listed items, in order, into one zeroed QXHeapCalloc array that a record then holds
// as its items pointer.
template <typename Item>
Item *Items(std::initializer_list<Item> items) {
  auto *out = static_cast<Item *>(QXHeapCalloc(items.size(), sizeof(Item)));
  std::copy(items.begin(), items.end(), out);
  return out;
}

// Concatenates piece `times` times; Repeat("\xE6\x9D\xB1", 200) is 600 bytes.
std::string Repeat(const char *piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A limit rendered by fixture::image through its record description, so two limits are compared by
// those images.
std::string LimitImage(const QXFieldLimitStruct &l) { return fixture::image(qx::rec::dFieldLimitStruct, &l); }

// An int or long getter's result, after the exception check that JNI asks for.
jlong CallNumber(jobject o, const char *name, bool wide) {
  // The class reference is deleted before returning, so a loop of calls leaves only the results as
  // local references.
  jclass c = g_env->GetObjectClass(o);
  // The signature is "()J" for long getters and "()I" for int ones; an int result widens into the
  // jlong return.
  jmethodID m = g_env->GetMethodID(c, name, wide ? "()J" : "()I");
  jlong r = wide ? g_env->CallLongMethod(o, m) : g_env->CallIntMethod(o, m);
  EXPECT_FALSE(g_env->ExceptionCheck()) << name;
  g_env->DeleteLocalRef(c);
  return r;
}
jint CallIntOn(jobject o, const char *name) { return static_cast<jint>(CallNumber(o, name, false)); }
jlong CallLongOn(jobject o, const char *name) { return CallNumber(o, name, true); }

// A null jstring gives "<null>", so a missing text still compares and prints. The characters are
// copied before ReleaseStringUTFChars, because they may not be used after it.
std::string StringOf(jstring s) {
  if (s == nullptr) return "<null>";
  const char *chars = g_env->GetStringUTFChars(s, nullptr);
  std::string out(chars);
  g_env->ReleaseStringUTFChars(s, chars);
  return out;
}

// A getter's object result, after the exception check that JNI asks for.
jobject Get(jobject o, const char *name, const char *signature) {
  // Looks the method up on the object's runtime class, so a getter declared in a base class is
  // found too. The result is a local reference the caller holds.
  jclass c = g_env->GetObjectClass(o);
  jobject r = g_env->CallObjectMethod(o, g_env->GetMethodID(c, name, signature));
  EXPECT_FALSE(g_env->ExceptionCheck()) << name;
  g_env->DeleteLocalRef(c);
  return r;
}

// C -> Java -> C gives the same record, and so does the object made again
// from the record that came back (Java -> C -> Java -> C). Frees every
// record; the first object for further checks.
template <typename Record, typename ToJava, typename FromJava>
jobject ExpectRoundTrip(const qx::rec::TypeDesc &type, Record &original, ToJava toJava, FromJava fromJava) {
  // The first object stays a local reference for the caller. The second one is deleted right after
  // it is read.
  jobject object = toJava(&original);
  EXPECT_NE(object, nullptr);
  // back and twice start zeroed, so fromJava fills empty records and clearRecord at the end meets
  // only what the converters set.
  Record back, twice;
  std::memset(&back, 0, sizeof back);
  std::memset(&twice, 0, sizeof twice);
  fromJava(object, &back);
  // The record read back must give the same image as the original. The second pass below shows
  // that an object built from a read-back record is just as complete.
  EXPECT_EQ(fixture::image(type, &back), fixture::image(type, &original));
  jobject again = toJava(&back);
  fromJava(again, &twice);
  g_env->DeleteLocalRef(again);
  EXPECT_EQ(fixture::image(type, &twice), fixture::image(type, &original));
  // The original is cleared as well, so callers pass records they do not free themselves.
  for (Record *r : {&original, &back, &twice}) qx::rec::clearRecord(type, r);
  return object;
}

// One limit record per data type with limits, with values that show sign,
// width and text faults.
std::vector<QXFieldLimitStruct> EveryLimit() {
  // Records are pushed in this order, and later tests index into it: 0 integer, 2 character, 4
  // regular enumeration, 7 attachment.
  std::vector<QXFieldLimitStruct> out;
  // Each record is zeroed before its fill. Union bytes the fill leaves alone are then 0 in both
  // the original and the round-tripped copy, and pointers that are not set are null when freed.
  auto add = [&](uint32_t type, auto fill) {
    QXFieldLimitStruct l;
    std::memset(&l, 0, sizeof l);
    l.dataType = type;
    fill(l.u);
    out.push_back(l);
  };
  // The high end is the largest int32, the edge of the width.
  add(2, [](auto &u) { u.integerLimit = {-5, 2147483647}; });
  add(3, [](auto &u) { u.realLimit = {-0.1, 1e300, 3}; });
  add(4, [](auto &u) {
    // 4000000000 does not fit a signed 32-bit int, so it shows whether the length stays unsigned
    // through Java.
    u.charLimit.maximumLength = 4000000000u;
    u.charLimit.menuStyle = 2;
    u.charLimit.queryByExample = 1;
    // Multibyte UTF-8 bytes check that the menu name keeps non-ASCII characters.
    std::strcpy(u.charLimit.charMenu, "Men\xC3\xBC");
    // The pattern is a heap text held by the record and released with it.
    u.charLimit.pattern = Dup("$DIGIT$");
    u.charLimit.fullTextOption = 1;
  });
  add(5, [](auto &u) { u.diaryLimit.fullTextOption = 2; });
  add(6, [](auto &u) {
    u.enumLimit.listStyle = 1;
    u.enumLimit.u.enumRegularLimits.count = 2;
    u.enumLimit.u.enumRegularLimits.items = static_cast<QXName *>(QXHeapCalloc(2, sizeof(QXName)));
    std::strcpy(u.enumLimit.u.enumRegularLimits.items[0], "New");
    std::strcpy(u.enumLimit.u.enumRegularLimits.items[1], "Closed");
  });
  // A second enumeration, of list style 2, fills the custom-item arm instead, where each item
  // carries its own number; 4000000000 again tests the width.
  add(6, [](auto &u) {
    u.enumLimit.listStyle = 2;
    u.enumLimit.u.enumCustomLimits.count = 1;
    u.enumLimit.u.enumCustomLimits.items = static_cast<QXEnumItemStruct *>(QXHeapCalloc(1, sizeof(QXEnumItemStruct)));
    std::strcpy(u.enumLimit.u.enumCustomLimits.items[0].itemName, "High");
    u.enumLimit.u.enumCustomLimits.items[0].itemNumber = 4000000000u;
  });
  // Decimal bounds are heap texts rather than numbers, so the sign of "-99.50" travels as text.
  add(10, [](auto &u) { u.decimalLimit = {Dup("-99.50"), Dup("1000.25"), 2}; });
  add(11, [](auto &u) { u.attachmentLimit = {4000000000u, 2, 0}; });
  add(12, [](auto &u) {
    u.currencyLimit.lowRange = Dup("0.00");
    u.currencyLimit.highRange = Dup("5000.00");
    u.currencyLimit.precision = 2;
    QXCurrencyDetailStruct usd{}, eur{};
    std::memcpy(usd.currencyCode, "USD", 3);
    usd.precision = 2;
    std::memcpy(eur.currencyCode, "EUR", 3);
    eur.precision = 3;
    // Currency lists are {count, items}. The allowable list holds two entries with different
    // precisions.
    u.currencyLimit.functionalCurrencies = {1, Items({usd})};
    u.currencyLimit.allowableCurrencies = {2, Items({usd, eur})};
  });
  // A table limit with a qualifier on field 536870913, a row maximum and four names.
  add(33, [](auto &u) {
    u.tableLimit.numberOfColumns = 3;
    u.tableLimit.qualifier.operation = 5;
    u.tableLimit.qualifier.u.fieldId = 536870913;
    u.tableLimit.maximumRows = 50;
    std::strcpy(u.tableLimit.schema, "Orders");
    std::strcpy(u.tableLimit.server, "alpha");
    std::strcpy(u.tableLimit.sampleSchema, "Sample");
    std::strcpy(u.tableLimit.sampleServer, "beta");
  });
  // The column limit carries 4000000000 in its second member.
  add(34, [](auto &u) { u.columnLimit = {536870913u, 4000000000u, 1, 40}; });
  add(42, [](auto &u) { u.viewLimit.maximumLength = 255; });
  add(43, [](auto &u) { u.displayLimit.maximumLength = 80; });
  return out;
}

class DefinitionUnits : public Bridge {};

// ExpectRoundTrip clears each record, so the vector from EveryLimit needs no free here.
TEST_F(DefinitionUnits, EveryLimitRoundTrips) {
  for (QXFieldLimitStruct &original : EveryLimit()) {
    SCOPED_TRACE(original.dataType);
    jint type = static_cast<jint>(original.dataType);
    jobject object = ExpectRoundTrip(qx::rec::dFieldLimitStruct, original, NewFieldLimitObject, GetFieldLimit);
    // The data type the Java object reports must be the record's tag.
    EXPECT_EQ(CallIntOn(object, "getDataType"), type);
  }
}

// These records are not round-tripped, so the loop at the end releases each one.
TEST_F(DefinitionUnits, LimitValuesReachJavaWithTheirSignAndWidth) {
  std::vector<QXFieldLimitStruct> limits = EveryLimit();
  jobject integer = NewFieldLimitObject(&limits[0]);
  // The -5 low end, read through a long getter, must stay negative.
  EXPECT_EQ(CallLongOn(integer, "getLowRange"), -5);
  jobject attachment = NewFieldLimitObject(&limits[7]);
  // 4000000000 read as a long must keep its value, instead of turning negative as a signed 32-bit
  // int would.
  EXPECT_EQ(CallLongOn(attachment, "getMaxSize"), 4000000000LL);
  for (QXFieldLimitStruct &l : limits) FreeQXFieldLimitStruct(&l, 0);
}

TEST_F(DefinitionUnits, LimitsWithoutAClassConvertNothing) {
  // Time (7), bitmask (8), types past the arms and an enumeration of style 3
  // give no object; an unknown tag reads nothing outside the table.
  for (uint32_t type : {0u, 1u, 7u, 8u, 13u, 44u, 4294967295u}) {
    // The whole record is filled with 0x5A before the tag is set, so no union byte a converter
    // might read is zero.
    QXFieldLimitStruct l;
    std::memset(&l, 0x5A, sizeof l);
    l.dataType = type;
    EXPECT_EQ(NewFieldLimitObject(&l), nullptr) << type;
  }
  // An enumeration of list style 3 gets no object, although other enumerations do.
  QXFieldLimitStruct query;
  std::memset(&query, 0, sizeof query);
  query.dataType = 6;
  query.u.enumLimit.listStyle = 3;
  EXPECT_EQ(NewFieldLimitObject(&query), nullptr);
  // A null record gives null as well.
  EXPECT_EQ(NewFieldLimitObject(nullptr), nullptr);

  // A null object and a limit object of no data type leave the union as it was.
  QXFieldLimitStruct kept;
  std::memset(&kept, 0x5A, sizeof kept);
  // `before` keeps every byte of the record, so any write by the reader shows up.
  std::string before = std::string(reinterpret_cast<char *>(&kept), sizeof kept);
  GetFieldLimit(nullptr, &kept);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(&kept), sizeof kept), before);
  jobject base = NewPlain(cache::FieldLimitInfo);
  // A FieldLimitInfo with no data type sets dataType to 0. The union bytes, compared from
  // offsetof(QXFieldLimitStruct, u) on, stay as they were.
  GetFieldLimit(base, &kept);
  EXPECT_EQ(kept.dataType, 0u);
  EXPECT_EQ(std::memcmp(&kept.u, before.data() + offsetof(QXFieldLimitStruct, u), sizeof kept.u), 0);
}

TEST_F(DefinitionUnits, AnAttachmentLimitIsBuiltWithoutItsFullTextOption) {
  QXFieldLimitStruct l;
  std::memset(&l, 0, sizeof l);
  l.dataType = 11;
  // 100 is the maximum size, and the third member is the full-text option, as the read-back below
  // shows.
  l.u.attachmentLimit = {100, 1, 3};
  jobject object = NewFieldLimitObject(&l);
  // The object is built with the option at 0, although the record holds 3.
  EXPECT_EQ(CallIntOn(object, "getFullTextOption"), 0);
  // Set in Java, the option is read.
  jclass c = g_env->GetObjectClass(object);
  // Set through setFullTextOption, the option does reach the record on the way back.
  g_env->CallVoidMethod(object, g_env->GetMethodID(c, "setFullTextOption", "(I)V"), 2);
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXFieldLimitStruct back;
  std::memset(&back, 0, sizeof back);
  GetFieldLimit(object, &back);
  EXPECT_EQ(back.u.attachmentLimit.fullTextOption, 2u);
  EXPECT_EQ(back.u.attachmentLimit.maximumSize, 100u);
}

// Mapping types 0 to 4 each get their own class and come back unchanged. 5 and the largest uint32
// fall back to the plain FieldMappingInfo class and come back as type 0.
TEST_F(DefinitionUnits, MappingsFollowTheirType) {
  struct Case {
    uint32_t type;
    const char *javaClass;
    uint32_t backType;
  } cases[] = {
      {0, "FieldMappingInfo", 0},  {1, "FieldMappingInfo", 1}, {2, "JoinMappingInfo", 2},
      {3, "ViewMappingInfo", 3},   {4, "VendorMappingInfo", 4}, {5, "FieldMappingInfo", 0},
      {4294967295u, "FieldMappingInfo", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    QXFieldMappingStruct m;
    std::memset(&m, 0, sizeof m);
    m.fieldType = c.type;
    // A join carries 4000000000 as its member field id, to test the width through
    // getFieldIDAsLong.
    if (c.type == 2) m.u.join = {1, 4000000000u};
    // The two types that hold an external name get one with non-ASCII bytes.
    if (c.type == 3 || c.type == 4) std::strcpy(m.u.externalFieldName, "COL_\xC3\xA9");
    jobject object = NewFieldMappingObject(&m);
    ASSERT_NE(object, nullptr);
    // GetObjectClass returns the Class object, and Get calls getSimpleName on it to name the Java
    // class that was built.
    jobject cls = g_env->GetObjectClass(object);
    jstring name = static_cast<jstring>(Get(cls, "getSimpleName", "()Ljava/lang/String;"));
    EXPECT_EQ(Text(name), c.javaClass);
    if (c.type == 2) {
      EXPECT_EQ(CallLongOn(object, "getFieldIDAsLong"), 4000000000LL);
    }
    QXFieldMappingStruct back;
    GetFieldMapping(object, &back);
    EXPECT_EQ(back.fieldType, c.backType);
    // Only mappings that keep their type are compared in full; those that fell back to 0 differ in
    // the tag.
    if (c.backType == c.type) {
      EXPECT_EQ(fixture::image(*qx::rec::dFieldMappingList.item, &back), fixture::image(*qx::rec::dFieldMappingList.item, &m));
    }
  }
  QXFieldMappingStruct regular;
  // `regular` is left unset, so the reader itself must write the tag. A null object gives a
  // regular mapping of type 1.
  GetFieldMapping(nullptr, &regular);
  EXPECT_EQ(regular.fieldType, 1u);
  EXPECT_EQ(NewFieldMappingObject(nullptr), nullptr);
}

// Built entirely from heap copies, so FreeQXDisplayInstanceList can release either the original or
// a record read back from Java.
QXDisplayInstanceList TwoInstances() {
  QXDisplayInstanceList d{};
  QXPropStruct common{};
  common.propertyTag = 20;
  common.value.dataType = 2;
  common.value.value.integerValue = 7;
  // The common properties belong to the list as a whole; here there is one integer property.
  d.commonProperties = {1, Items({common})};
  QXPropStruct label{};
  label.propertyTag = 4;
  label.value.dataType = 4;
  label.value.value.text = Dup("Label \xE6\x9D\xB1");
  QXDisplayInstanceStruct first{}, second{};
  first.vuiId = 536870912;
  first.properties = {1, Items({label})};
  second.vuiId = 4000000000u;  // no properties of its own
  d.count = 2;
  // Two instances; the second has an empty property list.
  d.items = Items({first, second});
  return d;
}

TEST_F(DefinitionUnits, DisplayInstancesRoundTrip) {
  QXDisplayInstanceList original = TwoInstances();
  // Converts to Java, reads back, then converts again.
  jobject object = NewDisplayInstanceListObject(&original);
  ASSERT_NE(object, nullptr);
  QXDisplayInstanceList back{};
  GetDisplayInstanceList(object, &back);
  EXPECT_EQ(fixture::image(qx::rec::dDisplayInstanceList, &back), fixture::image(qx::rec::dDisplayInstanceList, &original));
  jobject again = NewDisplayInstanceListObject(&back);
  // The object rebuilt from the read-back record must equal the first under Equal, so nothing is
  // lost in either direction.
  EXPECT_TRUE(Equal(object, again));
  // back and original own separate heap copies and are freed one by one.
  FreeQXDisplayInstanceList(&back, 0);
  FreeQXDisplayInstanceList(&original, 0);

  // No instances: a null instance array, and an empty list back.
  QXDisplayInstanceList empty{};
  // An empty list gives a list object whose instance array is null.
  jobject none = NewDisplayInstanceListObject(&empty);
  EXPECT_EQ(Get(none, "getDisplayInstances", "()[Lcom/mirovex/qxsys/api/DisplayInstanceInfo;"), nullptr);
  QXDisplayInstanceList emptyBack{};
  // Reading the null array gives count 0 and null items.
  GetDisplayInstanceList(none, &emptyBack);
  EXPECT_EQ(emptyBack.count, 0u);
  EXPECT_EQ(emptyBack.items, nullptr);
}

// Every part of a field read set on a Field, then the Field read as the
// create and set calls read it.
TEST_F(DefinitionUnits, FieldPartsAndDefinitionAgree) {
  // The constructor fixes the form and id; SetFieldParts fills the rest.
  jobject field = NewFieldObject("Form", 536870913);
  ASSERT_NE(field, nullptr);
  QXName name = "Summary", owner = "Demo", changed = "Admin";
  QXFieldMappingStruct mapping{};
  mapping.fieldType = 2;
  mapping.u.join = {1, 8};
  uint32_t dataType = 4, option = 2, mode = 1;
  QXValueStruct value{};
  value.dataType = 4;
  value.value.text = Dup("default");
  QXPermissionStruct grant{3, 2};
  QXPermissionList permissions{1, &grant};
  std::vector<QXFieldLimitStruct> limits = EveryLimit();
  QXDisplayInstanceList display = TwoInstances();
  char *help = Dup("help"), *diary = Dup("diary");
  QXTimestamp time = 1700000000;
  FieldParts parts;
  // FieldParts order: name, mapping, data type, field option, create mode, default value,
  // permissions, limit, display instances, help text, timestamp, owner, the name in `changed`,
  // diary. Help and diary go in as char **, the names as arrays.
  const void *given[FieldParts::kParts] = {name, &mapping, &dataType, &option, &mode, &value, &permissions,
                                           &limits[2], &display, &help, &time, owner, changed, &diary};
  std::copy(std::begin(given), std::end(given), parts.part);
  SetFieldParts(field, parts);

  FieldDefinition d;
  // GetFieldDefinition gathers what a create or set call takes from the object.
  GetFieldDefinition(field, d);
  EXPECT_STREQ(d.form, "Form");
  EXPECT_EQ(d.fieldId, 536870913u);
  EXPECT_EQ(d.dataType, 4u);
  EXPECT_EQ(d.fieldOption, 2u);
  EXPECT_EQ(d.createMode, 1u);
  EXPECT_EQ(d.mapping.fieldType, 2u);
  EXPECT_EQ(d.mapping.u.join.memberFieldId, 8u);
  EXPECT_EQ(fixture::image(qx::rec::dValueStruct, &d.defaultValue), fixture::image(qx::rec::dValueStruct, &value));
  // The character limit at index 2 of EveryLimit comes back whole.
  EXPECT_EQ(LimitImage(d.limit), LimitImage(limits[2]));
  EXPECT_EQ(fixture::image(qx::rec::dDisplayInstanceList, &d.display),
            fixture::image(qx::rec::dDisplayInstanceList, &display));
  // The ObjectBase parts.
  jobject gotName = Get(field, "getName", "()Lcom/mirovex/qxsys/api/NameID;");
  // Names are read into 255-byte buffers, whose size is passed to NameOf.
  char nameBack[255] = "";
  NameOf(gotName, nameBack, sizeof nameBack);
  EXPECT_STREQ(nameBack, "Summary");
  jstring gotDiary = static_cast<jstring>(Get(field, "getDiary", "()Ljava/lang/String;"));
  EXPECT_EQ(Text(gotDiary), "diary");
  jobjectArray gotPermissions = static_cast<jobjectArray>(Get(field, "getPermissions", "()[Lcom/mirovex/qxsys/api/PermissionInfo;"));
  EXPECT_EQ(g_env->GetArrayLength(gotPermissions), 1);
  char ownerBack[255] = "";
  // The owner is an AccessNameID, turned into text through JAccessNameID::toString.
  JAccessNameID::toString(Get(field, "getOwner", "()Lcom/mirovex/qxsys/api/AccessNameID;"), ownerBack, sizeof ownerBack);
  EXPECT_STREQ(ownerBack, "Demo");
  EXPECT_EQ(TimestampSeconds(Get(field, "getLastUpdateTime", "()Lcom/mirovex/qxsys/api/Timestamp;")), 1700000000);

  // What any workflow object gives to the create and set calls.
  ObjectBaseParts base;
  // GetObjectBaseParts reads only the parts that every workflow object shares.
  GetObjectBaseParts(field, base);
  EXPECT_STREQ(base.name, "Summary");
  EXPECT_STREQ(base.helpText, "help");
  EXPECT_STREQ(base.diary, "diary");
  EXPECT_STREQ(base.owner, "Demo");
  EXPECT_EQ(fixture::image(qx::rec::dPermissionList, &base.permissions), fixture::image(qx::rec::dPermissionList, &permissions));

  // Without a mapping the field is regular.
  jobject plain = NewFieldObject("Form", 2);
  // A field with only its form and id set.
  FieldDefinition regular;
  GetFieldDefinition(plain, regular);
  // With no mapping, fieldType reads as 1; with no limit, dataType reads as 0.
  EXPECT_EQ(regular.mapping.fieldType, 1u);
  EXPECT_EQ(regular.limit.dataType, 0u);

  // Everything the test built is freed here, after the Java side has been read.
  FreeQXValueStruct(&value, 0);
  for (QXFieldLimitStruct &l : limits) FreeQXFieldLimitStruct(&l, 0);
  FreeQXDisplayInstanceList(&display, 0);
  QXHeapFree(help);
  QXHeapFree(diary);
}

// Element 0 gets a name, data type and limit; element 1 stays null; element 2 has only its id.
TEST_F(DefinitionUnits, QualifierFieldsComeFromFields) {
  std::vector<QXFieldLimitStruct> limits = EveryLimit();
  jobjectArray fields = g_env->NewObjectArray(3, cache::Field.ref, nullptr);
  jobject a = NewFieldObject("Form", 7);
  QXName name = "Status";
  uint32_t type = 6;
  FieldParts parts;
  // Indexes 0, 2 and 7 are the name, data type and limit in FieldParts order.
  parts.part[0] = name;
  parts.part[2] = &type;
  // limits[4] is the regular enumeration, which matches data type 6.
  parts.part[7] = &limits[4];
  SetFieldParts(a, parts);
  g_env->SetObjectArrayElement(fields, 0, a);
  ASSERT_FALSE(g_env->ExceptionCheck());
  // Element 1 stays null.
  g_env->SetObjectArrayElement(fields, 2, NewFieldObject("Form", 8));
  ASSERT_FALSE(g_env->ExceptionCheck());
  QualifierFieldList list{};
  GetQualifierFields(fields, list);
  // The null element still takes a slot, so the count follows the array length.
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(list.records[0].fieldId, 7u);
  EXPECT_STREQ(list.records[0].name, "Status");
  EXPECT_EQ(list.records[0].dataType, 6u);
  EXPECT_EQ(LimitImage(list.records[0].limits), LimitImage(limits[4]));
  // The null element's record reads as field id 0.
  EXPECT_EQ(list.records[1].fieldId, 0u);
  EXPECT_EQ(list.records[2].fieldId, 8u);
  FreeQualifierFields(list);
  // The list freed above is reused; a null array leaves it at count 0.
  GetQualifierFields(nullptr, list);
  EXPECT_EQ(list.count, 0u);
  for (QXFieldLimitStruct &l : limits) FreeQXFieldLimitStruct(&l, 0);
}

// The 5000 fields of a large form convert in a VM of 64 MB, the last one
// as whole as the first.
TEST_F(DefinitionUnits, FiveThousandFieldsConvert) {
  constexpr int kFields = 5000;
  std::vector<QXFieldLimitStruct> limits = EveryLimit();
  jobjectArray fields = g_env->NewObjectArray(kFields, cache::Field.ref, nullptr);
  ASSERT_NE(fields, nullptr);
  for (int i = 0; i < kFields; ++i) {
    // Ids run from 1 to 5000.
    jobject field = NewFieldObject("Form", static_cast<QXInternalId>(i + 1));
    uint32_t type = 4;
    FieldParts parts;
    parts.part[2] = &type;
    // All 5000 fields share the single character limit at limits[2].
    parts.part[7] = &limits[2];
    SetFieldParts(field, parts);
    g_env->SetObjectArrayElement(fields, i, field);
    // Each pass deletes its local reference; otherwise 5000 of them would pile up until the native
    // frame returns.
    g_env->DeleteLocalRef(field);
  }
  ASSERT_FALSE(g_env->ExceptionCheck());
  QualifierFieldList list{};
  GetQualifierFields(fields, list);
  ASSERT_EQ(list.count, static_cast<uint32_t>(kFields));
  // The last record's id is 5000, because ids start at 1.
  EXPECT_EQ(list.records[kFields - 1].fieldId, static_cast<uint32_t>(kFields));
  EXPECT_EQ(LimitImage(list.records[kFields - 1].limits), LimitImage(limits[2]));
  FreeQualifierFields(list);
  for (QXFieldLimitStruct &l : limits) FreeQXFieldLimitStruct(&l, 0);
}

TEST_F(DefinitionUnits, KeysAndListCriteria) {
  jclass keyClass = cache::FieldKey.ref;
  jobject form = NewNameID("Form");
  // The key's id goes in as a jlong of 4000000000, which must reach QXInternalId unchanged.
  jobject key = g_env->NewObject(keyClass, g_env->GetMethodID(keyClass, "<init>", "(Lcom/mirovex/qxsys/api/NameID;J)V"),
                                 form, static_cast<jlong>(4000000000LL));
  ASSERT_FALSE(g_env->ExceptionCheck());
  // keyForm starts as "x" and id as 1, so the checks show the reader wrote both.
  QXName keyForm = "x";
  QXInternalId id = 1;
  GetFieldKey(key, keyForm, &id);
  EXPECT_STREQ(keyForm, "Form");
  EXPECT_EQ(id, 4000000000u);
  // A null key clears the form name.
  GetFieldKey(nullptr, keyForm, &id);
  EXPECT_STREQ(keyForm, "");

  jclass criteriaClass = cache::FieldListCriteria.ref;
  jobjectArray ids = g_env->NewObjectArray(2, cache::FieldID.ref, nullptr);
  // Each FieldID is built through its cached constructor from a jlong id.
  g_env->SetObjectArrayElement(ids, 0, Construct(cache::FieldID, row::FieldID::init_2, static_cast<jlong>(3)));
  g_env->SetObjectArrayElement(ids, 1, Construct(cache::FieldID, row::FieldID::init_2, static_cast<jlong>(9)));
  ASSERT_FALSE(g_env->ExceptionCheck());
  // Constructor arguments: form, the id array, a field type of 7 and a changed-since time.
  jobject criteria = g_env->NewObject(
      criteriaClass,
      g_env->GetMethodID(criteriaClass, "<init>", "(Lcom/mirovex/qxsys/api/NameID;[Lcom/mirovex/qxsys/api/FieldID;JJ)V"),
      form, ids, static_cast<jlong>(7), static_cast<jlong>(1700000000));
  ASSERT_FALSE(g_env->ExceptionCheck());
  FieldListRequest request;
  GetFieldListCriteria(criteria, request);
  EXPECT_STREQ(request.form, "Form");
  EXPECT_EQ(request.fieldType, 7u);
  EXPECT_EQ(request.changedSince, 1700000000);
  ASSERT_EQ(request.ids.count, 2u);
  EXPECT_EQ(request.ids.items[1], 9u);
  FieldListRequest none;
  // A null criteria object leaves an empty form and no ids.
  GetFieldListCriteria(nullptr, none);
  EXPECT_STREQ(none.form, "");
  EXPECT_EQ(none.ids.count, 0u);
}

// ---- character menus ---------------------------------------------------------------------

std::string MenuImage(const QXCharMenuStruct &m) { return fixture::image(qx::rec::dCharMenuStruct, &m); }

// A query menu with two of its five label slots set; the others stay 0 from the memset.
QXCharMenuStruct QueryMenu() {
  QXCharMenuStruct m;
  std::memset(&m, 0, sizeof m);
  m.menuType = 2;
  QXCharMenuQueryStruct &q = m.u.queryMenu;
  std::strcpy(q.schema, "Orders");
  std::strcpy(q.server, "alpha");
  q.qualifier.operation = 5;
  q.qualifier.u.fieldId = 536870913;
  q.labelField[0] = 8;
  q.labelField[1] = 4000000000u;  // two labels: three empty slots
  q.valueField = 1;
  q.sortOnLabel = 1;
  std::strcpy(q.sampleSchema, "Sample");
  std::strcpy(q.sampleServer, "beta");
  return m;
}

// A list menu whose items are a value and a child menu.
QXCharMenuStruct ListMenu(QXCharMenuStruct child) {
  // The child is copied into a heap QXCharMenuStruct, so its own heap parts are reached through
  // this list menu from then on.
  QXCharMenuStruct m;
  std::memset(&m, 0, sizeof m);
  m.menuType = 1;
  QXCharMenuItemStruct value{}, sub{};
  // The value item's label has non-ASCII bytes; the value itself is a heap text.
  std::strcpy(value.label, "Fin\xC3\xA9");
  value.itemType = 1;
  value.u.value = Dup("done");
  std::strcpy(sub.label, "More");
  sub.itemType = 2;
  sub.u.subMenu = static_cast<QXCharMenuStruct *>(QXHeapCalloc(1, sizeof(QXCharMenuStruct)));
  *sub.u.subMenu = child;
  // {count, items}: the value item, then the submenu item.
  m.u.listMenu = {2, Items({value, sub})};
  return m;
}

std::vector<QXCharMenuStruct> EveryMenu() {
  // A query menu, a list menu with a query child, a file menu, an SQL menu, and two
  // data-dictionary menus of struct types 1 and 2.
  std::vector<QXCharMenuStruct> out{QueryMenu(), ListMenu(QueryMenu())};
  QXCharMenuStruct m;
  std::memset(&m, 0, sizeof m);
  m.menuType = 3;
  m.u.fileMenu = {2, Dup("/tmp/menu.txt")};
  out.push_back(m);
  std::memset(&m, 0, sizeof m);
  m.menuType = 4;
  std::strcpy(m.u.sqlMenu.server, "db");
  m.u.sqlMenu.sqlCommand = Dup("SELECT a, b FROM t");
  m.u.sqlMenu.labelIndex[0] = 1;
  // A label index of -2 checks that its sign survives.
  m.u.sqlMenu.labelIndex[4] = -2;
  m.u.sqlMenu.valueIndex = 2;
  out.push_back(m);
  std::memset(&m, 0, sizeof m);
  m.menuType = 6;
  std::strcpy(m.u.dataDictionaryMenu.server, "alpha");
  m.u.dataDictionaryMenu.nameType = 1;
  m.u.dataDictionaryMenu.valueFormat = 3;
  m.u.dataDictionaryMenu.structType = 1;
  // Struct type 1 fills the form arm of the inner union; type 2, below, fills the field arm.
  m.u.dataDictionaryMenu.u.formMenu = {2, 1};
  out.push_back(m);
  std::memset(&m, 0, sizeof m);
  m.menuType = 6;
  m.u.dataDictionaryMenu.nameType = 2;
  m.u.dataDictionaryMenu.structType = 2;
  m.u.dataDictionaryMenu.u.fieldMenu.fieldType = 4;
  std::strcpy(m.u.dataDictionaryMenu.u.fieldMenu.schema, "Orders");
  out.push_back(m);
  return out;
}

TEST_F(DefinitionUnits, EveryMenuKindRoundTrips) {
  // ExpectRoundTrip clears each menu. The lambda adds a check that GetCharMenu reports success.
  for (QXCharMenuStruct &original : EveryMenu()) {
    SCOPED_TRACE(original.menuType);
    jint type = static_cast<jint>(original.menuType);
    jobject object = ExpectRoundTrip(qx::rec::dCharMenuStruct, original, NewCharMenuObject,
                                     [](jobject o, QXCharMenuStruct *m) { EXPECT_TRUE(GetCharMenu(o, m)); });
    // The menu type Java reports must be the record's.
    EXPECT_EQ(CallIntOn(object, "getMenuType"), type);
  }
}

TEST_F(DefinitionUnits, MenuShapesInJava) {
  // A query menu's labels are always five FieldIDs; a child menu keeps its kind.
  QXCharMenuStruct list = ListMenu(QueryMenu());
  // The list object built from ListMenu(QueryMenu()).
  jobject object = NewCharMenuObject(&list);
  jobjectArray items = static_cast<jobjectArray>(Get(object, "getItems", "()[Lcom/mirovex/qxsys/api/CharMenuItemInfo;"));
  ASSERT_EQ(g_env->GetArrayLength(items), 2);
  // Item 1 is the submenu. Its contents must be a CharMenuQueryInfo, the child's own kind.
  jobject child = Get(g_env->GetObjectArrayElement(items, 1), "getContents", "()Ljava/lang/Object;");
  ASSERT_TRUE(g_env->IsInstanceOf(child, cache::CharMenuQueryInfo.ref));
  jobjectArray labels = static_cast<jobjectArray>(Get(child, "getLabelField", "()[Lcom/mirovex/qxsys/api/FieldID;"));
  // There are five label FieldIDs, although only two were set.
  ASSERT_EQ(g_env->GetArrayLength(labels), 5);
  EXPECT_EQ(InternalIdOf(g_env->GetObjectArrayElement(labels, 1)), 4000000000u);
  // Slot 4 was never set and reads as id 0.
  EXPECT_EQ(InternalIdOf(g_env->GetObjectArrayElement(labels, 4)), 0u);
  FreeQXCharMenuStruct(&list, 0);

  // Seven labels from Java: the first five reach the record.
  jobjectArray seven = g_env->NewObjectArray(7, cache::FieldID.ref, nullptr);
  // Seven FieldIDs with ids 10 to 16, which replace the child's label array.
  for (int i = 0; i < 7; ++i)
    g_env->SetObjectArrayElement(seven, i, Construct(cache::FieldID, row::FieldID::init_2, static_cast<jlong>(i + 10)));
  ASSERT_FALSE(g_env->ExceptionCheck());
  g_env->SetObjectField(child, Fid(cache::CharMenuQueryInfo, row::CharMenuQueryInfo::m_labelField), seven);
  QXCharMenuStruct query;
  std::memset(&query, 0, sizeof query);
  // Only slots 0 to 4 fill, so 10 and 14 are the first and last kept, and 15 and 16 are dropped.
  ASSERT_TRUE(GetCharMenu(child, &query));
  EXPECT_EQ(query.u.queryMenu.labelField[0], 10u);
  EXPECT_EQ(query.u.queryMenu.labelField[4], 14u);
  FreeQXCharMenuStruct(&query, 0);
}

TEST_F(DefinitionUnits, MenusWithoutAnObject) {
  QXCharMenuStruct m;
  // Types 0, 5, 7 and the largest uint32 give no object; type 5 comes only from Java, as the next
  // test shows.
  for (uint32_t type : {0u, 5u, 7u, 4294967295u}) {
    std::memset(&m, 0, sizeof m);
    m.menuType = type;
    EXPECT_EQ(NewCharMenuObject(&m), nullptr) << type;
  }
  std::memset(&m, 0, sizeof m);
  m.menuType = 6;
  // A data-dictionary menu of struct type 3 gives no object either.
  m.u.dataDictionaryMenu.structType = 3;
  EXPECT_EQ(NewCharMenuObject(&m), nullptr);
  EXPECT_EQ(NewCharMenuObject(nullptr), nullptr);
}

TEST_F(DefinitionUnits, AServerSideMenuFromJavaOwnsItsServer) {
  jclass c = cache::CharMenuSSInfo.ref;
  // The keyword array holds one EntryItem, taken from the array NewEntryItems builds from a
  // one-item C list.
  jobjectArray keywords = g_env->NewObjectArray(1, cache::EntryItem.ref, nullptr);
  QXFieldValueStruct item{};
  item.fieldId = 7;
  item.value.dataType = 2;
  item.value.value.integerValue = 42;
  QXFieldValueList one{1, &item};
  jobjectArray built = NewEntryItems(&one);
  g_env->SetObjectArrayElement(keywords, 0, g_env->GetObjectArrayElement(built, 0));
  // Constructor arguments: server, menu name, keywords and a null parameter array.
  jobject menu = g_env->NewObject(
      c,
      g_env->GetMethodID(c, "<init>",
                         "(Lcom/mirovex/qxsys/api/ServerNameID;Lcom/mirovex/qxsys/api/NameID;[Lcom/mirovex/qxsys/api/"
                         "EntryItem;[Lcom/mirovex/qxsys/api/EntryItem;)V"),
      NewServerNameID("srv"), NewNameID("Menu"), keywords, nullptr);
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXCharMenuStruct m;
  std::memset(&m, 0, sizeof m);
  ASSERT_TRUE(GetCharMenu(menu, &m));
  EXPECT_EQ(m.menuType, 5u);
  // The server name is a pointer held by the record, so it must be non-null after the read.
  ASSERT_NE(m.u.serverSideMenu.serverName, nullptr);
  EXPECT_STREQ(m.u.serverSideMenu.serverName, "srv");
  EXPECT_STREQ(m.u.serverSideMenu.menuName, "Menu");
  ASSERT_EQ(m.u.serverSideMenu.keywordList.count, 1u);
  EXPECT_EQ(m.u.serverSideMenu.keywordList.items[0].value.value.integerValue, 42);
  // The null parameter array reads as count 0.
  EXPECT_EQ(m.u.serverSideMenu.parameterList.count, 0u);
  FreeQXCharMenuStruct(&m, 0);
}

// A chain of list menus `levels` deep, each holding the next as its one item.
QXCharMenuStruct Chain(int levels) {
  // The bottom is a file menu. Each pass wraps the menu so far in a list menu that holds it as its
  // one submenu item. So Chain(1) is a lone file menu, and Chain(3) has two list levels above it.
  QXCharMenuStruct bottom;
  std::memset(&bottom, 0, sizeof bottom);
  bottom.menuType = 3;
  bottom.u.fileMenu = {1, Dup("end")};
  for (int i = 1; i < levels; ++i) {
    QXCharMenuStruct up;
    std::memset(&up, 0, sizeof up);
    up.menuType = 1;
    QXCharMenuItemStruct item{};
    item.itemType = 2;
    item.u.subMenu = static_cast<QXCharMenuStruct *>(QXHeapCalloc(1, sizeof(QXCharMenuStruct)));
    *item.u.subMenu = bottom;
    up.u.listMenu = {1, Items({item})};
    bottom = up;
  }
  return bottom;
}

TEST_F(DefinitionUnits, MenuNestingIsBounded) {
  // kMaxCharMenuDepth levels convert and read back whole; one level more gives no object.
  QXCharMenuStruct deepest = Chain(kMaxCharMenuDepth), tooDeep = Chain(kMaxCharMenuDepth + 1);
  jobject object = NewCharMenuObject(&deepest);
  ASSERT_NE(object, nullptr);
  QXCharMenuStruct back;
  std::memset(&back, 0, sizeof back);
  EXPECT_TRUE(GetCharMenu(object, &back));
  EXPECT_EQ(MenuImage(back), MenuImage(deepest));
  EXPECT_EQ(NewCharMenuObject(&tooDeep), nullptr);
  FreeQXCharMenuStruct(&back, 0);
  // All three are freed; tooDeep was never converted.
  FreeQXCharMenuStruct(&deepest, 0);
  FreeQXCharMenuStruct(&tooDeep, 0);

  // 100000 levels built in Java: refused, the record left empty, and the VM
  // goes on.
  jclass listClass = cache::CharMenuListInfo.ref, itemClass = cache::CharMenuItemInfo.ref;
  jmethodID newList = g_env->GetMethodID(listClass, "<init>", "([Lcom/mirovex/qxsys/api/CharMenuItemInfo;)V");
  jmethodID newItem =
      g_env->GetMethodID(itemClass, "<init>", "(Lcom/mirovex/qxsys/api/NameID;Lcom/mirovex/qxsys/api/CharMenuInfo;)V");
  // The chain starts as a list with no items. Each pass wraps it in a new item and a new list.
  jobject chain = g_env->NewObject(listClass, newList, nullptr);
  // The loop stops early if a constructor returns null.
  for (int i = 0; i < 100000 && chain != nullptr; ++i) {
    jobject item = g_env->NewObject(itemClass, newItem, nullptr, chain);
    jobjectArray items = g_env->NewObjectArray(1, itemClass, item);
    jobject up = g_env->NewObject(listClass, newList, items);
    // The old local references are deleted on every pass, so 100000 passes leave only `chain`.
    g_env->DeleteLocalRef(chain);
    g_env->DeleteLocalRef(item);
    g_env->DeleteLocalRef(items);
    chain = up;
  }
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXCharMenuStruct refused;
  std::memset(&refused, 0, sizeof refused);
  // GetCharMenu returns false and leaves the record's type at 0 and its list items null.
  EXPECT_FALSE(GetCharMenu(chain, &refused));
  EXPECT_EQ(refused.menuType, 0u);
  EXPECT_EQ(refused.u.listMenu.items, nullptr);
}

// ---- form types, indexes and administration records ------------------------------------------

TEST_F(DefinitionUnits, FormTypesRoundTripByType) {
  std::vector<QXCompoundSchema> schemas;
  QXCompoundSchema s;
  // Types 0, 1 and 4 have no union part to set.
  for (uint32_t type : {0u, 1u, 4u}) {
    std::memset(&s, 0, sizeof s);
    s.schemaType = type;
    schemas.push_back(s);
  }
  std::memset(&s, 0, sizeof s);
  s.schemaType = 2;
  // Two join members, the second with non-ASCII bytes, and a qualifier on field 536870913.
  std::strcpy(s.u.join.joinMemberA, "A");
  std::strcpy(s.u.join.joinMemberB, "B \xC3\xA9");
  s.u.join.joinQualifier.operation = 5;
  s.u.join.joinQualifier.u.fieldId = 536870913;
  s.u.join.option = 1;
  schemas.push_back(s);
  std::memset(&s, 0, sizeof s);
  s.schemaType = 3;
  std::memset(s.u.view.tableName, 'T', sizeof s.u.view.tableName - 1);  // 2047 bytes, the most it holds
  std::strcpy(s.u.view.keyFieldName, "ID");
  schemas.push_back(s);
  std::memset(&s, 0, sizeof s);
  s.schemaType = 5;
  std::strcpy(s.u.vendor.vendorName, "Vendor");
  std::strcpy(s.u.vendor.tableName, "dbo.t");
  schemas.push_back(s);
  // ExpectRoundTrip clears each schema.
  for (QXCompoundSchema &original : schemas) {
    SCOPED_TRACE(original.schemaType);
    jint type = static_cast<jint>(original.schemaType);
    jobject object = ExpectRoundTrip(qx::rec::dCompoundSchema, original, NewCompoundSchemaObject,
                                     GetCompoundSchema);
    // The type getType reports must be the record's.
    EXPECT_EQ(CallIntOn(object, "getType"), type);
  }
  // Unknown types: kept in Java, none from Java.
  std::memset(&s, 0, sizeof s);
  s.schemaType = 7;
  // Type 7 still gets an object, and it keeps 7.
  jobject seven = NewCompoundSchemaObject(&s);
  EXPECT_EQ(CallIntOn(seven, "getType"), 7);
  // schemaType is set to 1 first, so reading 0 afterwards shows the reader wrote the unknown type
  // as 0.
  s.schemaType = 1;
  GetCompoundSchema(seven, &s);
  EXPECT_EQ(s.schemaType, 0u);
}

TEST_F(DefinitionUnits, IndexesKeepAtMostSixteenIds) {
  // A zeroed index with three ids, the middle one 4000000000.
  QXIndexStruct index{};
  index.fieldCount = 3;
  index.fieldIds[0] = 1;
  index.fieldIds[1] = 4000000000u;
  index.fieldIds[2] = 7;
  index.unique = 1;
  std::strcpy(index.indexName, "ByCustomer");
  jobject object = NewIndexObject(&index);
  ASSERT_NE(object, nullptr);
  // The Java id array has length fieldCount, 3, not the size of the C array.
  jobjectArray ids = static_cast<jobjectArray>(g_env->GetObjectField(object, Fid(cache::IndexInfo, row::IndexInfo::m_fieldIds)));
  EXPECT_EQ(g_env->GetArrayLength(ids), 3);
  QXIndexStruct back{};
  GetIndex(object, &back);
  EXPECT_EQ(fixture::image(*qx::rec::dIndexList.item, &back), fixture::image(*qx::rec::dIndexList.item, &index));

  // Twenty ids and a name of 300 bytes from Java: 16 ids and 254 bytes.
  jlongArray twenty = g_env->NewLongArray(20);
  // Twenty ids, 100 to 119.
  for (jsize i = 0; i < 20; ++i) {
    jlong id = i + 100;
    g_env->SetLongArrayRegion(twenty, i, 1, &id);
  }
  jstring longName = g_env->NewStringUTF(Repeat("n", 300).c_str());
  jobject wide = g_env->NewObject(cache::IndexInfo.ref, Mid(cache::IndexInfo, row::IndexInfo::init), twenty, JNI_FALSE, longName);
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXIndexStruct cut{};
  GetIndex(wide, &cut);
  // Only the first 16 ids are kept, ending at 100 + 15 = 115. The 300-byte name is cut to 254
  // bytes.
  EXPECT_EQ(cut.fieldCount, 16u);
  EXPECT_EQ(cut.fieldIds[15], 115u);
  EXPECT_EQ(std::strlen(cut.indexName), 254u);

  // Lists: empty gives null; an array gives its items.
  QXIndexList none{0, nullptr};
  // An empty list gives null rather than an empty array.
  EXPECT_EQ(NewIndexObjects(&none), nullptr);
  // The array holds copies of both records, and the list read back must match them in order.
  QXIndexStruct two[2] = {index, cut};
  QXIndexList list{2, two};
  QXIndexList listBack{0, nullptr};
  GetIndexList(NewIndexObjects(&list), &listBack);
  EXPECT_EQ(fixture::image(qx::rec::dIndexList, &listBack), fixture::image(qx::rec::dIndexList, &list));
  // Only listBack holds heap parts made by the read, so only it needs freeing here.
  FreeQXIndexList(&listBack, 0);
}

TEST_F(DefinitionUnits, ArchivesFollowTheirDestinationBits) {
  struct Case {
    uint32_t type;
    const char *destination;
  } cases[] = {{1, "Archive Form"}, {4, "/var/archive"}, {8, "/srv/a"}, {1 | 4, "Both"}, {2, nullptr}};
  // The destination follows bit 1 of archiveType: a form name when the bit is set, otherwise a
  // heap path. Type 2 has no destination, and Java reports null for it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    QXArchiveInfoStruct a{};
    a.enable = 1;
    a.archiveType = c.type;
    // With 1 | 4 the form name is filled, since bit 1 is tested first.
    if (c.type & 1)
      std::strcpy(a.archiveDest.formName, c.destination);
    else if (c.destination != nullptr)
      a.archiveDest.dirPath = Dup(c.destination);
    a.archiveTmInfo = {1, 2, 0x800001, 30};
    a.query.operation = 5;
    a.query.u.fieldId = 9;
    std::strcpy(a.archiveFrom, "Orders");
    // ExpectRoundTrip clears a, so the path is released there.
    jobject object = ExpectRoundTrip(qx::rec::dArchiveInfoStruct, a, NewArchiveInfo, GetArchiveInfo);
    jstring destination = static_cast<jstring>(Get(object, "getArchiveDest", "()Ljava/lang/String;"));
    // A null destination is expected as "<null>".
    EXPECT_EQ(Text(destination), c.destination != nullptr ? c.destination : "<null>");
  }
}

TEST_F(DefinitionUnits, AuditsGroupsAlertsAndCandidates) {
  QXAuditInfoStruct audit{};
  audit.enable = 1;
  // 4000000000 as the audit type checks the width.
  audit.auditType = 4000000000u;
  std::strcpy(audit.formName, "Audit Log");
  audit.query.operation = 5;
  audit.query.u.fieldId = 3;
  ExpectRoundTrip(qx::rec::dAuditInfoStruct, audit, NewAuditInfo, GetAuditInfo);

  QXName names[2] = {"Admin", "Sub\xC3\xA9"};
  QXGroupInfoStruct group{};
  group.groupId = 4000000000u;
  group.groupType = 2;
  // groupName is {count, items} over the two local names.
  group.groupName = {2, names};
  group.groupClass = 7;
  QXGroupInfoList groups{1, &group};
  jobjectArray groupArray = NewGroupInfos(&groups);
  ASSERT_EQ(g_env->GetArrayLength(groupArray), 1);
  jobject g = g_env->GetObjectArrayElement(groupArray, 0);
  jclass gc = cache::GroupInfo.ref;
  // These fields are read straight from the Java object by name and signature.
  EXPECT_EQ(g_env->GetLongField(g, g_env->GetFieldID(gc, "m_groupId", "J")), 4000000000LL);
  EXPECT_EQ(g_env->GetIntField(g, g_env->GetFieldID(gc, "m_groupClass", "I")), 7);
  jobjectArray groupNames = static_cast<jobjectArray>(
      g_env->GetObjectField(g, g_env->GetFieldID(gc, "m_groupNames", "[Lcom/mirovex/qxsys/api/AccessNameID;")));
  ASSERT_EQ(g_env->GetArrayLength(groupNames), 2);
  char name[255] = "";
  // Name 1 keeps its non-ASCII bytes.
  JAccessNameID::toString(g_env->GetObjectArrayElement(groupNames, 1), name, sizeof name);
  EXPECT_STREQ(name, names[1]);
  QXGroupInfoList noGroups{0, nullptr};
  // An empty group list gives null.
  EXPECT_EQ(NewGroupInfos(&noGroups), nullptr);

  // An alert: absent texts become "", an absent time null.
  AlertMessageParts alert;
  // Only the priority and texts 0 and 4 are set; the time stays absent.
  uint32_t priority = 5;
  alert.priority = &priority;
  alert.texts[0] = "Disk full";
  alert.texts[4] = "Orders";
  jobject message = NewAlertMessageInfo(alert);
  ASSERT_NE(message, nullptr);
  // With no time, the Timestamp is null.
  EXPECT_EQ(Get(message, "getTimestamp", "()Lcom/mirovex/qxsys/api/Timestamp;"), nullptr);
  EXPECT_EQ(CallIntOn(message, "getPriority"), 5);
  EXPECT_EQ(Text(static_cast<jstring>(Get(message, "getAlertText", "()Ljava/lang/String;"))), "Disk full");
  // The server address was never set and arrives as "".
  EXPECT_EQ(Text(static_cast<jstring>(Get(message, "getServerAddr", "()Ljava/lang/String;"))), "");
  EXPECT_EQ(Text(static_cast<jstring>(Get(message, "getFormName", "()Ljava/lang/String;"))), "Orders");

  // Candidates: one per mapping, its limit beside it; a missing list gives null.
  std::vector<QXFieldLimitStruct> limits = EveryLimit();
  // Mapping 0 has an external name; mapping 1 is regular, with none.
  QXFieldMappingStruct mappings[2] = {};
  mappings[0].fieldType = 4;
  std::strcpy(mappings[0].u.externalFieldName, "COL");
  mappings[1].fieldType = 1;
  QXFieldMappingList mappingList{2, mappings};
  // The limit list takes the first two records of EveryLimit, integer then real, so candidate 1's
  // limit reports data type 3.
  QXFieldLimitList limitList{2, limits.data()};
  uint32_t types[2] = {2, 3};
  QXUnsignedIntList typeList{2, types};
  // One candidate is made per mapping, with the limit at the same index beside it.
  jobjectArray candidates = NewExtFieldCandidates(&mappingList, &limitList, &typeList);
  ASSERT_EQ(g_env->GetArrayLength(candidates), 2);
  jobject first = g_env->GetObjectArrayElement(candidates, 0);
  QXFieldMappingStruct mappingBack;
  GetFieldMapping(Get(first, "getFieldMappingInfo", "()Lcom/mirovex/qxsys/api/FieldMappingInfo;"), &mappingBack);
  EXPECT_EQ(mappingBack.fieldType, 4u);
  EXPECT_STREQ(mappingBack.u.externalFieldName, "COL");
  EXPECT_EQ(CallIntOn(Get(g_env->GetObjectArrayElement(candidates, 1), "getFieldLimitInfo",
                          "()Lcom/mirovex/qxsys/api/FieldLimitInfo;"),
                      "getDataType"),
            3);
  // Without a limit list there is no array at all.
  EXPECT_EQ(NewExtFieldCandidates(&mappingList, nullptr, &typeList), nullptr);
  for (QXFieldLimitStruct &l : limits) FreeQXFieldLimitStruct(&l, 0);
}

// ---- list criteria, workflow links and locks, support files -----------------------------------

jobjectArray NameArray(jclass elementClass, std::initializer_list<const char *> names) {
  // NewNameID makes each element; the single exception check after the loop covers every set.
  jobjectArray a = g_env->NewObjectArray(static_cast<jsize>(names.size()), elementClass, nullptr);
  jsize i = 0;
  for (const char *n : names) g_env->SetObjectArrayElement(a, i++, NewNameID(n));
  EXPECT_FALSE(g_env->ExceptionCheck());
  return a;
}

TEST_F(DefinitionUnits, ListCriteriaFillTheirOwnParts) {
  // Workflow objects: names, form and the base's changed-since.
  jobject workflow = NewPlain(cache::WorkflowObjectListCriteria);
  // The criteria object is made without a constructor, and only its fields are set.
  g_env->SetObjectField(workflow, Fid(cache::WorkflowObjectListCriteria, row::WorkflowObjectListCriteria::m_workflowNames),
                        NameArray(cache::NameID.ref, {"A", "B"}));
  g_env->SetObjectField(workflow, Fid(cache::WorkflowObjectListCriteria, row::WorkflowObjectListCriteria::m_schema),
                        NewNameID("Orders"));
  // changedSince is a field of ListCriteriaBase, so it is set on the subclass object through the
  // base class's cached field id.
  g_env->SetObjectField(workflow, Fid(cache::ListCriteriaBase, row::ListCriteriaBase::m_changedSince),
                        JTimestamp::NewObject(1600000000));
  ListRequest w;
  GetListCriteria(workflow, w);
  ASSERT_EQ(w.names.count, 2u);
  EXPECT_STREQ(w.names.items[1], "B");
  EXPECT_STREQ(w.form, "Orders");
  EXPECT_EQ(w.changedSince, 1600000000);

  // View lists: form and time.
  jclass vc = cache::ViewListCriteria.ref;
  // The constructor sets the form and a time of 99.
  jobject views = g_env->NewObject(vc, g_env->GetMethodID(vc, "<init>", "(Lcom/mirovex/qxsys/api/NameID;J)V"),
                                   NewNameID("Orders"), static_cast<jlong>(99));
  ASSERT_FALSE(g_env->ExceptionCheck());
  ListRequest v;
  GetListCriteria(views, v);
  EXPECT_STREQ(v.form, "Orders");
  EXPECT_EQ(v.changedSince, 99);

  // Menu lists: form keys, and active-link keys of a class that is no name
  // stay empty rather than being read as names.
  jobject menus = NewPlain(cache::MenuListCriteria);
  // A SchemaKey built from a char array of "Orders".
  jclass schemaKey = cache::SchemaKey.ref;
  jobjectArray keys = g_env->NewObjectArray(1, schemaKey, nullptr);
  g_env->SetObjectArrayElement(keys, 0, g_env->NewObject(schemaKey, Mid(cache::SchemaKey, row::SchemaKey::init),
                                                           CharToJCharArray("Orders")));
  ASSERT_FALSE(g_env->ExceptionCheck());
  g_env->SetObjectField(menus, Fid(cache::MenuListCriteria, row::MenuListCriteria::m_schemaKeys), keys);
  ListRequest m;
  GetListCriteria(menus, m);
  ASSERT_EQ(m.names.count, 1u);
  EXPECT_STREQ(m.names.items[0], "Orders");
  // No active-link keys were set, so that list stays empty.
  EXPECT_EQ(m.activeLinks.count, 0u);

  // Support-file lists: owner, type and field id from the fields.
  jobject files = NewPlain(cache::SupportFileListCriteria);
  // A jlong of 4000000000 comes back as the unsigned file type.
  g_env->SetLongField(files, Fid(cache::SupportFileListCriteria, row::SupportFileListCriteria::m_fileType), 4000000000LL);
  // The name field fills the request's form.
  g_env->SetObjectField(files, Fid(cache::SupportFileListCriteria, row::SupportFileListCriteria::m_name), NewNameID("AL"));
  g_env->SetObjectField(files, Fid(cache::SupportFileListCriteria, row::SupportFileListCriteria::m_fieldId), NewInternalID(8));
  ListRequest f;
  GetListCriteria(files, f);
  EXPECT_EQ(f.fileType, 4000000000u);
  EXPECT_STREQ(f.form, "AL");
  EXPECT_EQ(f.fieldId, 8u);

  ListRequest none;
  // A null criteria object leaves an empty form and no names.
  GetListCriteria(nullptr, none);
  EXPECT_STREQ(none.form, "");
  EXPECT_EQ(none.names.count, 0u);
}

TEST_F(DefinitionUnits, AliasesLinksLocksAndKeys) {
  QXName forms[2] = {"Orders", "Items"}, aliases[2] = {"Bestellungen", "Posten"};
  QXNameList formList{2, forms}, aliasList{2, aliases};
  // Forms and aliases pair up by index; without the alias list there is no array.
  jobjectArray infos = NewSchemaAliasInfos(&formList, &aliasList);
  ASSERT_EQ(g_env->GetArrayLength(infos), 2);
  EXPECT_EQ(Text(static_cast<jstring>(Get(g_env->GetObjectArrayElement(infos, 1), "getAlias", "()Ljava/lang/String;"))),
            "Posten");
  EXPECT_EQ(NewSchemaAliasInfos(&formList, nullptr), nullptr);

  // Built on the QX heap, like every record part that ExpectRoundTrip later clears.
  QXNameList *linked = static_cast<QXNameList *>(QXHeapCalloc(1, sizeof(QXNameList)));
  linked->count = 2;
  linked->items = static_cast<QXName *>(QXHeapCalloc(2, sizeof(QXName)));
  std::strcpy(linked->items[0], "Orders");
  std::strcpy(linked->items[1], "Items");
  QXWorkflowConnectStruct connect{};
  // Type 1 uses the formList arm of the union.
  connect.type = 1;
  connect.u.formList = linked;
  ExpectRoundTrip(*qx::rec::dWorkflowConnectList.item, connect, NewWorkflowConnect, GetWorkflowConnect);

  QXWorkflowLockStruct lock{};
  lock.lockType = 2;
  // A lock key that fits is kept whole.
  std::strcpy(lock.lockKey, "secret-key");
  jobject lockObject = NewWorkflowLockObject(&lock);
  QXWorkflowLockStruct lockBack;
  GetWorkflowLock(lockObject, &lockBack);
  EXPECT_EQ(lockBack.lockType, 2);
  EXPECT_STREQ(lockBack.lockKey, "secret-key");
  // A key of 40 characters comes back as its first 30.
  g_env->SetObjectField(lockObject, Fid(cache::WorkflowLockInfo, row::WorkflowLockInfo::m_lockKey),
                        JAccessNameID::NewObject(Repeat("k", 40).c_str()));
  GetWorkflowLock(lockObject, &lockBack);
  EXPECT_EQ(std::string(lockBack.lockKey), Repeat("k", 30));

  SupportFileKeyParts key;
  key.fileType = 1;
  std::strcpy(key.name, "Active Link");
  // 4000000000 checks the width of the field id.
  key.fieldId = 4000000000u;
  key.fileId = 3;
  SupportFileKeyParts keyBack;
  GetSupportFileKey(NewSupportFileKey(key), keyBack);
  EXPECT_EQ(keyBack.fileType, 1u);
  EXPECT_STREQ(keyBack.name, "Active Link");
  EXPECT_EQ(keyBack.fieldId, 4000000000u);
  EXPECT_EQ(keyBack.fileId, 3u);
  SupportFileKeyParts empty;
  // A null key leaves fileType at 0.
  GetSupportFileKey(nullptr, empty);
  EXPECT_EQ(empty.fileType, 0u);
}

TEST_F(DefinitionUnits, SupportFilesGetPrivateTemporaryNames) {
  // A SupportFile made without a constructor. SetSupportFileParts gives it a key, a path and a
  // time.
  jobject file = NewPlain(cache::SupportFile);
  SupportFileKeyParts key;
  key.fileId = 5;
  // The empty path "" asks for a temporary file when GetSupportFilePath is called with true.
  SetSupportFileParts(file, key, "", 1700000000);
  EXPECT_EQ(TimestampSeconds(Get(file, "getLastUpdateTime", "()Lcom/mirovex/qxsys/api/Timestamp;")), 1700000000);
  SupportFileKeyParts keyBack;
  GetSupportFileKey(Get(file, "getKey", "()Lcom/mirovex/qxsys/api/SupportFileKey;"), keyBack);
  EXPECT_EQ(keyBack.fileId, 5u);

  // An empty path asks for a temporary file: a new "sf" file of mode 0600,
  // a different one each time.
  char *first = GetSupportFilePath(file, true);
  // A second call makes a second, different file.
  char *second = GetSupportFilePath(file, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STRNE(first, second);
  // The base name after the last '/' must start with "sf".
  std::string base = std::strrchr(first, '/') + 1;
  EXPECT_EQ(base.rfind("sf", 0), 0u) << first;
  struct stat st {};
  ASSERT_EQ(stat(first, &st), 0);
  // The file is created with permission bits 0600 and is empty.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // The test removes both files and frees both names.
  unlink(first);
  unlink(second);
  QXHeapFree(first);
  QXHeapFree(second);
  // With false, an empty path comes back as "" and no file is made.
  char *empty = GetSupportFilePath(file, false);
  EXPECT_STREQ(empty, "");
  QXHeapFree(empty);

  // A given path is kept.
  SetSupportFileParts(file, key, "/tmp/given.txt", 0);
  // A non-empty path comes back unchanged, even with true.
  char *given = GetSupportFilePath(file, true);
  EXPECT_STREQ(given, "/tmp/given.txt");
  QXHeapFree(given);

  // A buffer too small for the name gives no name, never a fixed one.
  char buffer[64] = "x";
  // A null first argument with a size of 8 fails, and leaves the buffer empty rather than holding
  // a fixed name.
  EXPECT_FALSE(MakeSupportFileTempName(nullptr, buffer, 8));
  EXPECT_STREQ(buffer, "");
}

// ---- administration results ----------------------------------------------------------------------

TEST_F(DefinitionUnits, AdministrationResults) {
  // Each role is {id, name, type}; role 1 has id 4000000000 and type 2.
  QXRoleInfoStruct roles[2] = {{7, "Managers", 1}, {4000000000u, "Staff", 2}};
  QXRoleInfoList roleList{2, roles};
  jobjectArray roleArray = NewRoleInfos(&roleList);
  ASSERT_EQ(g_env->GetArrayLength(roleArray), 2);
  jobject role = g_env->GetObjectArrayElement(roleArray, 1);
  EXPECT_EQ(CallIntOn(role, "getRoleType"), 2);
  char roleName[255] = "";
  NameOf(Get(role, "getRoleName", "()Lcom/mirovex/qxsys/api/NameID;"), roleName, sizeof roleName);
  EXPECT_STREQ(roleName, "Staff");
  // A null list gives null.
  EXPECT_EQ(NewRoleInfos(nullptr), nullptr);

  QXUserInfoStruct user{};
  std::strcpy(user.userName, "Demo");
  // A connect time of -5 must arrive as -5 in the long field.
  user.connectTime = -5;
  user.lastAccess = 1700000000;
  user.defaultNotifyMechanism = 2;
  // The address is a heap text, freed by the test after the read.
  user.emailAddress = Dup("demo@example.invalid");
  QXUserInfoList users{1, &user};
  jobjectArray userArray = NewUserInfos(&users);
  ASSERT_EQ(g_env->GetArrayLength(userArray), 1);
  jobject u = g_env->GetObjectArrayElement(userArray, 0);
  EXPECT_EQ(g_env->GetLongField(u, g_env->GetFieldID(cache::UserInfo.ref, "m_connectTime", "J")), -5);
  EXPECT_EQ(StringOf(static_cast<jstring>(Get(u, "getEmailAddress", "()Ljava/lang/String;"))), "demo@example.invalid");
  QXHeapFree(user.emailAddress);
  QXUserInfoList noUsers{0, nullptr};
  EXPECT_EQ(NewUserInfos(&noUsers), nullptr);

  // The status and output text go straight into the result object.
  jobject process = NewProcessResult(3, "done");
  EXPECT_EQ(CallIntOn(process, "getStatus"), 3);
  EXPECT_EQ(StringOf(static_cast<jstring>(Get(process, "getOutput", "()Ljava/lang/String;"))), "done");

  // SQL rows, each set in order; zero rows give an empty result.
  QXValueStruct cells[2] = {};
  cells[0].dataType = 2;
  cells[0].value.integerValue = 1;
  cells[1].dataType = 2;
  cells[1].value.integerValue = 2;
  // Two rows, each with one integer cell.
  QXValueList rowValues[2] = {{1, &cells[0]}, {1, &cells[1]}};
  QXValueListList rows{2, rowValues};
  jobject sql = NewSQLResult(&rows);
  // The total is set apart from the rows: 40 here, although there are two rows.
  SetSQLResultTotal(sql, 40);
  EXPECT_EQ(CallIntOn(sql, "getTotalNumberOfMatches"), 40);
  jobjectArray contents = static_cast<jobjectArray>(Get(sql, "getContents", "()[[Lcom/mirovex/qxsys/api/Value;"));
  ASSERT_EQ(g_env->GetArrayLength(contents), 2);
  QXValueList secondRow{0, nullptr};
  // Row 1 is read back into a C list, which is freed after the check.
  JValue::GetValues(static_cast<jobjectArray>(g_env->GetObjectArrayElement(contents, 1)), secondRow);
  ASSERT_EQ(secondRow.count, 1u);
  EXPECT_EQ(secondRow.items[0].value.integerValue, 2);
  FreeQXValueList(&secondRow, 0);
  // Null rows give an empty contents array, not null.
  jobject noRows = NewSQLResult(nullptr);
  EXPECT_EQ(g_env->GetArrayLength(static_cast<jarray>(Get(noRows, "getContents", "()[[Lcom/mirovex/qxsys/api/Value;"))), 0);

  // Export items: an empty selection gives an empty name list.
  jclass sc = cache::StructItemInfo.ref;
  // Two export items: type 2 selecting two names, and type 5 with an empty selection.
  jobjectArray items = g_env->NewObjectArray(2, sc, nullptr);
  jmethodID newItem = Mid(cache::StructItemInfo, row::StructItemInfo::init_2);
  g_env->SetObjectArrayElement(items, 0, g_env->NewObject(sc, newItem, 2, NewNameID("Orders"),
                                                          NameArray(cache::NameID.ref, {"F1", "F2"})));
  g_env->SetObjectArrayElement(items, 1, g_env->NewObject(sc, newItem, 5, NewNameID("Menu"),
                                                          g_env->NewObjectArray(0, cache::NameID.ref, nullptr)));
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXStructItemList structs{0, nullptr};
  GetStructItemList(items, structs);
  ASSERT_EQ(structs.count, 2u);
  EXPECT_EQ(structs.items[0].itemType, 2u);
  ASSERT_EQ(structs.items[0].selectedElements.count, 2u);
  EXPECT_STREQ(structs.items[0].selectedElements.items[1], "F2");
  EXPECT_STREQ(structs.items[1].itemName, "Menu");
  EXPECT_EQ(structs.items[1].selectedElements.count, 0u);
  // An empty selection reads as count 0 with null items.
  EXPECT_EQ(structs.items[1].selectedElements.items, nullptr);
  FreeQXStructItemList(&structs, 0);

  // Localized requests by message type.
  jclass lc = cache::LocalizedRequestInfo.ref;
  jobjectArray requests = g_env->NewObjectArray(3, lc, nullptr);
  // Item 0 is built by the constructor, with a name and message type 0.
  g_env->SetObjectArrayElement(requests, 0, g_env->NewObject(lc, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::init_2), NewNameID("Msg"), 0));
  jobject workflow = NewPlain(cache::LocalizedRequestInfo);
  // Item 1 is set through setters: message type 1, ifElse 1, action 4.
  CallVoid(workflow, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::setMessageType), 1);
  CallVoid(workflow, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::setIfElse), 1);
  CallVoid(workflow, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::setAction), 4);
  g_env->SetObjectArrayElement(requests, 1, workflow);
  jobject field = NewPlain(cache::LocalizedRequestInfo);
  // Item 2 has message type 8, a selector of 9 and an internal id; the record's ifElse carries the
  // id instead of the selector.
  CallVoid(field, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::setMessageType), 8);
  CallVoid(field, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::setIfElse), 9);
  CallVoid(field, Mid(cache::LocalizedRequestInfo, row::LocalizedRequestInfo::setInternalID), NewInternalID(536870913));
  g_env->SetObjectArrayElement(requests, 2, field);
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXLocalizedRequestList requestList{0, nullptr};
  GetLocalizedRequestList(requests, requestList);
  ASSERT_EQ(requestList.count, 3u);
  EXPECT_STREQ(requestList.items[0].name, "Msg");
  EXPECT_EQ(requestList.items[1].ifElse, 1);
  EXPECT_EQ(requestList.items[1].actionIndex, 4);
  EXPECT_EQ(requestList.items[2].ifElse, 536870913);  // the id, not the selector
  // Item 2 had no action set and reads as 0.
  EXPECT_EQ(requestList.items[2].actionIndex, 0);
  FreeQXLocalizedRequestList(&requestList, 0);
}

// ---- containers ------------------------------------------------------------------------------

TEST_F(DefinitionUnits, ContainersCarryEveryPartBothWays) {
  // Both texts are heap copies, passed by char ** below; the label's non-ASCII bytes must survive.
  char *label = Dup("Desk \xC3\xA9"), *description = Dup("Front desk");
  QXContainerOwnerObject owners[1] = {{1, "Orders"}};
  QXContainerOwnerObjList ownerList{1, owners};
  uint32_t type = 3;
  QXPropStruct prop{};
  prop.propertyTag = 60;
  prop.value.dataType = 2;
  prop.value.value.integerValue = 9;
  QXPropList props{1, &prop};
  // The references are heap-allocated and freed by FreeQXReferenceList at the end.
  QXReferenceList references{2, static_cast<QXReferenceStruct *>(QXHeapCalloc(2, sizeof(QXReferenceStruct)))};
  references.items[0].label = Dup("Guide");
  references.items[0].type = 32792;
  std::strcpy(references.items[0].reference.u.name, "Close Guide");
  references.items[1].description = Dup("Site");
  references.items[1].type = 32795;
  references.items[1].reference.dataType = 1;
  references.items[1].reference.u.externalReference.value.dataType = 4;
  references.items[1].reference.u.externalReference.value.value.text = Dup("http://127.0.0.1/");
  QXInternalId groupIds[2] = {3, 4000000000u};
  QXInternalIdList groups{2, groupIds};
  ContainerParts parts;
  // ContainerParts order: label, description, owners, type, properties, references, groups.
  const void *given[ContainerParts::kParts] = {&label, &description, &ownerList, &type, &props, &references, &groups};
  std::copy(std::begin(given), std::end(given), parts.part);
  jobject container = NewContainerObject("Apps", parts);
  ASSERT_NE(container, nullptr);
  char key[255] = "";
  // The key name is the name passed to NewContainerObject.
  NameOf(Get(container, "getKey", "()Lcom/mirovex/qxsys/api/ContainerKey;"), key, sizeof key);
  EXPECT_STREQ(key, "Apps");
  EXPECT_EQ(CallIntOn(container, "getContainerTypeInt"), 3);

  ContainerDefinition d;
  GetContainerDefinition(container, d);
  EXPECT_STREQ(d.label, label);
  EXPECT_STREQ(d.description, description);
  EXPECT_EQ(d.type, 3u);
  EXPECT_EQ(fixture::image(qx::rec::dContainerOwnerObjList, &d.owners), fixture::image(qx::rec::dContainerOwnerObjList, &ownerList));
  EXPECT_EQ(fixture::image(qx::rec::dPropList, &d.properties), fixture::image(qx::rec::dPropList, &props));
  EXPECT_EQ(fixture::image(qx::rec::dReferenceList, &d.references), fixture::image(qx::rec::dReferenceList, &references));
  EXPECT_EQ(fixture::image(qx::rec::dInternalIdList, &d.groups), fixture::image(qx::rec::dInternalIdList, &groups));
  // No remove flag was given, so it reads as 0.
  EXPECT_EQ(d.removeFlag, 0);
  QXHeapFree(label);
  QXHeapFree(description);
  FreeQXReferenceList(&references, 0);

  // A container without parts: null texts and empty lists.
  jobject empty = NewContainerObject(nullptr, ContainerParts{});
  // A container made with no name and no parts.
  ContainerDefinition none;
  GetContainerDefinition(empty, none);
  // Missing texts read as null pointers, not "".
  EXPECT_EQ(none.label, nullptr);
  EXPECT_EQ(none.description, nullptr);
  EXPECT_EQ(none.owners.count, 0u);
}

// Texts longer than their record's limit are cut to it on a character
// boundary; the buffer follows the UTF-8 length, not the char[] length.
TEST_F(DefinitionUnits, ContainerTextsAreCutOnCharacters) {
  // The label holds 254 bytes. 200 two-byte characters (400 bytes) keep 127 whole ones, 254 bytes.
  // 200 three-byte ones keep 84, 252 bytes, because an 85th would need 255. 100 four-byte ones
  // keep 63, 252 bytes. The description holds 1999 bytes, so 700 three-byte characters keep 666,
  // 1998 bytes. A 254-byte label is kept whole.
  struct Case {
    std::string text;
    bool label;
    size_t bytes;
  } cases[] = {
      {Repeat("a", 300), true, 254},
      {Repeat("\xC3\xA9", 200), true, 254},
      {Repeat("\xE6\x9D\xB1", 200), true, 252},
      {Repeat("\xF0\x9F\x98\x80", 100), true, 252},
      {Repeat("a", 2500), false, 1999},
      {Repeat("\xE6\x9D\xB1", 700), false, 1998},
      {Repeat("a", 254), true, 254},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.size());
    char *text = Dup(c.text.c_str());
    ContainerParts parts;
    // Part 0 is the label and part 1 the description; both are char **.
    parts.part[c.label ? 0 : 1] = &text;
    jobject container = NewContainerObject("C", parts);
    ContainerDefinition d;
    GetContainerDefinition(container, d);
    const char *back = c.label ? d.label : d.description;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::strlen(back), c.bytes);
    // What comes back is a prefix of the text.
    EXPECT_EQ(std::string(back), c.text.substr(0, c.bytes));
    QXHeapFree(text);
  }
}

TEST_F(DefinitionUnits, ContainerListsAndCriteria) {
  QXNameList none{0, nullptr};
  // An empty or null name list gives null.
  EXPECT_EQ(NewContainerObjects(&none), nullptr);
  EXPECT_EQ(NewContainerObjects(nullptr), nullptr);
  QXName names[2] = {"A", "B"};
  QXNameList two{2, names};
  // One container per name, with that name as its key.
  jobjectArray containers = NewContainerObjects(&two);
  ASSERT_EQ(g_env->GetArrayLength(containers), 2);
  char key[255] = "";
  NameOf(Get(g_env->GetObjectArrayElement(containers, 1), "getKey", "()Lcom/mirovex/qxsys/api/ContainerKey;"), key,
         sizeof key);
  EXPECT_STREQ(key, "B");

  // List rows: name, type and owners.
  QXContainerOwnerObject owner{2, "Desk"};
  QXContainerInfo info{};
  std::strcpy(info.name, "Apps");
  info.type = 1;
  // The row has one owner.
  info.ownerObjList = {1, &owner};
  QXContainerInfoList list{1, &info};
  jobjectArray rows = NewContainerListInfos(&list);
  ASSERT_EQ(g_env->GetArrayLength(rows), 1);
  jobject row0 = g_env->GetObjectArrayElement(rows, 0);
  EXPECT_EQ(g_env->GetIntField(row0, Fid(cache::ContainerListInfo, row::ContainerListInfo::m_containerType)), 1);
  QXContainerOwnerObjList ownersBack{0, nullptr};
  GetContainerOwnerList(static_cast<jobjectArray>(g_env->GetObjectField(
                            row0, Fid(cache::ContainerListInfo, row::ContainerListInfo::m_containerOwner))),
                        ownersBack);
  ASSERT_EQ(ownersBack.count, 1u);
  EXPECT_STREQ(ownersBack.items[0].ownerName, "Desk");
  FreeQXContainerOwnerObjList(&ownersBack, 0);
  QXContainerInfoList empty{0, nullptr};
  // An empty info list gives null.
  EXPECT_EQ(NewContainerListInfos(&empty), nullptr);

  // Multiple-read criteria: types, owners, attribute, names, changed since.
  jclass multiClass = cache::ContainerMultiCriteria.ref;
  // The constructor sets the changed-since time.
  jobject multi = g_env->NewObject(multiClass, Mid(cache::ContainerMultiCriteria, row::ContainerMultiCriteria::init_2),
                                   JTimestamp::NewObject(1700000000));
  jclass typeClass = cache::ContainerType.ref;
  jobjectArray types = g_env->NewObjectArray(2, typeClass, nullptr);
  // The types are 1 and 3, from i * 2 + 1.
  for (int i = 0; i < 2; ++i)
    g_env->SetObjectArrayElement(types, i, g_env->NewObject(typeClass, g_env->GetMethodID(typeClass, "<init>", "(I)V"), i * 2 + 1));
  ASSERT_FALSE(g_env->ExceptionCheck());
  g_env->CallVoidMethod(multi, Mid(cache::ContainerMultiCriteria, row::ContainerMultiCriteria::setTypes), types);
  ASSERT_FALSE(g_env->ExceptionCheck());
  // The owner array is built from the list row's owner list.
  jobjectArray ownerArray = NewContainerOwners(&info.ownerObjList);
  g_env->CallVoidMethod(multi, Mid(cache::ContainerMultiCriteria, row::ContainerMultiCriteria::setOwner), ownerArray);
  ASSERT_FALSE(g_env->ExceptionCheck());
  g_env->CallVoidMethod(multi, Mid(cache::ContainerMultiCriteria, row::ContainerMultiCriteria::setAttribute), JNI_TRUE);
  ASSERT_FALSE(g_env->ExceptionCheck());
  // The one element of the array is the NameID passed as the initial value.
  jobjectArray keys = g_env->NewObjectArray(1, cache::NameID.ref, NewNameID("Apps"));
  g_env->CallVoidMethod(multi, Mid(cache::ContainerMultiCriteria, row::ContainerMultiCriteria::setContainerKeys), keys);
  ASSERT_FALSE(g_env->ExceptionCheck());
  ContainerListRequest request;
  GetContainerListCriteria(multi, request);
  EXPECT_EQ(request.changedSince, 1700000000);
  ASSERT_EQ(request.types.count, 2u);
  // The types keep their order, so item 1 is 3.
  EXPECT_EQ(request.types.items[1], 3);
  ASSERT_EQ(request.owners.count, 1u);
  // An attribute of true reads as 1.
  EXPECT_EQ(request.attribute, 1);
  ASSERT_EQ(request.names.count, 1u);
  EXPECT_STREQ(request.names.items[0], "Apps");

  // A list criteria object without types gives an empty type list.
  jobject listCriteria = NewPlain(cache::ContainerListCriteria);
  ContainerListRequest plain;
  GetContainerListCriteria(listCriteria, plain);
  // No types reads as count 0 with null items.
  EXPECT_EQ(plain.types.count, 0u);
  EXPECT_EQ(plain.types.items, nullptr);
}

// ---- the field reads against the loopback definition store ---------------------------

class FieldReads : public qxtest::DefinitionSessionTest {
 protected:
  // Each test runs inside a local frame of 256 references. TearDown pops it, so all local
  // references a test makes are released together.
  void SetUp() override {
    DefinitionSessionTest::SetUp();
    ASSERT_EQ(g_env->PushLocalFrame(256), 0);
  }
  void TearDown() override {
    // The frame is popped before the base class tears the session down.
    g_env->PopLocalFrame(nullptr);
    DefinitionSessionTest::TearDown();
  }
  // Creates a character field with the given name on "Form", with a regular mapping and help text
  // "Help". Any result below 2 is accepted, and the id written by QXCreateField is returned.
  QXInternalId Create(const char *name) {
    QXInternalId id = 0;
    QXFieldMappingStruct regular{};
    regular.fieldType = 1;
    EXPECT_LT(QXCreateField(&control_, "Form", &id, 0, name, &regular, QX_DATA_TYPE_CHAR, 1, 1, 0, nullptr, nullptr,
                            nullptr, nullptr, "Help", nullptr, nullptr, &status_),
              2);
    return id;
  }
  // The Field's name, as a NameID object.
  static jobject Name(jobject field) {
    return Get(field, "getName", "()Lcom/mirovex/qxsys/api/NameID;");
  }
};

TEST_F(FieldReads, OneFieldGetsOnlyTheAskedParts) {
  QXInternalId id = Create("Summary");
  // Only bytes equal to 1 ask for a part: 0 is the name and 2 the data type. The help text at 9 is
  // set to 2, so it is not read.
  uint8_t asked[FieldParts::kParts] = {};
  asked[0] = 1;   // name
  asked[2] = 1;   // data type
  asked[9] = 2;   // help text: not 1, so not asked
  jobject field = NewFieldObject("Form", id);
  ASSERT_LT(ReadOneField(&control_, field, "Form", id, asked, &status_), 2);
  char name[255] = "";
  NameOf(Name(field), name, sizeof name);
  EXPECT_STREQ(name, "Summary");
  EXPECT_EQ(CallIntOn(field, "getDataTypeAsInt"), QX_DATA_TYPE_CHAR);
  jstring help = static_cast<jstring>(Get(field, "getHelpText", "()Ljava/lang/String;"));
  // The help text was not asked for, so it stays null.
  EXPECT_EQ(help, nullptr);
}

TEST_F(FieldReads, AMissingFieldOfAMultipleReadIsMadeWithItsRequestedId) {
  QXInternalId first = Create("One"), third = Create("Three");
  // 999999 is an id that none of the created fields has.
  QXInternalId requested[] = {first, 999999, third};
  QXInternalIdList ids{3, requested};
  uint8_t asked[FieldParts::kParts] = {};
  asked[0] = 1;
  jobjectArray fields = nullptr;
  // The read must succeed and give one object per requested id.
  ASSERT_LT(ReadManyFields(&control_, "Form", &ids, asked, &fields, &status_), 2);
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(g_env->GetArrayLength(fields), 3);
  const char *names[] = {"One", nullptr, "Three"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    jobject f = g_env->GetObjectArrayElement(fields, i);
    jobject id = Get(f, "getFieldID", "()Lcom/mirovex/qxsys/api/FieldID;");
    EXPECT_EQ(InternalIdOf(id), requested[i]);
    // m_present is false only for the missing field. That field's name is "", but its id is still
    // the requested 999999.
    EXPECT_EQ(g_env->GetBooleanField(f, g_env->GetFieldID(cache::Field.ref, "m_present", "Z")), names[i] != nullptr);
    char name[255] = "";
    NameOf(Name(f), name, sizeof name);
    EXPECT_STREQ(name, names[i] != nullptr ? names[i] : "");
  }
}

// ---- menus, forms and views loaded from the definition store ------------------------------

TEST_F(FieldReads, AMenuLoadsTheAskedPartsAndReadsBack) {
  // A list menu with a query child, created as "Colors" with a refresh code of 2.
  QXCharMenuStruct menu = ListMenu(QueryMenu());
  ASSERT_LT(QXCreateCharMenu(&control_, "Colors", 2, &menu, "Help", nullptr, nullptr, nullptr, &status_), 2);
  jobject object = NewMenuObject("Colors");
  uint8_t asked[kMenuParts] = {1, 1, 2, 0, 0, 0, 0, 0};  // refresh code and definition; byte 2 is not 1
  ASSERT_LT(ReadMenuParts(&control_, object, "Colors", asked, kMenuParts, &status_), 2);
  // The help text was not asked for and stays null.
  EXPECT_EQ(Get(object, "getHelpText", "()Ljava/lang/String;"), nullptr);
  MenuDefinition d;
  ASSERT_TRUE(GetMenuDefinition(object, d));
  EXPECT_EQ(d.refreshCode, 2u);
  // The definition read from the store must be whole, its image matching the menu that was
  // created.
  EXPECT_EQ(MenuImage(d.menu), MenuImage(menu));
  FreeQXCharMenuStruct(&menu, 0);
}

TEST_F(FieldReads, AFormLoadsEveryPartAndReadsBack) {
  // A regular form with one unique index on two fields and one sort.
  QXCompoundSchema regular{};
  regular.schemaType = 1;
  QXIndexStruct index{};
  index.fieldCount = 2;
  index.fieldIds[0] = 1;
  index.fieldIds[1] = 536870913;
  index.unique = 1;
  std::strcpy(index.indexName, "ById");
  QXIndexList indexes{1, &index};
  QXSortStruct sort{};
  sort.fieldId = 3;
  sort.sortOrder = 2;
  QXSortList sorts{1, &sort};
  // Created with "Default" as the default view, help "Help" and owner "Owner".
  ASSERT_LT(QXCreateSchema(&control_, "Orders", &regular, nullptr, nullptr, nullptr, nullptr, &sorts, &indexes, nullptr,
                           nullptr, "Default", "Help", "Owner", nullptr, nullptr, &status_),
            2);
  jobject object = NewSchemaObject("Orders");
  uint8_t asked[kSchemaParts];
  // Every part is asked for.
  std::fill(std::begin(asked), std::end(asked), 1);
  ASSERT_LT(ReadSchemaParts(&control_, object, "Orders", asked, kSchemaParts, &status_), 2);
  EXPECT_EQ(CallIntOn(object, "getSchemaType"), 1);
  EXPECT_EQ(StringOf(static_cast<jstring>(Get(object, "getHelpText", "()Ljava/lang/String;"))), "Help");
  SchemaDefinition d;
  GetSchemaDefinition(object, d);
  EXPECT_EQ(d.compound.schemaType, 1u);
  EXPECT_STREQ(d.defaultVui, "Default");
  // The indexes come back whole; the sorts are checked by field and order.
  EXPECT_EQ(fixture::image(qx::rec::dIndexList, &d.indexes), fixture::image(qx::rec::dIndexList, &indexes));
  ASSERT_EQ(d.sorts.count, 1u);
  EXPECT_EQ(d.sorts.items[0].fieldId, 3u);
  EXPECT_EQ(d.sorts.items[0].sortOrder, 2u);
}

TEST_F(FieldReads, AViewLoadsItsIdAlwaysAndItsPartsWhenAsked) {
  QXInternalId id = 0;
  // A view of type 3 with locale "de_DE" and help "Help"; the create call writes its id.
  ASSERT_LT(QXCreateVUI(&control_, "Form", &id, "Default", "de_DE", 3, nullptr, "Help", nullptr, nullptr, &status_), 2);
  // No byte is 1: only the view id reaches the object.
  jobject bare = NewViewObject("", 0);
  // No byte is set to 1.
  uint8_t none[kViewParts] = {};
  ASSERT_LT(ReadViewParts(&control_, bare, "Form", id, none, kViewParts, &status_), 2);
  ViewDefinition b;
  GetViewDefinition(bare, b);
  // The id still reaches the object, while the locale stays "".
  EXPECT_EQ(b.vuiId, id);
  EXPECT_STREQ(b.locale, "");

  jobject view = NewViewObject("", 0);
  uint8_t all[kViewParts];
  // Every part is asked for, so the name, locale, type and help all arrive.
  std::fill(std::begin(all), std::end(all), 1);
  ASSERT_LT(ReadViewParts(&control_, view, "Form", id, all, kViewParts, &status_), 2);
  char name[255] = "";
  NameOf(Get(view, "getName", "()Lcom/mirovex/qxsys/api/NameID;"), name, sizeof name);
  EXPECT_STREQ(name, "Default");
  ViewDefinition d;
  GetViewDefinition(view, d);
  EXPECT_EQ(d.vuiId, id);
  EXPECT_STREQ(d.locale, "de_DE");
  EXPECT_EQ(d.vuiType, 3u);
  EXPECT_EQ(StringOf(static_cast<jstring>(Get(view, "getHelpText", "()Ljava/lang/String;"))), "Help");
}

TEST_F(FieldReads, KeysOfNames) {
  QXNameList empty{0, nullptr};
  // An empty name list gives an empty array, not null, unlike NewMenuKeys with a null list.
  jobjectArray none = NewSchemaKeys(&empty);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(g_env->GetArrayLength(none), 0);
  EXPECT_EQ(NewMenuKeys(nullptr), nullptr);
  QXName names[2] = {"Colors", "Sizes"};
  QXNameList two{2, names};
  jobjectArray keys = NewMenuKeys(&two);
  ASSERT_EQ(g_env->GetArrayLength(keys), 2);
  // name starts as "x", so the checks show each read wrote it.
  char name[255] = "x";
  GetObjectKeyName(g_env->GetObjectArrayElement(keys, 1), name);
  EXPECT_STREQ(name, "Sizes");
  GetObjectKeyName(nullptr, name);
  EXPECT_STREQ(name, "");

  // A view key without a form gives an empty form and its id.
  jclass vk = cache::ViewKey.ref;
  // A ViewKey with a null form and id 4000000000.
  jobject key = g_env->NewObject(vk, g_env->GetMethodID(vk, "<init>", "(Lcom/mirovex/qxsys/api/NameID;J)V"), nullptr,
                                 static_cast<jlong>(4000000000LL));
  ASSERT_FALSE(g_env->ExceptionCheck());
  QXName form = "x";
  QXInternalId vuiId = 0;
  // The null form reads as "", and the id comes back unsigned.
  GetViewKey(key, form, &vuiId);
  EXPECT_STREQ(form, "");
  EXPECT_EQ(vuiId, 4000000000u);
}

}  // namespace

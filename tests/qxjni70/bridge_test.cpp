// The bridge runtime and the data-value converters inside a Java VM that
// this program starts: the package's classes bound by the library's own load,
// records converted to Java objects and back, text cut on characters,
// threads the VM did not start, and local references kept bounded.
#include <gtest/gtest.h>
#include <jni.h>
#include <pthread.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bridge_runtime.h"
#include "jni_calls.h"
#include "member_tables.h"
#include "qx/qxfree.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/user_store.h"
#include "native_call.h"
#include "record_fixture.h"
#include "struct_units.h"
#include "units.h"

#include "vm_fixture.h"

namespace {

// ---- the package and its member tables --------------------------------------

TEST_F(Bridge, TheTablesHaveTheRowsOfTheirClasses) {
  namespace row = qxjni::row;
  // Each class's namespace under row gives its member-table row count as kRows and the index of
  // each named row. These counts tie the tables to the classes they bind.
  EXPECT_EQ(row::AccessNameID::kRows, 12);
  EXPECT_EQ(row::QXException::kRows, 6);
  EXPECT_EQ(row::BulkEntryReturn::kRows, 7);
  EXPECT_EQ(row::EntryReturn::kRows, 5);
  // QXServerUser: 37 fields, then 6 constructors, then 80 methods.
  EXPECT_EQ(row::QXServerUser::init, 37);
  // The six constructors take rows 37 to 42, so methods start at row 43, and kRows is 43 + 80 =
  // 123, the same total the reload test expects to be found at load.
  EXPECT_EQ(row::QXServerUser::init_6, 42);
  EXPECT_EQ(row::QXServerUser::kRows - 43, 80);
  // The rule objects, actions, assignments, menus, containers, limits and
  // criteria hold the rows that their tables give.
  const struct {
    const char *name;
    int rows, expected;
  } kCounts[] = {
      {"ActiveLink", row::ActiveLink::kRows, 52}, {"Filter", row::Filter::kRows, 48},
      {"Escalation", row::Escalation::kRows, 47}, {"ActiveLinkActionInfo", row::ActiveLinkActionInfo::kRows, 23},
      {"FilterActionInfo", row::FilterActionInfo::kRows, 39}, {"ActiveLinkMacroInfo", row::ActiveLinkMacroInfo::kRows, 10},
      {"AutomationInfo", row::AutomationInfo::kRows, 17}, {"COMMethodInfo", row::COMMethodInfo::kRows, 17},
      {"COMMethodParmInfo", row::COMMethodParmInfo::kRows, 11}, {"COMValueInfo", row::COMValueInfo::kRows, 17},
      {"CallGuideInfo", row::CallGuideInfo::kRows, 29}, {"CloseWindowInfo", row::CloseWindowInfo::kRows, 5},
      {"CommitChangesInfo", row::CommitChangesInfo::kRows, 5}, {"DDEInfo", row::DDEInfo::kRows, 20},
      {"ExitGuideInfo", row::ExitGuideInfo::kRows, 5}, {"FieldCharacteristicsInfo", row::FieldCharacteristicsInfo::kRows, 23},
      {"FilterStatusInfo", row::FilterStatusInfo::kRows, 11}, {"GotoActionInfo", row::GotoActionInfo::kRows, 8},
      {"GotoGuideLabelInfo", row::GotoGuideLabelInfo::kRows, 5}, {"AssignInfo", row::AssignInfo::kRows, 29},
      {"ArithmeticOrRelationalOperand", row::ArithmeticOrRelationalOperand::kRows, 25},
      {"AssignFieldInfo", row::AssignFieldInfo::kRows, 34}, {"AssignFilterApiInfo", row::AssignFilterApiInfo::kRows, 12},
      {"AssignSQLInfo", row::AssignSQLInfo::kRows, 17}, {"ArithOpAssignInfo", row::ArithOpAssignInfo::kRows, 11},
      {"FunctionAssignInfo", row::FunctionAssignInfo::kRows, 10}, {"FieldAssignInfo", row::FieldAssignInfo::kRows, 7},
      {"CharMenuQueryInfo", row::CharMenuQueryInfo::kRows, 22}, {"CharMenuSQLInfo", row::CharMenuSQLInfo::kRows, 12},
      {"CharMenuSSInfo", row::CharMenuSSInfo::kRows, 11}, {"CharMenuDDInfo", row::CharMenuDDInfo::kRows, 11},
      {"CharMenuDDFormInfo", row::CharMenuDDFormInfo::kRows, 7}, {"CharMenuDDFieldInfo", row::CharMenuDDFieldInfo::kRows, 7},
      {"Container", row::Container::kRows, 45}, {"ContainerOwner", row::ContainerOwner::kRows, 10},
      {"ContainerListCriteria", row::ContainerListCriteria::kRows, 11},
      {"ContainerMultiCriteria", row::ContainerMultiCriteria::kRows, 14},
      {"ContainerListInfo", row::ContainerListInfo::kRows, 6}, {"CurrencyLimitInfo", row::CurrencyLimitInfo::kRows, 21},
      {"EnumLimitInfo", row::EnumLimitInfo::kRows, 12}, {"AlertMessageInfo", row::AlertMessageInfo::kRows, 21},
      {"ArchiveInfo", row::ArchiveInfo::kRows, 27}, {"AuditInfo", row::AuditInfo::kRows, 22},
      {"EntryListCriteria", row::EntryListCriteria::kRows, 21}, {"EntryPointInfo", row::EntryPointInfo::kRows, 37},
      {"EntryPointMultiCriteria", row::EntryPointMultiCriteria::kRows, 5},
      {"EntryPointMultiListCriteria", row::EntryPointMultiListCriteria::kRows, 14},
  };
  // Checked one by one so that a wrong count is reported with its class name.
  for (const auto &c : kCounts) EXPECT_EQ(c.rows, c.expected) << c.name;
  // Tagged unions keep the field of kind k in row k.
  EXPECT_EQ(row::AssignInfo::m_filterApi, 8);
  EXPECT_EQ(row::ActiveLinkActionInfo::m_gotoAction, 17);
  EXPECT_EQ(row::FilterActionInfo::m_gotoGuideLabel, 11);
  // Every bound class resolved every row at load.
  for (int i = 0; i < qxjni::kTableCount; ++i) {
    // fieldsFound and methodsFound count the rows resolved at load; their sum equals count only
    // when no row of that class was left unresolved.
    const qxjni::ClassCache &c = *qxjni::kTableOrder[i];
    EXPECT_EQ(c.fieldsFound + c.methodsFound, c.count) << c.path;
  }
}

// The classes that the bridge finds one by one after the bound ones: a
// package without any of them still loads (BridgeLoadTest removes each in
// turn), and with the whole package each is found with every member.
TEST_F(Bridge, TheSecondGroupIsLookedUpClassByClass) {
  // The second group, listed by simple class name under the package prefix. The static_assert
  // keeps the list at 69 names, so a name dropped or added shows at compile time.
  static const char *const kLookedUp[] = {
      "LocaleID", "CoordinateInfo", "AttachmentInfo", "ArithmeticOperationInfo", "QueryInfo",
      "RelationalOperationInfo", "StatusHistoryValue", "StatusHistoryInfo", "QualifierFromFieldInfo", "EntryKey",
      "EntryListInfo", "JoinEntryID", "EntryListFieldInfo", "EntryCriteria", "Entry", "SortInfo", "PermissionInfo",
      "IndexInfo", "Value", "Diary", "DiaryInfo", "PropInfo", "DisplayInstanceInfo", "DisplayInstanceList",
      "ServerInfo", "FullTextInfo", "Schema", "ViewSchemaInfo", "JoinSchemaInfo", "VendorSchemaInfo",
      "SchemaCriteria", "SchemaKey", "Field", "FieldKey", "FieldLimitInfo", "TableLimitInfo", "IntegerLimitInfo",
      "RealLimitInfo", "CharLimitInfo", "DiaryLimitInfo", "DecimalLimitInfo", "AttachmentLimitInfo",
      "FieldCriteria", "FieldListCriteria", "JoinMappingInfo", "ViewMappingInfo", "VendorMappingInfo", "ViewKey",
      "ViewCriteria", "ViewListCriteria", "Menu", "CharMenuInfo", "CharMenuItemInfo", "MenuKey", "MenuCriteria",
      "CharMenuListInfo", "CharMenuFileInfo", "ContainerType", "ContainerKey", "ContainerCriteria", "ReferenceBase",
      "ReferenceType", "ReferenceInfo", "ExternalReferenceInfo", "GroupInfo", "UserInfo", "StatisticsResultInfo",
      "SQLResult", "ProcessResult"};
  static_assert(sizeof kLookedUp / sizeof kLookedUp[0] == 69, "the second group");
  // Compares the full class path, so a class whose name only ends like another's does not match.
  auto named = [](const qxjni::ClassCache &c, const char *name) {
    return std::string(c.path) == std::string("com/mirovex/qxsys/api/") + name;
  };
  // The bound group has 109 tables; each name below must be in the lookup order and never in this
  // one.
  EXPECT_EQ(qxjni::kTableCount, 109);
  for (const char *name : kLookedUp) {
    const qxjni::ClassCache *found = nullptr;
    // The whole lookup order is scanned and the last match is kept; a class found nowhere fails
    // the ASSERT below.
    for (int i = 0; i < qxjni::kLookupCount; ++i)
      if (named(*qxjni::kLookupOrder[i], name)) found = qxjni::kLookupOrder[i];
    for (int i = 0; i < qxjni::kTableCount; ++i) EXPECT_FALSE(named(*qxjni::kTableOrder[i], name)) << name;
    ASSERT_NE(found, nullptr) << name;
    EXPECT_TRUE(found->lookup) << name;
    EXPECT_NE(found->ref, nullptr) << name;
    // Each row must have resolved to a method id or a field id, so a member the package lacks is
    // reported with its class and row name.
    for (int r = 0; r < found->count; ++r)
      EXPECT_TRUE(found->rows[r].methodId != nullptr || found->rows[r].fieldId != nullptr)
          << name << "." << found->rows[r].name;
  }
  // The locale name, cached though no converter uses it.
  namespace row = qxjni::row;
  EXPECT_STREQ(qxjni::cache::LocaleID.rows[row::LocaleID::init].signature, "([C)V");
  EXPECT_STREQ(qxjni::cache::LocaleID.rows[row::LocaleID::toCharArray].signature, "()[C");
}

TEST_F(Bridge, AMissingClassFailsNamingItsFirstRow) {
  // One constructor row for a class that does not exist; the failure must be reported through this
  // first row.
  MemberDescriptor rows[] = {{1, "<init>", "()V", 2, 9, nullptr, nullptr}};
  jclass ref = nullptr;
  int fields = 0, methods = 0;
  testing::internal::CaptureStdout();
  // The call returns 0 and writes an error naming the class, the row name and its descriptor to
  // standard output. It leaves no Java exception pending, so the caller can go on making JNI
  // calls.
  EXPECT_EQ(InitializeReferences("com/mirovex/qxsys/api/NoSuchClass", rows, 1, ref, fields, methods), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("NoSuchClass::InitializeReferences caused error: Method ID for '<init>' with desc '()V' not found"),
            std::string::npos)
      << out;
  EXPECT_FALSE(g_env->ExceptionCheck());
}

TEST_F(Bridge, UnloadingReleasesEverythingAndLoadingAgainBindsAgain) {
  // Both spellings of the unload entry point are taken in turn. After each one, the environment,
  // every class reference and the ids of each first row must be gone, and loading again must bind
  // everything anew.
  for (auto unload : {&JNI_OnUnload, &JNI_OnUnLoad}) {
    unload(g_vm, nullptr);
    EXPECT_EQ(GetJNIEnv(), nullptr);  // no VM until the next load
    for (int i = 0; i < qxjni::kTableCount; ++i) {
      EXPECT_EQ(qxjni::kTableOrder[i]->ref, nullptr) << qxjni::kTableOrder[i]->path;
      EXPECT_EQ(qxjni::kTableOrder[i]->rows[0].fieldId == nullptr && qxjni::kTableOrder[i]->rows[0].methodId == nullptr,
                true);
    }
    ASSERT_EQ(JNI_OnLoad(g_vm, nullptr), JNI_VERSION_1_2);
    ASSERT_NE(qxjni::cache::Value.ref, nullptr);
    // 37 fields, 6 constructors and 80 methods: the whole QXServerUser table is resolved again.
    EXPECT_EQ(qxjni::cache::QXServerUser.fieldsFound + qxjni::cache::QXServerUser.methodsFound, 123);
    // A Timestamp of 12 seconds read back as 12 shows the rebound ids work, not only that they
    // were found.
    EXPECT_EQ(qxjni::TimestampSeconds(JTimestamp::NewObject(12)), 12);
  }
}

// ---- text ----------------------------------------------------------------------------

TEST_F(Bridge, BoundedCopiesCutOnCharacters) {
  // size is the whole buffer, terminator included, so at most size - 1 bytes of text fit, and only
  // whole UTF-8 characters. With size 6, "東" takes 3 bytes and "京" would need 3 more plus the
  // terminator, so one character remains.
  struct {
    std::u16string text;
    int size;
    const char *expected;
  } const cases[] = {
      {u"abcdefgh", 5, "abcd"},
      {u"a\u00e9", 3, "a"},          // "é" is two bytes: it does not fit whole
      {u"a\u00e9", 4, "a\xC3\xA9"},
      {u"\u6771\u4eac", 6, "\xE6\x9D\xB1"},
      {u"a\xD800" u"b", 16, "a?b"},  // a lone surrogate becomes valid text
      {u"", 8, ""},
  };
  for (const auto &c : cases) {
    char buffer[32];
    // The buffer is filled with 'x' first, so EXPECT_STREQ can only pass if the copy wrote a
    // terminator right after the last whole character.
    std::memset(buffer, 'x', sizeof buffer);
    jStringToChars(Utf16(c.text), buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.size;
  }
  char buffer[8] = "keep";
  // A null string clears the buffer instead of leaving the old text.
  jStringToChars(nullptr, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  // Preset to a non-null value so the results show that the allocating form always writes the
  // pointer. It writes an empty heap string for "", which the test releases with QXHeapFree, and
  // null for a null string.
  char *copy = reinterpret_cast<char *>(1);
  jStringToChars(Utf16(u""), &copy);
  ASSERT_NE(copy, nullptr);  // an empty string gives an empty text, not null
  EXPECT_STREQ(copy, "");
  QXHeapFree(copy);
  jStringToChars(nullptr, &copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(CharToJString(nullptr), nullptr);
  // Text from C is read as UTF-8 and comes back to the same bytes.
  EXPECT_EQ(Text(CharToJString("\xE6\x9D\xB1 x")), "\xE6\x9D\xB1 x");
}

TEST_F(Bridge, TheControlRecordCutsUserAndPasswordOnCharacters) {
  jobject user = NewPlain(qxjni::cache::QXServerUser);
  jobject proxy = NewPlain(qxjni::cache::Proxy);
  namespace SU = qxjni::row::QXServerUser;
  std::u16string longUser = u"a";
  for (int i = 0; i < 150; ++i) longUser += u"\u00e9";  // 301 bytes of UTF-8
  jobject name = JAccessNameID::NewObject("x");
  jobject password = JAccessNameID::NewObject("x");
  jmethodID setValue = qxjni::Mid(qxjni::cache::AccessNameID, qxjni::row::AccessNameID::setValue);
  g_env->CallVoidMethod(name, setValue, Utf16(longUser));
  ASSERT_FALSE(g_env->ExceptionCheck());
  g_env->CallVoidMethod(password, setValue, Utf16(u"0123456789012345678901234567890123456789"));
  ASSERT_FALSE(g_env->ExceptionCheck());
  g_env->SetObjectField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_user), name);
  g_env->SetObjectField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_password), password);
  g_env->SetObjectField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_server), Utf16(u"127.0.0.1"));
  // 0x100000007 does not fit the record's cache id; the expectation below shows that only the low
  // part, 7, arrives.
  g_env->SetLongField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_cacheId), 0x100000007LL);
  JProxy::setSessionId(proxy, 42);

  QXControlStruct control;
  MakeQXControlStruct(&control, proxy, user);
  EXPECT_EQ(std::strlen(control.user), 253u);  // 254 would split the last "é"
  EXPECT_EQ(std::string(control.user, 3), "a\xC3\xA9");
  // The 40-digit password arrives as its first 30 digits, cut well before the user name's length.
  EXPECT_EQ(std::string(control.password), "012345678901234567890123456789");
  EXPECT_STREQ(control.server, "127.0.0.1");
  EXPECT_EQ(control.cacheId, 7);
  EXPECT_EQ(control.operationTime, 0);  // no Timestamp
  EXPECT_EQ(control.sessionId, 42u);

  // Without a user object and with null fields nothing is read.
  g_env->SetObjectField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_user), nullptr);
  // With no proxy the session id falls back to 0, and the null user field gives an empty user
  // name.
  MakeQXControlStruct(&control, nullptr, user);
  EXPECT_STREQ(control.user, "");
  EXPECT_EQ(control.sessionId, 0u);
  JQXServerUser::setUser(user, "ignored");  // no AccessNameID to set: nothing happens
  EXPECT_EQ(g_env->GetObjectField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_user)), nullptr);

  // Back after a call: the cache id sign-extended, the time as a Timestamp.
  control.cacheId = -5;
  control.operationTime = 1700000000;
  // UpdateContextInfo writes the record back into the Java object. A cache id of -5 reads back as
  // the long -5, and the operation time becomes a Timestamp of 1700000000 seconds.
  UpdateContextInfo(user, &control);
  EXPECT_EQ(g_env->GetLongField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_cacheId)), -5);
  EXPECT_EQ(JQXServerUser::getOperationTime(user), 1700000000);
}

// ---- status ------------------------------------------------------------------------

TEST_F(Bridge, AWarningIsStoredAndNothingIsThrown) {
  jobject user = NewPlain(qxjni::cache::QXServerUser);
  namespace SU = qxjni::row::QXServerUser;
  // Codes 0 to 4, each with a one-item status list; only code 1 carries a warning item, and the
  // others carry an error item.
  for (int rc : {0, 1, 2, 3, 4}) {
    QXStatusList status{0, nullptr};
    AppendStatus(&status, rc == 1 ? QX_MSG_WARNING : QX_MSG_ERROR, 8948, "x");
    // Per the expectations below, the list is stored in m_lastStatus for every code, while an
    // exception is thrown only for codes 2 and 3.
    VerifyStatus(user, &status, rc);
    jthrowable thrown = g_env->ExceptionOccurred();
    // Cleared at once so the following JNI calls run with no exception pending.
    g_env->ExceptionClear();
    FreeQXStatusList(&status, 0);
    auto stored = static_cast<jobjectArray>(
        g_env->GetObjectField(user, qxjni::Fid(qxjni::cache::QXServerUser, SU::m_lastStatus)));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(g_env->GetArrayLength(stored), 1);
    EXPECT_EQ(thrown != nullptr, rc == 2 || rc == 3) << rc;
    if (thrown != nullptr) {
      // Row 0 of the QXException table is the field that carries the status, and it must hold the
      // very array stored in the user object.
      jobject carried = g_env->GetObjectField(thrown, qxjni::Fid(qxjni::cache::QXException, 0));
      EXPECT_TRUE(g_env->IsSameObject(carried, stored));
    }
  }
}

TEST_F(Bridge, BulkResultsAreAllOrNothing) {
  QXBulkEntryReturn items[2] = {};
  items[0].callType = 1;
  // 15 digits and a terminator fill the 16 bytes copied.
  std::memcpy(items[0].u.entryIdReturn.entryId, "000000000000042", 16);
  items[1].callType = 3;
  QXBulkEntryReturnList list{2, items};
  jobjectArray array = JBulkEntryReturn::NewObjects(&list);
  ASSERT_NE(array, nullptr);
  // callType 1 converts to an EntryReturn, and callType 3 converts to an element of another class.
  EXPECT_TRUE(qxjni::IsInstance(g_env->GetObjectArrayElement(array, 0), qxjni::cache::EntryReturn));
  EXPECT_FALSE(qxjni::IsInstance(g_env->GetObjectArrayElement(array, 1), qxjni::cache::EntryReturn));
  items[1].callType = 5;
  // One item of a kind with no conversion, callType 5, makes the whole result null instead of an
  // array with a gap; an empty list also gives null.
  EXPECT_EQ(JBulkEntryReturn::NewObjects(&list), nullptr);
  list.count = 0;
  EXPECT_EQ(JBulkEntryReturn::NewObjects(&list), nullptr);
}

// ---- values ----------------------------------------------------------------------

// One value of every data type of the value table, as a record.
std::vector<QXValueStruct> EveryValue() {
  std::vector<QXValueStruct> values;
  // Each record is zeroed before its fill, so union bytes that a type does not use stay 0 and two
  // records can be compared by their images.
  auto add = [&](uint32_t type, auto fill) {
    QXValueStruct v;
    std::memset(&v, 0, sizeof v);
    v.dataType = type;
    fill(v);
    values.push_back(v);
  };
  // Zero-filled from the library heap, so the terminator is already in place and FreeQXValueStruct
  // can release the copy with the record.
  auto text = [](const char *t) {
    char *copy = static_cast<char *>(QXHeapCalloc(std::strlen(t) + 1, 1));
    std::memcpy(copy, t, std::strlen(t));
    return copy;
  };
  add(0, [](QXValueStruct &) {});
  add(1, [](QXValueStruct &v) { v.value.keyword = 7; });
  add(2, [](QXValueStruct &v) { v.value.integerValue = -123456; });
  add(3, [](QXValueStruct &v) { v.value.realValue = 2.5e-3; });
  add(4, [&](QXValueStruct &v) { v.value.text = text("Tr\xC3\xA9sor \xE6\x9D\xB1"); });
  add(5, [&](QXValueStruct &v) { v.value.text = text("diary text"); });
  // Values at the ends of their ranges: the largest enumeration, a time of -1, a bitmask with the
  // top bit set, bytes 0x00 and 0xFF, and the two extreme int coordinates.
  add(6, [](QXValueStruct &v) { v.value.enumValue = 4294967295u; });
  add(7, [](QXValueStruct &v) { v.value.timeValue = -1; });
  add(8, [](QXValueStruct &v) { v.value.bitmask = 0x80000001u; });
  add(9, [](QXValueStruct &v) {
    v.value.byteList = static_cast<QXByteList *>(QXHeapCalloc(1, sizeof(QXByteList)));
    v.value.byteList->type = 3;
    v.value.byteList->count = 4;
    v.value.byteList->bytes = static_cast<unsigned char *>(QXHeapCalloc(4, 1));
    std::memcpy(v.value.byteList->bytes, "\x00\xFF\x01\x80", 4);
  });
  add(10, [&](QXValueStruct &v) { v.value.text = text("-12.50"); });
  add(11, [&](QXValueStruct &v) {
    v.value.attachment = static_cast<QXAttachStruct *>(QXHeapCalloc(1, sizeof(QXAttachStruct)));
    v.value.attachment->name = text("note.txt");
    v.value.attachment->originalSize = 57;
    v.value.attachment->compressedSize = 40;
  });
  add(12, [&](QXValueStruct &v) {
    v.value.currency = static_cast<QXCurrencyStruct *>(QXHeapCalloc(1, sizeof(QXCurrencyStruct)));
    v.value.currency->value = text("1234.56");
    // Three letters and the terminator fill the 4 bytes copied.
    std::memcpy(v.value.currency->currencyCode, "EUR", 4);
    v.value.currency->conversionDate = 1700000000;
    v.value.currency->functionalCurrencies.count = 2;
    auto *f = static_cast<QXFuncCurrencyStruct *>(QXHeapCalloc(2, sizeof(QXFuncCurrencyStruct)));
    f[0].value = text("1300.10");
    std::memcpy(f[0].currencyCode, "USD", 4);
    f[1].value = text("0.5");
    std::memcpy(f[1].currencyCode, "JPY", 4);
    v.value.currency->functionalCurrencies.items = f;
  });
  add(13, [](QXValueStruct &v) { v.value.dateValue = 2460000; });
  add(14, [](QXValueStruct &v) { v.value.timeOfDay = 86399; });
  add(40, [](QXValueStruct &v) { v.value.unsignedValue = 4000000000u; });
  add(41, [](QXValueStruct &v) {
    v.value.coordList = static_cast<QXCoordList *>(QXHeapCalloc(1, sizeof(QXCoordList)));
    v.value.coordList->count = 2;
    v.value.coordList->items = static_cast<QXCoordStruct *>(QXHeapCalloc(2, sizeof(QXCoordStruct)));
    v.value.coordList->items[0] = {-1, 2};
    v.value.coordList->items[1] = {2147483647, -2147483647 - 1};
  });
  return values;
}

TEST_F(Bridge, EveryDataTypeRoundTrips) {
  // The loop binds to the temporary vector, whose lifetime is extended to the whole loop.
  for (QXValueStruct &original : EveryValue()) {
    SCOPED_TRACE(original.dataType);
    jobject object = JValue::NewObject(&original);
    ASSERT_NE(object, nullptr);
    QXValueStruct back;
    // On success the getter returns the record pointer it was given; null would mean the
    // conversion failed.
    ASSERT_EQ(JValue::GetQXStruct(object, &back), &back);
    // C -> Value -> C: the same record image.
    EXPECT_EQ(fixture::image(qx::rec::dValueStruct, &back), fixture::image(qx::rec::dValueStruct, &original));
    // Value -> C -> Value: an equal object.
    jobject again = JValue::NewObject(&back);
    EXPECT_TRUE(Equal(object, again));
    // Both records are freed: back owns the copies the converter made, and original owns the heap
    // parts EveryValue made.
    FreeQXValueStruct(&back, 0);
    FreeQXValueStruct(&original, 0);
  }
}

// A currency without its amount becomes the null value at once: the calls
// retype it so, and the bridge must not leave its record behind a retyped
// value, where freeing the value would no longer reach it.
TEST_F(Bridge, ACurrencyWithoutItsAmountArrivesAsTheNullValue) {
  // The record sits on the stack and has no amount; only back, which the converter filled, is
  // freed below.
  QXCurrencyStruct record{};
  std::memcpy(record.currencyCode, "EUR", 4);
  QXValueStruct original{};
  original.dataType = QX_DATA_TYPE_CURRENCY;
  original.value.currency = &record;
  jobject object = JValue::NewObject(&original);
  ASSERT_NE(object, nullptr);
  QXValueStruct back;
  ASSERT_EQ(JValue::GetQXStruct(object, &back), &back);
  // The retyped value carries no currency pointer, so freeing it reaches nothing of the record.
  EXPECT_EQ(back.dataType, QX_DATA_TYPE_NULL);
  EXPECT_EQ(back.value.currency, nullptr);
  FreeQXValueStruct(&back, 0);
}

TEST_F(Bridge, ValueEdgesOfTheTable) {
  // Enumeration 4294967295 goes through (IJ)V zero-extended.
  QXValueStruct v;
  std::memset(&v, 0, sizeof v);
  v.dataType = 6;
  v.value.enumValue = 4294967295u;
  jobject object = JValue::NewObject(&v);
  jmethodID getEnum = qxjni::Mid(qxjni::cache::Value, qxjni::row::Value::getEnumValue);
  // Read as a Java long, the enumeration stays 4294967295; read as an int, it would be -1.
  EXPECT_EQ(g_env->CallLongMethod(object, getEnum), 4294967295LL);
  ASSERT_FALSE(g_env->ExceptionCheck());

  // Views and displays come back as characters.
  char text[] = "view";
  for (uint32_t type : {42u, 43u}) {
    v.dataType = type;
    // text points at a stack array; only the converted copy in back is freed.
    v.value.text = text;
    QXValueStruct back;
    JValue::GetQXStruct(JValue::NewObject(&v), &back);
    EXPECT_EQ(back.dataType, 4u);
    EXPECT_STREQ(back.value.text, "view");
    FreeQXValueStruct(&back, 0);
  }
  // Types without a Java form give null, and a null element in an array.
  for (uint32_t type = 30; type <= 37; ++type) {
    v.dataType = type;
    EXPECT_EQ(JValue::NewObject(&v), nullptr) << type;
  }
  QXValueStruct items[2] = {};
  items[0].dataType = 31;
  items[1].dataType = 2;
  QXValueList list{2, items};
  // A type without a Java form leaves a null slot, and the array keeps its length of 2.
  jobjectArray array = JValue::NewObjects(&list);
  ASSERT_EQ(g_env->GetArrayLength(array), 2);
  EXPECT_EQ(g_env->GetObjectArrayElement(array, 0), nullptr);
  EXPECT_NE(g_env->GetObjectArrayElement(array, 1), nullptr);
  list.count = 0;
  // Unlike several converters further on, an empty list gives an empty array here, not null.
  EXPECT_EQ(g_env->GetArrayLength(JValue::NewObjects(&list)), 0);

  // A wrong class behind getValue counts as missing: a type-4 value that
  // holds a Long gives no text.
  jobject wrong = g_env->NewObject(qxjni::cache::Value.ref, qxjni::Mid(qxjni::cache::Value, qxjni::row::Value::init_12),
                                   4, static_cast<jlong>(5));
  QXValueStruct back;
  // init_12 builds a type-4 Value that holds the Long 5; the read keeps the type and leaves the
  // text null.
  ASSERT_EQ(JValue::GetQXStruct(wrong, &back), &back);
  EXPECT_EQ(back.dataType, 4u);
  EXPECT_EQ(back.value.text, nullptr);
  // A null object gives a null result and raises nothing.
  EXPECT_EQ(JValue::GetQXStruct(nullptr, &back), nullptr);
  EXPECT_FALSE(g_env->ExceptionCheck());
}

// A Value's type and holder set apart, as a caller may: the number getters
// unbox any Number (Java's own narrowing), give 0 for anything else, and
// read a Timestamp, DateInfo or Time only for the type that holds one; the
// object getters refuse another class.
TEST_F(Bridge, AValueReadsItsHolderAsItsGettersDo) {
  // Every case below creates several local references that are never deleted, so room for them is
  // reserved first.
  ASSERT_EQ(g_env->EnsureLocalCapacity(192), 0);
  jclass valueClass = qxjni::cache::Value.ref;
  jfieldID typeField = g_env->GetFieldID(valueClass, "m_type", "I");
  jfieldID holderField = g_env->GetFieldID(valueClass, "m_value", "Ljava/lang/Object;");
  ASSERT_NE(holderField, nullptr);
  // Boxes a primitive through the class's static valueOf; for "java/lang/Integer" and "I" the
  // signature is "(I)Ljava/lang/Integer;".
  auto box = [](const char *name, const char *argument, auto value) {
    jclass c = g_env->FindClass(name);
    std::string signature = std::string("(") + argument + ")L" + name + ";";
    jobject boxed = g_env->CallStaticObjectMethod(c, g_env->GetStaticMethodID(c, "valueOf", signature.c_str()), value);
    EXPECT_FALSE(g_env->ExceptionCheck());
    return boxed;
  };
  jobject timestamp = JTimestamp::NewObject(3);
  jobject time = qxjni::NewTime(8);
  jobject date = g_env->NewObject(qxjni::cache::DateInfo.ref,
                                  qxjni::Mid(qxjni::cache::DateInfo, qxjni::row::DateInfo::init_2), 12);
  const struct {
    int type;
    jobject holder;
    int64_t whole;  // the record's number member, as its type reads it
    double real;
  } cases[] = {
      // Holders of the type's own class.
      {2, box("java/lang/Integer", "I", -5), -5, 0},
      {3, box("java/lang/Double", "D", 2.5), 0, 2.5},
      {7, timestamp, 3, 0},
      {13, date, 12, 0},
      {14, time, 8, 0},
      // Holders of other classes.
      {2, box("java/lang/Long", "J", static_cast<jlong>(4294967301LL)), 5, 0},
      {2, box("java/lang/Double", "D", -3.9), -3, 0},
      {2, box("java/lang/Double", "D", 1e20), 2147483647, 0},
      {2, box("java/lang/Double", "D", std::nan("")), 0, 0},
      {2, box("java/lang/Short", "S", static_cast<jshort>(12)), 12, 0},
      {2, g_env->NewStringUTF("7"), 0, 0},
      {2, nullptr, 0, 0},
      {1, box("java/lang/Long", "J", static_cast<jlong>(9)), 9, 0},
      {3, box("java/lang/Integer", "I", 7), 0, 7.0},
      {3, timestamp, 0, 0},
      {6, box("java/lang/Integer", "I", -1), 4294967295LL, 0},
      {8, box("java/lang/Double", "D", 2.5), 2, 0},
      {7, box("java/lang/Long", "J", static_cast<jlong>(99)), 99, 0},
      {7, time, 0, 0},
      {13, box("java/lang/Integer", "I", 12), 12, 0},
      {13, timestamp, 0, 0},
      {14, timestamp, 0, 0},
      {14, box("java/lang/Integer", "I", 6), 6, 0},
      {14, date, 0, 0},
  };
  // Worked cases: the Long 4294967301 read as an int is 4294967301 − 2^32 = 5, and -3.9 truncates
  // toward zero to -3. 1e20 saturates at 2147483647 and NaN gives 0, as Java's narrowing does. The
  // Integer -1 read as an enumeration is 4294967295. A String is not a Number and gives 0, and a
  // Timestamp under type 3 also gives 0.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    jobject object = g_env->NewObject(valueClass, qxjni::Mid(qxjni::cache::Value, qxjni::row::Value::init));
    g_env->SetIntField(object, typeField, c.type);
    g_env->SetObjectField(object, holderField, c.holder);
    QXValueStruct expected, back;
    // expected is built the way the record is: zeroed, typed, then given the one member the type
    // reads, so the image comparison also covers the unused bytes.
    std::memset(&expected, 0, sizeof expected);
    expected.dataType = static_cast<QXDataType>(c.type);
    switch (c.type) {
      case 1: expected.value.keyword = static_cast<uint32_t>(c.whole); break;
      case 2: expected.value.integerValue = static_cast<int32_t>(c.whole); break;
      case 3: expected.value.realValue = c.real; break;
      case 7: expected.value.timeValue = static_cast<QXTimestamp>(c.whole); break;
      case 13: expected.value.dateValue = static_cast<int32_t>(c.whole); break;
      case 14: expected.value.timeOfDay = static_cast<int32_t>(c.whole); break;
      // Types 6 and 8 read the holder as unsigned, which is how -1 becomes 4294967295.
      default: expected.value.unsignedValue = static_cast<uint32_t>(c.whole); break;
    }
    ASSERT_EQ(JValue::GetQXStruct(object, &back), &back);
    EXPECT_EQ(fixture::image(qx::rec::dValueStruct, &back), fixture::image(qx::rec::dValueStruct, &expected));
  }
  // The object forms refuse a holder of another class.
  for (int type : {4, 5, 9, 10, 11, 12, 41}) {
    jobject object = g_env->NewObject(valueClass, qxjni::Mid(qxjni::cache::Value, qxjni::row::Value::init));
    g_env->SetIntField(object, typeField, type);
    // Type 12 gets a String and the others get an Integer, so each holder is of a class its type
    // does not take.
    g_env->SetObjectField(object, holderField, type == 12 ? g_env->NewStringUTF("1.00") : box("java/lang/Integer", "I", 1));
    QXValueStruct back;
    ASSERT_EQ(JValue::GetQXStruct(object, &back), &back);
    EXPECT_EQ(back.dataType, static_cast<QXDataType>(type));
    EXPECT_EQ(back.value.text, nullptr) << type;  // every object member shares the first word
  }
  EXPECT_FALSE(g_env->ExceptionCheck());
}

TEST_F(Bridge, ASecondTag20PropertyIsKept) {
  // Tags 5, 20, 7 and 20 carry the values 0 to 3.
  QXPropStruct props[4] = {};
  uint32_t tags[] = {5, 20, 7, 20};
  for (int i = 0; i < 4; ++i) {
    props[i].propertyTag = tags[i];
    props[i].value.dataType = 2;
    props[i].value.value.integerValue = i;
  }
  QXPropList list{4, props};
  jobjectArray array = JPropInfo::NewObjects(&list);
  ASSERT_EQ(g_env->GetArrayLength(array), 4);
  QXPropList back;
  JPropInfo::GetQXList(array, back);
  ASSERT_EQ(back.count, 4u);
  // Traced: the first tag-20 property, value 1, comes first, and 5 and 7 follow in their order.
  // The second tag-20 property, value 3, stays last instead of being dropped.
  uint32_t expectedTags[] = {20, 5, 7, 20};
  int32_t expectedValues[] = {1, 0, 2, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.items[i].propertyTag, expectedTags[i]) << i;
    EXPECT_EQ(back.items[i].value.value.integerValue, expectedValues[i]) << i;
  }
  FreeQXPropList(&back, 0);
  list.count = 0;
  // An empty list gives null.
  EXPECT_EQ(JPropInfo::NewObjects(&list), nullptr);
}

TEST_F(Bridge, CriteriaFlagsBecomeOneBytePerAttribute) {
  jobject flags = NewPlain(qxjni::cache::CriteriaFlags);
  jfieldID criteria = qxjni::Fid(qxjni::cache::CriteriaFlags, qxjni::row::CriteriaFlags::m_criteria);
  // Preset to a non-null value so the null written back is visible.
  unsigned char *bytes = reinterpret_cast<unsigned char *>(1);
  int size = -1;
  // With no array, and also with an empty one, no bytes are allocated and the size is 0.
  JCriteriaFlags::getParameters(flags, &bytes, &size);  // no array
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0);
  g_env->SetObjectField(flags, criteria, g_env->NewBooleanArray(0));
  JCriteriaFlags::getParameters(flags, &bytes, &size);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0);
  jbooleanArray three = g_env->NewBooleanArray(3);
  jboolean values[] = {JNI_TRUE, JNI_FALSE, JNI_TRUE};
  g_env->SetBooleanArrayRegion(three, 0, 3, values);
  g_env->SetObjectField(flags, criteria, three);
  JCriteriaFlags::getParameters(flags, &bytes, nullptr);  // the size is optional
  ASSERT_NE(bytes, nullptr);
  // One byte per boolean, 1 for true and 0 for false, in a heap buffer that the caller frees with
  // QXHeapFree.
  EXPECT_EQ(std::memcmp(bytes, "\x01\x00\x01", 3), 0);
  QXHeapFree(bytes);
  // A null flags object also leaves no bytes.
  JCriteriaFlags::getParameters(nullptr, &bytes, &size);
  EXPECT_EQ(bytes, nullptr);
}

TEST_F(Bridge, FullTextItemsCarryOneValueOrAList) {
  QXFullTextInfoStruct items[3];
  std::memset(items, 0, sizeof items);
  // Kind 2 carries a value list and kind 3 a single value; both kinds are expected back unchanged.
  items[0].infoType = 2;
  items[0].u.valueList.count = 2;
  items[0].u.valueList.items = static_cast<QXValueStruct *>(QXHeapCalloc(2, sizeof(QXValueStruct)));
  items[0].u.valueList.items[0].dataType = 2;
  items[0].u.valueList.items[0].value.integerValue = 10;
  items[0].u.valueList.items[1].dataType = 2;
  items[0].u.valueList.items[1].value.integerValue = 20;
  items[1].infoType = 3;
  items[1].u.value.dataType = 2;
  items[1].u.value.value.integerValue = 30;
  items[2].infoType = 9;  // outside 1 to 8: no object
  QXFullTextInfoList list{3, items};
  jobjectArray array = qxjni::NewFullTextInfos(&list);
  ASSERT_EQ(g_env->GetArrayLength(array), 3);
  // Kind 9 leaves a null slot, which reads back as an item of kind 0.
  EXPECT_EQ(g_env->GetObjectArrayElement(array, 2), nullptr);
  EXPECT_EQ(items[0].u.valueList.count, 0u);  // the conversion consumed the values
  QXFullTextInfoList back{0, nullptr};
  qxjni::GetFullTextInfoList(array, back);
  ASSERT_EQ(back.count, 3u);
  EXPECT_EQ(back.items[0].infoType, 2u);
  ASSERT_EQ(back.items[0].u.valueList.count, 2u);
  EXPECT_EQ(back.items[0].u.valueList.items[1].value.integerValue, 20);
  EXPECT_EQ(back.items[1].infoType, 3u);
  EXPECT_EQ(back.items[1].u.value.value.integerValue, 30);
  EXPECT_EQ(back.items[2].infoType, 0u);
  FreeQXFullTextInfoList(&back, 0);
}

TEST_F(Bridge, NamesIdsAndHistoryRoundTrip) {
  // Includes a two-byte UTF-8 character and an empty name, both of which must come back unchanged.
  QXName names[3] = {"A", "B\xC3\xA9", ""};
  QXNameList nameList{3, names};
  QXNameList nameBack;
  ASSERT_NE(JNameID::GetQXList(JNameID::NewObjects(&nameList), &nameBack), nullptr);
  ASSERT_EQ(nameBack.count, 3u);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(nameBack.items[i], names[i]);
  FreeQXNameList(&nameBack, 0);

  QXInternalId ids[2] = {1, 4294967295u};
  QXInternalIdList idList{2, ids};
  QXInternalIdList idBack;
  ASSERT_NE(qxjni::GetInternalIdList(qxjni::NewInternalIDs(&idList), &idBack), nullptr);
  ASSERT_EQ(idBack.count, 2u);
  // The largest 32-bit id stays unsigned through the Java form.
  EXPECT_EQ(idBack.items[1], 4294967295u);
  FreeQXInternalIdList(&idBack, 0);
  idList.count = 0;
  // An empty id list gives null.
  EXPECT_EQ(qxjni::NewInternalIDs(&idList), nullptr);

  QXStatusHistoryStruct history[2] = {{"Demo", 100}, {"", -1}};
  QXStatusHistoryList historyList{2, history};
  QXStatusHistoryList historyBack;
  qxjni::GetStatusHistoryList(qxjni::NewStatusHistoryInfos(&historyList), historyBack);
  ASSERT_EQ(historyBack.count, 2u);
  // The history, including an empty user and a time of -1, comes back byte for byte.
  EXPECT_EQ(std::memcmp(historyBack.items, history, sizeof history), 0);
  FreeQXStatusHistoryList(&historyBack, 0);

  QXStatusHistoryValue shv{3, 2}, shvBack;
  qxjni::GetStatusHistoryValue(qxjni::NewStatusHistoryValue(&shv), &shvBack);
  EXPECT_EQ(shvBack.enumValue, 3u);
  EXPECT_EQ(shvBack.userOrTime, 2u);

  QXServerName servers[2] = {"one", "two.example"};
  QXServerNameList serverList{2, servers};
  jobjectArray serverArray = qxjni::NewServerNameIDs(&serverList);
  ASSERT_EQ(g_env->GetArrayLength(serverArray), 2);
  char server[65] = "";
  // NameOf copies the name into a buffer of the given size, here 65 bytes.
  qxjni::NameOf(g_env->GetObjectArrayElement(serverArray, 1), server, sizeof server);
  EXPECT_STREQ(server, "two.example");

  EXPECT_EQ(JTimestamp::NewObject(-1) != nullptr, true);
  // -1 is carried as a real time, not as a missing one.
  EXPECT_EQ(qxjni::TimestampSeconds(JTimestamp::NewObject(-1)), -1);
}

TEST_F(Bridge, LocalizedValuesPairValuesWithTheirTimes) {
  QXValueStruct values[2] = {};
  values[0].dataType = 2;
  values[0].value.integerValue = 5;
  // Values and times pair by index; the second value is the zeroed null value, paired with the
  // time -1.
  QXTimestamp times[2] = {100, -1};
  QXValueList valueList{2, values};
  QXTimestampList timeList{2, times};
  jobjectArray array = qxjni::NewLocalizedValueInfos(&valueList, &timeList);
  ASSERT_EQ(g_env->GetArrayLength(array), 2);
  namespace LV = qxjni::row::LocalizedValueInfo;
  for (int i = 0; i < 2; ++i) {
    jobject item = g_env->GetObjectArrayElement(array, i);
    jobject value = g_env->GetObjectField(item, qxjni::Fid(qxjni::cache::LocalizedValueInfo, LV::m_value));
    jobject time = g_env->GetObjectField(item, qxjni::Fid(qxjni::cache::LocalizedValueInfo, LV::m_timestamp));
    QXValueStruct back;
    JValue::GetQXStruct(value, &back);
    // Compared byte for byte; the zeroed arrays make every unused byte equal.
    EXPECT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << i;
    EXPECT_EQ(qxjni::TimestampSeconds(time), times[i]);
  }
  // Only the times: the values stay null.
  jobject onlyTime = g_env->GetObjectArrayElement(qxjni::NewLocalizedValueInfos(nullptr, &timeList), 1);
  EXPECT_EQ(g_env->GetObjectField(onlyTime, qxjni::Fid(qxjni::cache::LocalizedValueInfo, LV::m_value)), nullptr);
  // No lists at all, or an empty value list without times, gives null.
  EXPECT_EQ(qxjni::NewLocalizedValueInfos(nullptr, nullptr), nullptr);
  valueList.count = 0;
  EXPECT_EQ(qxjni::NewLocalizedValueInfos(&valueList, nullptr), nullptr);
}

TEST_F(Bridge, ServerVersionsCompareByNumber) {
  jobject user = NewPlain(qxjni::cache::QXServerUser);
  using qxjni::MultipleKind;
  struct {
    const char *version;
    MultipleKind kind;
    bool supported;
  } const cases[] = {
      {"10.0", MultipleKind::Fields, true},       {"10.0", MultipleKind::Views, true},
      {"6.2.1", MultipleKind::Escalations, false}, {"6.2.1", MultipleKind::Containers, true},
      {"4.5", MultipleKind::Fields, true},        {"4.03", MultipleKind::Fields, false},
  };
  for (const auto &c : cases) {
    JQXServerUser::setVersionString(user, c.version);
    // -1 clears the stored answer so each case is decided from the version string; the decision is
    // then stored as 1 or 0.
    JQXServerUser::setGetMultipleSupported(user, c.kind, -1);
    QXControlStruct control{};
    // "4.03" is below "4.5" because the parts compare as numbers, 3 against 5. The same version,
    // "6.2.1", can be enough for one kind and not for another.
    EXPECT_EQ(qxjni::DecideGetMultipleSupport(c.kind, &control, user), c.supported) << c.version;
    EXPECT_EQ(JQXServerUser::getGetMultipleSupported(user, c.kind), c.supported ? 1 : 0) << c.version;
  }
}

TEST_F(Bridge, NameListsKeepOnlyTheAllowedNames) {
  QXName names[3] = {"A", "B", "C"};
  QXName allowed[2] = {"C", "A"};
  QXNameList list{3, names};
  // On success the list itself is returned, filtered in place. The kept names stay in the list's
  // order, A then C, not in the order of the allowed names.
  ASSERT_EQ(qxjni::FilterNameList(&list, 2, allowed), &list);
  ASSERT_EQ(list.count, 2u);
  EXPECT_STREQ(list.items[0], "A");
  EXPECT_STREQ(list.items[1], "C");
  // With no allowed names nothing is kept: the list is emptied and null is returned.
  EXPECT_EQ(qxjni::FilterNameList(&list, 0, allowed), nullptr);
  EXPECT_EQ(list.count, 0u);
}

// ---- threads and references ------------------------------------------------------

int ThreadCount() {
  // Asks Java's ThreadMXBean for the number of live threads, which lets the test see a native
  // thread attach to the VM and leave it.
  jclass factory = g_env->FindClass("java/lang/management/ManagementFactory");
  jmethodID get = g_env->GetStaticMethodID(factory, "getThreadMXBean", "()Ljava/lang/management/ThreadMXBean;");
  jobject bean = g_env->CallStaticObjectMethod(factory, get);
  EXPECT_FALSE(g_env->ExceptionCheck());
  jclass beanClass = g_env->FindClass("java/lang/management/ThreadMXBean");
  jint count = g_env->CallIntMethod(bean, g_env->GetMethodID(beanClass, "getThreadCount", "()I"));
  EXPECT_FALSE(g_env->ExceptionCheck());
  // The local references are deleted because the function runs several times within one test.
  g_env->DeleteLocalRef(bean);
  g_env->DeleteLocalRef(beanClass);
  g_env->DeleteLocalRef(factory);
  return count;
}

TEST_F(Bridge, AThreadTheVmDidNotStartIsAttachedAndLeavesWithItsEnd) {
  int before = ThreadCount();
  struct Seen {
    bool gotEnv = false;
    bool converted = false;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    bool attached = false, release = false;
  } seen;
  pthread_t thread;
  // A thread started through pthreads, not by the VM: GetJNIEnv inside it must attach it, and the
  // conversions must then work on it.
  ASSERT_EQ(pthread_create(&thread, nullptr,
                           [](void *arg) -> void * {
                             auto *s = static_cast<Seen *>(arg);
                             s->gotEnv = GetJNIEnv() != nullptr;
                             jstring text = CharToJString("from a thread of our own");
                             char back[64] = "";
                             jStringToChars(text, back, sizeof back);
                             s->converted = std::strcmp(back, "from a thread of our own") == 0;
                             GetJNIEnv()->DeleteLocalRef(text);
                             // The thread signals that it is attached and then waits for release,
                             // so the main thread counts while it is still attached.
                             pthread_mutex_lock(&s->lock);
                             s->attached = true;
                             pthread_cond_broadcast(&s->cond);
                             while (!s->release) pthread_cond_wait(&s->cond, &s->lock);
                             pthread_mutex_unlock(&s->lock);
                             return nullptr;
                           },
                           &seen),
            0);
  pthread_mutex_lock(&seen.lock);
  while (!seen.attached) pthread_cond_wait(&seen.cond, &seen.lock);
  // Counted while the thread is parked in the wait: one more than before.
  int during = ThreadCount();
  seen.release = true;
  pthread_cond_broadcast(&seen.cond);
  pthread_mutex_unlock(&seen.lock);
  // The count is checked after the join, once the thread has ended.
  pthread_join(thread, nullptr);
  EXPECT_TRUE(seen.gotEnv);
  EXPECT_TRUE(seen.converted);
  EXPECT_EQ(during, before + 1);
  EXPECT_EQ(ThreadCount(), before);  // detached when it ended
}

TEST_F(Bridge, ManyValuesSharingOneTextKeepLocalReferencesBounded) {
  // 100 000 values converted within one frame, as one native does: a local
  // reference kept per value would pin 400 MB of a 64 MB heap.
  std::u16string big(4096, u'x');
  jobject value = g_env->NewObject(qxjni::cache::Value.ref, qxjni::Mid(qxjni::cache::Value, qxjni::row::Value::init_9),
                                   Utf16(big));
  ASSERT_NE(value, nullptr);
  // The loop runs inside one frame of 16 slots; the test relies on the converter not leaving a
  // reference per value there.
  ASSERT_EQ(g_env->PushLocalFrame(16), 0);
  size_t total = 0;
  for (int i = 0; i < 100000; ++i) {
    QXValueStruct v;
    JValue::GetQXStruct(value, &v);
    total += v.value.text != nullptr ? std::strlen(v.value.text) : 0;
    FreeQXValueStruct(&v, 0);
  }
  g_env->PopLocalFrame(nullptr);
  // 100 000 conversions of 4096 characters give 409 600 000 bytes, so every conversion returned
  // the whole text.
  EXPECT_EQ(total, 409600000u);
  EXPECT_FALSE(g_env->ExceptionCheck());
}

// ---- entries --------------------------------------------------------------------

// An entry record with `ids` ids and one field value per data type.
QXEntryListFieldValueStruct EntryRecord(uint32_t ids) {
  // Zeroed so that the parts left unset compare equal in record images.
  QXEntryListFieldValueStruct e;
  std::memset(&e, 0, sizeof e);
  e.entryId.count = ids;
  e.entryId.items = static_cast<QXEntryId *>(QXHeapCalloc(ids, sizeof(QXEntryId)));
  // Each id is 15 zero-padded digits counting from 100; for example, the second is
  // "000000000000101".
  for (uint32_t i = 0; i < ids; ++i) std::snprintf(e.entryId.items[i], sizeof(QXEntryId), "%015u", 100 + i);
  std::vector<QXValueStruct> values = EveryValue();
  e.entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
  e.entryValues->count = static_cast<uint32_t>(values.size());
  e.entryValues->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(values.size(), sizeof(QXFieldValueStruct)));
  for (size_t i = 0; i < values.size(); ++i) {
    // Field ids count up from 536870913, one per data type.
    e.entryValues->items[i].fieldId = 536870913u + static_cast<uint32_t>(i);
    // The value's heap parts move into the entry record, so FreeQXEntryListFieldValueStruct
    // releases them with it.
    e.entryValues->items[i].value = values[i];
  }
  return e;
}

TEST_F(Bridge, EntriesKeepTheirIdentityFormAndValues) {
  namespace row = qxjni::row;
  // One id gives an EntryID, two or more the JoinEntryID of all of them.
  for (uint32_t ids : {1u, 2u, 3u}) {
    SCOPED_TRACE(ids);
    QXEntryListFieldValueStruct original = EntryRecord(ids);
    jobject entry = qxjni::NewEntry(&original, "Trouble tickets");
    ASSERT_NE(entry, nullptr);
    jobject plain = qxjni::CallObject(entry, qxjni::Mid(qxjni::cache::Entry, row::Entry::getEntryID));
    jobject join = qxjni::CallObject(entry, qxjni::Mid(qxjni::cache::Entry, row::Entry::getJoinEntryID));
    // One id fills only the plain entry id, and two or more fill only the join id.
    EXPECT_EQ(plain != nullptr, ids == 1);
    EXPECT_EQ(join != nullptr, ids > 1);
    // Each item equals the one the Java constructors make.
    jobjectArray items =
        static_cast<jobjectArray>(qxjni::CallObject(entry, qxjni::Mid(qxjni::cache::Entry, row::Entry::getEntryItems)));
    ASSERT_EQ(static_cast<uint32_t>(g_env->GetArrayLength(items)), original.entryValues->count);
    for (uint32_t i = 0; i < original.entryValues->count; ++i) {
      // A frame per item keeps the references of each comparison from piling up across items.
      ASSERT_EQ(g_env->PushLocalFrame(8), 0);
      const QXFieldValueStruct &field = original.entryValues->items[i];
      jobject id = g_env->NewObject(qxjni::cache::FieldID.ref, qxjni::Mid(qxjni::cache::FieldID, row::FieldID::init_2),
                                    static_cast<jlong>(field.fieldId));
      jobject constructed =
          g_env->NewObject(qxjni::cache::EntryItem.ref, qxjni::Mid(qxjni::cache::EntryItem, row::EntryItem::init_2), id,
                           JValue::NewObject(&field.value));
      EXPECT_TRUE(Equal(g_env->GetObjectArrayElement(items, static_cast<jsize>(i)), constructed)) << i;
      g_env->PopLocalFrame(nullptr);
    }

    // C -> Java -> C: the same record image and form.
    QXName form;
    qxjni::EntryFormOf(entry, form);
    EXPECT_STREQ(form, "Trouble tickets");
    QXEntryListFieldValueStruct back;
    std::memset(&back, 0, sizeof back);
    qxjni::EntryIdsOf(entry, &back.entryId);
    // EntryValuesOf fills a list that the caller supplies, so the list record is allocated here
    // first.
    back.entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
    qxjni::EntryValuesOf(entry, *back.entryValues);
    EXPECT_EQ(fixture::image(qx::rec::dEntryListFieldValueStruct, &back),
              fixture::image(qx::rec::dEntryListFieldValueStruct, &original));
    // Java -> C -> Java: an equal entry.
    EXPECT_TRUE(Equal(entry, qxjni::NewEntry(&back, "Trouble tickets")));
    FreeQXEntryListFieldValueStruct(&back, 0);
    FreeQXEntryListFieldValueStruct(&original, 0);
  }

  // Null and empty parts.
  QXEntryIdList none{0, nullptr};
  // An empty id list gives no identity object.
  EXPECT_EQ(qxjni::NewEntryIdentity(&none), nullptr);
  EXPECT_FALSE(qxjni::EntryIdListOf(nullptr, &none));
  EXPECT_FALSE(qxjni::EntryIdListOf(NewPlain(qxjni::cache::NameID), &none));  // another class counts as none
  // none.items stays null after each failed read.
  EXPECT_EQ(none.items, nullptr);
  EXPECT_EQ(qxjni::NewEntryItems(nullptr), nullptr);
  QXFieldValueList empty{0, nullptr};
  // A null list gives null, but an empty one gives an empty array.
  jobjectArray noItems = qxjni::NewEntryItems(&empty);
  ASSERT_NE(noItems, nullptr);
  EXPECT_EQ(g_env->GetArrayLength(noItems), 0);
  QXName form = "left alone";
  // A null entry clears the form name instead of leaving the old text.
  qxjni::EntryFormOf(nullptr, form);
  EXPECT_STREQ(form, "");
}

TEST_F(Bridge, EntryTextsArriveCutOnCharacters) {
  // A 300-byte form name of two-byte characters arrives as 254 bytes; the
  // German word keeps its UTF-8 bytes.
  const struct {
    std::u16string name;
    std::string bytes;
  } kCases[] = {
      {std::u16string(150, u'\u00e9'), std::string(254 / 2 * 2, ' ')},
      {u"Gr\u00f6\u00dfe", "\x47\x72\xc3\xb6\xc3\x9f\x65"},
  };
  for (const auto &c : kCases) {
    jobject name = g_env->NewObject(qxjni::cache::NameID.ref, qxjni::Mid(qxjni::cache::NameID, qxjni::row::NameID::init_3),
                                    Utf16(c.name));
    // The entry is built with its name and no ids or items.
    jobject entry = g_env->NewObject(qxjni::cache::Entry.ref, qxjni::Mid(qxjni::cache::Entry, qxjni::row::Entry::init_2),
                                     name, nullptr, nullptr);
    QXName form;
    qxjni::EntryFormOf(entry, form);
    // In the "é" case, the expected bytes only give the length: 254 / 2 × 2 = 254 bytes, which is
    // 127 whole characters.
    ASSERT_EQ(std::strlen(form), c.bytes.size());
    if (c.bytes[0] != ' ') {
      EXPECT_EQ(std::string(form), c.bytes);
    }
    // Checks the cut text two bytes at a time, so each pair must be a whole "é".
    for (size_t i = 0; c.bytes[0] == ' ' && i < std::strlen(form); i += 2) {
      EXPECT_EQ(std::string(form + i, 2), "\xc3\xa9");
    }
  }
}

TEST_F(Bridge, ManyEntryItemsConvertBothWaysWithBoundedReferences) {
  // 100 000 field values to EntryItem[] and back under a 64 MB heap.
  const uint32_t kCount = 100000;
  // Zero-filled, so the byte comparison after the round trip also covers bytes that the values do
  // not use.
  QXFieldValueList values{kCount, static_cast<QXFieldValueStruct *>(QXHeapCalloc(kCount, sizeof(QXFieldValueStruct)))};
  for (uint32_t i = 0; i < kCount; ++i) {
    values.items[i].fieldId = i + 1;
    values.items[i].value.dataType = 2;
    values.items[i].value.value.integerValue = static_cast<int32_t>(i) * 3;
  }
  jobjectArray items = qxjni::NewEntryItems(&values);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(g_env->GetArrayLength(items), static_cast<jsize>(kCount));
  QXFieldValueList back{0, nullptr};
  qxjni::GetFieldValues(items, back);
  ASSERT_EQ(back.count, kCount);
  // Every record comes back byte for byte, with values i × 3 up to 299 997.
  EXPECT_EQ(std::memcmp(back.items, values.items, kCount * sizeof(QXFieldValueStruct)), 0);
  EXPECT_FALSE(g_env->ExceptionCheck());
  FreeQXFieldValueList(&back, 0);
  FreeQXFieldValueList(&values, 0);
}

// ---- qualifiers -----------------------------------------------------------------

template <typename T>
T *Heap() {
  // Zero-filled on the library heap, so the free functions can release the nodes and every unused
  // member is 0.
  return static_cast<T *>(QXHeapCalloc(1, sizeof(T)));
}

QXQualifierStruct *Node(uint32_t operation, QXQualifierStruct *left, QXQualifierStruct *right) {
  QXQualifierStruct *q = Heap<QXQualifierStruct>();
  q->operation = operation;
  // Operation 3 keeps its single operand in notQualifier; every other operation here fills both
  // arms of andor.
  if (operation == 3) {
    q->u.notQualifier = left;
  } else {
    q->u.andor.left = left;
    q->u.andor.right = right;
  }
  return q;
}

// A relation whose left operand is `left` and whose right operand is the
// integer value `value`.
QXQualifierStruct *Relation(uint32_t operation, const QXFieldValueOrArithStruct &left, int32_t value) {
  QXQualifierStruct *q = Heap<QXQualifierStruct>();
  // Operation 4 marks a relation; its right operand, tag 2, is an integer value.
  q->operation = 4;
  q->u.relationalOperation = Heap<QXRelOpStruct>();
  q->u.relationalOperation->operation = operation;
  q->u.relationalOperation->operandLeft = left;
  q->u.relationalOperation->operandRight.tag = 2;
  q->u.relationalOperation->operandRight.u.value.dataType = 2;
  q->u.relationalOperation->operandRight.u.value.value.integerValue = value;
  return q;
}

// One operand of every tag the operand unit carries.
std::vector<QXFieldValueOrArithStruct> EveryOperand() {
  std::vector<QXFieldValueOrArithStruct> out;
  auto add = [&](uint32_t tag, auto fill) {
    QXFieldValueOrArithStruct o;
    std::memset(&o, 0, sizeof o);
    o.tag = tag;
    fill(o);
    out.push_back(o);
  };
  // Field-id tags, each with an id above 2^31, so an id read as signed would show.
  for (uint32_t tag : {1u, 50u, 51u, 99u}) add(tag, [&](QXFieldValueOrArithStruct &o) { o.u.fieldId = 4000000000u + tag; });
  add(2, [](QXFieldValueOrArithStruct &o) {
    o.u.value.dataType = 2;
    o.u.value.value.integerValue = -7;
  });
  add(3, [](QXFieldValueOrArithStruct &o) {
    o.u.arithOp = Heap<QXArithOpStruct>();
    o.u.arithOp->operation = 1;
    o.u.arithOp->operandLeft.tag = 1;
    o.u.arithOp->operandLeft.u.fieldId = 8;
    o.u.arithOp->operandRight.tag = 2;
    o.u.arithOp->operandRight.u.value.dataType = 3;
    o.u.arithOp->operandRight.u.value.value.realValue = 0.5;
  });
  add(4, [](QXFieldValueOrArithStruct &o) { o.u.statusHistory = {3, 2}; });
  add(5, [](QXFieldValueOrArithStruct &o) {
    o.u.valueSet.count = 2;
    o.u.valueSet.items = static_cast<QXValueStruct *>(QXHeapCalloc(2, sizeof(QXValueStruct)));
    o.u.valueSet.items[0].dataType = 2;
    o.u.valueSet.items[0].value.integerValue = 1;
    o.u.valueSet.items[1].dataType = 6;
    o.u.valueSet.items[1].value.enumValue = 2;
  });
  for (uint32_t tag : {6u, 54u, 55u, 56u})
    add(tag, [&](QXFieldValueOrArithStruct &o) {
      o.u.currencyField = Heap<QXCurrencyPart>();
      o.u.currencyField->fieldId = 9;
      // Tags 54, 55 and 56 store the part tags 4, 5 and 6.
      o.u.currencyField->partTag = tag - 50;
      std::memcpy(o.u.currencyField->currencyCode, "USD", 4);
    });
  add(52, [](QXFieldValueOrArithStruct &o) { o.u.variableNumber = 12; });
  add(53, [](QXFieldValueOrArithStruct &o) {
    o.u.query = Heap<QXQueryOperand>();
    std::strcpy(o.u.query->schema, "Other form \xc3\xa9");
    std::strcpy(o.u.query->server, "backup");
    QXFieldValueOrArithStruct field;
    std::memset(&field, 0, sizeof field);
    field.tag = 1;
    field.u.fieldId = 536870913;
    // The query operand holds its own condition, so the tree nests a second tree.
    o.u.query->qualifier = Relation(5, field, 40);
    o.u.query->valueField = 4000000007u;
    o.u.query->multiValueCode = 2;
  });
  return out;
}

TEST_F(Bridge, QualifierTreesAndEveryOperandRoundTrip) {
  // OR of one relation per operand kind, joined with AND, NOT and a
  // field-held condition.
  std::vector<QXFieldValueOrArithStruct> operands = EveryOperand();
  // The tree starts as a NOT of the first relation. Each further operand adds a node above it,
  // with operations 2 and 1 alternating and relation operations cycling from 1 to 6.
  QXQualifierStruct *tree = Node(3, Relation(1, operands[0], 1), nullptr);
  for (size_t i = 1; i < operands.size(); ++i)
    tree = Node(i % 2 ? 2 : 1, tree, Relation(static_cast<uint32_t>(1 + i % 6), operands[i], static_cast<int32_t>(i)));
  QXQualifierStruct *fromField = Heap<QXQualifierStruct>();
  // Operation 5 takes its condition from a field, given by its id alone.
  fromField->operation = 5;
  fromField->u.fieldId = 536870999;
  tree = Node(2, tree, fromField);

  jobject object = JQualifierInfo::NewObject(tree);
  ASSERT_NE(object, nullptr);
  QXQualifierStruct back;
  ASSERT_EQ(JQualifierInfo::GetQXStruct(object, &back), &back);
  // Both directions are checked: the record tree read back matches the original, and converting it
  // again gives an equal object.
  EXPECT_EQ(fixture::imageQualifier(&back), fixture::imageQualifier(tree));
  EXPECT_TRUE(Equal(object, JQualifierInfo::NewObject(&back)));
  FreeQXQualifierStruct(&back, 0);
  // The original top node is itself heap-allocated, so it is freed too with 1; back lives on the
  // stack and is freed with 0.
  FreeQXQualifierStruct(tree, 1);
}

TEST_F(Bridge, QualifierNodesFollowTheirRules) {
  namespace row = qxjni::row;
  QXFieldValueOrArithStruct field;
  std::memset(&field, 0, sizeof field);
  field.tag = 1;
  field.u.fieldId = 7;
  // NOT is (3, operand, null).
  QXQualifierStruct *notNode = Node(3, Relation(1, field, 1), nullptr);
  jobject object = JQualifierInfo::NewObject(notNode);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(g_env->GetIntField(object, qxjni::Fid(qxjni::cache::QualifierInfo, row::QualifierInfo::m_operation)), 3);
  EXPECT_NE(g_env->GetObjectField(object, qxjni::Fid(qxjni::cache::QualifierInfo, row::QualifierInfo::m_operandLeft)),
            nullptr);
  EXPECT_EQ(g_env->GetObjectField(object, qxjni::Fid(qxjni::cache::QualifierInfo, row::QualifierInfo::m_operandRight)),
            nullptr);
  // AND with a null right arm, NOT of nothing and unknown operations give null.
  QXQualifierStruct *halfAnd = Node(1, Relation(1, field, 1), nullptr);
  EXPECT_EQ(JQualifierInfo::NewObject(halfAnd), nullptr);
  QXQualifierStruct empty{};
  // With all members zero, operations 3, 4 and 5 have no operand, and 0 and 6 are not known, so
  // each gives null.
  for (uint32_t op : {0u, 3u, 4u, 5u, 6u}) {
    empty.operation = op;
    EXPECT_EQ(JQualifierInfo::NewObject(&empty), nullptr) << op;
  }
  // From Java, an AND whose right arm is missing keeps two empty operands.
  jobject left = JQualifierInfo::NewObject(notNode);
  jobject andObject = g_env->NewObject(qxjni::cache::QualifierInfo.ref,
                                       qxjni::Mid(qxjni::cache::QualifierInfo, row::QualifierInfo::init_2), 1, left,
                                       nullptr);
  QXQualifierStruct read;
  ASSERT_EQ(JQualifierInfo::GetQXStruct(andObject, &read), &read);
  ASSERT_NE(read.u.andor.left, nullptr);
  ASSERT_NE(read.u.andor.right, nullptr);
  EXPECT_EQ(read.u.andor.left->operation, 0u);
  EXPECT_EQ(read.u.andor.right->operation, 0u);
  FreeQXQualifierStruct(&read, 0);
  // The stack record read is freed without its top node; the two built trees are freed with
  // theirs.
  FreeQXQualifierStruct(notNode, 1);
  FreeQXQualifierStruct(halfAnd, 1);
}

TEST_F(Bridge, QueryConditionsCountInTheDepthLimit) {
  namespace row = qxjni::row;
  using qxjni::cache::ArithmeticOrRelationalOperand;
  using qxjni::cache::QualifierInfo;
  using qxjni::cache::QueryInfo;
  using qxjni::cache::RelationalOperationInfo;
  QXValueStruct number;
  std::memset(&number, 0, sizeof number);
  number.dataType = 2;
  number.value.integerValue = 1;
  // A chain of conditions "query = 1", each query's condition the one
  // before: two levels per link.
  auto chain = [&](int links) {
    jobject condition = nullptr;
    for (int i = 0; i < links; ++i) {
      // Each link is built in its own frame, and PopLocalFrame hands out only the new condition,
      // so references do not build up across links.
      g_env->PushLocalFrame(16);
      jobject query = g_env->NewObject(QueryInfo.ref, qxjni::Mid(QueryInfo, row::QueryInfo::init),
                                       qxjni::NewNameID("F"), qxjni::NewServerNameID(""), condition, 7LL, 1);
      jobject left = g_env->NewObject(ArithmeticOrRelationalOperand.ref,
                                      qxjni::Mid(ArithmeticOrRelationalOperand,
                                                 row::ArithmeticOrRelationalOperand::init_13),
                                      query);
      jobject right = g_env->NewObject(ArithmeticOrRelationalOperand.ref,
                                       qxjni::Mid(ArithmeticOrRelationalOperand,
                                                  row::ArithmeticOrRelationalOperand::init_5),
                                       JValue::NewObject(&number));
      jobject relation = g_env->NewObject(RelationalOperationInfo.ref,
                                          qxjni::Mid(RelationalOperationInfo, row::RelationalOperationInfo::init), 1,
                                          left, right);
      jobject next = g_env->NewObject(QualifierInfo.ref, qxjni::Mid(QualifierInfo, row::QualifierInfo::init_3),
                                      relation);
      // The previous condition is deleted in the outer frame once the new one holds it.
      if (condition != nullptr) g_env->DeleteLocalRef(condition);
      condition = g_env->PopLocalFrame(next);
    }
    return condition;
  };
  QXQualifierStruct read;
  // 20 links make 40 levels, within the limit.
  jobject shallow = chain(20);
  ASSERT_EQ(JQualifierInfo::GetQXStruct(shallow, &read), &read);
  int links = 0;
  // Walks the chain through each query's own condition: every level must be a relation whose left
  // operand is a query on form "F" with value field 7.
  for (const QXQualifierStruct *q = &read; q != nullptr; ++links) {
    ASSERT_EQ(q->operation, 4u);
    const QXFieldValueOrArithStruct &left = q->u.relationalOperation->operandLeft;
    ASSERT_EQ(left.tag, 53u);
    EXPECT_STREQ(left.u.query->schema, "F");
    EXPECT_EQ(left.u.query->valueField, 7u);
    q = left.u.query->qualifier;
  }
  EXPECT_EQ(links, 20);
  EXPECT_TRUE(Equal(shallow, JQualifierInfo::NewObject(&read)));
  FreeQXQualifierStruct(&read, 0);
  g_env->DeleteLocalRef(shallow);
  // Past the limit the whole tree is refused, and nothing is left behind.
  jobject deep = chain(qxjni::kMaxQualifierDepth);
  EXPECT_EQ(JQualifierInfo::GetQXStruct(deep, &read), nullptr);
  // The record is left with operation 0, so nothing half-built remains in it.
  EXPECT_EQ(read.operation, 0u);
  g_env->DeleteLocalRef(deep);
}

// A tree from the library deeper than Java objects are made: the native
// fails with 321 instead of handing back no qualifier, which a caller
// storing the object again would send as a condition that always holds.
TEST_F(Bridge, ATreeTooDeepForJavaFailsTheCall) {
  // nots NOT nodes above a field-held leaf make nots + 1 levels.
  auto notChain = [](int nots) {
    auto *top = static_cast<QXQualifierStruct *>(calloc(1, sizeof(QXQualifierStruct)));
    QXQualifierStruct *at = top;
    for (int i = 0; i < nots; ++i) {
      at->operation = 3;
      at->u.notQualifier = static_cast<QXQualifierStruct *>(calloc(1, sizeof(QXQualifierStruct)));
      at = at->u.notQualifier;
    }
    at->operation = 5;
    at->u.fieldId = 7;
    return top;
  };
  for (int nots : {qxjni::kMaxQualifierDepth - 1, qxjni::kMaxQualifierDepth}) {
    QXQualifierStruct *tree = notChain(nots);
    // kMaxQualifierDepth - 1 NOTs fit, while kMaxQualifierDepth NOTs do not.
    bool fits = nots < qxjni::kMaxQualifierDepth;
    {
      // The conversion runs inside a call, and Finish throws at the call's end when a tree was too
      // deep.
      qxjni::Call call(nullptr, nullptr);
      jobject object = JQualifierInfo::NewObject(tree);
      EXPECT_EQ(object != nullptr, fits) << nots;
      qxjni::Finish(nullptr, call, 0);
      EXPECT_EQ(g_env->ExceptionCheck(), !fits) << nots;
      if (!fits) {
        jthrowable thrown = g_env->ExceptionOccurred();
        g_env->ExceptionClear();
        jobjectArray status = static_cast<jobjectArray>(
            g_env->CallObjectMethod(thrown, g_env->GetMethodID(g_env->GetObjectClass(thrown), "getLastStatus",
                                                               "()[Lcom/mirovex/qxsys/api/StatusInfo;")));
        ASSERT_FALSE(g_env->ExceptionCheck());
        ASSERT_NE(status, nullptr);
        jobject first = g_env->GetObjectArrayElement(status, 0);
        jlong number =
            g_env->CallLongMethod(first, g_env->GetMethodID(g_env->GetObjectClass(first), "getMessageNum", "()J"));
        ASSERT_FALSE(g_env->ExceptionCheck());
        // The exception's first status item carries message 321.
        EXPECT_EQ(number, 321);
      }
    }
    QXStatusList none{0, nullptr};
    EXPECT_FALSE(qxjni::RefuseTooDeepQualifier(&none));  // the mark does not outlive the call
    FreeQXQualifierStruct(tree, 1);
  }
}

TEST_F(Bridge, SortItemsAndCurrencyCodesAreBounded) {
  namespace row = qxjni::row;
  // A SortInfo[] with a null second element: three items, the walk stops
  // at the null one.
  jobjectArray sorts = g_env->NewObjectArray(3, qxjni::cache::SortInfo.ref, nullptr);
  jmethodID init = qxjni::Mid(qxjni::cache::SortInfo, row::SortInfo::init);
  // 4000000001 is passed as a long and must arrive as the unsigned field id.
  g_env->SetObjectArrayElement(sorts, 0, g_env->NewObject(qxjni::cache::SortInfo.ref, init, 4000000001LL, 2));
  g_env->SetObjectArrayElement(sorts, 2, g_env->NewObject(qxjni::cache::SortInfo.ref, init, 8LL, 1));
  QXSortList list{0, nullptr};
  qxjni::GetSortList(sorts, list);
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(list.items[0].fieldId, 4000000001u);
  EXPECT_EQ(list.items[0].sortOrder, 2u);
  // Element 2 holds field 8 but reads 0, because reading stopped at the null element while the
  // count still covers all three.
  EXPECT_EQ(list.items[1].fieldId, 0u);
  EXPECT_EQ(list.items[2].fieldId, 0u);
  FreeQXSortList(&list, 0);
  // A currency code "EURO" arrives as "EUR".
  jobject id = g_env->NewObject(qxjni::cache::InternalID.ref, qxjni::Mid(qxjni::cache::InternalID, row::InternalID::init_2),
                                5LL);
  jobject part = g_env->NewObject(qxjni::cache::CurrencyPartInfo.ref,
                                  qxjni::Mid(qxjni::cache::CurrencyPartInfo, row::CurrencyPartInfo::init_2), id, 4,
                                  g_env->NewStringUTF("EURO"));
  jobject operand = g_env->NewObject(qxjni::cache::ArithmeticOrRelationalOperand.ref,
                                     qxjni::Mid(qxjni::cache::ArithmeticOrRelationalOperand,
                                                row::ArithmeticOrRelationalOperand::init_11),
                                     6, part);
  QXFieldValueOrArithStruct record;
  ASSERT_TRUE(qxjni::GetOperandRecord(operand, &record));
  ASSERT_NE(record.u.currencyField, nullptr);
  // The code field takes three letters, so the fourth is cut.
  EXPECT_EQ(std::string(record.u.currencyField->currencyCode), "EUR");
  EXPECT_EQ(record.u.currencyField->fieldId, 5u);
  EXPECT_EQ(record.u.currencyField->partTag, 4u);
  FreeQXFieldValueOrArithStruct(&record, 0);
}

// ---- entry points and their parts -----------------------------------------------------

char *HeapText(const char *text) {
  // Allocated on the library heap so that FreeQXReferenceList can release the texts.
  char *copy = static_cast<char *>(QXHeapAlloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

TEST_F(Bridge, PermissionsOwnersAndReferencesRoundTrip) {
  using fixture::image;
  // Permissions; a null Java element comes back as both words all ones.
  QXPermissionStruct permissions[2] = {{4000000001u, 2}, {7, 0}};
  QXPermissionList permissionList{2, permissions};
  jobjectArray permissionArray = qxjni::NewPermissionInfos(&permissionList);
  QXPermissionList permissionBack{0, nullptr};
  qxjni::GetPermissionList(permissionArray, permissionBack);
  EXPECT_EQ(image(qx::rec::dPermissionList, &permissionBack), image(qx::rec::dPermissionList, &permissionList));
  FreeQXPermissionList(&permissionBack, 0);
  g_env->SetObjectArrayElement(permissionArray, 0, nullptr);
  qxjni::GetPermissionList(permissionArray, permissionBack);
  ASSERT_EQ(permissionBack.count, 2u);
  EXPECT_EQ(permissionBack.items[0].groupId, 4294967295u);
  EXPECT_EQ(permissionBack.items[0].permission, 4294967295u);
  EXPECT_EQ(permissionBack.items[1].groupId, 7u);
  FreeQXPermissionList(&permissionBack, 0);
  QXPermissionList none{0, nullptr};
  EXPECT_EQ(qxjni::NewPermissionInfos(&none), nullptr);

  // Container owners.
  QXContainerOwnerObject owners[2] = {{1, "Form A"}, {2, "Gr\xc3\xb6\xc3\x9f" "e"}};
  QXContainerOwnerObjList ownerList{2, owners};
  QXContainerOwnerObjList ownerBack{0, nullptr};
  qxjni::GetContainerOwnerList(qxjni::NewContainerOwners(&ownerList), ownerBack);
  EXPECT_EQ(image(qx::rec::dContainerOwnerObjList, &ownerBack), image(qx::rec::dContainerOwnerObjList, &ownerList));
  FreeQXContainerOwnerObjList(&ownerBack, 0);

  // References to a server object and to an outside value; a data type
  // beyond them gives a null element.
  QXReferenceList references{3, static_cast<QXReferenceStruct *>(QXHeapCalloc(3, sizeof(QXReferenceStruct)))};
  QXReferenceStruct &inside = references.items[0], &outside = references.items[1];
  inside.label = HeapText("Guide");
  inside.description = HeapText("to the desk \xc3\xa9");
  // The first reference names its target; the second, with data type 1, carries a group list and a
  // value; the third, with data type 2, yields a null element.
  inside.type = 32792;
  std::strcpy(inside.reference.u.name, "Close Guide");
  outside.label = HeapText("Site");
  outside.type = 32795;
  outside.reference.dataType = 1;
  QXExtReferenceStruct &value = outside.reference.u.externalReference;
  value.groupList = {2, static_cast<QXInternalId *>(QXHeapCalloc(2, sizeof(QXInternalId)))};
  value.groupList.items[0] = 3;
  value.groupList.items[1] = 4000000000u;
  value.value.dataType = 4;
  value.value.value.text = HeapText("https://127.0.0.1/desk");
  references.items[2].label = HeapText("odd");
  references.items[2].reference.dataType = 2;
  jobjectArray referenceArray = qxjni::NewReferences(&references);
  ASSERT_NE(referenceArray, nullptr);
  ASSERT_EQ(g_env->GetArrayLength(referenceArray), 3);
  EXPECT_TRUE(qxjni::IsInstance(g_env->GetObjectArrayElement(referenceArray, 0), qxjni::cache::ReferenceInfo));
  EXPECT_TRUE(
      qxjni::IsInstance(g_env->GetObjectArrayElement(referenceArray, 1), qxjni::cache::ExternalReferenceInfo));
  EXPECT_EQ(g_env->GetObjectArrayElement(referenceArray, 2), nullptr);
  // Only the first two items take part in the comparison; the third, which has no Java element,
  // still comes back as an item of its own.
  references.count = 2;
  QXReferenceList referenceBack{0, nullptr};
  qxjni::GetReferenceList(referenceArray, referenceBack);
  ASSERT_EQ(referenceBack.count, 3u);
  // The counts are lowered for the comparison and restored before the frees, so every item
  // allocated is released.
  referenceBack.count = 2;
  EXPECT_EQ(image(qx::rec::dReferenceList, &referenceBack), image(qx::rec::dReferenceList, &references));
  jobjectArray again = qxjni::NewReferences(&referenceBack);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(Equal(g_env->GetObjectArrayElement(referenceArray, i), g_env->GetObjectArrayElement(again, i))) << i;
  referenceBack.count = 3;
  FreeQXReferenceList(&referenceBack, 0);
  references.count = 3;
  FreeQXReferenceList(&references, 0);
  // The freed list converts to null.
  EXPECT_EQ(qxjni::NewReferences(&references), nullptr);

  // Reference types: a null element stays 0.
  jclass typeClass = qxjni::cache::ReferenceType.ref;
  jmethodID typeInit = g_env->GetMethodID(typeClass, "<init>", "(I)V");
  jobjectArray types = g_env->NewObjectArray(3, typeClass, nullptr);
  g_env->SetObjectArrayElement(types, 0, g_env->NewObject(typeClass, typeInit, 3));
  g_env->SetObjectArrayElement(types, 2, g_env->NewObject(typeClass, typeInit, 32792));
  QXReferenceTypeList typeList{0, nullptr};
  qxjni::GetReferenceTypeList(types, typeList);
  ASSERT_EQ(typeList.count, 3u);
  EXPECT_EQ(typeList.items[0], 3u);
  // The null element reads as 0, while the third element keeps 32792.
  EXPECT_EQ(typeList.items[1], 0u);
  EXPECT_EQ(typeList.items[2], 32792u);
  FreeQXReferenceTypeList(&typeList, 0);
}

// Every list criteria class is a ListCriteriaBase: its changed-since time,
// given to each of its constructors that takes one, reaches the request.
TEST_F(Bridge, EveryListCriteriaCarriesItsChangedSinceTime) {
  jobject since = JTimestamp::NewObject(1234);
  jvalue timestampOnly[1];
  // Arguments for NewObjectA: a Timestamp alone; a Timestamp and two null key arrays; and a type,
  // a form name, a field id and a time for the support-file constructor.
  timestampOnly[0].l = since;
  jvalue timestampAndKeys[3];
  timestampAndKeys[0].l = since;
  timestampAndKeys[1].l = nullptr;
  timestampAndKeys[2].l = nullptr;
  jvalue supportFiles[4];
  supportFiles[0].j = 2;
  supportFiles[1].l = g_env->NewStringUTF("Support form");
  supportFiles[2].j = 536870913;
  supportFiles[3].j = 1234;
  const struct {
    const char *cls, *signature;
    const jvalue *args;
  } kRows[] = {
      {"MenuListCriteria", "(Lcom/mirovex/qxsys/api/Timestamp;)V", timestampOnly},
      {"MenuListCriteria",
       "(Lcom/mirovex/qxsys/api/Timestamp;[Lcom/mirovex/qxsys/api/SchemaKey;[Lcom/mirovex/qxsys/api/ActiveLinkKey;)V",
       timestampAndKeys},
      {"SupportFileListCriteria", "(JLjava/lang/String;JJ)V", supportFiles},
  };
  for (const auto &r : kRows) {
    jclass c = g_env->FindClass((std::string("com/mirovex/qxsys/api/") + r.cls).c_str());
    ASSERT_NE(c, nullptr) << r.cls;
    jmethodID init = g_env->GetMethodID(c, "<init>", r.signature);
    ASSERT_NE(init, nullptr) << r.cls << r.signature;
    // Each row uses its own constructor, and each must pass the time of 1234 on to the request.
    jobject criteria = g_env->NewObjectA(c, init, r.args);
    EXPECT_TRUE(qxjni::IsInstance(criteria, qxjni::cache::ListCriteriaBase)) << r.cls;
    qxjni::ListRequest request;
    qxjni::GetListCriteria(criteria, request);
    EXPECT_EQ(request.changedSince, 1234) << r.cls << r.signature;
  }
  // The other columns of the support-file constructor keep their places.
  jclass c = g_env->FindClass("com/mirovex/qxsys/api/SupportFileListCriteria");
  jobject files = g_env->NewObjectA(c, g_env->GetMethodID(c, "<init>", "(JLjava/lang/String;JJ)V"), supportFiles);
  qxjni::ListRequest request;
  qxjni::GetListCriteria(files, request);
  EXPECT_STREQ(request.form, "Support form");
  EXPECT_EQ(request.fileType, 2u);
  EXPECT_EQ(request.fieldId, 536870913u);
}

TEST_F(Bridge, EntryPointCriteriaAreReadBoundedAndFlagByFlag) {
  namespace row = qxjni::row;
  jclass keyClass = g_env->FindClass("com/mirovex/qxsys/api/ContainerKey");
  jmethodID keyInit = g_env->GetMethodID(keyClass, "<init>", "(Ljava/lang/String;)V");
  jobjectArray keys = g_env->NewObjectArray(2, keyClass, nullptr);
  g_env->SetObjectArrayElement(keys, 0, g_env->NewObject(keyClass, keyInit, g_env->NewStringUTF("Desk")));
  g_env->SetObjectArrayElement(keys, 1, g_env->NewObject(keyClass, keyInit, g_env->NewStringUTF("Fleet")));
  std::u16string longTag(150, u'\u00e9');  // 300 bytes of UTF-8
  jobject tag = g_env->NewObject(qxjni::cache::NameID.ref,
                                 qxjni::Mid(qxjni::cache::NameID, row::NameID::init_3), Utf16(longTag));
  const qxjni::ClassCache &lc = qxjni::cache::EntryPointMultiListCriteria;
  jobject list = g_env->NewObject(lc.ref, qxjni::Mid(lc, row::EntryPointMultiListCriteria::init_2), keys,
                                  JTimestamp::NewObject(1234), tag, 2, 8);
  const qxjni::ClassCache &cc = qxjni::cache::EntryPointMultiCriteria;
  jobject criteria = NewPlain(cc);
  // Twelve flags are set, but only the first ten become wanted requests; the last two are not
  // read.
  jbooleanArray flags = g_env->NewBooleanArray(12);
  jboolean set[12] = {JNI_TRUE, JNI_FALSE, JNI_TRUE, 0, 0, 0, 0, 0, 0, JNI_TRUE, JNI_TRUE, JNI_TRUE};
  g_env->SetBooleanArrayRegion(flags, 0, 12, set);
  g_env->SetObjectField(criteria, g_env->GetFieldID(cc.ref, "m_criteria", "[Z"), flags);

  qxjni::EntryPointRequest ask(list, criteria);
  EXPECT_EQ(ask.changedSince, 1234);
  ASSERT_EQ(ask.applications.count, 2u);
  EXPECT_STREQ(ask.applications.items[1], "Fleet");
  EXPECT_EQ(std::strlen(ask.displayTag), 254u);  // 127 whole characters
  // The last byte kept is the second byte of an "é", so the cut falls between characters.
  EXPECT_EQ(static_cast<unsigned char>(ask.displayTag[253]), 0xa9);
  EXPECT_EQ(ask.viewType, 2u);
  EXPECT_EQ(ask.attribute, 8u);
  const bool wanted[10] = {true, false, true, false, false, false, false, false, false, true};
  EXPECT_TRUE(std::equal(wanted, wanted + 10, ask.wanted));

  // Without criteria nothing is read and nothing is asked.
  qxjni::EntryPointRequest bare(nullptr, nullptr);
  EXPECT_EQ(bare.applications.count, 0u);
  EXPECT_STREQ(bare.displayTag, "");
  EXPECT_EQ(std::count(bare.wanted, bare.wanted + 10, true), 0);
}

// ---- details of limits, schedules and diaries -------------------------------------------

TEST_F(Bridge, DetailRecordsRoundTrip) {
  // Currency details, with a code that Java made too long.
  QXCurrencyDetailStruct details[2] = {{"USD", 2}, {"JPY", 0}};
  QXCurrencyDetailList detailList{2, details};
  jobjectArray detailArray = JCurrencyDetail::NewObjects(&detailList);
  ASSERT_NE(detailArray, nullptr);
  QXCurrencyDetailList detailBack{0, nullptr};
  JCurrencyDetail::GetQXCurrencyDetailList(detailArray, detailBack);
  ASSERT_EQ(detailBack.count, 2u);
  // Each item, a three-letter code and a number, comes back byte for byte.
  EXPECT_EQ(std::memcmp(detailBack.items, details, sizeof details), 0);
  QXHeapFree(detailBack.items);
  jobject euro = g_env->NewObject(qxjni::cache::CurrencyDetail.ref,
                                  qxjni::Mid(qxjni::cache::CurrencyDetail, qxjni::row::CurrencyDetail::init_2),
                                  g_env->NewStringUTF("EURO"), 2);
  g_env->SetObjectArrayElement(detailArray, 1, euro);
  JCurrencyDetail::GetQXCurrencyDetailList(detailArray, detailBack);
  ASSERT_EQ(detailBack.count, 2u);
  // The four-letter code from Java is cut to its first three letters.
  EXPECT_STREQ(detailBack.items[1].currencyCode, "EUR");
  QXHeapFree(detailBack.items);
  g_env->SetObjectArrayElement(detailArray, 1, nullptr);  // a null element: nothing at all
  JCurrencyDetail::GetQXCurrencyDetailList(detailArray, detailBack);
  // A null element drops the whole list: the count is 0 and there are no items.
  EXPECT_EQ(detailBack.count, 0u);
  EXPECT_EQ(detailBack.items, nullptr);

  // Enumeration items keep the full unsigned number.
  QXEnumItemStruct items[2];
  std::memset(items, 0, sizeof items);
  std::strcpy(items[0].itemName, "Open");
  items[0].itemNumber = 4294967295u;
  std::strcpy(items[1].itemName, "Ferm\xC3\xA9");
  items[1].itemNumber = 7;
  QXEnumItemList itemList{2, items};
  QXEnumItemList itemBack{0, nullptr};
  ASSERT_EQ(JEnumItem::GetQXList(JEnumItem::NewObjects(&itemList), &itemBack), &itemBack);
  ASSERT_EQ(itemBack.count, 2u);
  // The largest unsigned item number, 4294967295, comes back byte for byte along with the names.
  EXPECT_EQ(std::memcmp(itemBack.items, items, sizeof items), 0);
  FreeQXEnumItemList(&itemBack, 0);

  // A schedule day, minute unsigned.
  QXDaySchedule day{0x40000001, 0x7F, -1, 59};
  QXDaySchedule dayBack;
  qxjni::GetDaySchedule(qxjni::NewDayInfo(&day), &dayBack);
  // The -1 member and the high bits of the first come back byte for byte.
  EXPECT_EQ(std::memcmp(&dayBack, &day, sizeof day), 0);

  // Diary items.
  QXDiaryStruct diary[2];
  std::memset(diary, 0, sizeof diary);
  std::strcpy(diary[0].user, "Demo");
  diary[0].timestamp = 1700000000;
  diary[0].text = static_cast<char *>(QXHeapCalloc(8, 1));
  std::strcpy(diary[0].text, "first");
  std::strcpy(diary[1].user, "Admin");
  diary[1].timestamp = -1;
  QXDiaryList diaryList{2, diary};
  jobjectArray diaryArray = qxjni::NewDiaryInfos(&diaryList);
  QXDiaryList diaryBack{0, nullptr};
  qxjni::GetDiaryList(diaryArray, diaryBack);
  // The second diary item has no text and a time of -1; both come back unchanged.
  EXPECT_EQ(fixture::image(qx::rec::dDiaryList, &diaryBack), fixture::image(qx::rec::dDiaryList, &diaryList));
  EXPECT_TRUE(Equal(g_env->GetObjectArrayElement(diaryArray, 0),
                    g_env->GetObjectArrayElement(qxjni::NewDiaryInfos(&diaryBack), 0)));
  FreeQXDiaryList(&diaryBack, 0);
  // The first item's text was allocated here, so it is freed by hand.
  QXHeapFree(diary[0].text);
}

TEST_F(Bridge, CompactResultsReadNoEntryPastItsValues) {
  // The second entry has one value where the first has two: its row gets
  // its own value and a null value, and nothing past its list is read.
  QXFieldValueStruct firstValues[2];
  std::memset(firstValues, 0, sizeof firstValues);
  firstValues[0] = QXFieldValueStruct{};
  firstValues[0].fieldId = 8;
  firstValues[0].value.dataType = 2;
  firstValues[0].value.value.integerValue = 1;
  firstValues[1].fieldId = 9;
  firstValues[1].value.dataType = 2;
  firstValues[1].value.value.integerValue = 2;
  QXFieldValueList first{2, firstValues};
  QXFieldValueList *shortList = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
  shortList->count = 1;
  shortList->items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(1, sizeof(QXFieldValueStruct)));
  shortList->items[0].fieldId = 8;
  shortList->items[0].value.dataType = 2;
  shortList->items[0].value.value.integerValue = 3;
  QXEntryId ids[3] = {"000000000000001", "000000000000002", "000000000000003"};
  // Each entry pairs its id list with its values: the first entry has one id and two values, and
  // the second has two ids and one value.
  QXEntryListFieldValueStruct entries[2] = {{{1, &ids[0]}, &first}, {{2, &ids[1]}, shortList}};
  QXEntryListFieldValueList list{2, entries};
  jobject result = qxjni::NewCompactQueryResult(&list);
  ASSERT_NE(result, nullptr);
  jclass c = qxjni::cache::CompactQueryResult.ref;
  auto rows = static_cast<jobjectArray>(
      qxjni::CallObject(result, g_env->GetMethodID(c, "getEntryValues", "()[[Lcom/mirovex/qxsys/api/Value;")));
  auto ids2 = static_cast<jobjectArray>(
      qxjni::CallObject(result, g_env->GetMethodID(c, "getEntryIds", "()[Ljava/lang/String;")));
  // The second entry's two ids are joined with "|" into one string.
  EXPECT_EQ(Text(static_cast<jstring>(g_env->GetObjectArrayElement(ids2, 1))), "000000000000002|000000000000003");
  auto second = static_cast<jobjectArray>(g_env->GetObjectArrayElement(rows, 1));
  ASSERT_EQ(g_env->GetArrayLength(second), 2);
  QXValueStruct v;
  JValue::GetQXStruct(g_env->GetObjectArrayElement(second, 0), &v);
  EXPECT_EQ(v.value.integerValue, 3);
  JValue::GetQXStruct(g_env->GetObjectArrayElement(second, 1), &v);
  // The missing second value is the null value, type 0.
  EXPECT_EQ(v.dataType, 0u);
  // Only the heap list is freed, together with its record; the first entry's values are on the
  // stack.
  FreeQXFieldValueList(shortList, 1);
}

// ---- the service account's protected values ------------------------------------

// A Proxy with a session on a loopback server in this process that answers
// the caller's rights from its user store.
class ServiceAccount : public Bridge {
 protected:
  // Both stores answer on the loopback server, whose port is passed through QXTCPPORT, and
  // QXJNISERVICEACCOUNT names the account allowed to read protected values. All of this happens
  // before QXInitialization runs.
  void SetUp() override {
    Bridge::SetUp();
    users.Install(rpc);
    entries.Install(rpc);  // after the user store: it answers procedure 47
    ASSERT_TRUE(rpc.Start());
    setenv("QXTCPPORT", std::to_string(rpc.port()).c_str(), 1);
    setenv("QXJNISERVICEACCOUNT", "Service", 1);
    proxy = NewPlain(qxjni::cache::Proxy);
    user = NewPlain(qxjni::cache::QXServerUser);
    jclass userClass = qxjni::cache::QXServerUser.ref;
    nameField = g_env->GetFieldID(userClass, "m_user", "Lcom/mirovex/qxsys/api/AccessNameID;");
    g_env->SetObjectField(user, g_env->GetFieldID(userClass, "m_server", "Ljava/lang/String;"),
                          g_env->NewStringUTF("127.0.0.1"));
    SetUser("Service");
    jclass proxyClass = qxjni::cache::Proxy.ref;
    // Any exception from the initialization fails the fixture at once.
    g_env->CallLongMethod(proxy, g_env->GetMethodID(proxyClass, "QXInitialization", "()J"));
    ASSERT_FALSE(g_env->ExceptionCheck());
    reveal = g_env->GetMethodID(proxyClass, "QXGetApplicationRequestedInfo",
                                "(Lcom/mirovex/qxsys/api/QXServerUser;Ljava/lang/String;)Ljava/lang/String;");
  }
  void TearDown() override {
    // The session is closed under the service account's name, exceptions are cleared and the
    // variable is unset, so later tests run without the account.
    SetUser("Service");
    g_env->CallLongMethod(proxy, g_env->GetMethodID(qxjni::cache::Proxy.ref, "QXTermination",
                                                    "(Lcom/mirovex/qxsys/api/QXServerUser;)J"), user);
    g_env->ExceptionClear();
    unsetenv("QXJNISERVICEACCOUNT");
    rpc.Stop();
    Bridge::TearDown();
  }
  // Replaces the user object's name with a new AccessNameID, so each case runs as a different
  // caller.
  void SetUser(const char *name) { g_env->SetObjectField(user, nameField, JAccessNameID::NewObject(name)); }
  // The plain text the native gives, or "<thrown>".
  std::string Reveal(const std::string &value) {
    jstring text = static_cast<jstring>(g_env->CallObjectMethod(proxy, reveal, user, g_env->NewStringUTF(value.c_str())));
    if (g_env->ExceptionCheck()) {
      g_env->ExceptionClear();
      return "<thrown>";
    }
    return Text(text);
  }

  qxtest::RpcServer rpc;
  qxtest::UserStore users;
  qxtest::EntryStore entries;
  jobject proxy = nullptr, user = nullptr;
  jfieldID nameField = nullptr;
  jmethodID reveal = nullptr;
};

TEST_F(ServiceAccount, OnlyTheConfiguredAdministratorGetsThePlainText) {
  using namespace qx::crypto;
  char scrambled[31] = "secret";
  // The scrambled form fills 30 bytes, and the ASSERT fixes that length.
  ScrambleText(GetKeySet()->scramblerKey1, scrambled);
  ASSERT_EQ(std::strlen(scrambled), 30u);
  uint8_t block[kKeyBlockSize];
  ASSERT_TRUE(GetKeyBlock(1, block));
  TextKey key{kKeyBlockSize, block};
  char enciphered[121] = "";
  // The same text, enciphered with key block 1 and written as base64, must reveal the same plain
  // text.
  ASSERT_EQ(EncryptTextToBase64("secret", &key, enciphered), 0);

  struct Case {
    const char *user;
    uint8_t admin;
    const char *value;
    const char *plain;
  } const cases[] = {
      {"Service", 1, scrambled, "secret"},
      {"Service", 1, enciphered, "secret"},
      {"Service", 0, scrambled, ""},     // not an administrator
      {"Other", 1, scrambled, ""},       // another user
      {"Servic", 1, enciphered, ""},     // the name must match exactly
      {"Service", 1, "not base64 !", ""},  // a value that does not decipher
  };
  for (const Case &c : cases) {
    {
      // rights is read by the server thread, so it is changed under the store's lock.
      std::lock_guard<std::mutex> hold(users.lock);
      users.rights[0] = c.admin;
    }
    SetUser(c.user);
    // Only the service account with the administrator right gets the plain text; every other case
    // gets "".
    EXPECT_EQ(Reveal(c.value), c.plain) << c.user << " " << int(c.admin) << " " << c.value;
  }
  // The account variable is removed and the right is restored, so the last check differs from the
  // first case only by the missing account.
  unsetenv("QXJNISERVICEACCOUNT");
  SetUser("Service");
  {
    std::lock_guard<std::mutex> hold(users.lock);
    users.rights[0] = 1;
  }
  EXPECT_EQ(Reveal(scrambled), "");  // no account configured
}

}  // namespace

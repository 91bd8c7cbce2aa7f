// The rules of particular records: the empty state each free routine leaves,
// list capacities, the status, attachment, menu and arithmetic special
// cases, deep trees and long lists, the array-growing helper, and the
// exported names of the shared library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "record_fixture.h"
#include "records/record_owner.h"

namespace {

using qx::rec::heapAlloc;
using qx::rec::heapCalloc;
using qx::rec::RegistryRow;

const RegistryRow &row(const char *name) {
  for (size_t i = 0; i < qx::rec::kRecordRegistrySize; ++i)
    if (std::strcmp(qx::rec::kRecordRegistry[i].name, name) == 0) return qx::rec::kRecordRegistry[i];
  throw std::runtime_error(std::string("no registry row ") + name);
}

// Copies text, terminator included, into a block from heapAlloc, so the record routines under test
// can free it later as text they own.
char *dupText(const char *text) {
  char *copy = static_cast<char *>(heapAlloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// Returns true when each of the size bytes at p is zero; a size of zero gives true.
bool allZero(const void *p, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// ---- The empty state each routine leaves when the record stays -------------

struct EmptyStateCase {
  // Registry name of the record, looked up through row().
  const char *record;
  // Kind code passed to Builder::make to choose which variant of the record is built.
  uint32_t code;
  // Runs on the record after the non-releasing free and checks the fields that routine must leave
  // behind.
  std::function<void(const void *)> check;
};

// Each case builds a record of one kind and frees it with the release flag false, so the record's
// own block stays readable. Most fields must then read zero, while a few, such as a field id, a
// byte-list kind or an operand tag, must keep their value, as the checks state.
TEST(RecordFree, LeavesTheEmptyStateOfItsType) {
  const std::vector<EmptyStateCase> cases = {
      {"ValueStruct", QX_DATA_TYPE_CHAR, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXValueStruct))); }},
      {"ValueStruct", QX_DATA_TYPE_REAL, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXValueStruct))); }},
      {"FieldValueStruct", QX_DATA_TYPE_ATTACH,
       [](const void *r) {
         auto *v = static_cast<const QXFieldValueStruct *>(r);
         // Only the value part is cleared; the field id must still hold what the builder left in
         // it.
         EXPECT_EQ(v->fieldId, 0x5A5A5A5Au) << "the field id is kept";
         EXPECT_TRUE(allZero(&v->value, sizeof v->value));
       }},
      {"PropStruct", QX_DATA_TYPE_CURRENCY,
       [](const void *r) {
         auto *p = static_cast<const QXPropStruct *>(r);
         EXPECT_EQ(p->propertyTag, 0u);
         EXPECT_EQ(p->value.dataType, 0u);
       }},
      {"ByteList", 0,
       [](const void *r) {
         auto *b = static_cast<const QXByteList *>(r);
         EXPECT_EQ(b->type, 0x5A5A5A5Au) << "the kind of the bytes is kept";
         EXPECT_EQ(b->count, 0u);
         EXPECT_EQ(b->bytes, nullptr);
       }},
      {"LocStruct", QX_LOC_BUFFER,
       [](const void *r) {
         auto *l = static_cast<const QXLocStruct *>(r);
         EXPECT_EQ(l->locationType, 0u);
         EXPECT_EQ(l->u.buf.bufferSize, 0u);
         EXPECT_EQ(l->u.buf.buffer, nullptr);
       }},
      {"AttachStruct", 0, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXAttachStruct))); }},
      {"FieldValueOrArithStruct", QX_ARITHMETIC,
       [](const void *r) {
         auto *o = static_cast<const QXFieldValueOrArithStruct *>(r);
         EXPECT_EQ(o->tag, QX_ARITHMETIC) << "the operand kind is kept";
         EXPECT_EQ(o->u.arithOp, nullptr);
       }},
      {"FieldValueOrArithStruct", QX_QUERY,
       [](const void *r) { EXPECT_EQ(static_cast<const QXFieldValueOrArithStruct *>(r)->u.query, nullptr); }},
      {"AssignStruct", QX_ASSIGN_TYPE_FIELD,
       [](const void *r) { EXPECT_EQ(static_cast<const QXAssignStruct *>(r)->assignType, 0u); }},
      {"AssignFieldStruct", QX_CURRENCY_FLD,
       [](const void *r) {
         auto *a = static_cast<const QXAssignFieldStruct *>(r);
         EXPECT_EQ(a->tag, QX_FIELD) << "left as a field reference, not 0";
         // The qualifier's operation is zeroed too, so the record reads as a field reference with
         // no condition.
         EXPECT_EQ(a->qualifier.operation, 0u);
       }},
      {"SQLStruct", 0,
       [](const void *r) {
         auto *s = static_cast<const QXSQLStruct *>(r);
         // The server name is a fixed array, so emptying it means its first byte is the
         // terminator, while the command is an owned pointer set to null.
         EXPECT_EQ(s->server[0], '\0');
         EXPECT_EQ(s->command, nullptr);
       }},
      {"COMValueStruct", 2,
       [](const void *r) {
         auto *c = static_cast<const QXCOMValueStruct *>(r);
         EXPECT_EQ(c->valueType, 0u);
         EXPECT_EQ(c->valueIId, nullptr);
       }},
      {"ActiveLinkActionStruct", QX_ACTIVE_LINK_OPENDLG,
       [](const void *r) {
         auto *a = static_cast<const QXActiveLinkActionStruct *>(r);
         EXPECT_EQ(a->action, 0u);
         EXPECT_TRUE(allZero(&a->u.openDlg, sizeof a->u.openDlg)) << "an open-window action is left all zero";
       }},
      {"FilterActionStruct", QX_FILTER_CALLGUIDE,
       [](const void *r) {
         auto *a = static_cast<const QXFilterActionStruct *>(r);
         EXPECT_EQ(a->action, 0u);
         EXPECT_TRUE(allZero(&a->u.callGuide, sizeof a->u.callGuide));
       }},
      {"FilterActionStruct", QX_FILTER_SQL,
       [](const void *r) {
         auto *a = static_cast<const QXFilterActionStruct *>(r);
         EXPECT_EQ(a->u.sqlCommand.server[0], '\0') << "the server name is emptied";
       }},
      {"FieldLimitStruct", QX_DATA_TYPE_ENUM,
       [](const void *r) { EXPECT_EQ(static_cast<const QXFieldLimitStruct *>(r)->dataType, 0u); }},
      {"ArchiveInfoStruct", 4, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXArchiveInfoStruct))); }},
      {"AuditInfoStruct", 0, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXAuditInfoStruct))); }},
      {"DataMappingInfoStruct", 0, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXDataMappingInfoStruct))); }},
      {"CompoundSchema", QX_SCHEMA_JOIN,
       [](const void *r) { EXPECT_EQ(static_cast<const QXCompoundSchema *>(r)->schemaType, 0u); }},
      {"CharMenuStruct", QX_CHAR_MENU_SS,
       [](const void *r) { EXPECT_EQ(static_cast<const QXCharMenuStruct *>(r)->menuType, 0u); }},
      {"CharMenuItemStruct", QX_MENU_TYPE_MENU,
       [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXCharMenuItemStruct))); }},
      {"ReferenceStruct", 1, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXReferenceStruct))); }},
      {"WorkflowConnectStruct", 1,
       [](const void *r) { EXPECT_EQ(static_cast<const QXWorkflowConnectStruct *>(r)->type, 0u); }},
      {"BulkEntryReturn", 5, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXBulkEntryReturn))); }},
      {"BulkEntryReturn", 0, [](const void *r) { EXPECT_TRUE(allZero(r, sizeof(QXBulkEntryReturn))); }},
      {"FieldInfoStruct", 0,
       [](const void *r) {
         auto *f = static_cast<const QXFieldInfoStruct *>(r);
         EXPECT_EQ(f->fieldId, 0x5A5A5A5Au);
         EXPECT_EQ(f->helpText, nullptr);
         EXPECT_EQ(f->changeHistory, nullptr);
         EXPECT_EQ(f->limits.dataType, 0u);
         EXPECT_EQ(f->displayInstanceList.count, 0u);
         EXPECT_EQ(f->displayInstanceList.commonProperties.count, 0u);
       }},
      {"PushFieldsList", 0,
       [](const void *r) {
         auto *l = static_cast<const QXPushFieldsList *>(r);
         EXPECT_EQ(l->count, 0u);
         EXPECT_EQ(l->items, nullptr);
       }},
  };
  for (const EmptyStateCase &c : cases) {
    // The trace names record and kind, so a failing check points to its case.
    SCOPED_TRACE(std::string(c.record) + " kind " + std::to_string(c.code));
    const RegistryRow &r = row(c.record);
    fixture::Builder builder;
    void *record = builder.make(*r.type, c.code);
    qx::rec::freeRecord(*r.type, record, false);
    c.check(record);
    qx::rec::heapFree(record);
  }
}

// A kind code that no table names owns nothing, even when the union's bytes
// look like pointers.
TEST(RecordFree, UnknownKindCodesReleaseNothing) {
  for (size_t i = 0; i < qx::rec::kRecordRegistrySize; ++i) {
    const RegistryRow &r = qx::rec::kRecordRegistry[i];
    const fixture::UnionDesc *u = fixture::topUnion(*r.type);
    // Only rows whose top union has storage and no arm for 0x7777 take part; every other row is
    // skipped.
    if (u == nullptr || u->storageSize == 0 || u->armFor(0x7777u) != nullptr) continue;
    SCOPED_TRACE(r.name);
    fixture::Builder builder;
    void *record = builder.make(*r.type, 0x7777u);
    // Filling the union's storage with 0x5A bytes means any arm read by mistake would see non-null
    // pointers. The copy and both frees must neither follow nor release any of these bytes.
    std::memset(fixture::bytesAt(record, u->storageOffset), 0x5A, u->storageSize);
    void *copy = heapAlloc(r.type->size);
    int rc = qx::rec::copyRecord(*r.type, copy, record);
    // Menu records answer an unknown kind with their own error codes, so those codes pass
    // alongside QX_COPY_OK.
    EXPECT_TRUE(rc == QX_COPY_OK || rc == QX_COPY_BAD_MENU_ITEM || rc == QX_COPY_BAD_MENU_TYPE);
    // Both records go with the release flag set, so the blocks from heapAlloc and from the builder
    // are freed with them.
    qx::rec::freeRecord(*r.type, copy, true);
    qx::rec::freeRecord(*r.type, record, true);
  }
}

// ---- Arithmetic and archive destinations -----------------------------------

TEST(RecordRules, NegateNeverReadsItsLeftOperandAndCopiesItAsZero) {
  // heapCalloc zeroes the whole operator before the fields are set.
  auto *op = static_cast<QXArithOpStruct *>(heapCalloc(1, sizeof(QXArithOpStruct)));
  op->operation = QX_ARITH_OP_NEGATE;
  std::memset(&op->operandLeft, 0x5A, sizeof op->operandLeft);  // garbage, must not be read
  // The tag is set after the fill, so the left operand claims to be arithmetic with a garbage
  // pointer; copying it would follow that pointer.
  op->operandLeft.tag = QX_ARITHMETIC;
  op->operandRight.tag = QX_VALUE;
  op->operandRight.u.value.dataType = QX_DATA_TYPE_CHAR;
  op->operandRight.u.value.value.text = dupText("minus");

  QXArithOpStruct copy;
  // The copy is an uninitialised stack record, so the left operand must be written as all zero
  // bytes rather than left as stack garbage.
  ASSERT_EQ(CopyQXArithOpStruct(&copy, op), QX_COPY_OK);
  EXPECT_TRUE(allZero(&copy.operandLeft, sizeof copy.operandLeft));
  EXPECT_STREQ(copy.operandRight.u.value.value.text, "minus");
  // Flag 0 frees only what the stack copy owns; op came from heapCalloc, so it is freed with flag
  // 1.
  FreeQXArithOpStruct(&copy, 0);
  FreeQXArithOpStruct(op, 1);

  auto *assign = static_cast<QXArithOpAssignStruct *>(heapCalloc(1, sizeof(QXArithOpAssignStruct)));
  assign->operation = QX_ARITH_OP_NEGATE;
  std::memset(&assign->operandLeft, 0x5A, sizeof assign->operandLeft);
  // The left assignment is marked as a process whose text pointer is the 0x5A fill, which a negate
  // copy must skip.
  assign->operandLeft.assignType = QX_ASSIGN_TYPE_PROCESS;
  assign->operandRight.assignType = QX_ASSIGN_TYPE_PROCESS;
  assign->operandRight.u.process = dupText("run");
  QXArithOpAssignStruct assignCopy;
  ASSERT_EQ(CopyQXArithOpAssignStruct(&assignCopy, assign), QX_COPY_OK);
  EXPECT_TRUE(allZero(&assignCopy.operandLeft, sizeof assignCopy.operandLeft));
  FreeQXArithOpAssignStruct(&assignCopy, 0);
  FreeQXArithOpAssignStruct(assign, 1);
}

// Bit 0 means the destination is a form name held in the record: with bits
// 0 and 2 both set the name's bytes are never taken for a pointer.
TEST(RecordRules, ArchiveDestinationFollowsTheFormBitFirst) {
  struct Case {
    uint32_t archiveType;
    bool ownsText;
  };
  // Types 1, 5 and 13 have bit 0 set and hold a form name inline; 4, 8 and 12 have bit 0 clear and
  // own a directory path; 2 holds no owned text either.
  for (Case c : {Case{1, false}, Case{5, false}, Case{13, false}, Case{4, true}, Case{8, true}, Case{12, true},
                 Case{2, false}}) {
    SCOPED_TRACE(c.archiveType);
    auto *archive = static_cast<QXArchiveInfoStruct *>(heapCalloc(1, sizeof(QXArchiveInfoStruct)));
    archive->archiveType = c.archiveType;
    if (c.ownsText)
      archive->archiveDest.dirPath = dupText("/var/archive");
    else
      std::memset(archive->archiveDest.formName, 'F', sizeof archive->archiveDest.formName - 1);
    QXArchiveInfoStruct copy;
    ASSERT_EQ(CopyQXArchiveInfoStruct(&copy, archive), QX_COPY_OK);
    if (c.ownsText) {
      EXPECT_STREQ(copy.archiveDest.dirPath, "/var/archive");
      // A different address shows the path was duplicated, not shared with the source.
      EXPECT_NE(copy.archiveDest.dirPath, archive->archiveDest.dirPath);
    } else {
      EXPECT_EQ(std::memcmp(copy.archiveDest.formName, archive->archiveDest.formName, sizeof(QXName)), 0);
    }
    FreeQXArchiveInfoStruct(&copy, 0);
    // A free without release must still zero the whole stack record, whether it owned text or not.
    EXPECT_TRUE(allZero(&copy, sizeof copy));
    FreeQXArchiveInfoStruct(archive, 1);
  }
}

// ---- Capacities ------------------------------------------------------------

template <class List>
size_t copiedSlots(int32_t (*copyRoutine)(List *, const List *), uint32_t count) {
  using Item = std::remove_pointer_t<decltype(List::items)>;
  qx::rec::heapAllocations();  // sizes are noted from here on
  // The source list has count items from heapCalloc, given in the order count, then items.
  List source{count, static_cast<Item *>(heapCalloc(count, sizeof(Item)))};
  // Items are filled with 0x41 bytes, so a copied slot can be told apart from a spare zero slot.
  std::memset(source.items, 0x41, count * sizeof(Item));
  List copy;
  EXPECT_EQ(copyRoutine(&copy, &source), QX_COPY_OK);
  // The number of slots comes from the size the copy requested: a request of 10 * sizeof(Item)
  // gives 10. A null items pointer, as with count 0, gives 0.
  size_t slots = copy.items ? qx::rec::heapRequestedSize(copy.items) / sizeof(Item) : 0;
  if (copy.items) {
    EXPECT_EQ(std::memcmp(copy.items, source.items, count * sizeof(Item)), 0);
    // Every slot past count must be zeroed by the copy.
    EXPECT_TRUE(allZero(copy.items + count, (slots - count) * sizeof(Item))) << "spare slots are zero";
  }
  // Both arrays go straight to heapFree, so the 0x41 fill is never followed as pointers.
  qx::rec::heapFree(source.items);
  qx::rec::heapFree(copy.items);
  return slots;
}

TEST(RecordCopy, ListCapacityRules) {
  struct Case {
    const char *list;
    uint32_t count;
    size_t slots;
    std::function<size_t(uint32_t)> run;
  };
  auto names = [](uint32_t n) { return copiedSlots(CopyQXNameList, n); };
  auto ids = [](uint32_t n) { return copiedSlots(CopyQXInternalIdList, n); };
  auto access = [](uint32_t n) { return copiedSlots(CopyQXAccessNameList, n); };
  auto entryIds = [](uint32_t n) { return copiedSlots(CopyQXEntryIdList, n); };
  auto permissions = [](uint32_t n) { return copiedSlots(CopyQXEightByteList, n); };
  // Names round up in steps of ten: 1 and 9 items give 10 slots, while 10 items give 20, so (count
  // / 10 + 1) * 10. Internal ids step by 100 in the same way, with 100 items giving 200. Access
  // names, entry ids and permissions get exactly count slots, and an empty name list gets no
  // array.
  const std::vector<Case> cases = {
      {"NameList", 0, 0, names},       {"NameList", 1, 10, names},         {"NameList", 9, 10, names},
      {"NameList", 10, 20, names},     {"InternalIdList", 1, 100, ids},    {"InternalIdList", 99, 100, ids},
      {"InternalIdList", 100, 200, ids}, {"AccessNameList", 10, 10, access}, {"EntryIdList", 7, 7, entryIds},
      {"PermissionList", 3, 3, permissions},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.list) + " of " + std::to_string(c.count));
    EXPECT_EQ(c.run(c.count), c.slots);
  }
}

TEST(RecordCopy, StructItemListCapacityIsRoundedLikeNames) {
  qx::rec::heapAllocations();  // sizes are noted from here on
  QXStructItemList source{10, static_cast<QXStructItemStruct *>(heapCalloc(10, sizeof(QXStructItemStruct)))};
  QXStructItemList copy;
  ASSERT_EQ(CopyQXStructItemList(&copy, &source), QX_COPY_OK);
  // Ten items give twenty slots, the same step of ten a name list of ten gets.
  EXPECT_EQ(qx::rec::heapRequestedSize(copy.items), 20 * sizeof(QXStructItemStruct));
  FreeQXStructItemList(&copy, 0);
  // The source can go through the list free as well, since heapCalloc left its items zero.
  FreeQXStructItemList(&source, 0);
}

// ---- Status entries, attachments and menus ----------------------------------

TEST(RecordCopy, ANote8914GetsRoomInSteps) {
  struct Case {
    uint32_t type;
    int32_t number;
    size_t length;
    size_t room;
  };
  // A note numbered 8914 with 100 characters gets 8192 bytes. With 8192 characters it needs 8193
  // bytes counting the terminator, so the room moves to the next step, 16384. A warning with the
  // same number, or a note numbered 8913, gets its length plus one: 101.
  for (Case c : {Case{QX_MSG_NOTE, 8914, 100, 8192}, Case{QX_MSG_NOTE, 8914, 8192, 16384},
                 Case{QX_MSG_WARNING, 8914, 100, 101}, Case{QX_MSG_NOTE, 8913, 100, 101}}) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.number) + "/" + std::to_string(c.length));
    std::string text(c.length, 'n');
    // The source texts live in a std::string and a literal, not on the heap, so only the copy's
    // two texts are released afterwards.
    QXStatusStruct source{c.type, c.number, const_cast<char *>(text.c_str()), const_cast<char *>("appended")};
    QXStatusStruct copy;
    qx::rec::heapAllocations();  // sizes are noted from here on
    ASSERT_EQ(CopyQXStatusStruct(&copy, &source), QX_COPY_OK);
    EXPECT_EQ(qx::rec::heapRequestedSize(copy.messageText), c.room);
    // Comparing the copied char pointer with the std::string compares contents.
    EXPECT_EQ(copy.messageText, text);
    EXPECT_STREQ(copy.appendedText, "appended");
    qx::rec::heapFree(copy.messageText);
    qx::rec::heapFree(copy.appendedText);
  }
}

TEST(RecordCopy, AnAttachmentLocationIsCopiedOnlyWhenItHoldsSomething) {
  struct Case {
    uint32_t type;
    bool withPointer;
    uint32_t size;
    uint32_t copiedType;
  };
  // A buffer location is copied only with both a pointer and a nonzero size. A file name is copied
  // with a pointer even at size zero. A missing pointer, a zero buffer size or the unknown type 9
  // each give QX_LOC_NONE.
  for (Case c : {Case{QX_LOC_BUFFER, true, 5, QX_LOC_BUFFER}, Case{QX_LOC_BUFFER, true, 0, QX_LOC_NONE},
                 Case{QX_LOC_BUFFER, false, 5, QX_LOC_NONE}, Case{QX_LOC_FILENAME, true, 0, QX_LOC_FILENAME},
                 Case{QX_LOC_FILENAME, false, 0, QX_LOC_NONE}, Case{9, false, 0, QX_LOC_NONE}}) {
    SCOPED_TRACE(std::to_string(c.type) + (c.withPointer ? " set " : " null ") + std::to_string(c.size));
    auto *attach = static_cast<QXAttachStruct *>(heapCalloc(1, sizeof(QXAttachStruct)));
    attach->name = dupText("a.txt");
    attach->originalSize = 10;
    attach->compressedSize = 5;
    attach->location.locationType = c.type;
    if (c.type == QX_LOC_BUFFER) {
      attach->location.u.buf.bufferSize = c.size;
      if (c.withPointer) attach->location.u.buf.buffer = static_cast<unsigned char *>(heapCalloc(1, 5));
    } else if (c.type == QX_LOC_FILENAME && c.withPointer) {
      attach->location.u.fileName = dupText("/tmp/a.txt");
    }
    // The value is on the stack and owns the attachment through its pointer.
    QXValueStruct value{QX_DATA_TYPE_ATTACH, {}};
    value.value.attachment = attach;
    QXValueStruct copy;
    ASSERT_EQ(CopyQXValueStruct(&copy, &value), QX_COPY_OK);
    EXPECT_EQ(copy.value.attachment->location.locationType, c.copiedType);
    EXPECT_EQ(copy.value.attachment->originalSize, 10);
    if (c.copiedType == QX_LOC_NONE) {
      // For QX_LOC_NONE the buffer size, read through the union, must be zero.
      EXPECT_EQ(copy.value.attachment->location.u.buf.bufferSize, 0u);
    }
    if (c.type == QX_LOC_BUFFER && c.withPointer && c.size == 0) {
      // A zero size owns no buffer for the copy; the source's buffer is its own.
      qx::rec::heapFree(attach->location.u.buf.buffer);
      attach->location.u.buf.buffer = nullptr;
    }
    FreeQXValueStruct(&copy, 0);
    // The value itself is on the stack, so flag 0 frees only what it owns, attachment included.
    FreeQXValueStruct(&value, 0);
  }
}

TEST(RecordCopy, MenusOfUnknownKindsGiveTheirCodesAndAllocateNothing) {
  QXCharMenuStruct menu{};
  menu.menuType = 7;
  QXCharMenuStruct copy;
  // Filling the copy with 0x5A lets the menuType check show the failed copy wrote zero there.
  std::memset(&copy, 0x5A, sizeof copy);
  // heapAllocations returns a running count, so an equal count afterwards shows the failing copies
  // requested no memory.
  uint64_t before = qx::rec::heapAllocations();
  EXPECT_EQ(CopyQXCharMenuStruct(&copy, &menu), QX_COPY_BAD_MENU_TYPE);
  EXPECT_EQ(qx::rec::heapAllocations(), before);
  EXPECT_EQ(copy.menuType, 0u);

  QXCharMenuItemStruct item{};
  std::strcpy(item.label, "odd");
  item.itemType = 3;
  QXCharMenuItemStruct itemCopy;
  EXPECT_EQ(CopyQXCharMenuItemStruct(&itemCopy, &item), QX_COPY_BAD_MENU_ITEM);
  EXPECT_EQ(qx::rec::heapAllocations(), before);
  // The failed item copy still carries the label and item type over.
  EXPECT_STREQ(itemCopy.label, "odd");
  EXPECT_EQ(itemCopy.itemType, 3u);

  // A bad item two levels down fails the whole menu, which is left empty.
  fixture::Builder builder;
  // The builder makes a list menu. Its last item is cleared and rebuilt as a sub-menu whose only
  // item has the unknown type 3.
  auto *source = static_cast<QXCharMenuStruct *>(builder.make(qx::rec::dCharMenuStruct, QX_CHAR_MENU_LIST));
  QXCharMenuItemStruct &last = source->u.listMenu.items[source->u.listMenu.count - 1];
  qx::rec::clearRecord(qx::rec::dCharMenuItemStruct, &last);
  last.itemType = QX_MENU_TYPE_MENU;
  last.u.subMenu = static_cast<QXCharMenuStruct *>(heapCalloc(1, sizeof(QXCharMenuStruct)));
  last.u.subMenu->menuType = QX_CHAR_MENU_LIST;
  last.u.subMenu->u.listMenu.count = 1;
  last.u.subMenu->u.listMenu.items = static_cast<QXCharMenuItemStruct *>(heapCalloc(1, sizeof(QXCharMenuItemStruct)));
  last.u.subMenu->u.listMenu.items[0].itemType = 3;
  EXPECT_EQ(CopyQXCharMenuStruct(&copy, source), QX_COPY_BAD_MENU_ITEM);
  EXPECT_EQ(copy.menuType, 0u);
  // No owned pointer remains in the copy, so whatever the earlier items had copied was released.
  EXPECT_EQ(fixture::ownedPointerCount(qx::rec::dCharMenuStruct, &copy), 0u);
  // The source came from the builder on the heap, so flag 1 frees it with its sub-menu.
  FreeQXCharMenuStruct(source, 1);
}

TEST(RecordFree, ListOnlyMenuReleaseLeavesOtherKindsAlone) {
  fixture::Builder builder;
  auto *query = static_cast<QXCharMenuStruct *>(builder.make(qx::rec::dCharMenuStruct, QX_CHAR_MENU_QUERY));
  // A byte copy of the qualifier is kept to show the list-only free leaves it untouched.
  QXQualifierStruct qualifier = query->u.queryMenu.qualifier;
  FreeListQXCharMenuStruct(query, 0);
  EXPECT_EQ(query->menuType, 0u);
  EXPECT_EQ(std::memcmp(&query->u.queryMenu.qualifier, &qualifier, sizeof qualifier), 0) << "qualifier untouched";
  FreeQXQualifierStruct(&query->u.queryMenu.qualifier, 0);  // still the caller's to release
  qx::rec::heapFree(query);

  auto *list = static_cast<QXCharMenuStruct *>(builder.make(qx::rec::dCharMenuStruct, QX_CHAR_MENU_LIST));
  // For a list menu the same routine releases the items array and nulls the pointer.
  FreeListQXCharMenuStruct(list, 0);
  EXPECT_EQ(list->menuType, 0u);
  EXPECT_EQ(list->u.listMenu.items, nullptr);
  qx::rec::heapFree(list);

  // A menu that goes takes its members along; nothing is left unreachable.
  FreeListQXCharMenuStruct(static_cast<QXCharMenuStruct *>(builder.make(qx::rec::dCharMenuStruct, QX_CHAR_MENU_SS)), 1);
}

TEST(RecordFree, QualifierListReleasesItsArrayWhateverTheCount) {
  // The count is zero but an array is allocated; the free must still release it and null items.
  QXQualifierList list{0, static_cast<QXQualifierStruct *>(heapCalloc(2, sizeof(QXQualifierStruct)))};
  FreeQXQualifierList(&list, 0);
  EXPECT_EQ(list.items, nullptr);
  // A count of 3 with a null array must be reset to 0 without reading any items.
  QXQualifierList stale{3, nullptr};
  FreeQXQualifierList(&stale, 0);
  EXPECT_EQ(stale.count, 0u);
}

TEST(RecordFree, EntryBlocksAreReleasedWhateverTheirSizeSays) {
  QXEntryBlockList blocks{1, static_cast<QXEntryBlockStruct *>(heapCalloc(1, sizeof(QXEntryBlockStruct)))};
  // A zero block size must not stop the 16-byte block from being freed.
  blocks.items[0].blockSize = 0;
  blocks.items[0].block = static_cast<unsigned char *>(heapAlloc(16));
  FreeQXEntryBlockList(&blocks, 0);  // the leak checker sees the block go
  EXPECT_EQ(blocks.items, nullptr);
}

// ---- Deep trees and long lists ---------------------------------------------

size_t countNodes(const QXQualifierStruct *root) {
  size_t nodes = 0;
  // An explicit work stack lets a 100000-deep tree be counted without recursion. AND and OR push
  // their non-null children, NOT pushes its single child, and any other operation counts as a
  // leaf.
  std::vector<const QXQualifierStruct *> work{root};
  while (!work.empty()) {
    const QXQualifierStruct *q = work.back();
    work.pop_back();
    ++nodes;
    if (q->operation == QX_COND_OP_AND || q->operation == QX_COND_OP_OR) {
      if (q->u.andor.left) work.push_back(q->u.andor.left);
      if (q->u.andor.right) work.push_back(q->u.andor.right);
    } else if (q->operation == QX_COND_OP_NOT && q->u.notQualifier) {
      work.push_back(q->u.notQualifier);
    }
  }
  return nodes;
}

// Builds a heap field-condition leaf carrying fieldId, used as the side branch of each AND or OR
// level.
QXQualifierStruct *leaf(uint32_t fieldId) {
  auto *q = static_cast<QXQualifierStruct *>(heapCalloc(1, sizeof(QXQualifierStruct)));
  q->operation = QX_COND_OP_FIELD;
  q->u.fieldId = fieldId;
  return q;
}

TEST(RecordDepth, DeepQualifierTreesCopyAndFreeWithoutRecursion) {
  const int depth = 100000;
  enum Shape { NotChain, LeftDeepAnd, RightDeepOr };
  for (Shape shape : {NotChain, LeftDeepAnd, RightDeepOr}) {
    SCOPED_TRACE(shape);
    // The root is on the stack; the 100000 chained nodes below it are on the heap.
    QXQualifierStruct root{};
    QXQualifierStruct *node = &root;
    for (int i = 0; i < depth; ++i) {
      auto *next = static_cast<QXQualifierStruct *>(heapCalloc(1, sizeof(QXQualifierStruct)));
      if (shape == NotChain) {
        node->operation = QX_COND_OP_NOT;
        node->u.notQualifier = next;
      } else {
        // A left-deep AND chains on the left with a leaf on the right, and a right-deep OR does
        // the reverse, so each side is tested for depth.
        node->operation = shape == LeftDeepAnd ? QX_COND_OP_AND : QX_COND_OP_OR;
        (shape == LeftDeepAnd ? node->u.andor.left : node->u.andor.right) = next;
        (shape == LeftDeepAnd ? node->u.andor.right : node->u.andor.left) = leaf(i);
      }
      node = next;
    }
    // The last chained node becomes a field leaf, closing the chain. A NOT chain then has depth +
    // 1 nodes, and an AND or OR chain has 2 * depth + 1.
    node->operation = QX_COND_OP_FIELD;
    size_t nodes = countNodes(&root);

    QXQualifierStruct copy;
    ASSERT_EQ(CopyQXQualifierStruct(&copy, &root), QX_COPY_OK);
    EXPECT_EQ(countNodes(&copy), nodes);
    // A free without release clears the stack root in place and releases every heap node below it.
    FreeQXQualifierStruct(&root, 0);
    EXPECT_EQ(root.operation, 0u);

    // A failure deep inside releases the partial copy without recursion too.
    qx::rec::heapFailAt(depth / 2);
    // The emptied root is filled again from the copy, with the heap set by heapFailAt(depth / 2)
    // to fail partway through, so the copy must report no memory.
    EXPECT_EQ(CopyQXQualifierStruct(&root, &copy), QX_COPY_NO_MEMORY);
    // Failure is switched off before any further allocation.
    qx::rec::heapFailAt(0);
    EXPECT_EQ(root.operation, 0u);
    FreeQXQualifierStruct(&copy, 0);
  }
}

TEST(RecordDepth, AMillionItemListCopiesAndFrees) {
  const uint32_t count = 1000000;
  // One million items, the last holding owned text, so the free must reach the end of the list.
  QXFieldValueList list{count, static_cast<QXFieldValueStruct *>(heapCalloc(count, sizeof(QXFieldValueStruct)))};
  for (uint32_t i = 0; i < count; ++i) {
    list.items[i].fieldId = i;
    list.items[i].value.dataType = QX_DATA_TYPE_INTEGER;
    list.items[i].value.value.integerValue = int32_t(i);
  }
  list.items[count - 1].value.dataType = QX_DATA_TYPE_CHAR;
  list.items[count - 1].value.value.text = dupText("last");
  QXFieldValueList copy;
  ASSERT_EQ(CopyQXFieldValueList(&copy, &list), QX_COPY_OK);
  ASSERT_EQ(copy.count, count);
  EXPECT_EQ(copy.items[count / 2].value.value.integerValue, int32_t(count / 2));
  EXPECT_STREQ(copy.items[count - 1].value.value.text, "last");
  FreeQXFieldValueList(&list, 0);
  FreeQXFieldValueList(&copy, 0);
  // The free resets the count as well as releasing the items.
  EXPECT_EQ(copy.count, 0u);
}

// Records nested as deep as producers may build them copy and free within
// the stack: sub-menus, object information, arithmetic and assignments.
TEST(RecordDepth, OtherNestedRecordsAtTheNestingBound) {
  const int depth = qx::rec::kMaxRecordNesting;
  struct Case {
    const char *name;
    const fixture::TypeDesc &type;
    std::function<void *(int)> build;
  };
  // Each level is a list menu whose one item is a sub-menu, down to a value item at level 0.
  std::function<void *(int)> menu = [&](int level) -> void * {
    auto *m = static_cast<QXCharMenuStruct *>(heapCalloc(1, sizeof(QXCharMenuStruct)));
    m->menuType = QX_CHAR_MENU_LIST;
    m->u.listMenu.count = 1;
    m->u.listMenu.items = static_cast<QXCharMenuItemStruct *>(heapCalloc(1, sizeof(QXCharMenuItemStruct)));
    QXCharMenuItemStruct &item = m->u.listMenu.items[0];
    item.itemType = level > 0 ? QX_MENU_TYPE_MENU : QX_MENU_TYPE_VALUE;
    if (level > 0)
      item.u.subMenu = static_cast<QXCharMenuStruct *>(menu(level - 1));
    else
      item.u.value = dupText("leaf");
    return m;
  };
  // Each object information record holds a one-element subObjects list of the level below.
  std::function<void *(int)> objects = [&](int level) -> void * {
    auto *o = static_cast<QXObjectInfoStruct *>(heapCalloc(1, sizeof(QXObjectInfoStruct)));
    if (level > 0) {
      auto *below = static_cast<QXObjectInfoStruct *>(objects(level - 1));
      o->subObjects = QXObjectInfoList{1, below};
    }
    return o;
  };
  // Each level is an ADD whose right operand nests the next ADD; the left operand is always a
  // field.
  std::function<void *(int)> operand = [&](int level) -> void * {
    auto *op = static_cast<QXArithOpStruct *>(heapCalloc(1, sizeof(QXArithOpStruct)));
    op->operation = QX_ARITH_OP_ADD;
    op->operandLeft.tag = QX_FIELD;
    op->operandRight.tag = level > 0 ? QX_ARITHMETIC : QX_FIELD;
    if (level > 0) op->operandRight.u.arithOp = static_cast<QXArithOpStruct *>(operand(level - 1));
    return op;
  };
  // Each level is a function assignment whose one-parameter list holds the level below; level 0 is
  // a process with text.
  std::function<void *(int)> assignment = [&](int level) -> void * {
    auto *a = static_cast<QXAssignStruct *>(heapCalloc(1, sizeof(QXAssignStruct)));
    if (level == 0) {
      a->assignType = QX_ASSIGN_TYPE_PROCESS;
      a->u.process = dupText("leaf");
      return a;
    }
    a->assignType = QX_ASSIGN_TYPE_FUNCTION;
    a->u.function = static_cast<QXFunctionAssignStruct *>(heapCalloc(1, sizeof(QXFunctionAssignStruct)));
    a->u.function->functionCode = 13;
    auto *inner = static_cast<QXAssignStruct *>(assignment(level - 1));
    a->u.function->parameterList = QXAssignList{1, inner};
    return a;
  };
  const std::vector<Case> cases = {{"menu", qx::rec::dCharMenuStruct, menu},
                                   {"object information", qx::rec::dObjectInfoStruct, objects},
                                   {"arithmetic", qx::rec::dArithOpStruct, operand},
                                   {"assignment", qx::rec::dAssignStruct, assignment}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    void *record = c.build(depth);
    void *copy = heapAlloc(c.type.size);
    ASSERT_EQ(qx::rec::copyRecord(c.type, copy, record), QX_COPY_OK);
    // Equal owned-pointer counts show the copy duplicated every level rather than stopping early.
    EXPECT_EQ(fixture::ownedPointerCount(c.type, copy), fixture::ownedPointerCount(c.type, record));
    qx::rec::freeRecord(c.type, record, true);
    qx::rec::freeRecord(c.type, copy, true);
  }
}

// ---- The array-growing helper and the heap ---------------------------------

TEST(RecordHeap, GrowArrayRefusesHugeCountsAndKeepsTheArrayOnFailure) {
  void *array = nullptr;
  // Growing from null to 4 elements of 16 bytes allocates 64 bytes and returns 1.
  EXPECT_EQ(GrowArray(&array, 16, 4), 1);
  ASSERT_NE(array, nullptr);
  std::memset(array, 7, 64);
  void *kept = array;
  // A count of 0x10000000 elements of 16 bytes, 4 GiB in all, is refused and the array stays as it
  // was.
  EXPECT_EQ(GrowArray(&array, 16, 0x10000000u), 0);
  EXPECT_EQ(array, kept);
  // SIZE_MAX / 2 times 3 cannot be held in a size_t, so the request is refused before any
  // allocation.
  EXPECT_EQ(GrowArray(&array, SIZE_MAX / 2, 3), 0) << "a size that does not fit";
  EXPECT_EQ(array, kept);
  // An allocation failure during growth must also return 0 and leave the old array in place.
  qx::rec::heapFailAt(1);
  EXPECT_EQ(GrowArray(&array, 16, 100), 0);
  qx::rec::heapFailAt(0);
  EXPECT_EQ(array, kept);
  EXPECT_EQ(GrowArray(&array, 16, 100), 1);
  // Byte 63 is the last byte of the first four elements, filled with 7 before growing.
  EXPECT_EQ(static_cast<unsigned char *>(array)[63], 7) << "the old elements stay";
  EXPECT_EQ(GrowArray(&array, 16, 0), 1) << "no array is released by growing to nothing";
  qx::rec::heapFree(array);
}

// ---- The exported names of the shared library ------------------------------

class SharedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load, so a library with unresolved references fails here.
    // RTLD_LOCAL keeps its symbols reachable only through handle_, which is where symbol() looks
    // them up.
    handle_ = dlopen(QX_LIB_DIR "/libqxapi70.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, so the handle may still be null.
    if (handle_) dlclose(handle_);
  }
  template <class F>
  F symbol(const std::string &name) {
    // dlsym gives null for an absent name, and callers test for that.
    return reinterpret_cast<F>(dlsym(handle_, name.c_str()));
  }
  void *handle_ = nullptr;
};

// Every exported free and copy name of the library works on its record: the
// copy made by the library is released by the library.
TEST_F(SharedLibrary, EveryExportedRoutineWorksOnItsRecord) {
  using FreeFn = void (*)(void *, unsigned char);
  using CopyFn = int32_t (*)(void *, const void *);
  for (size_t i = 0; i < qx::rec::kRecordRegistrySize; ++i) {
    const RegistryRow &r = qx::rec::kRecordRegistry[i];
    SCOPED_TRACE(r.name);
    auto freeFn = symbol<FreeFn>(std::string("FreeQX") + r.name);
    auto copyFn = symbol<CopyFn>(std::string("CopyQX") + r.name);
    // A name must be exported exactly when the registry lists a routine for that record.
    EXPECT_EQ(freeFn != nullptr, r.freeRoutine != nullptr);
    EXPECT_EQ(copyFn != nullptr, r.copyRoutine != nullptr);
    fixture::Builder builder;
    void *source = builder.make(*r.type);
    // The image is taken before copying, so the copy is compared with the untouched source.
    std::string before = fixture::image(*r.type, source);
    if (copyFn) {
      void *copy = heapAlloc(r.type->size);
      ASSERT_EQ(copyFn(copy, source), QX_COPY_OK);
      EXPECT_EQ(fixture::image(*r.type, copy), before);
      // The library's own free is used when exported; otherwise the generic freeRecord releases
      // the record.
      if (freeFn)
        freeFn(copy, 1);
      else
        qx::rec::freeRecord(*r.type, copy, true);
    }
    if (freeFn)
      freeFn(source, 1);
    else
      qx::rec::freeRecord(*r.type, source, true);
  }
}

TEST_F(SharedLibrary, NamesSharingOneBodyBehaveAlike) {
  using FreeFn = void (*)(void *, unsigned char);
  // Any flat list through any of the flat-list names.
  for (const char *name :
       {"NameList", "AccessNameList", "ServerNameList", "EntryIdList", "InternalIdList", "UnsignedIntList",
        "BooleanList", "TimestampList", "CoordList", "SortList", "PermissionList", "EntryListFieldList", "IndexList",
        "StatusHistoryList", "ContainerTypeList", "ContainerOwnerObjList", "FieldMappingList", "RoleInfoList",
        "EnumItemList", "ServerInfoRequestList", "FullTextInfoRequestList", "LocalizedRequestList", "LocaleList",
        "DisplayList"}) {
    SCOPED_TRACE(name);
    auto freeFn = symbol<FreeFn>(std::string("FreeQX") + name);
    ASSERT_NE(freeFn, nullptr);
    // The same zeroed array of three 512-byte items serves every name; each must leave count 0 and
    // items null.
    QXUnsignedIntList list{3, static_cast<uint32_t *>(heapCalloc(3, 512))};
    freeFn(&list, 0);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
  }
  // The SQL command of either SQL record through either name.
  for (const char *name : {"FreeQXSQLStruct", "FreeQXAssignSQLStruct"}) {
    // A QXAssignSQLStruct is passed through both names, and each must free the command and empty
    // the server name.
    QXAssignSQLStruct sql{};
    std::strcpy(sql.server, "srv");
    sql.sqlCommand = dupText("select 1");
    symbol<FreeFn>(name)(&sql, 0);
    EXPECT_EQ(sql.sqlCommand, nullptr);
    EXPECT_EQ(sql.server[0], '\0');
  }
  // Server information through the field-value list's routine and its own.
  for (const char *name : {"FreeQXFieldValueList", "FreeQXServerInfoList"}) {
    fixture::Builder builder;
    void *list = builder.make(qx::rec::dServerInfoList);
    // Flag 1 releases the whole list built by the builder.
    symbol<FreeFn>(name)(list, 1);
  }
  // 1004 is a second entry of the 8-byte flat-list copy.
  using CopyFn = int32_t (*)(void *, const void *);
  QXSortList sorts{2, static_cast<QXSortStruct *>(heapCalloc(2, sizeof(QXSortStruct)))};
  // Item 1 is given field id 7 so the copy through CopyQXEightByteList can be checked in a
  // QXSortList.
  sorts.items[1] = QXSortStruct{7, 2};
  QXSortList copy;
  ASSERT_EQ(symbol<CopyFn>("CopyQXEightByteList")(&copy, &sorts), QX_COPY_OK);
  EXPECT_EQ(copy.items[1].fieldId, 7u);
  // Both lists are on the stack, so flag 0 frees only their items.
  FreeQXSortList(&copy, 0);
  FreeQXSortList(&sorts, 0);
}

TEST_F(SharedLibrary, HeapFunctionsShareTheProcessHeap) {
  auto alloc = symbol<void *(*)(size_t)>("QXHeapAlloc");
  auto calloc_ = symbol<void *(*)(size_t, size_t)>("QXHeapCalloc");
  auto realloc_ = symbol<void *(*)(void *, size_t)>("QXHeapRealloc");
  auto free_ = symbol<void (*)(void *)>("QXHeapFree");
  ASSERT_TRUE(alloc && calloc_ && realloc_ && free_);
  // Four items of 8 bytes give 32 zeroed bytes.
  auto *zeroed = static_cast<char *>(calloc_(4, 8));
  EXPECT_TRUE(allZero(zeroed, 32));
  zeroed = static_cast<char *>(realloc_(zeroed, 64));
  ASSERT_NE(zeroed, nullptr);
  free_(zeroed);
  // Freeing null through the library must be accepted.
  free_(nullptr);
  std::free(alloc(8));  // the library's heap is the process heap
}

}  // namespace

// ---- Owners ------------------------------------------------------------------

namespace {

TEST(RecordOwner, ReleasesOnScopeExitAndHandsOverOnRelease) {
  QXNameList kept{};
  {
    // A default-constructed owner holds a record reached through ->.
    qx::rec::Owner<QXValueStruct> value;
    value->dataType = QX_DATA_TYPE_CHAR;
    value->value.text = dupText("owned");
    qx::rec::Owner<QXValueStruct> moved(std::move(value));
    // After the move, the source owner's record must read dataType 0.
    EXPECT_EQ(value->dataType, 0u);
    EXPECT_STREQ(moved->value.text, "owned");

    qx::rec::Owner<QXNameList> names;
    names->count = 1;
    names->items = static_cast<QXName *>(heapCalloc(1, sizeof(QXName)));
    // release hands the list out by value and leaves the owner empty, so the end of scope frees
    // nothing that kept refers to.
    kept = names.release();
    EXPECT_EQ(names->items, nullptr);
  }  // the leak checker sees the text go with its owner
  EXPECT_EQ(kept.count, 1u);
  // The list handed over by release must be freed by hand.
  FreeQXNameList(&kept, 0);
}

}  // namespace

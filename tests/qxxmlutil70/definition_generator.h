// A seeded generator of valid workflow definitions, driven by the element
// tables the writer writes them with and the reader reads them by
// (writer/rows.h): each row says which member, which conversion and which
// words or nested rows are valid, so the generator fills every member with a
// value the format can carry, chooses every arm of every tagged record in
// turn, and notes which rows and arms it reached.
//
// The definition format has documented gaps: what it cannot carry back is
// left out by the generator, and each such rule is listed in Normalise
// below, one place for all of them.
#ifndef QX_TESTS_QXXMLUTIL70_DEFINITION_GENERATOR_H
#define QX_TESTS_QXXMLUTIL70_DEFINITION_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/value_text.h"
#include "qx/qxrecords.h"
#include "reader/row_reader.h"
#include "writer/actions.h"
#include "writer/expressions.h"
#include "writer/objects.h"
#include "writer/rows.h"

namespace gen {

using namespace qx::xml;
using namespace qx::xml::rows;

// Every row and arm reachable from a set of rows, through nested rows,
// arms, list items and the rows a hook's output is read by.
struct Reach {
  std::set<const Row *> rows;
  std::set<std::pair<const ArmSet *, uint32_t>> arms;

  void FromRows(const RowSet &set) {
    for (size_t i = 0; i < set.count; ++i) FromRow(set.rows[i]);
  }
  void FromRow(const Row &row) {
    if (!rows.insert(&row).second) return;
    switch (row.conv) {
      case Conv::Nested:
        FromRows(*static_cast<const RowSet *>(row.aux));
        break;
      case Conv::Arms: {
        const auto &set = *static_cast<const ArmSet *>(row.aux);
        for (size_t i = 0; i < set.count; ++i) {
          arms.insert({&set, set.arms[i].code});
          FromRow(set.arms[i].row);
        }
        break;
      }
      case Conv::List:
        FromRow(*static_cast<const ListSpec *>(row.aux)->item);
        break;
      case Conv::Into:
      case Conv::Hook:
        if (row.aux) FromRows(*static_cast<const RowSet *>(row.aux));
        break;
      default:
        break;
    }
  }
};

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}
  Generator(const Generator &) = delete;
  Generator &operator=(const Generator &) = delete;
  ~Generator() { Release(); }

  // Fills `record` (zeroed, from Block) by the rows.
  void Fill(const RowSet &rows, void *record) { FillRows(rows, static_cast<char *>(record), 0); }
  // A zeroed block owned by the generator until Release.
  void *Block(size_t size) {
    blocks_.push_back(std::calloc(1, size ? size : 1));
    return blocks_.back();
  }
  char *Copy(const std::string &text) {
    auto *p = static_cast<char *>(Block(text.size() + 1));
    std::memcpy(p, text.data(), text.size());
    return p;
  }
  void Release() {
    for (void *b : blocks_) std::free(b);
    blocks_.clear();
  }
  // A unique object name: non-ASCII, markup and a control byte, or a name
  // of the longest length a fixed name holds.
  std::string ObjectName(uint32_t serial, bool fixed) {
    std::string base = "Obj\xC3\xA9 <&> #" + std::to_string(serial);
    if (fixed && serial % 4 == 0) base.append(QX_MAX_NAME_SIZE - 1 - base.size(), 'n');
    return base;
  }

  Reach reached;

 private:
  template <class T>
  static void Put(char *at, T v) {
    std::memcpy(at, &v, sizeof v);
  }
  template <class T>
  static T Get(const char *at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

  // Texts with the characters a definition must carry: non-ASCII in two,
  // three and four bytes, markup characters, quotes, control bytes and the
  // three line ends.
  std::string Chars(size_t maxBytes, bool plain) {
    static const char *const kPieces[] = {"a", "Z", "7", " ", "<", ">", "&", "\"", "'", "\xC3\xA9", "\xE2\x82\xAC",
                                          "\xF0\x9D\x84\x9E", "\x01", "\x1F", "\t", "\n", "]]>", "-", "_",
                                          "\r", "\r\n"};
    const size_t kinds = plain ? 4 : sizeof kPieces / sizeof kPieces[0];
    size_t length = Below(3) == 0 ? maxBytes : Below(static_cast<uint32_t>(maxBytes < 24 ? maxBytes + 1 : 24));
    std::string out;
    while (out.size() < length) {
      const char *piece = kPieces[Below(static_cast<uint32_t>(kinds))];
      if (out.size() + std::strlen(piece) > length) piece = "x";
      out += piece;
    }
    return out;
  }
  // A text member: never blank where the element's text stands in its
  // parent (an unnamed row), never empty where only a non-empty text is
  // written.
  char *Text(const Row &row) {
    if (row.when == When::NonEmpty && OneIn(6)) return nullptr;
    std::string text = Chars(40, false);
    // Macro parameter values (N_value texts) are written only when not
    // empty: see Normalise.
    if (row.name == N_unknown || row.name == N_value || row.when == When::NonEmpty || row.when == When::NonNull)
      text = "t" + text;  // neither empty nor blank
    return Copy(text);
  }
  int32_t Signed() {
    switch (Below(6)) {
      case 0:
        return 0;
      case 1:
        return INT32_MIN;
      case 2:
        return INT32_MAX;
      case 3:
        return -1;
      default:
        return static_cast<int32_t>(rng_());
    }
  }
  // Codes with a word in the table, and the code its fallback word reads as.
  std::vector<uint32_t> Codes(const WordTable &table) {
    std::vector<uint32_t> codes;
    for (uint32_t i = 0; i < table.count; ++i)
      if (table.words[i] != N_unknown) codes.push_back(table.first + i);
    if (table.fallback != N_unknown)
      codes.push_back(table.fallbackCode >= 0 ? static_cast<uint32_t>(table.fallbackCode)
                      : table.fallback == N_none ? 0
                                                 : table.first + table.count);
    return codes;
  }

  // The member of a row; a pointer row gets its record allocated, large
  // enough for any row over the same pointer (a menu's type word and arms).
  char *Member(const Row &row, char *record) {
    char *member = record + row.offset;
    if (!(row.flags & kPtr)) return member;
    char *target = Get<char *>(member);
    if (!target) {
      size_t floor = sizeof(QXCompoundSchema) > 1024 ? sizeof(QXCompoundSchema) : 1024;
      target = static_cast<char *>(Block(PointeeAllocation(row) < floor ? floor : PointeeAllocation(row)));
      Put(member, target);
    }
    return target;
  }

  void FillRows(const RowSet &rows, char *record, int depth) {
    for (size_t i = 0; i < rows.count; ++i) FillRow(rows.rows[i], record, depth);
    Normalise(rows, record);
  }

  void FillRow(const Row &row, char *record, int depth) {
    // A left operand of a negation is not written.
    if (row.when == When::NotNegate && Get<uint32_t>(record) == 6) return;
    reached.rows.insert(&row);
    if (row.conv == Conv::Into || row.conv == Conv::Hook) return FillHook(row, record, depth);
    char *member = Member(row, record);
    switch (row.conv) {
      case Conv::Text:
        Put(member, Text(row));
        return;
      case Conv::Name: {
        size_t room = NameCapacity(row.name);
        std::memset(member, 0, room);
        std::string text = Chars(room - 1, false);
        std::memcpy(member, text.data(), text.size());
        return;
      }
      case Conv::Signed:
        Put(member, row.name == N_precision ? static_cast<int32_t>(6 + Below(11)) : Signed());
        return;
      case Conv::Unsigned:
      case Conv::UnsignedBlank:
        Put(member, static_cast<uint32_t>(Signed()));
        return;
      case Conv::Real: {
        // Written with six decimals: multiples of 1/64 come back exactly.
        double v = static_cast<double>(static_cast<int32_t>(rng_() % 2000000000u) - 1000000000) / 64.0;
        Put(member, v);
        return;
      }
      case Conv::Word: {
        std::vector<uint32_t> codes = Codes(*static_cast<const WordTable *>(row.aux));
        Put(member, codes[Below(static_cast<uint32_t>(codes.size()))]);
        return;
      }
      case Conv::Mask: {
        const auto *table = static_cast<const WordTable *>(row.aux);
        uint32_t mask = 0;
        for (uint32_t i = 0; i < table->count; ++i)
          if (table->words[i] != N_unknown && OneIn(2)) mask |= table->bits ? table->bits[i] : 1u << i;
        Put(member, mask);
        return;
      }
      case Conv::BitNumbers: {
        const auto *table = static_cast<const WordTable *>(row.aux);
        uint32_t mask = static_cast<uint32_t>(rng_());
        if (table->count < 32) mask &= (1u << table->count) - 1;
        if (OneIn(4)) mask = 0;
        Put(member, mask);
        return;
      }
      case Conv::Flag:
        Put<unsigned char>(member, static_cast<unsigned char>(Below(2)));
        return;
      case Conv::Flag32:
        Put<uint32_t>(member, Below(2));
        return;
      case Conv::DateTime:
        Put<int32_t>(member, static_cast<int32_t>(rng_() % 2147483647u));
        return;
      case Conv::Empty:
        return;
      case Conv::Nested:  // depth counts the tagged records and lists, which recurse
        return FillRows(*static_cast<const RowSet *>(row.aux), member, depth);
      case Conv::Arms:
        return FillArms(row, *static_cast<const ArmSet *>(row.aux), member, depth + 1);
      case Conv::List:
        return FillList(*static_cast<const ListSpec *>(row.aux), member, depth + 1);
      default:
        return;
    }
  }

  static bool IsLeaf(const Row &row) {
    return row.conv != Conv::Nested && row.conv != Conv::Arms && row.conv != Conv::List && row.conv != Conv::Into &&
           row.conv != Conv::Hook;
  }

  void FillArms(const Row &via, const ArmSet &arms, char *record, int depth) {
    size_t pick = Below(static_cast<uint32_t>(arms.count));
    // A field's limits are those of its data type.
    if (&arms == LimitArms()) {
      const auto *field = reinterpret_cast<const QXFieldInfoStruct *>(record - offsetof(QXFieldInfoStruct, limits));
      Put<uint32_t>(record + arms.codeOffset, field->dataType);
      pick = arms.count;
      for (size_t i = 0; i < arms.count; ++i)
        if (arms.arms[i].code == field->dataType) pick = i;
      if (pick == arms.count) return;
    } else if (depth >= kMaxDepth) {
      // Deep down, an arm that holds no further records, when there is one.
      std::vector<size_t> leaves;
      for (size_t i = 0; i < arms.count; ++i)
        if (IsLeaf(arms.arms[i].row)) leaves.push_back(i);
      if (!leaves.empty()) pick = leaves[Below(static_cast<uint32_t>(leaves.size()))];
    }
    (void)via;
    reached.arms.insert({&arms, arms.arms[pick].code});
    Put<uint32_t>(record + arms.codeOffset, arms.arms[pick].code);
    FillRow(arms.arms[pick].row, record, depth);
  }

  void FillList(const ListSpec &spec, char *list, int depth) {
    uint32_t count = depth >= kMaxDepth ? 0 : Below(4);
    if (count == 0) {
      Put(list, AnyList{0, nullptr});
      return;
    }
    char *items = static_cast<char *>(Block(size_t{count} * spec.itemSize));
    Put(list, AnyList{count, items});
    for (uint32_t i = 0; i < count; ++i) {
      char *item = items + size_t{i} * spec.itemSize;
      // Items of one row over the item itself (ids, names) fill it directly.
      FillRow(*spec.item, item, depth);
    }
  }

  // What a hook writes, read back by rows or by a reader of its own.
  void FillHook(const Row &row, char *record, int depth) {
    char *slot = record + row.offset;
    if (row.aux) return FillRows(*static_cast<const RowSet *>(row.aux), slot, depth);
    switch (row.name) {
      case N_changeHistory: {
        // "stamp\x04user\x04text\x03" per entry: no separators inside, a
        // user name that is an attribute value (no white-space controls).
        if (OneIn(4)) return Put<char *>(slot, nullptr);
        std::string diary;
        for (uint32_t n = 1 + Below(3); n > 0; --n)
          diary += std::to_string(rng_() % 2147483647u) + '\x04' + Chars(12, true) + '\x04' + Chars(30, false) +
                   '\x03';
        return Put(slot, Copy(diary));
      }
      case N_byteList: {
        auto *list = static_cast<QXByteList *>(Block(sizeof(QXByteList)));
        list->type = Below(8);
        list->count = Below(3) == 0 ? 0 : 1 + Below(200);
        list->bytes = list->count ? static_cast<unsigned char *>(Block(list->count)) : nullptr;
        for (uint32_t i = 0; i < list->count; ++i) list->bytes[i] = static_cast<unsigned char>(rng_());
        return Put(slot, list);
      }
      case N_attachmentValue: {
        auto *a = static_cast<QXAttachStruct *>(Block(sizeof(QXAttachStruct)));
        a->name = Copy(Chars(30, false));
        a->originalSize = Signed();
        a->compressedSize = Signed();
        a->location.locationType = Below(3);
        if (a->location.locationType == 1) a->location.u.fileName = Copy("t" + Chars(30, false));
        if (a->location.locationType == 2) {
          a->location.u.buf.bufferSize = 1 + Below(100);
          a->location.u.buf.buffer = static_cast<unsigned char *>(Block(a->location.u.buf.bufferSize));
          for (uint32_t i = 0; i < a->location.u.buf.bufferSize; ++i)
            a->location.u.buf.buffer[i] = static_cast<unsigned char>(rng_());
        }
        return Put(slot, a);
      }
      case N_fieldIDList: {
        auto *index = reinterpret_cast<QXIndexStruct *>(slot);
        index->fieldCount = Below(QX_MAX_INDEX_FIELDS + 1);
        for (uint32_t i = 0; i < index->fieldCount; ++i) index->fieldIds[i] = static_cast<uint32_t>(Signed());
        return;
      }
      case N_allowableCurrencies:
      case N_functionalCurrencies: {
        auto *list = reinterpret_cast<QXCurrencyDetailList *>(slot);
        list->count = depth >= kMaxDepth ? 0 : Below(4);
        list->items = list->count ? static_cast<QXCurrencyDetailStruct *>(
                                        Block(list->count * sizeof(QXCurrencyDetailStruct)))
                                  : nullptr;
        for (uint32_t i = 0; i < list->count; ++i) {
          std::string code = {static_cast<char>('A' + Below(26)), static_cast<char>('A' + Below(26)),
                              static_cast<char>('A' + Below(26))};
          std::memcpy(list->items[i].currencyCode, code.c_str(), 4);
          list->items[i].precision = static_cast<int32_t>(Below(10));
        }
        return;
      }
      case N_content: {
        auto *file = reinterpret_cast<QXSupportFileInfoStruct *>(slot);
        file->fileSize = Below(4) == 0 ? 0 : 1 + Below(300);
        file->fileData = file->fileSize ? static_cast<unsigned char *>(Block(file->fileSize)) : nullptr;
        for (uint32_t i = 0; i < file->fileSize; ++i) file->fileData[i] = static_cast<unsigned char>(rng_());
        return;
      }
      default:
        return;
    }
  }

  // The arms of a field's limits: the unnamed arms row of a definition.
  static const ArmSet *LimitArms() {
    static const ArmSet *arms = [] {
      const ArmSet *found = nullptr;
      for (size_t i = 0; i < kFieldDefinitionRows.count; ++i) {
        const Row &row = kFieldDefinitionRows.rows[i];
        if (row.conv == Conv::Arms && row.offset == offsetof(QXFieldInfoStruct, limits))
          found = static_cast<const ArmSet *>(row.aux);
      }
      return found;
    }();
    return arms;
  }

  // The rows of a form's audit: those its hook row is read by name.
  static const RowSet *AuditRows() {
    static const RowSet *rows = [] {
      const RowSet *found = nullptr;
      for (size_t i = 0; i < kFormObject.count; ++i) {
        const Row &row = kFormObject.rows[i];
        if (row.conv == Conv::Hook && row.offset == offsetof(FormArgs, audit) && row.aux)
          found = static_cast<const RowSet *>(static_cast<const RowSet *>(row.aux)->rows[0].aux);
      }
      return found;
    }();
    return rows;
  }

  // The format's documented gaps, removed from what was generated so that
  // what goes in is what can come back. Members without an element
  // (server-side menus, query-style enum limits, the field lists of call
  // guides, support-file times, the functional currencies of a currency
  // value) are never filled, since only rows are; beyond those:
  //  - an archive names its destination form only when its type has bit
  //    0x1; a directory destination (bits 0x4, 0x8 alone) is written but
  //    not read, so archives go to forms or nowhere; an archive without a
  //    type is not written at all, nor an audit without a type and a form;
  //  - a workflow connection without form names is not written (it reads
  //    back as no connection);
  //  - macro parameters without a value are not written (the generator's
  //    texts there are never empty, in Text);
  //  - a field's common display properties are written only with its
  //    display instances;
  //  - a view document writes the display instances of its own views only.
  // The rows fill a menu below a menu item with its items; such a menu is a
  // list menu, which its kind code says here.
  void Normalise(const RowSet &rows, char *record) {
    if (&rows == &kArchiveRows) {
      auto *a = reinterpret_cast<QXArchiveInfoStruct *>(record);
      if (!(a->archiveType & 0x1)) {
        a->archiveType &= ~0xCu;
        std::memset(&a->archiveDest, 0, sizeof a->archiveDest);
      }
      if (a->archiveType == 0) a->archiveType = 0x10;
    } else if (&rows == AuditRows()) {
      auto *a = reinterpret_cast<QXAuditInfoStruct *>(record);
      if (a->auditType == 0) a->auditType = 1;
    } else if (&rows == &kSubMenu) {
      reinterpret_cast<QXCharMenuStruct *>(record)->menuType = 1;  // a list of items
    } else if (&rows == &kWorkflowConnectRows) {
      auto *c = reinterpret_cast<QXWorkflowConnectStruct *>(record);
      if (c->u.formList && c->u.formList->count == 0) c->u.formList = nullptr;
      c->type = c->u.formList ? 1 : 0;
    } else if (&rows == &kVuiObject) {
      auto *v = reinterpret_cast<VuiArgs *>(record);
      auto *fields = const_cast<QXFieldInfoList *>(v->fields);
      for (uint32_t i = 0; fields && i < fields->count; ++i) {
        QXDisplayInstanceList &list = fields->items[i].displayInstanceList;
        if (!v->views || v->views->count == 0) list.count = 0, list.items = nullptr;
        for (uint32_t j = 0; j < list.count; ++j)
          list.items[j].vuiId = static_cast<QXInternalId>(v->views->items[(i + j) % v->views->count].viewId);
        if (list.count == 0) list.commonProperties = {0, nullptr};
      }
    } else if (&rows == &kFieldDefinitionRows) {
      auto *f = reinterpret_cast<QXFieldInfoStruct *>(record);
      if (f->displayInstanceList.count == 0) f->displayInstanceList.commonProperties = {0, nullptr};
    }
  }

  static constexpr int kMaxDepth = 7;
  std::mt19937_64 rng_;
  std::vector<void *> blocks_;
};

}  // namespace gen

#endif

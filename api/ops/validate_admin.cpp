// Checks of import and export item lists and of the server administration
// lists.
#include "ops/validate_rules.h"

using namespace qxcheck;

namespace {

// Inclusive ranges of option ids.
struct IdRange {
  // Both bounds are inclusive, so a single id such as 27 is written as {27, 27}; a range whose
  // first exceeds its last matches nothing.
  uint32_t first;
  uint32_t last;
};

// The array size N is deduced from the reference, so any plain table can be passed; the scan
// returns true on the first match, e.g. id 53 falls in {51, 55} of kReadOnlyOptions.
template <size_t N>
bool InRanges(uint32_t id, const IdRange (&ranges)[N]) {
  for (const IdRange &r : ranges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

// Server options that cannot be set.
const IdRange kReadOnlyOptions[] = {
    {1, 1},     {4, 4},     {9, 9},     {11, 14},   {23, 25},   {27, 27},   {41, 41},   {43, 44},
    {48, 49},   {51, 55},   {67, 77},   {91, 91},   {101, 101}, {116, 116}, {127, 127}, {138, 139},
    {149, 150}, {177, 178}, {185, 188}, {198, 198}, {200, 201}, {203, 203}, {205, 206},
};
// Server options whose value is a text; the others are integers.
const IdRange kTextOptions[] = {
    {10, 10},   {16, 17},   {21, 22},   {31, 31},   {34, 34},   {46, 47},   {57, 57},   {59, 59},
    {85, 87},   {89, 90},   {93, 93},   {97, 98},   {104, 105}, {123, 123}, {126, 126}, {135, 135},
    {141, 141}, {144, 144}, {151, 155}, {158, 158}, {160, 165}, {167, 167}, {169, 169}, {174, 174},
    {176, 176}, {179, 179}, {189, 189}, {193, 193}, {196, 196}, {202, 202}, {217, 217}, {219, 219},
    {225, 225}, {229, 229}, {231, 233}, {238, 238},
};
// These ids lie inside 1..kLastServerOption, yet CheckServerInfoList refuses them with 123, the
// same number used for ids outside that span, before the read-only test.
const IdRange kUnsettableOptions[] = {{209, 210}, {222, 222}};
// Highest option id CheckServerInfoList accepts; 0 or 248 and above are refused with 123.
constexpr uint32_t kLastServerOption = 247;

// Item types of import and export lists, after bit 0x20000000 is cleared.
const IdRange kStructItemTypes[] = {
    {1, 16},
    {30, 30},
    {103, 103},
    {0x40000001, 0x40000001},
    {0x40000005, 0x40000006},
    {0x40000008, 0x4000000A},
    {0x4000000C, 0x4000000E},
    {0x40000010, 0x40000010},
    {0x4000001E, 0x4000001E},
};
// Refused only when the import flag is set, so export lists may carry these types. The test runs
// after bit 0x20000000 is cleared, so that bit cannot hide a type from this table.
const IdRange kNotImportable[] = {{2, 2}, {4, 4}, {103, 103}};

// The frame of the request lists: a missing list gets `missingNumber`,
// every item is examined and the last refusal is the result.
template <class List, class Check>
int32_t EveryItem(const List *list, int32_t missingNumber, QXStatusList *status, Check check) {
  if (NoItems(list)) return Refuse(status, missingNumber);
  // Reached only when NoItems let the list through; a null items pointer is then refused with
  // kMsgItemsMissing rather than handed to LastRefusal.
  if (list->items == nullptr) return Refuse(status, kMsgItemsMissing);
  return LastRefusal(list->count, list->items, check);
}

// A NULL value passes whatever the bounds; an integer must satisfy InRange, so IntegerIn(v, 1, 1)
// accepts only 1, and any other data type fails.
bool IntegerIn(const QXValueStruct &value, int32_t low, int32_t high) {
  return value.dataType == QX_DATA_TYPE_NULL ||
         (value.dataType == QX_DATA_TYPE_INTEGER && InRange(value.value.integerValue, low, high));
}

// Only the data type is tested, so a character value holding an empty text passes.
bool TextValue(const QXValueStruct &value) {
  return value.dataType == QX_DATA_TYPE_NULL || value.dataType == QX_DATA_TYPE_CHAR;
}

// Each full-text information type and whether its value is acceptable.
bool FullTextValueFits(const QXFullTextInfoStruct &item) {
  // Types 1, 3 to 6 and 9 read u.value and type 2 reads u.valueList; any other type returns true,
  // and CheckFullTextInfoList has already refused those with 654.
  switch (item.infoType) {
    case 1:
    case 9:
      return TextValue(item.u.value);
    case 2: {
      const QXValueList &values = item.u.valueList;
      // A positive count with no items array fails instead of being dereferenced; a count of 0
      // passes whatever the pointer.
      if (values.count > 0 && values.items == nullptr) return false;
      for (uint32_t i = 0; i < values.count; ++i) {
        const QXValueStruct &v = values.items[i];
        // Every element must be a non-empty character value; unlike the single-value types, a NULL
        // element fails the whole list.
        if (v.dataType != QX_DATA_TYPE_CHAR || IsEmpty(v.value.text)) return false;
      }
      return true;
    }
    case 3:
      return IntegerIn(item.u.value, 1, 1);
    case 4:
    case 5:
      return IntegerIn(item.u.value, 0, 1);
    case 6:
      return IntegerIn(item.u.value, 0, 4);
    default:
      return true;
  }
}

}  // namespace

// A bad type appends 133 carrying the raw itemType, with bit 0x20000000 still set, followed by
// 134; a bad item name appends 134 after NameField's own refusal.
int32_t CheckStructItemList(const QXStructItemList *list, bool import, QXStatusList *status) {
  return WalkList(list, 132, import, 0, status, [&](const QXStructItemStruct &item) {
    // For example, 0x20000003 is looked up as type 3, and 0x60000001 as 0x40000001.
    uint32_t type = item.itemType & ~0x20000000u;
    if (!InRanges(type, kStructItemTypes) || (import && InRanges(type, kNotImportable))) {
      RefuseNumber(status, 133, item.itemType);
      return Refuse(status, 134);
    }
    return NameField(item.itemName, false, status) != 0 ? Refuse(status, 134) : 0;
  });
}

int32_t CheckServerInfoRequest(const QXServerInfoRequestList *list, QXStatusList *status) {
  // Only id 0 (refused with 123) and id 10 (refused with 218) fail; every other id passes, however
  // large.
  return EveryItem(list, 122, status, [status](uint32_t id) {
    if (id == 0) return RefuseNumber(status, 123, id);
    if (id == 10) return RefuseNumber(status, 218, id);
    return 0;
  });
}

int32_t CheckServerStatisticsRequest(const QXServerInfoRequestList *list, QXStatusList *status) {
  // Only ids within 1 to 74 pass; 0 or 75 is refused with 256 carrying that id.
  return EveryItem(list, 122, status,
                   [status](uint32_t id) { return InRange(id, 1, 74) ? 0 : RefuseNumber(status, 256, id); });
}

int32_t CheckServerInfoList(const QXServerInfoList *list, QXStatusList *status) {
  return EveryItem(list, 216, status, [status](const QXServerInfoStruct &option) {
    uint32_t id = option.operation;
    // The span and unsettable test comes first, so 210 gets 123; read-only ids such as 12 then get
    // 217 before their value type is examined.
    if (!InRange(id, 1, kLastServerOption) || InRanges(id, kUnsettableOptions)) return RefuseNumber(status, 123, id);
    if (InRanges(id, kReadOnlyOptions)) return RefuseNumber(status, 217, id);
    QXDataType type = option.value.dataType;
    // Id 16 falls in {16, 17} and so wants CHAR, while id 15 wants INTEGER. NULL passes for either
    // type, and a mismatch is refused with 219.
    QXDataType wanted = InRanges(id, kTextOptions) ? QX_DATA_TYPE_CHAR : QX_DATA_TYPE_INTEGER;
    return (type == wanted || type == QX_DATA_TYPE_NULL) ? 0 : RefuseNumber(status, 219, id);
  });
}

int32_t CheckFullTextInfoList(const QXFullTextInfoList *list, QXStatusList *status) {
  return EveryItem(list, 651, status, [status](const QXFullTextInfoStruct &item) {
    // Types 7 and 8 are refused with 654 here, even though CheckFullTextInfoRequest accepts them;
    // 9 is the only type above 6 allowed.
    if (!InRange(item.infoType, 1, 6) && item.infoType != 9) return RefuseNumber(status, 654, item.infoType);
    return FullTextValueFits(item) ? 0 : RefuseNumber(status, 652, item.infoType);
  });
}

int32_t CheckFullTextInfoRequest(const QXFullTextInfoRequestList *list, QXStatusList *status) {
  return EveryItem(list, 122, status,
                   [status](uint32_t type) { return InRange(type, 1, 9) ? 0 : RefuseNumber(status, 654, type); });
}

// No item is examined: the list passes once NoItems lets it through and its items pointer is
// non-null.
int32_t CheckSignalList(const QXSignalList *list, QXStatusList *status) {
  if (NoItems(list)) return Refuse(status, 122);
  return list->items == nullptr ? Refuse(status, kMsgItemsMissing) : 0;
}

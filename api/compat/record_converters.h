// Deep copies of the records whose layout every protocol version shares:
// values, field values, qualifier trees and their operands, parts of field
// limits and of workflow actions, file menus and name lists. A converter
// fills `target` from `source` so that the target owns a copy of every text,
// buffer and sub-record; the source is only read.
//
// Every converter returns 0, 233 when the target or the source is missing
// (also a missing sub-qualifier, operand record or arithmetic record), 300
// when memory runs out, or 310 for a kind the converter does not know (a
// value type of an automation value above 2, a qualifier operation above 5).
// The target is cleared first; after a failure it is cleared again and owns
// nothing. The converted record is released with the release routine of its
// type (FreeQX... or the record descriptions).
#ifndef QX_API_COMPAT_RECORD_CONVERTERS_H
#define QX_API_COMPAT_RECORD_CONVERTERS_H

#include <cstddef>
#include <cstdint>

#include "qx/qxrecords.h"
#include "records/record_desc.h"

namespace qx::compat {

constexpr int kConvertOk = 0;
constexpr int kConvertMissing = 233;
constexpr int kConvertNoMemory = 300;
constexpr int kConvertUnknownKind = 310;

// The user and group names of protocol versions up to 11.
constexpr size_t kShortNameSize = 31;
typedef char QXShortName[kShortNameSize];
struct QXShortNameList {
  uint32_t count;
  QXShortName *items;
};
extern const qx::rec::TypeDesc dShortNameList;

#define QX_CONVERTER(name, type, desc) int Convert##name(type *target, const type *source);
#include "compat/record_converters.def"
#undef QX_CONVERTER

// The lists that protocol-7 replies carry, in the form of protocol 8: the
// user list (31-byte user names) and the entry list (descriptions of at most
// 129 characters). The protocol-7 codecs decode straight into the same
// records, so a list widens by a deep copy. Source first, target second;
// 0, 233 for a missing source or target, or 154 when memory runs out: the
// target is then empty and owns nothing, never an empty list with 0.
constexpr int kConvertListNoMemory = 154;
int ConvertQXUserInfoListV7ToV8(const QXUserInfoList *source, QXUserInfoList *target);
int ConvertQXEntryListV7ToV8(const QXEntryListList *source, QXEntryListList *target);

// One row per converter, for callers that walk the family (tests).
struct ConverterRow {
  const char *name;
  const qx::rec::TypeDesc *type;
  size_t recordSize;  // sizeof the C record, which the description must match
  int (*convert)(void *target, const void *source);
};
extern const ConverterRow kConverters[];
extern const size_t kConverterCount;

}  // namespace qx::compat

#endif  // QX_API_COMPAT_RECORD_CONVERTERS_H

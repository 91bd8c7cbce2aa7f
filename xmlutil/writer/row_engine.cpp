/*
 * Writes rows into a DOM tree. WriteRows walks a RowSet in order. WriteRow finds a row's member,
 * following the pointer when kPtr is set, and checks the row's condition. It then either forms
 * scalar text or descends into nested rows, arm sets, lists or hooks. WriteArms picks a row by the
 * record's code word. Ctx creates the nodes, widening element names through a table built on first
 * call and widening values through FromLocal. A non-zero code from a nested step ends the walk,
 * unless its row has kHoldError.
 */
#include <xercesc/dom/DOMText.hpp>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/value_text.h"
#include "common/xml_text.h"
#include "writer/rows.h"

namespace qx::xml::rows {
namespace {

using xercesc::DOMElement;

// Every name of the vocabulary is ASCII: each is widened once.
const XMLCh *WideName(XmlNameId id) {
  // Slot 0 and any id whose table text is null keep an empty string. There are kXmlNameCount + 1
  // slots, so ids 1..kXmlNameCount index directly.
  struct Names {
    std::array<std::u16string, kXmlNameCount + 1> wide;
    Names() {
      for (int32_t i = 1; i <= kXmlNameCount; ++i) {
        const char *text = XmlNameTable::Name(i);
        if (text) wide[i].assign(text, text + std::strlen(text));
      }
    }
  };
  // As a function-local static, the table is built once, on the first call.
  static const Names names;
  return names.wide[static_cast<size_t>(id)].c_str();
}

// The text a scalar conversion gives; false when the row writes nothing.
bool ScalarText(const Row &row, const void *member, std::string *out, char *scratch, size_t room) {
  // Text, Name, Word, Mask, BitNumbers, Flag and Flag32 set `out` and return. The numeric and date
  // cases format into `scratch` and copy it after the switch. Empty and the structural conversions
  // return false, so WriteRow takes its element path.
  switch (row.conv) {
    case Conv::Text: {
      const char *t = Load<const char *>(member);
      out->assign(t ? t : "");
      return true;
    }
    case Conv::Name:
      out->assign(static_cast<const char *>(member));
      return true;
    case Conv::Signed:
      std::snprintf(scratch, room, "%" PRId32, Load<int32_t>(member));
      break;
    case Conv::Unsigned:
      std::snprintf(scratch, room, "%" PRIu32, Load<uint32_t>(member));
      break;
    case Conv::UnsignedBlank:
      // For example, 42 gives "42 ".
      std::snprintf(scratch, room, "%" PRIu32 " ", Load<uint32_t>(member));
      break;
    case Conv::Real:
      std::snprintf(scratch, room, "%lf", Load<double>(member));
      break;
    case Conv::Word: {
      const char *w = static_cast<const WordTable *>(row.aux)->Word(Load<uint32_t>(member));
      out->assign(w ? w : "");
      return true;
    }
    // Words follow the table's order, not the bit order. With bits {4, 1} and words {a, b}, mask 5
    // gives "a b". A mask with no listed bit set gives the fallback word.
    case Conv::Mask: {
      const auto *table = static_cast<const WordTable *>(row.aux);
      uint32_t mask = Load<uint32_t>(member);
      out->clear();
      for (uint32_t i = 0; i < table->count && i < 32; ++i) {
        uint32_t bit = table->bits ? table->bits[i] : 1u << i;
        if (!(mask & bit) || table->words[i] == N_unknown) continue;
        if (!out->empty()) out->push_back(' ');
        out->append(XmlNameTable::Name(table->words[i]));
      }
      if (out->empty() && table->fallback != N_unknown) out->assign(XmlNameTable::Name(table->fallback));
      return true;
    }
    // With first 1 and count 7, mask 0b101 gives "1 3". Bits at or above count are ignored.
    case Conv::BitNumbers: {
      const auto *table = static_cast<const WordTable *>(row.aux);
      uint32_t mask = Load<uint32_t>(member);
      out->clear();
      for (uint32_t bit = 0; bit < table->count && bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (!out->empty()) out->push_back(' ');
        out->append(std::to_string(bit + table->first));
      }
      return true;
    }
    case Conv::Flag:
      out->assign(Load<unsigned char>(member) ? "true" : "false");
      return true;
    case Conv::Flag32:
      out->assign(Load<uint32_t>(member) ? "true" : "false");
      return true;
    case Conv::DateTime:
      FormatXsdDateTime(Load<int32_t>(member), room, scratch);
      break;
    default:
      return false;
  }
  out->assign(scratch);
  return true;
}

bool Holds(const Row &row, const void *member, const void *record) {
  // When kPtr is set, `member` is already the pointed-to value here.
  switch (row.when) {
    case When::Always:
      return true;
    case When::NonNull:
      // A Name member is the array itself, so NonNull always holds for it.
      return row.conv == Conv::Name || row.conv == Conv::Text ? (row.conv == Conv::Name || Load<const char *>(member))
                                                              : member != nullptr;
    case When::NonEmpty: {
      const char *t = row.conv == Conv::Name ? static_cast<const char *>(member) : Load<const char *>(member);
      return t && *t;
    }
    case When::NonZero:
      return Load<uint32_t>(member) != 0;
    case When::Listed: {
      auto list = Load<AnyList>(member);
      return list.count > 0 && list.items;
    }
    case When::Known:
      return static_cast<const WordTable *>(row.aux)->Has(Load<uint32_t>(member));
    case When::Qualified:
      return Load<uint32_t>(member) != 0;
    case When::NotNegate:
      // This reads the record's first word, not the member.
      return Load<uint32_t>(record) != 6;
    case When::TextNotEmpty:
      return true;  // decided once the text is formed
  }
  return true;
}

}  // namespace

const char *WordTable::Word(uint32_t code) const {
  // The mask is applied first. With first 2 and count 3, code 4 gives words[2], while code 1 or
  // code 5 gives the fallback. The check code >= first comes before the subtraction, so it cannot
  // wrap.
  code &= mask;
  if (code >= first && code - first < count && words[code - first] != N_unknown)
    return XmlNameTable::Name(words[code - first]);
  return fallback == N_unknown ? nullptr : XmlNameTable::Name(fallback);
}

DOMElement *Ctx::Append(DOMElement *parent, XmlNameId name) {
  DOMElement *e = doc_->createElement(WideName(name));
  parent->appendChild(e);
  return e;
}

void Ctx::AddText(DOMElement *element, const char *text) {
  // A null text still adds an empty text node.
  std::u16string wide = FromLocal(text ? text : "", text ? std::strlen(text) : 0);
  element->appendChild(doc_->createTextNode(wide.c_str()));
}

DOMElement *Ctx::AppendText(DOMElement *parent, XmlNameId name, const char *text) {
  DOMElement *e = Append(parent, name);
  AddText(e, text);
  return e;
}

void Ctx::SetAttr(DOMElement *element, XmlNameId name, const char *text) {
  std::u16string wide = FromLocal(text ? text : "", text ? std::strlen(text) : 0);
  element->setAttribute(WideName(name), wide.c_str());
}

int WriteRow(Ctx &ctx, DOMElement *parent, const Row &row, const void *record) {
  // A null kPtr pointer ends the row before its condition is checked. It adds an empty element
  // only with kEmptyIfNull.
  const void *member = static_cast<const char *>(record) + row.offset;
  if (row.flags & kPtr) {
    member = Load<const void *>(member);
    if (!member) {
      if (row.flags & kEmptyIfNull) ctx.Append(parent, row.name);
      return 0;
    }
  }
  if (!Holds(row, member, record)) return 0;

  char scratch[400];
  std::string text;
  if (ScalarText(row, member, &text, scratch, sizeof scratch)) {
    // TextNotEmpty can only be judged here, after the text is formed.
    if (row.when == When::TextNotEmpty && text.empty()) return 0;
    if (row.name == N_unknown) {
      ctx.AddText(parent, text.c_str());
    } else if (row.flags & kAttr) {
      ctx.SetAttr(parent, row.name, text.c_str());
    } else if ((row.flags & kTextIfNonEmpty) && text.empty()) {
      ctx.Append(parent, row.name);
    } else {
      ctx.AppendText(parent, row.name, text.c_str());
    }
    return 0;
  }
  // Hook gets the parent, while Into gets the element appended below.
  if (row.conv == Conv::Hook) return row.hook(ctx, parent, member);
  // The element is appended before a List's items are checked, so a list with null items still
  // leaves an empty element unless the row's condition is Listed.
  DOMElement *element = row.name == N_unknown ? parent : ctx.Append(parent, row.name);
  switch (row.conv) {
    case Conv::Nested:
      return WriteRows(ctx, element, *static_cast<const RowSet *>(row.aux), member);
    case Conv::Arms:
      return WriteArms(ctx, element, *static_cast<const ArmSet *>(row.aux), member);
    case Conv::List: {
      const auto *spec = static_cast<const ListSpec *>(row.aux);
      auto list = Load<AnyList>(member);
      if (!list.items) return 0;
      for (uint32_t i = 0; i < list.count; ++i) {
        // Each item is the record for the item row. The size_t product keeps count × itemSize from
        // wrapping in 32 bits.
        int rc = WriteRow(ctx, element, *spec->item, static_cast<const char *>(list.items) + size_t{i} * spec->itemSize);
        if (rc) return rc;
      }
      return 0;
    }
    case Conv::Into:
      return row.hook(ctx, element, member);
    default:  // Empty
      return 0;
  }
}

// A null record writes nothing and returns 0.
int WriteRows(Ctx &ctx, DOMElement *parent, const RowSet &rows, const void *record) {
  if (!record) return 0;
  int held = 0;
  for (size_t i = 0; i < rows.count; ++i) {
    int rc = WriteRow(ctx, parent, rows.rows[i], record);
    if (!rc) continue;
    // Without kHoldError, the rows after the failing one are not written.
    if (!(rows.rows[i].flags & kHoldError)) return rc;
    // Only the first held code is kept. Later failures are written past but not reported.
    if (!held) held = rc;
  }
  return held;
}

int WriteArms(Ctx &ctx, DOMElement *parent, const ArmSet &arms, const void *record) {
  if (!record) return 0;
  uint32_t code = Load<uint32_t>(static_cast<const char *>(record) + arms.codeOffset);
  for (size_t i = 0; i < arms.count; ++i)
    if (arms.arms[i].code == code) return WriteRow(ctx, parent, arms.arms[i].row, record);
  return arms.other ? WriteRow(ctx, parent, *arms.other, record) : arms.missing;
}

}  // namespace qx::xml::rows

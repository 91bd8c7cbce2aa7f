#include "reader/row_reader.h"

#include <xercesc/util/XMLString.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "qxcrypto/base64.h"
#include "qx/qxrecords.h"
#include "qx/utl/mbstring.h"
#include "qx/utl/xmlencoding.h"
#include "writer/expressions.h"
#include "writer/objects.h"

namespace qx::xml::rows {

size_t NameCapacity(int32_t element) {
  switch (element) {
    case N_serverName:
    case N_sampleServer:
      return QX_MAX_SERVER_SIZE;
    case N_code:
    case N_currencyCode:
      return QX_MAX_CURRENCY_CODE_SIZE;
    case N_locale:
      return QX_MAX_LOCALE_SIZE;
    case N_tableName:
      return QX_MAX_TABLE_NAME_SIZE;
    case N_fieldSeparator:
      return QX_MAX_SEPARATOR_SIZE;
    default:
      return QX_MAX_NAME_SIZE;
  }
}

namespace {

template <class T>
void Put(void *member, T v) {
  std::memcpy(member, &v, sizeof v);
}
// Records a pointer member may have to hold are allocated at least this
// large, so that every record type the rows reach fits whole.
constexpr size_t kRecordFloor = 1024;
static_assert(sizeof(QXCharMenuStruct) <= kRecordFloor && sizeof(QXQualifierStruct) <= kRecordFloor &&
                  sizeof(QXFieldValueOrArithStruct) <= kRecordFloor && sizeof(QXCurrencyStruct) <= kRecordFloor &&
                  sizeof(QXValueStruct) <= kRecordFloor && sizeof(QXArchiveInfoStruct) <= kRecordFloor &&
                  sizeof(QXAuditInfoStruct) <= kRecordFloor && sizeof(QXWorkflowConnectStruct) <= kRecordFloor,
              "records reached through pointers fit the floor");
// A field record is the one larger record a pointer row reaches (the field
// object's bundle points to its field).
size_t RecordSize(const Row &row) {
  if (row.conv == Conv::Nested && row.name == N_definition) return sizeof(QXFieldInfoStruct);
  return kRecordFloor;
}

size_t ScalarSize(Conv conv) {
  switch (conv) {
    case Conv::Text:
      return sizeof(char *);
    case Conv::Real:
      return sizeof(double);
    case Conv::Flag:
      return 1;
    case Conv::List:
      return sizeof(AnyList);
    default:
      return sizeof(uint32_t);
  }
}

// The size of what a pointer row points to.
size_t PointeeSize(const Row &row) {
  switch (row.conv) {
    case Conv::Nested:
      return RecordSize(row);
    case Conv::Arms:
    case Conv::Into:
      return kRecordFloor;
    case Conv::Name:
      return NameCapacity(row.name);
    default:
      return ScalarSize(row.conv);
  }
}

bool IsBlank(const std::string &text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The words of a text, split at blanks.
std::vector<std::string> Words(const std::string &text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Leading digits as C's strtol reads them, clamped to 32 bits.
int32_t SignedOf(const std::string &text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
uint32_t UnsignedOf(const std::string &text) {
  return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// A real in the point form whatever the process's locale; a comma is taken
// as the decimal mark as well.
double RealOf(std::string text) {
  for (char &c : text)
    if (c == ',') c = '.';
  const char *p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  // Parse sign, digits, point, digits and exponent by hand: strtod follows
  // the process's numeric locale.
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long double v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    long double scale = 0.1L;
    while (*p >= '0' && *p <= '9') {
      v += (*p++ - '0') * scale;
      scale /= 10;
    }
  }
  if (*p == 'e' || *p == 'E') {
    char *end = nullptr;
    long e = std::strtol(p + 1, &end, 10);
    if (end != p + 1) {
      if (e > 400) e = 400;
      if (e < -400) e = -400;
      for (; e > 0; --e) v *= 10;
      for (; e < 0; ++e) v /= 10;
    }
  }
  return static_cast<double>(negative ? -v : v);
}

// The code of a word of the table; -1 when the table has no such word.
int64_t CodeOf(const WordTable &table, const char *word) {
  for (uint32_t i = 0; i < table.count; ++i)
    if (table.words[i] != N_unknown && std::strcmp(XmlNameTable::Name(table.words[i]), word) == 0)
      return table.first + i;
  // The word of codes outside the table: "none" stands for 0, any other
  // for the code after the table's last.
  if (table.fallback != N_unknown && std::strcmp(XmlNameTable::Name(table.fallback), word) == 0) {
    if (table.fallbackCode >= 0) return table.fallbackCode;
    return table.fallback == N_none ? 0 : table.first + table.count;
  }
  return -1;
}

// ---- hooks ----------------------------------------------------------------

// changeHistory: changeEntry elements (modifiedDate, userName) holding entry
// texts, joined into the change diary "stamp\x04user\x04text\x03". An entry
// is complete when its changeEntry ends: its several entry texts are joined,
// and its time is read then, so an entry without one fails (8957).
void DiaryStart(HookState &state, int32_t id, const xercesc::Attributes &attributes, XmlParseContext *context) {
  if (id == N_changeHistory || id == N_entry) {
    if (attributes.getLength()) throw QXXMLException(kErrUnexpectedAttribute, ToLocal(attributes.getQName(0)).c_str(), context->locator);
    return;
  }
  if (id != N_changeEntry) throw QXXMLException(kErrUnexpectedElement, context->elementName, context->locator);
  state.first.clear();
  state.second.clear();
  state.pending.clear();
  for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
    std::string name = ToLocal(attributes.getQName(i));
    std::string value = ToLocal(attributes.getValue(i));
    if (name == "modifiedDate") {
      state.first = value;
    } else if (name == "userName") {
      state.second = value;
    } else {
      throw QXXMLException(kErrUnexpectedAttribute, name.c_str(), context->locator);
    }
  }
}
void DiaryEnd(HookState &state, int32_t id, const std::string &text, XmlParseContext *) {
  if (id == N_entry) state.pending += text;
  if (id != N_changeEntry) return;
  int32_t stamp = 0;
  ParseXsdDateTime(state.first.c_str(), &stamp);
  state.collected += std::to_string(stamp) + '\x04' + state.second + '\x04' + state.pending + '\x03';
}
void DiaryFinish(HookState &state, void *slot, ReadArena &arena) {
  Put(slot, arena.Text(state.collected.data(), state.collected.size()));
}

// byteList: its type attribute and a bytes element of base64.
constexpr XmlNameId kByteListTypeW[] = {N_userDefined, N_windowsBitmap, N_JPEG, N_TIFF,
                                        N_TARGA, N_PCX, N_localizedFile, N_authenticationString};
constexpr WordTable kByteListTypes = rows::Words(0, kByteListTypeW);
void BytesStart(HookState &state, int32_t id, const xercesc::Attributes &attributes, XmlParseContext *context) {
  if (id != N_byteList && id != N_bytes) throw QXXMLException(kErrUnexpectedElement, context->elementName, context->locator);
  for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
    std::string name = ToLocal(attributes.getQName(i));
    std::string value = ToLocal(attributes.getValue(i));
    int64_t code = name == "type" ? CodeOf(kByteListTypes, value.c_str()) : -2;
    if (code == -2) throw QXXMLException(kErrUnexpectedAttribute, name.c_str(), context->locator);
    if (code < 0) throw QXXMLException(kErrKeyword, value.c_str(), context->locator);
    state.number = static_cast<uint32_t>(code);
  }
}
void BytesEnd(HookState &state, int32_t id, const std::string &text, XmlParseContext *) {
  if (id == N_bytes) state.collected = text;
}
// The bytes of a base64 text, in the arena.
unsigned char *Decoded(const std::string &text, ReadArena &arena, uint32_t *count) {
  uint8_t *bytes = nullptr;
  *count = 0;
  if (int32_t rc = qx::crypto::Base64Decode(text.c_str(), &bytes, count)) throw QXXMLException(rc);
  unsigned char *kept = nullptr;
  if (*count) {
    kept = static_cast<unsigned char *>(arena.Calloc(*count));
    std::memcpy(kept, bytes, *count);
  }
  std::free(bytes);
  return kept;
}
void BytesFinish(HookState &state, void *slot, ReadArena &arena) {
  auto *list = static_cast<QXByteList *>(arena.Calloc(sizeof(QXByteList)));
  list->type = state.number;
  list->bytes = Decoded(state.collected, arena, &list->count);
  Put(slot, list);
}

// attachmentValue: the two sizes as attributes, the name, then a file name
// or the data in base64. Each value starts without a location.
void AttachStart(HookState &state, int32_t id, const xercesc::Attributes &attributes, XmlParseContext *context) {
  // `location` may wrap the place of the data; it says nothing itself.
  if (id != N_attachmentValue && id != N_attachmentName && id != N_fileName && id != N_attachmentData &&
      id != N_location)
    throw QXXMLException(kErrUnexpectedElement, context->elementName, context->locator);
  for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
    std::string name = ToLocal(attributes.getQName(i));
    int which = id != N_attachmentValue ? -1 : name == "originalSize" ? 0 : name == "compressedSize" ? 1 : -1;
    if (which < 0) throw QXXMLException(kErrUnexpectedAttribute, name.c_str(), context->locator);
    state.sizes[which] = SignedOf(ToLocal(attributes.getValue(i)));
  }
}
void AttachEnd(HookState &state, int32_t id, const std::string &text, XmlParseContext *) {
  if (id == N_attachmentName) state.first = text;
  if (id == N_fileName || id == N_attachmentData) {
    state.number = id == N_fileName ? 1 : 2;
    state.collected = text;
  }
}
void AttachFinish(HookState &state, void *slot, ReadArena &arena) {
  auto *a = static_cast<QXAttachStruct *>(arena.Calloc(sizeof(QXAttachStruct)));
  a->name = arena.Text(state.first.data(), state.first.size());
  a->originalSize = state.sizes[0];
  a->compressedSize = state.sizes[1];
  a->location.locationType = state.number;
  if (state.number == 1) a->location.u.fileName = arena.Text(state.collected.data(), state.collected.size());
  if (state.number == 2) a->location.u.buf.buffer = Decoded(state.collected, arena, &a->location.u.buf.bufferSize);
  Put(slot, a);
}

// A hook element that holds text only, without attributes or children.
void TextOnlyStart(HookState &, int32_t, const xercesc::Attributes &attributes, XmlParseContext *context) {
  if (attributes.getLength()) throw QXXMLException(kErrUnexpectedAttribute, ToLocal(attributes.getQName(0)).c_str(), context->locator);
}
void TextOnlyEnd(HookState &state, int32_t, const std::string &text, XmlParseContext *) { state.collected = text; }
// The own element only: a child of it is refused.
void OwnElementStart(HookState &state, int32_t id, const xercesc::Attributes &attributes, XmlParseContext *context) {
  if (state.number++) throw QXXMLException(kErrUnexpectedElement, context->elementName, context->locator);
  TextOnlyStart(state, id, attributes, context);
}

// fieldIDList: at most 16 fieldID elements into the index record.
void IndexFieldsStart(HookState &state, int32_t id, const xercesc::Attributes &attributes, XmlParseContext *context) {
  if (id != N_fieldIDList && id != N_fieldID) throw QXXMLException(kErrUnexpectedElement, context->elementName, context->locator);
  TextOnlyStart(state, id, attributes, context);
}
void IndexFieldsEnd(HookState &state, int32_t id, const std::string &text, XmlParseContext *context) {
  if (id != N_fieldID) return;
  if (state.numbers.size() >= QX_MAX_INDEX_FIELDS) throw QXXMLException(kErrUnexpectedText, context->locator);
  state.numbers.push_back(UnsignedOf(text));
}
void IndexFieldsFinish(HookState &state, void *slot, ReadArena &) {
  auto *index = static_cast<QXIndexStruct *>(slot);
  index->fieldCount = static_cast<uint32_t>(state.numbers.size());
  for (size_t i = 0; i < state.numbers.size(); ++i) index->fieldIds[i] = state.numbers[i];
}

// A currency list in the utility library's text form; a text that is no
// list gives an empty list.
void CurrencyFinish(HookState &state, void *slot, ReadArena &arena) {
  QXCurrencyDetailList read{0, nullptr};
  int rc = stringtocurrencylist(state.collected.c_str(), &read);
  if (rc == QX_CURRENCY_NO_MEMORY) throw QXXMLException(kErrNoMemory);
  auto *list = static_cast<QXCurrencyDetailList *>(slot);
  *list = QXCurrencyDetailList{0, nullptr};
  if (rc == 0 && read.count && read.items) {
    size_t bytes = size_t{read.count} * sizeof(QXCurrencyDetailStruct);
    list->items = static_cast<QXCurrencyDetailStruct *>(arena.Calloc(bytes));
    std::memcpy(list->items, read.items, bytes);
    list->count = read.count;
  }
  std::free(read.items);
}

// content: a support file's bytes in base64.
void SupportContentFinish(HookState &state, void *slot, ReadArena &arena) {
  auto *file = static_cast<QXSupportFileInfoStruct *>(slot);
  file->fileData = Decoded(state.collected, arena, &file->fileSize);
}

const HookReader kHookReaders[] = {
    {N_changeHistory, DiaryStart, DiaryEnd, DiaryFinish},
    {N_byteList, BytesStart, BytesEnd, BytesFinish},
    {N_attachmentValue, AttachStart, AttachEnd, AttachFinish},
    {N_fieldIDList, IndexFieldsStart, IndexFieldsEnd, IndexFieldsFinish},
    {N_allowableCurrencies, OwnElementStart, TextOnlyEnd, CurrencyFinish},
    {N_functionalCurrencies, OwnElementStart, TextOnlyEnd, CurrencyFinish},
    {N_content, OwnElementStart, TextOnlyEnd, SupportContentFinish},
};

// Records completed when their element ends.
// An archive names a form only when its type has bit 0; otherwise the
// destination is another arm of the union, which this reader leaves empty.
void FinishArchive(void *record, ReadArena &) {
  auto *archive = static_cast<QXArchiveInfoStruct *>(record);
  if (!(archive->archiveType & 0x1)) std::memset(&archive->archiveDest, 0, sizeof archive->archiveDest);
}
// A connection with form names is a connection of kind 1 (a list of forms).
void FinishConnect(void *record, ReadArena &) {
  auto *connect = static_cast<QXWorkflowConnectStruct *>(record);
  connect->type = connect->u.formList ? 1 : 0;
}
// A menu below a menu item is a list of items: of type 1, so that its
// copies and its release reach the items.
void FinishSubMenu(void *record, ReadArena &) { static_cast<QXCharMenuStruct *>(record)->menuType = 1; }
// A currency value always has its value text: an empty one when the
// element holds no currencyValue, never a record without one.
void FinishCurrency(void *record, ReadArena &arena) {
  auto *currency = static_cast<QXCurrencyStruct *>(record);
  if (currency->value == nullptr) currency->value = arena.Text("", 0);
}
struct Finisher {
  const RowSet *rows;  // matched by its rows, so a copy of the set serves
  void (*finish)(void *record, ReadArena &arena);
};
bool Finishes(const Finisher &f, const void *rows) { return f.rows->rows == static_cast<const RowSet *>(rows)->rows; }
const Finisher kFinishers[] = {
    {&kArchiveRows, FinishArchive},
    {&kWorkflowConnectRows, FinishConnect},
    {&kSubMenu, FinishSubMenu},
    {&kCurrencyRows, FinishCurrency},
};
// Records prepared once their element's attributes are read.
// The limits of a field are those of its data type (the xsi:type of the
// definition element).
void StartFieldDefinition(void *record, ReadArena &) {
  auto *field = static_cast<QXFieldInfoStruct *>(record);
  field->limits.dataType = field->dataType;
}
const Finisher kStarters[] = {
    {&kFieldDefinitionRows, StartFieldDefinition},
};

// Tagged records whose arms are kept side by side, each arm's storage set
// aside while another is read: the record ends with the last arm met. The
// list styles of enumeration limits: a `regular` and a `custom` list each
// keep their items, and the last style is the field's.
struct KeptArms {
  const ArmSet *arms;
  size_t storageSize;
};
const KeptArms kKeptArms[] = {
    {&kEnumLimitStyles, sizeof(static_cast<QXEnumLimits *>(nullptr)->u)},
};

// Element names read alike: a localized character value is a character
// value, and the items of the three field lists stand for one another.
constexpr XmlNameId kSameElements[][3] = {
    {N_characterValue, N_l10nCharacterValue, N_unknown},
    {N_setField, N_inputField, N_outputField},
};
bool ReadsAs(XmlNameId name, int32_t id) {
  if (name == id) return true;
  for (const auto &group : kSameElements) {
    bool hasName = false, hasId = false;
    for (XmlNameId n : group) {
      hasName |= n == name;
      hasId |= n != N_unknown && n == id;
    }
    if (hasName && hasId) return true;
  }
  return false;
}

const HookReader *HookReaderOf(const Row &row) {
  if (row.conv != Conv::Into && row.conv != Conv::Hook) return nullptr;
  for (const HookReader &h : kHookReaders)
    if (h.element == row.name) return &h;
  return nullptr;
}

}  // namespace

size_t PointeeAllocation(const Row &row) { return PointeeSize(row); }

ReadArena::~ReadArena() {
  for (void *block : blocks_) std::free(block);
}

void *ReadArena::Calloc(size_t size) {
  blocks_.reserve(blocks_.size() + 1);
  void *block = std::calloc(1, size ? size : 1);
  if (!block) throw QXXMLException(kErrNoMemory);
  blocks_.push_back(block);
  return block;
}

void *ReadArena::Grow(void *block, size_t oldSize, size_t size) {
  void *grown = Calloc(size);
  if (block) std::memcpy(grown, block, oldSize);
  // The old block stays listed: it is released with the rest.
  return grown;
}

char *ReadArena::Text(const char *text, size_t length) {
  auto *copy = static_cast<char *>(Calloc(length + 1));
  std::memcpy(copy, text, length);
  return copy;
}

void RowReader::Begin(const RowSet &rows, void *record, ReadArena *arena) {
  frames_.clear();
  armedAtZero_.clear();
  keptArms_.clear();
  arena_ = arena;
  begun_ = false;
  frames_.push_back({Kind::Rows, &rows, record, N_unknown, {}, false});
}

bool RowReader::Matches(const Row &row, int32_t id) const { return !(row.flags & kAttr) && row.name == id; }

// The member of a row; a pointer row gets its record allocated on first use.
void *RowReader::Member(const Row &row, void *record) {
  char *member = static_cast<char *>(record) + row.offset;
  if (!(row.flags & kPtr)) return member;
  void *target = Load<void *>(member);
  if (!target) {
    target = arena_->Calloc(PointeeSize(row));
    Put(member, target);
  }
  return target;
}

// Whether a row reads element `id`; with `out`, the frame it pushes (the
// members on the way are made). Rows without a name stand for their
// children in the parent element.
bool RowReader::ResolveRow(const Row &row, void *record, int32_t id, Frame *out) {
  if (row.flags & kAttr) return false;
  // What a hook writes is read by the rows it names, over its member.
  if ((row.conv == Conv::Into || row.conv == Conv::Hook) && row.aux) {
    const auto &rows = *static_cast<const RowSet *>(row.aux);
    if (!ResolveInRows(rows, nullptr, id, nullptr)) return false;
    return !out || ResolveInRows(rows, static_cast<char *>(record) + row.offset, id, out);
  }
  if (row.name != N_unknown) {
    if (!ReadsAs(row.name, id)) return false;
    if ((row.conv == Conv::Into || row.conv == Conv::Hook) && !HookReaderOf(row)) return false;
    if (!out) return true;
    bool hook = row.conv == Conv::Into || row.conv == Conv::Hook;
    void *member = hook ? nullptr : Member(row, record);
    switch (row.conv) {
      case Conv::Nested:
        *out = {Kind::Rows, row.aux, member, id, {}, false};
        return true;
      case Conv::Arms:
        *out = {Kind::Arms, row.aux, member, id, {}, false};
        return true;
      case Conv::List:
        *out = {Kind::List, row.aux, member, id, {}, false};
        return true;
      case Conv::Empty:
        *out = {Kind::Empty, &row, member, id, {}, false};
        return true;
      case Conv::Into:
      case Conv::Hook:
        if (!HookReaderOf(row)) return false;
        // The slot is the member itself: the hook stores what it read there.
        *out = {Kind::Hook, HookReaderOf(row), static_cast<char *>(record) + row.offset, id, {}, false, {}};
        return true;
      default:
        *out = {Kind::Scalar, &row, member, id, {}, false};
        return true;
    }
  }
  switch (row.conv) {
    case Conv::Nested: {
      const auto &rows = *static_cast<const RowSet *>(row.aux);
      if (!ResolveInRows(rows, nullptr, id, nullptr)) return false;
      return !out || ResolveInRows(rows, Member(row, record), id, out);
    }
    case Conv::Arms: {
      const auto &arms = *static_cast<const ArmSet *>(row.aux);
      if (!ResolveInArms(arms, nullptr, id, nullptr)) return false;
      return !out || ResolveInArms(arms, Member(row, record), id, out);
    }
    case Conv::List: {
      const auto &spec = *static_cast<const ListSpec *>(row.aux);
      if (!ResolveItem(spec, nullptr, id, nullptr)) return false;
      return !out || ResolveItem(spec, Member(row, record), id, out);
    }
    default:
      return false;
  }
}

// Whether an attribute row of `rows` (the xsi:type of the element) sets the
// code of the arms an unnamed arms row reads: the menu's type.
bool TypedByAttribute(const RowSet &rows, const Row &armsRow) {
  const auto &arms = *static_cast<const ArmSet *>(armsRow.aux);
  const bool pointer = armsRow.flags & kPtr;
  for (size_t i = 0; i < rows.count; ++i) {
    const Row &r = rows.rows[i];
    if (!(r.flags & kAttr) || r.name != N_xsi_type || bool(r.flags & kPtr) != pointer) continue;
    if (pointer ? r.offset == armsRow.offset && arms.codeOffset == 0 : r.offset == armsRow.offset + arms.codeOffset)
      return true;
  }
  return false;
}

bool RowReader::ResolveInRows(const RowSet &rows, void *record, int32_t id, Frame *out) {
  for (size_t i = 0; i < rows.count; ++i) {
    const Row &row = rows.rows[i];
    if (!ResolveRow(row, nullptr, id, nullptr)) continue;
    if (!out) return true;
    if (row.conv == Conv::Arms && row.name == N_unknown)
      return ResolveInArms(*static_cast<const ArmSet *>(row.aux), Member(row, record), id, out,
                           TypedByAttribute(rows, row));
    return ResolveRow(row, record, id, out);
  }
  return false;
}

bool RowReader::Armed(const void *code) const {
  return Load<uint32_t>(code) != 0 || armedAtZero_.count(code) != 0;
}

// The arm that reads `id`. The arms of a tagged record share its storage,
// so a record keeps the one arm it has: the arm of its code once an earlier
// child chose it, or an attribute or the enclosing record set the code. An
// element of another arm is then refused (8941) rather than read into
// storage that holds the first arm, except in a record whose arms are kept
// side by side (kKeptArms). A fresh record takes its code-0 arm when that
// reads the element, else the first arm that does.
bool RowReader::ResolveInArms(const ArmSet &arms, void *record, int32_t id, Frame *out, bool byAttribute) {
  const Arm *reading = nullptr, *present = nullptr;
  char *code = record ? static_cast<char *>(record) + arms.codeOffset : nullptr;
  uint32_t current = code ? Load<uint32_t>(code) : 0;
  for (size_t i = 0; i < arms.count; ++i) {
    if (!ResolveRow(arms.arms[i].row, nullptr, id, nullptr)) continue;
    if (!reading) reading = &arms.arms[i];
    if (code && arms.arms[i].code == current && !present) present = &arms.arms[i];
    if (!code) break;
  }
  if (!reading) {
    if (!arms.other || !ResolveRow(*arms.other, nullptr, id, nullptr)) return false;
    return !out || ResolveRow(*arms.other, record, id, out);
  }
  if (!out) return true;
  const bool fixed = byAttribute || Armed(code);
  const Arm *chosen = present ? present : fixed ? nullptr : reading;
  if (!chosen) chosen = SwitchArm(arms, static_cast<char *>(record), code, reading);
  if (!chosen) RejectElement();
  Put(code, chosen->code);
  if (chosen->code == 0) armedAtZero_.insert(code);
  return ResolveRow(chosen->row, record, id, out);
}

const Arm *RowReader::SwitchArm(const ArmSet &arms, char *record, char *code, const Arm *to) {
  const KeptArms *kept = nullptr;
  for (const KeptArms &k : kKeptArms)
    if (k.arms->arms == arms.arms) kept = &k;
  if (!kept || !record) return nullptr;
  // The arms of such a record share one storage place.
  for (size_t i = 0; i < arms.count; ++i)
    if (arms.arms[i].row.offset != to->row.offset) return nullptr;
  char *storage = record + to->row.offset;
  keptArms_[{code, Load<uint32_t>(code)}].assign(storage, kept->storageSize);
  auto back = keptArms_.find({code, to->code});
  if (back != keptArms_.end()) {
    std::memcpy(storage, back->second.data(), kept->storageSize);
  } else {
    std::memset(storage, 0, kept->storageSize);
  }
  return to;
}

// Limit elements are accepted anywhere inside a field, in its definition and
// in its limits, and only those of the field's own data type are converted
// (into its limits, above). Any other is read over a scratch record that is
// dropped with the object, so it never touches the field's limits, whose
// storage the data types share: a text element is taken without being
// converted, a structured one (an enumeration list, a currency list, a
// table's qualification) is read by its rows.
bool RowReader::ResolveOtherLimit(const Frame &top, int32_t id, Frame *out) {
  const ArmSet &limits = kFieldLimitArms;
  bool inField = top.aux == &kFieldDefinitionRows;
  for (size_t i = 0; i < limits.count && !inField; ++i) inField = limits.arms[i].row.aux == top.aux;
  if (!inField) return false;
  for (size_t i = 0; i < limits.count; ++i) {
    const auto &rows = *static_cast<const RowSet *>(limits.arms[i].row.aux);
    if (!ResolveInRows(rows, nullptr, id, nullptr)) continue;
    void *scratch = arena_->Calloc(sizeof(QXFieldLimitStruct));
    if (!ResolveInRows(rows, scratch, id, out)) return false;
    if (out->kind == Kind::Scalar) out->kind = Kind::Ignored;
    return true;
  }
  return false;
}

// A list gains an item for each element its item row reads.
bool RowReader::ResolveItem(const ListSpec &spec, void *list, int32_t id, Frame *out) {
  if (!ResolveRow(*spec.item, nullptr, id, nullptr)) return false;
  if (!out) return true;
  auto *l = static_cast<AnyList *>(list);
  if (l->count >= 0xFFFFFFu) throw QXXMLException(kErrNoMemory);
  size_t size = size_t{spec.itemSize};
  // Room doubles, so a long list is read in linear time.
  size_t count = l->count;
  bool full = count == 0 || (count & (count - 1)) == 0;
  if (full) l->items = arena_->Grow(l->items, count * size, (count ? count * 2 : 1) * size);
  ++l->count;
  void *item = static_cast<char *>(l->items) + count * size;
  return ResolveRow(*spec.item, item, id, out);
}

void RowReader::PushChildHandler(int32_t id) {
  if (!begun_) {  // the object element itself
    context_->Push(this);
    return;
  }
  Frame &top = frames_.back();
  Frame next{Kind::Empty, nullptr, nullptr, id, {}, false};
  bool found = false;
  switch (top.kind) {
    case Kind::Rows:
      found = ResolveInRows(*static_cast<const RowSet *>(top.aux), top.record, id, &next);
      break;
    case Kind::Arms:
      found = ResolveInArms(*static_cast<const ArmSet *>(top.aux), top.record, id, &next);
      break;
    case Kind::List:
      found = ResolveItem(*static_cast<const ListSpec *>(top.aux), top.record, id, &next);
      break;
    case Kind::Hook:
    case Kind::HookChild:
      next = {Kind::HookChild, top.aux, top.record, id, {}, false, {}};
      found = true;
      break;
    default:
      break;
  }
  if (!found && top.kind == Kind::Rows) found = ResolveOtherLimit(top, id, &next);
  if (!found) RejectElement();
  if (top.kind == Kind::Rows) NoteChild(top, id);
  context_->Push(this);
  frames_.push_back(std::move(next));
}

void RowReader::ReadAttributes(const Frame &frame, const xercesc::Attributes &attributes) {
  for (XMLSize_t i = 0, n = attributes.getLength(); i < n; ++i) {
    const XMLCh *qname = attributes.getQName(i);
    // Namespace declarations and the schema's location belong to the
    // document, not to the object.
    if (xercesc::XMLString::startsWith(qname, u"xmlns") || xercesc::XMLString::equals(qname, u"xsi:schemaLocation"))
      continue;
    int32_t id = XmlNameTable::Get().Lookup(qname);
    const Row *row = nullptr;
    if (frame.kind == Kind::Rows) {
      const auto &rows = *static_cast<const RowSet *>(frame.aux);
      for (size_t r = 0; r < rows.count && !row; ++r)
        if ((rows.rows[r].flags & kAttr) && rows.rows[r].name == id) row = &rows.rows[r];
    }
    if (!row) RejectAttribute(ToLocal(qname).c_str());
    Store(*row, Member(*row, frame.record), ToLocal(attributes.getValue(i)), XmlNameTable::Name(id));
  }
}

HookState &RowReader::HookOf() {
  for (size_t i = frames_.size(); i-- > 0;)
    if (frames_[i].kind == Kind::Hook) return frames_[i].hook;
  return frames_.back().hook;
}

void RowReader::StartElement(int32_t id, const xercesc::Attributes &attributes) {
  current_ = id;
  if (!begun_) {
    begun_ = true;
    frames_.back().element = id;
  }
  Frame &top = frames_.back();
  if (top.kind == Kind::Hook || top.kind == Kind::HookChild) {
    static_cast<const HookReader *>(top.aux)->start(HookOf(), id, attributes, context_);
    return;
  }
  ReadAttributes(top, attributes);
  if (top.kind == Kind::Rows)
    for (const Finisher &f : kStarters)
      if (Finishes(f, top.aux)) f.finish(top.record, *arena_);
}

void RowReader::Characters(const char *text, size_t length) {
  (void)length;
  Frame &top = frames_.back();
  top.text.append(text);
  top.hasText = true;
}

void RowReader::EndElement(int32_t id) {
  Frame &top = frames_.back();
  if (top.kind == Kind::Ignored) return;
  if (top.kind == Kind::Hook || top.kind == Kind::HookChild) {
    const auto *hook = static_cast<const HookReader *>(top.aux);
    hook->end(HookOf(), id, top.text, context_);
    if (top.kind == Kind::Hook) hook->finish(top.hook, top.record, *arena_);
    return;
  }
  if (top.kind == Kind::Scalar) {
    const Row &row = *static_cast<const Row *>(top.aux);
    Store(row, top.record, top.text, top.text.c_str());
    return;
  }
  if (!top.hasText || IsBlank(top.text)) return;
  // Text directly inside a record goes to its unnamed scalar row, if any.
  if (top.kind == Kind::Rows) {
    const auto &rows = *static_cast<const RowSet *>(top.aux);
    for (size_t i = 0; i < rows.count; ++i) {
      const Row &row = rows.rows[i];
      if (row.name == N_unknown && !(row.flags & kAttr) && ScalarSize(row.conv) && row.conv != Conv::Nested &&
          row.conv != Conv::Arms && row.conv != Conv::List && row.conv != Conv::Hook && row.conv != Conv::Into) {
        Store(row, Member(row, top.record), top.text, top.text.c_str());
        return;
      }
    }
  }
  RejectText();
}

void RowReader::NoteChild(Frame &frame, int32_t id) {
  const auto &rows = *static_cast<const RowSet *>(frame.aux);
  for (size_t i = 0; i < rows.count && i < 64; ++i)
    if (rows.rows[i].name == id && !(rows.rows[i].flags & kAttr)) frame.seen |= uint64_t{1} << i;
}

void RowReader::CheckRequired(const Frame &frame) const {
  const auto &rows = *static_cast<const RowSet *>(frame.aux);
  for (size_t i = 0; i < rows.count; ++i) {
    if (!(rows.rows[i].flags & kRequired)) continue;
    // The tables keep required rows among the first 64 of their set; one
    // past them would refuse every record, which the round trips show.
    if (i >= 64 || !(frame.seen & (uint64_t{1} << i)))
      throw QXXMLException(kErrKeyword, XmlNameTable::Name(rows.rows[i].name), context_->locator);
  }
}

// Tagged elements that must hold one of their arms: an action of any kind
// (refused with the number of its arm set), and the type of a form.
constexpr XmlNameId kArmRequired[] = {N_compoundForm};

void RowReader::CheckArmChosen(const Frame &frame) const {
  const auto &arms = *static_cast<const ArmSet *>(frame.aux);
  const char *code = static_cast<const char *>(frame.record) + arms.codeOffset;
  if (Armed(code)) return;
  if (arms.missing) throw QXXMLException(arms.missing, context_->locator);
  for (XmlNameId id : kArmRequired)
    if (frame.element == id) throw QXXMLException(kErrUnexpectedElement, XmlNameTable::Name(id), context_->locator);
}

void RowReader::PopIfOwnEnd(int32_t) {
  const Frame &top = frames_.back();
  if (top.kind == Kind::Arms) CheckArmChosen(top);
  if (top.kind == Kind::Rows) {
    CheckRequired(top);
    for (const Finisher &f : kFinishers)
      if (Finishes(f, top.aux)) f.finish(top.record, *arena_);
  }
  frames_.pop_back();
  context_->Pop();
}

// The text of an element or attribute into its member.
void RowReader::Store(const Row &row, void *member, const std::string &text, const char *what) {
  switch (row.conv) {
    case Conv::Text:
      Put(member, arena_->Text(text.data(), text.size()));
      return;
    case Conv::Name: {
      size_t room = NameCapacity(row.name);
      auto *to = static_cast<char *>(member);
      std::memset(to, 0, room);
      mbstrncpy(to, text.c_str(), static_cast<int>(room - 1));
      to[room - 1] = '\0';
      return;
    }
    case Conv::Signed:
      Put(member, SignedOf(text));
      return;
    case Conv::Unsigned:
    case Conv::UnsignedBlank:
      Put(member, UnsignedOf(text));
      return;
    case Conv::Real:
      Put(member, RealOf(text));
      return;
    case Conv::Word: {
      std::vector<std::string> words = Words(text);
      int64_t code = words.size() == 1 ? CodeOf(*static_cast<const WordTable *>(row.aux), words[0].c_str()) : -1;
      if (code < 0) throw QXXMLException(kErrKeyword, what, context_->locator);
      Put(member, static_cast<uint32_t>(code));
      return;
    }
    case Conv::Mask: {
      // A word list is cut at every blank: an empty piece (two blanks in a
      // row, or one at either end) is no word. An empty text sets no bit.
      const auto *table = static_cast<const WordTable *>(row.aux);
      uint32_t mask = 0;
      std::vector<std::string> pieces;
      for (size_t at = 0; !text.empty();) {
        size_t blank = text.find(' ', at);
        pieces.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (pieces.back().empty()) throw QXXMLException(kErrKeyword, text.c_str(), context_->locator);
        if (blank == std::string::npos) break;
        at = blank + 1;
      }
      for (const std::string &word : pieces) {
        if (table->fallback != N_unknown && word == XmlNameTable::Name(table->fallback)) continue;
        int64_t code = CodeOf(*table, word.c_str());
        if (code < 0) throw QXXMLException(kErrKeyword, word.c_str(), context_->locator);
        uint32_t i = static_cast<uint32_t>(code) - table->first;
        mask |= table->bits ? table->bits[i] : 1u << i;
      }
      Put(member, mask);
      return;
    }
    case Conv::BitNumbers: {
      const auto *table = static_cast<const WordTable *>(row.aux);
      uint32_t mask = 0;
      for (const std::string &word : Words(text)) {
        int64_t n = static_cast<int64_t>(SignedOf(word)) - table->first;
        if (n < 0 || n >= table->count || n >= 32) throw QXXMLException(kErrKeyword, word.c_str(), context_->locator);
        mask |= 1u << n;
      }
      Put(member, mask);
      return;
    }
    case Conv::Flag:
    case Conv::Flag32: {
      std::vector<std::string> words = Words(text);
      bool on = words.size() == 1 && words[0] == "true";
      if (!on && !(words.size() == 1 && words[0] == "false"))
        throw QXXMLException(kErrKeyword, what, context_->locator);
      if (row.conv == Conv::Flag)
        Put<unsigned char>(member, on);
      else
        Put<uint32_t>(member, on);
      return;
    }
    case Conv::DateTime: {
      int32_t stamp = 0;
      ParseXsdDateTime(text.c_str(), &stamp);
      Put(member, stamp);
      return;
    }
    default:
      return;
  }
}

}  // namespace qx::xml::rows

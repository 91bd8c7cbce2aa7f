// The definition reader's one engine: it reads an object element through the
// same element tables the writer writes it with (writer/rows.h). A row's name
// says which element (or attribute) it reads, its offset which member, its
// conversion how the text becomes the member, its auxiliary table the words
// or nested rows. The engine pushes itself on the handler stack once per open
// element, so that the stack bound also bounds the nesting of a document.
#ifndef QX_XMLUTIL_READER_ROW_READER_H
#define QX_XMLUTIL_READER_ROW_READER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "reader/parse_handler.h"
#include "writer/rows.h"

namespace qx::xml::rows {

// The capacity of a fixed text member (the bytes with its terminator), by
// the element that holds it.
size_t NameCapacity(int32_t element);
// The bytes the reader allocates for what a pointer row points to: every
// record type the rows reach fits.
size_t PointeeAllocation(const Row &row);

// Every block a read object owns; released together with the object.
class ReadArena {
 public:
  ReadArena() = default;
  ReadArena(const ReadArena &) = delete;
  ReadArena &operator=(const ReadArena &) = delete;
  ~ReadArena();
  void *Calloc(size_t size);
  // The block grown to `size` bytes, the new bytes zeroed.
  void *Grow(void *block, size_t oldSize, size_t size);
  char *Text(const char *text, size_t length);

 private:
  std::vector<void *> blocks_;
};

// What the reader needs of a subtree the writer fills by a hook: the
// elements below it arrive one by one (start with attributes, end with the
// text), then `finish` stores what they gave into the row's member slot
// (the member itself, not what a pointer member points to).
struct HookState {
  std::string collected;
  std::string first, second, pending;
  uint32_t number = 0;
  int32_t sizes[2] = {0, 0};
  std::vector<uint32_t> numbers;
};
struct HookReader {
  XmlNameId element;  // the hook row's element
  void (*start)(HookState &state, int32_t id, const xercesc::Attributes &attributes, XmlParseContext *context);
  void (*end)(HookState &state, int32_t id, const std::string &text, XmlParseContext *context);
  void (*finish)(HookState &state, void *slot, ReadArena &arena);
};

class RowReader : public XmlElementHandler {
 public:
  explicit RowReader(XmlParseContext *context) : XmlElementHandler(context) {}
  // Reads the next element (the object element) by `rows` over `record`,
  // taking new blocks from `arena`.
  void Begin(const RowSet &rows, void *record, ReadArena *arena);
  bool Done() const { return frames_.empty(); }

  void PushChildHandler(int32_t id) override;
  void PopIfOwnEnd(int32_t id) override;
  void StartElement(int32_t id, const xercesc::Attributes &attributes) override;
  void EndElement(int32_t id) override;
  void Characters(const char *text, size_t length) override;

 private:
  // Ignored: a text element taken and dropped (a limit of another data
  // type than the field's).
  enum class Kind : uint8_t { Rows, Arms, List, Scalar, Empty, Hook, HookChild, Ignored };
  struct Frame {
    Kind kind;
    const void *aux;  // RowSet, ArmSet, ListSpec or the scalar Row
    void *record;     // record of the rows / arms, the list, or the member
    int32_t element;
    std::string text;
    bool hasText = false;
    HookState hook{};  // Hook frames: what the subtree gave so far
    uint64_t seen = 0;  // Rows frames: the rows (by index) whose element came
  };
  // Rows frames: notes the row that reads child `id`; at the end, refuses
  // the record when a required row's element never came.
  static void NoteChild(Frame &frame, int32_t id);
  void CheckRequired(const Frame &frame) const;
  HookState &HookOf();
  // Where a child element of the top frame goes: a frame to push.
  bool ResolveInRows(const RowSet &rows, void *record, int32_t id, Frame *out);
  // `byAttribute`: the arms are chosen by the attribute that sets their
  // code (xsi:type), never by a child element.
  bool ResolveInArms(const ArmSet &arms, void *record, int32_t id, Frame *out, bool byAttribute = false);
  // A record whose arms are kept side by side moving to arm `to`: the
  // storage of its current arm is set aside and that of `to` put back (or
  // zeroed). Null when the record keeps one arm only.
  const Arm *SwitchArm(const ArmSet &arms, char *record, char *code, const Arm *to);
  // Inside a field: a limit element of any data type that the top frame's
  // own rows do not read, read over a scratch record and dropped.
  bool ResolveOtherLimit(const Frame &top, int32_t id, Frame *out);
  bool ResolveRow(const Row &row, void *record, int32_t id, Frame *out);
  bool ResolveItem(const ListSpec &spec, void *list, int32_t id, Frame *out);
  bool Matches(const Row &row, int32_t id) const;
  void *Member(const Row &row, void *record);
  void Store(const Row &row, void *member, const std::string &text, const char *what);
  void ReadAttributes(const Frame &frame, const xercesc::Attributes &attributes);
  // Whether the tagged record with its code at `code` has its arm: a code
  // other than 0 says so itself; a record that chose its code-0 arm is
  // listed.
  bool Armed(const void *code) const;
  // At the end of a tagged record's own element: refuses one without an arm
  // where the record needs one.
  void CheckArmChosen(const Frame &frame) const;

  std::vector<Frame> frames_;
  std::unordered_set<const void *> armedAtZero_;
  // The storage set aside per record (by the address of its code) and arm.
  std::map<std::pair<const void *, uint32_t>, std::string> keptArms_;
  ReadArena *arena_ = nullptr;
  bool begun_ = false;
};

}  // namespace qx::xml::rows

#endif

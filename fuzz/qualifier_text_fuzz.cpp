// The bridge's qualification text: the first byte picks the locale's
// separator row and the parser's mode, the rest is the text. A text that
// parses is formatted and the result parsed again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qualifier_text.h"
#include "qx/qxfree.h"

namespace qxjni {
uint32_t g_qualifierSlot = 0xFFFFFFFFu;
}

namespace {

// A, B, C, Status {New, Assigned, Fixed}, Price (currency), When (time),
// Status-History.
struct Form {
  // Seven field records and the three names of the Status enumeration.
  QualifierFieldRecord records[7] = {};
  QXName names[3] = {"New", "Assigned", "Fixed"};
  // The list points at this object's own records, so a Form must not be copied or moved; it lives
  // as a static below.
  QualifierFieldList list{7, records};
  Form() {
    const struct {
      uint32_t id;
      const char *name;
      QXDataType type;
    } rows[] = {{1, "A", QX_DATA_TYPE_CHAR},     {2, "B", QX_DATA_TYPE_INTEGER},   {3, "C", QX_DATA_TYPE_INTEGER},
                {7, "Status", QX_DATA_TYPE_ENUM}, {8, "Price", QX_DATA_TYPE_CURRENCY}, {9, "When", QX_DATA_TYPE_TIME},
                {15, "Status-History", QX_DATA_TYPE_NULL}};
    for (int i = 0; i < 7; ++i) {
      records[i].fieldId = rows[i].id;
      std::strcpy(records[i].name, rows[i].name);
      records[i].dataType = rows[i].type;
    }
    // Only record 3, Status, gets limits: a regular enumeration over the three names.
    records[3].limits.dataType = QX_DATA_TYPE_ENUM;
    records[3].limits.u.enumLimit.listStyle = 1;
    records[3].limits.u.enumLimit.u.enumRegularLimits = {3, names};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Built once, on the first input; every later input reuses the same records.
  static Form form;
  qxfuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  QualifierParseContext context = {};
  QXControlStruct control = {};
  // Bits 3 and up pick the locale row and the whole byte modulo 5 the mode: a choice of 43 gives
  // row 5 (modulo the row count) and mode 3.
  const qxjni::LocaleSeparatorRow &row = qxjni::LocaleSeparatorTable()[(choice >> 3) % qxjni::kLocaleSeparatorRows];
  std::strcpy(control.locale, row.locale);
  std::strcpy(context.locale, row.locale);
  std::strcpy(context.timeZone, "UTC");
  // The context is a local of this call, so it is cleared again before returning.
  qxjni::SetQualifierContext(&context);
  int32_t mode = choice % 5;
  QXQualifierStruct q;
  int32_t offset = -1;
  int32_t rc = qxjni::ParseQualifierText(&control, text.c_str(), &q, &offset, &form.list, &form.list, mode);
  // The offset must lie within the text whatever the parse returned.
  if (offset < 0 || static_cast<size_t>(offset) > text.size()) std::abort();
  if (rc == 0) {
    char *formatted = nullptr;
    qxjni::FormatQualifierText(&control, &q, &formatted, &form.list, &form.list, 1, mode, 0);
    if (formatted) {
      QXQualifierStruct again;
      // The formatted text is parsed again in the same mode; that result is only freed, not
      // checked.
      qxjni::ParseQualifierText(&control, formatted, &again, &offset, &form.list, &form.list, mode);
      FreeQXQualifierStruct(&again, 0);
      QXHeapFree(formatted);
    }
  }
  FreeQXQualifierStruct(&q, 0);
  qxjni::SetQualifierContext(nullptr);
  return 0;
}

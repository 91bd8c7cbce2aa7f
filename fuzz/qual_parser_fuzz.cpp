// The qualification language, over a small field table of every data type.
// A parsed qualifier must encode to its compact text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qx/qxfree.h"
#include "records/qual_parser.h"
#include "records/qual_text_codec.h"

namespace {

using namespace qx::qual;

// Ten fields, one or more of each data type; the two enumerations differ, Status numbering 0 to 3
// in order and Sev using the sparse values 10 and 20.
QualifierFieldTable Fields() {
  QualifierFieldTable t(10);
  t[0] = {1, QX_DATA_TYPE_CHAR, "Submitter", {}};
  t[1] = {7, QX_DATA_TYPE_ENUM, "Status", {{"New", 0}, {"Assigned", 1}, {"Fixed", 2}, {"Closed", 3}}};
  t[2] = {8, QX_DATA_TYPE_CHAR, "Short Description", {}};
  t[3] = {15, QX_DATA_TYPE_CHAR, "Status-History", {}};
  t[4] = {3, QX_DATA_TYPE_TIME, "Create Date", {}};
  t[5] = {536870913, QX_DATA_TYPE_INTEGER, "Priority", {}};
  t[6] = {536870914, QX_DATA_TYPE_CURRENCY, "Cost", {}};
  t[7] = {536870915, QX_DATA_TYPE_DATE, "Due", {}};
  t[8] = {536870916, QX_DATA_TYPE_TIME_OF_DAY, "Start", {}};
  t[9] = {536870917, QX_DATA_TYPE_ENUM, "Sev", {{"Low", 10}, {"High", 20}}};
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Static, so the table is built on the first input and shared by every later one.
  static const QualifierFieldTable table = Fields();
  std::string text(reinterpret_cast<const char *>(data), size);
  qxfuzz::BoundedRun bound(size);
  QXControlStruct control{};
  std::strcpy(control.user, "joe");
  QualifierLoadContext context{};
  std::strcpy(context.schema, "Orders");
  QXQualifierStruct qualifier;
  // The position starts at -1, so a successful parse that never sets it fails the range check
  // below.
  int32_t position = -1, deferred = 0;
  // A zero result means the text parsed; only then is the position checked and the compact text
  // made.
  if (LoadQualifierFromText(&control, &context, table, text.c_str(), &qualifier, &position, &deferred) == 0) {
    // The reported position must fall within the text, from 0 up to and including its length.
    if (position < 0 || static_cast<size_t>(position) > text.size()) std::abort();
    char *compact = nullptr;
    // The compact text is made and released; its contents are not compared here.
    EncodeQualifierText(&qualifier, &compact);
    QXHeapFree(compact);
  }
  FreeQXQualifierStruct(&qualifier, 0);
  return 0;
}

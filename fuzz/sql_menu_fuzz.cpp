// SQL result rows folded into a character menu: the rows a server returns
// for an SQL menu, with the label columns and the value column of the menu's
// definition. The first six bytes pick the columns (0 to 7); the rest is the
// rows, one per line, cells split at TAB. A cell's first byte picks its data
// type (i integer, e enumeration, r real, t time, d date, h time of day,
// n null, anything else a text of the whole cell); numbers are read from the
// rest of the cell. The menu that comes back is freed.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ops/definitions/menu_tree.h"
#include "qx/qxfree.h"

namespace {

QXValueStruct Cell(std::string &cell) {
  QXValueStruct value{};
  char kind = cell.empty() ? 'n' : cell[0];
  const char *rest = cell.empty() ? "" : cell.c_str() + 1;
  long long number = std::strtoll(rest, nullptr, 10);
  switch (kind) {
    case 'i': value.dataType = QX_DATA_TYPE_INTEGER; value.value.integerValue = static_cast<int32_t>(number); break;
    case 'e': value.dataType = QX_DATA_TYPE_ENUM; value.value.enumValue = static_cast<uint32_t>(number); break;
    case 'r': value.dataType = QX_DATA_TYPE_REAL; value.value.realValue = std::strtod(rest, nullptr); break;
    case 't': value.dataType = QX_DATA_TYPE_TIME; value.value.timeValue = static_cast<QXTimestamp>(number); break;
    case 'd': value.dataType = QX_DATA_TYPE_DATE; value.value.dateValue = static_cast<int32_t>(number); break;
    case 'h': value.dataType = QX_DATA_TYPE_TIME_OF_DAY; value.value.timeOfDay = static_cast<int32_t>(number); break;
    case 'n': value.dataType = QX_DATA_TYPE_NULL; break;
    default: value.dataType = QX_DATA_TYPE_CHAR; value.value.text = cell.data(); break;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  int32_t labels[5];
  for (int32_t &label : labels) label = in.Byte() & 7;
  int32_t valueColumn = in.Byte() & 7;
  std::string text = in.Rest();
  // The cells keep their texts; the value lists point into them.
  std::vector<std::vector<std::string>> cells(1, std::vector<std::string>(1));
  for (char c : text) {
    if (c == '\n') cells.emplace_back(1);
    else if (c == '\t') cells.back().emplace_back();
    else cells.back().back().push_back(c);
  }
  std::vector<std::vector<QXValueStruct>> values;
  for (auto &row : cells) {
    values.emplace_back();
    for (std::string &cell : row) values.back().push_back(Cell(cell));
  }
  std::vector<QXValueList> rows;
  for (auto &row : values) rows.push_back({static_cast<uint32_t>(row.size()), row.data()});
  QXValueListList list{static_cast<uint32_t>(rows.size()), rows.data()};
  qxfuzz::BoundedRun bound(size);
  QXCharMenuStruct menu{};
  menus::MenuFromSQLRows(&list, labels, valueColumn, &menu);
  FreeQXCharMenuStruct(&menu, 0);
  return 0;
}

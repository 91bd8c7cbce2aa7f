// A character menu as one line of text, for comparing trees in tests:
// "label=value" per value item, "label{...}" per child menu, items joined
// by commas; "type N" for a menu that is not a list.
#ifndef QX_TESTS_SUPPORT_MENU_SHAPE_H
#define QX_TESTS_SUPPORT_MENU_SHAPE_H

#include <string>

#include "qx/qxrecords.h"

namespace qxtest {

inline std::string MenuShape(const QXCharMenuStruct &menu) {
  if (menu.menuType != 1) return "type " + std::to_string(menu.menuType);
  std::string out;
  for (uint32_t i = 0; i < menu.u.listMenu.count; ++i) {
    const QXCharMenuItemStruct &item = menu.u.listMenu.items[i];
    if (i != 0) out += ",";
    out += item.label;
    if (item.itemType == 1) out += "=" + std::string(item.u.value);
    if (item.itemType == 2) out += "{" + MenuShape(*item.u.subMenu) + "}";
  }
  return out;
}

}  // namespace qxtest

#endif

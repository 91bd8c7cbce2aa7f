// Menu files (from the client disk or fetched from the server) and menu
// text (from Java callers): any bytes read as the lines of a menu file, and
// as a text split at line ends; each tree that comes back is walked and
// freed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "ops/definitions/menu_tree.h"
#include "qx/qxfree.h"

namespace {

size_t Walk(const QXCharMenuStruct &menu, size_t depth) {
  if (depth > menus::kMaxMenuLevels) std::abort();
  if (menu.menuType != 1) return 0;
  size_t items = menu.u.listMenu.count;
  for (uint32_t i = 0; i < menu.u.listMenu.count; ++i) {
    const QXCharMenuItemStruct &item = menu.u.listMenu.items[i];
    if (item.itemType == 2) items += Walk(*item.u.subMenu, depth + 1);
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (file == nullptr) return 0;
  QXCharMenuStruct menu{};
  menus::ReadMenuFile(file, &menu);
  std::fclose(file);
  Walk(menu, 1);
  FreeQXCharMenuStruct(&menu, 0);
  std::string text(reinterpret_cast<const char *>(data), size);
  QXCharMenuStruct fromText{};
  ReadMenuText(text.c_str(), &fromText);
  Walk(fromText, 1);
  FreeQXCharMenuStruct(&fromText, 0);
  return 0;
}

// Building character menus on the client: one tree builder (list menus
// whose item arrays grow in steps), and the two readers that feed it: the
// menu-file reader (one line per item, leading tabs give the depth, a
// backslash splits label and value) and the fold of SQL result rows (one
// label column per level, equal adjacent labels share a submenu). Every
// menu built here is released with FreeQXCharMenuStruct.
#ifndef QX_API_OPS_DEFINITIONS_MENU_TREE_H
#define QX_API_OPS_DEFINITIONS_MENU_TREE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qx/qxrecords.h"

namespace menus {

constexpr int32_t kMsgMenuStructure = 130;
constexpr int32_t kMsgNoMemory = 154;
constexpr int32_t kMsgMissingArguments = 326;
constexpr size_t kMaxMenuLevels = 15;  // the top menu and 14 nested levels
constexpr size_t kMaxLabel = 254;      // bytes of a label, cut on a character
constexpr size_t kMaxValue = 255;      // bytes of a value, cut on a character

// Appends a value item, or a child-menu item holding a new empty list
// menu (returned; null when no memory is left), to the list menu `menu`.
bool AppendValue(QXCharMenuStruct *menu, const std::string &label, const std::string &value,
                 uint32_t step);
QXCharMenuStruct *AppendChild(QXCharMenuStruct *menu, const std::string &label, uint32_t step);

// Reads a menu file line by line into `top`, which becomes a list menu.
class MenuFileReader {
 public:
  explicit MenuFileReader(QXCharMenuStruct *top);
  // Takes one line (its line end included or not): 0, 130 for a structure
  // the file may not have, 154 when no memory is left (the whole tree is
  // then freed and `top` has type 0).
  int32_t Line(std::string line);

 private:
  QXCharMenuStruct *top_;
  QXCharMenuStruct *levels_[kMaxMenuLevels]{};
  size_t current_ = 0;
};

// Every line of `file` through a reader of `top` (lines of any length): 0,
// or the first line's error.
int32_t ReadMenuFile(FILE *file, QXCharMenuStruct *top);

}  // namespace menus

// Menu text as a list menu in `top` (emptied first): the text is split into
// lines at every carriage return and line feed, empty lines vanish, and each
// line is read as a menu-file line until the first one refused. 0, or the
// refused line's error (130 for text nested deeper than kMaxMenuLevels).
extern "C" QX_EXPORT int32_t ReadMenuText(const char *text, QXCharMenuStruct *top);

namespace menus {

// The names a menu file is looked for under, in order: "name.ll_CC",
// "name.ll" (each when the locale has that part) and "name"; only "name"
// for a server that is not localized.
std::vector<std::string> MenuFileCandidates(const char *name, const char *locale,
                                            bool localized);

// The rows of an SQL result as a list menu: label columns (leading non-zero
// numbers of `labelColumns`, counting from 1) give the levels, the value
// column the value. 0 or 154 (the menu is then freed, type 0).
int32_t MenuFromSQLRows(const QXValueListList *rows, const int32_t labelColumns[5],
                        int32_t valueColumn, QXCharMenuStruct *menu);

// Child-menu items whose child holds one value item with an empty label
// become value items of the child's value.
void CollapseSingleItemMenus(QXCharMenuStruct *menu);

// The password block of a "+" SQL command moved from the form of protocol
// `before` to that of `after`: the 30-character scramble below 12, the
// 120-character cipher from 12 on. False (command unchanged) when the forms
// agree, the command is shorter than its block, or a cipher step fails.
bool ConvertPasswordBlock(const std::string &command, uint32_t before, uint32_t after,
                          std::string *converted);

}  // namespace menus

#endif

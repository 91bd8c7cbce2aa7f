/*
 * Builds character menus, each a list of items that hold either a value text or a submenu, from
 * tab-indented menu text or files and from SQL result rows. It also converts the password block of
 * a command between two forms. MenuFileReader keeps one menu per indentation depth in levels_,
 * with current_ as the deepest open one; each Line call appends an item there or opens a level
 * under the last item. Items are added through AppendValue and AppendChild, which grow arrays in
 * fixed steps and raise the count only once the item is filled. On allocation failure, OutOfMemory
 * frees the whole tree and zeroes the top menu, after which the reader refuses further lines.
 */
#include "ops/definitions/menu_tree.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qx/api/dates.h"
#include "qx/qxfree.h"
#include "qx/qxtypes.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace menus {

namespace {

// The length of `text` cut to at most `max` bytes on a character boundary.
size_t CutLength(const std::string &text, size_t max) {
  // For max 4 and the text ab followed by a 3-byte character, at reaches 2; the next step would
  // end at 5, so 2 is returned and the character is not split.
  if (text.size() <= max) return text.size();
  size_t at = 0;
  while (at < text.size()) {
    int width = mbbytesinchar(text.c_str() + at);
    // A width of 0 or less still advances one byte, so the loop always ends.
    size_t step = width > 0 ? static_cast<size_t>(width) : 1;
    if (at + step > max) break;
    at += step;
  }
  return at;
}

// Returns a heap copy of at most max bytes plus a terminator, or null when the allocation fails.
char *CopyText(const std::string &text, size_t max) {
  size_t length = CutLength(text, max);
  auto *copy = static_cast<char *>(QXHeapAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), length);
  copy[length] = '\0';
  return copy;
}

// A new item at the end of the list menu `menu`, zeroed, with its label.
QXCharMenuItemStruct *NewItem(QXCharMenuStruct *menu, const std::string &label, uint32_t step) {
  QXCharMenuList &list = menu->u.listMenu;
  // Capacity is taken to be the count rounded up to step, so every append to one list must use the
  // same step. With step 5, the array grows at counts 0, 5 and 10, to 5, 10 and 15 items.
  if (list.count % step == 0) {
    auto *grown = static_cast<QXCharMenuItemStruct *>(
        QXHeapRealloc(list.items, (list.count + step) * sizeof(QXCharMenuItemStruct)));
    if (grown == nullptr) return nullptr;
    list.items = grown;
  }
  // The count is not raised here. The caller raises it after setting the value or submenu, so a
  // later failure leaves the list unchanged.
  QXCharMenuItemStruct *item = &list.items[list.count];
  std::memset(item, 0, sizeof *item);
  size_t length = CutLength(label, kMaxLabel);
  std::memcpy(item->label, label.data(), length);
  return item;
}

QXCharMenuStruct *NewListMenu() {
  auto *menu = static_cast<QXCharMenuStruct *>(QXHeapCalloc(1, sizeof(QXCharMenuStruct)));
  // Type 1 marks a list menu; Line and CollapseSingleItemMenus act only on menus of this type.
  if (menu != nullptr) menu->menuType = 1;
  return menu;
}

void EmptyToListMenu(QXCharMenuStruct *menu) {
  // Whatever the struct held is overwritten without being freed.
  std::memset(menu, 0, sizeof *menu);
  menu->menuType = 1;
}

QXCharMenuItemStruct *LastItem(QXCharMenuStruct *menu) {
  QXCharMenuList &list = menu->u.listMenu;
  return list.count > 0 ? &list.items[list.count - 1] : nullptr;
}

// Frees the whole tree under `menu` and leaves it of type 0.
int32_t OutOfMemory(QXCharMenuStruct *menu) {
  FreeQXCharMenuStruct(menu, 0);
  // Zeroing clears the type 1, so Line returns kMsgMissingArguments for every later line.
  std::memset(menu, 0, sizeof *menu);
  return kMsgNoMemory;
}

}  // namespace

bool AppendValue(QXCharMenuStruct *menu, const std::string &label, const std::string &value,
                 uint32_t step) {
  // The value is copied before the slot is made, so that a failed slot can free the copy. false
  // means an allocation failed, and the list is then unchanged.
  char *copy = CopyText(value, kMaxValue);
  if (copy == nullptr) return false;
  QXCharMenuItemStruct *item = NewItem(menu, label, step);
  if (item == nullptr) {
    QXHeapFree(copy);
    return false;
  }
  item->itemType = 1;
  item->u.value = copy;
  ++menu->u.listMenu.count;
  return true;
}

// Returns the new empty child list menu, or null when either allocation fails; the child is freed
// if only the slot failed.
QXCharMenuStruct *AppendChild(QXCharMenuStruct *menu, const std::string &label, uint32_t step) {
  QXCharMenuStruct *child = NewListMenu();
  if (child == nullptr) return nullptr;
  QXCharMenuItemStruct *item = NewItem(menu, label, step);
  if (item == nullptr) {
    QXHeapFree(child);
    return nullptr;
  }
  item->itemType = 2;
  item->u.subMenu = child;
  ++menu->u.listMenu.count;
  return child;
}

// ---- menu files ----------------------------------------------------------------

MenuFileReader::MenuFileReader(QXCharMenuStruct *top) : top_(top) {
  // The top menu is emptied here, so a reader always starts from an empty tree.
  EmptyToListMenu(top);
  levels_[0] = top;
}

// Trailing CR and LF are stripped, blank and # lines are skipped, and the number of leading tabs
// gives the depth.
int32_t MenuFileReader::Line(std::string line) {
  if (top_ == nullptr || top_->menuType != 1) return kMsgMissingArguments;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.empty() || line[0] == '#') return 0;
  size_t depth = line.find_first_not_of('\t');
  if (depth == std::string::npos) depth = line.size();
  // An indented line before any top-level item has no parent, so it is a structure error.
  if (depth > 0 && top_->u.listMenu.count == 0) return kMsgMenuStructure;
  // Going back out needs no popping, since levels_ still holds the menu last opened at each
  // shallower depth.
  if (depth <= current_) {
    current_ = depth;
  } else {
    // One level deeper, whatever the number of extra tabs: the last item
    // of the current level opens the new level.
    if (current_ + 1 >= kMaxMenuLevels) return kMsgMenuStructure;
    // After the line File\f, a line of one tab and then Open\o turns File's value item into a
    // submenu, freeing its value f, and appends Open with value o to that submenu.
    QXCharMenuItemStruct *last = LastItem(levels_[current_]);
    if (last == nullptr) return kMsgMenuStructure;
    QXCharMenuStruct *child = NewListMenu();
    if (child == nullptr) return OutOfMemory(top_);
    if (last->itemType == 1) QXHeapFree(last->u.value);
    last->itemType = 2;
    last->u.subMenu = child;
    levels_[++current_] = child;
  }
  std::string text = line.substr(depth);
  std::string label = text, value;
  // The first backslash that is a whole character splits label and value.
  const char *split = mbstrchr(text.c_str(), '\\');
  // With a split, label and value are taken whole here and cut later by NewItem and CopyText.
  // Without one, the label is cut first and reused as the value, so the two match.
  if (split != nullptr) {
    size_t at = static_cast<size_t>(split - text.c_str());
    label = text.substr(0, at);
    value = text.substr(at + 1);
  } else {
    label.resize(CutLength(label, kMaxLabel));
    value = label;
  }
  // List menus read from text grow five items at a time.
  if (!AppendValue(levels_[current_], label, value, 5)) return OutOfMemory(top_);
  return 0;
}

int32_t ReadMenuFile(FILE *file, QXCharMenuStruct *top) {
  MenuFileReader reader(top);
  char *line = nullptr;
  size_t capacity = 0;
  int32_t result = 0;
  ssize_t length;
  // Reading stops at the first nonzero result, which is returned. getline keeps the newline, which
  // Line strips; end of file or a read error ends the loop with the last result.
  while (result == 0 && (length = getline(&line, &capacity, file)) >= 0)
    result = reader.Line(std::string(line, static_cast<size_t>(length)));
  std::free(line);
  return result;
}

}  // namespace menus

int32_t ReadMenuText(const char *text, QXCharMenuStruct *top) {
  // The reader empties top before the null test, so a null text still gives an empty list menu and
  // 0.
  menus::MenuFileReader reader(top);
  if (text == nullptr) return 0;
  const char *p = text;
  while (*p != '\0') {
    // Each run of CR and LF separates lines, so empty lines never reach Line.
    size_t length = std::strcspn(p, "\r\n");
    if (length > 0) {
      int32_t result = reader.Line(std::string(p, length));
      if (result != 0) return result;
    }
    p += length;
    while (*p == '\r' || *p == '\n') ++p;
  }
  return 0;
}

namespace menus {

std::vector<std::string> MenuFileCandidates(const char *name, const char *locale,
                                            bool localized) {
  // Returns the names to try, most specific first. Name menu with locale fr_CA.UTF-8 gives
  // menu.fr_CA, menu.fr and menu; locale de gives menu.de and menu; with localized false or no
  // locale, only menu.
  std::vector<std::string> names;
  if (localized && locale != nullptr && locale[0] != '\0') {
    // language "_" country "." code set "@" modifier
    std::string text(locale);
    size_t underscore = text.find('_');
    std::string language = text.substr(0, underscore);
    if (underscore != std::string::npos) {
      std::string country = text.substr(underscore + 1);
      country = country.substr(0, country.find_first_of(".@"));
      names.push_back(std::string(name) + "." + language + "_" + country);
    }
    language = language.substr(0, language.find_first_of(".@"));
    names.push_back(std::string(name) + "." + language);
  }
  names.emplace_back(name);
  return names;
}

// ---- SQL rows ------------------------------------------------------------------

namespace {

// The text of column `column` (from 1) of `row`; empty for 0 or a column
// past the row. Times are local for labels and UTC for values.
bool ColumnText(const QXValueList &row, int32_t column, bool local, std::string *text) {
  text->clear();
  if (column <= 0 || static_cast<uint32_t>(column) > row.count || row.items == nullptr)
    return true;
  const QXValueStruct &v = row.items[column - 1];
  char buffer[256];
  // Returns false only when a time cannot be broken into parts. Any other value, including one of
  // an unknown type, yields text or an empty string.
  switch (v.dataType) {
    case QX_DATA_TYPE_INTEGER:
      std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v.value.integerValue));
      break;
    case QX_DATA_TYPE_ENUM:
      std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v.value.enumValue));
      break;
    case QX_DATA_TYPE_REAL: std::snprintf(buffer, sizeof buffer, "%lg", v.value.realValue); break;
    case QX_DATA_TYPE_CHAR:
    case QX_DATA_TYPE_DIARY:
    case QX_DATA_TYPE_DECIMAL:
      if (v.value.text != nullptr) text->assign(v.value.text);
      return true;
    case QX_DATA_TYPE_TIME:
    case QX_DATA_TYPE_DATE:
    case QX_DATA_TYPE_TIME_OF_DAY: {
      time_t seconds = static_cast<time_t>(v.value.timeValue);
      struct tm parts {};
      if ((local ? localtime_r(&seconds, &parts) : gmtime_r(&seconds, &parts)) == nullptr)
        return false;
      buffer[0] = '\0';
      if (v.dataType == QX_DATA_TYPE_DATE)
        FormatDateText(buffer, sizeof buffer - 1, &parts);
      else if (v.dataType == QX_DATA_TYPE_TIME_OF_DAY)
        FormatTimeText(buffer, sizeof buffer - 1, &parts);
      else
        FormatDateTimeText(buffer, sizeof buffer - 1, &parts);
      // The formatters get one byte less than the buffer, and the last byte is set to 0, so the
      // text is terminated even if they fill the buffer.
      buffer[sizeof buffer - 1] = '\0';
      break;
    }
    // A currency prints as its value, then one space, then its code; a missing currency gives a
    // single space.
    case QX_DATA_TYPE_CURRENCY:
      if (v.value.currency != nullptr)
        std::snprintf(buffer, sizeof buffer, "%s %s",
                      v.value.currency->value != nullptr ? v.value.currency->value : "",
                      v.value.currency->currencyCode);
      else
        std::snprintf(buffer, sizeof buffer, "%s %s", "", "");
      break;
    default: return true;
  }
  text->assign(buffer);
  return true;
}

}  // namespace

// Rows must come grouped by their label columns, because only the last item of a menu is reused.
// With label columns {2, 3}, rows Red/Dark, Red/Light and Blue/Dark give Red with two items and
// Blue with one; rows A/x, B/y, A/z give two A submenus.
int32_t MenuFromSQLRows(const QXValueListList *rows, const int32_t labelColumns[5],
                        int32_t valueColumn, QXCharMenuStruct *menu) {
  EmptyToListMenu(menu);
  if (rows == nullptr || rows->count == 0 || rows->items == nullptr) {
    // No rows give menu type 0, not an empty list menu.
    menu->menuType = 0;
    return 0;
  }
  std::vector<int32_t> levels;
  // Label columns are read up to the first 0. If there are none, one level reads column 0, which
  // ColumnText returns as empty text.
  for (size_t i = 0; i < QX_MAX_MENU_LABEL_FIELDS && labelColumns[i] != 0; ++i)
    levels.push_back(labelColumns[i]);
  if (levels.empty()) levels.push_back(0);
  std::string label, value;
  for (uint32_t r = 0; r < rows->count; ++r) {
    const QXValueList &row = rows->items[r];
    QXCharMenuStruct *at = menu;
    for (size_t level = 0; level + 1 < levels.size(); ++level) {
      if (!ColumnText(row, levels[level], true, &label)) return OutOfMemory(menu);
      // Cutting here keeps the comparison with the stored label, itself cut by NewItem, consistent
      // for long texts.
      label.resize(CutLength(label, kMaxLabel));
      QXCharMenuItemStruct *last = LastItem(at);
      if (last != nullptr && last->itemType == 2 && label == last->label) {
        at = last->u.subMenu;
      } else if ((at = AppendChild(at, label, 10)) == nullptr) {
        return OutOfMemory(menu);
      }
    }
    // A time that cannot be converted also ends here, as kMsgNoMemory with the menu freed.
    if (!ColumnText(row, levels.back(), true, &label) ||
        !ColumnText(row, valueColumn, false, &value))
      return OutOfMemory(menu);
    label.resize(CutLength(label, kMaxLabel));
    value.resize(CutLength(value, kMaxValue));
    QXCharMenuItemStruct *last = LastItem(at);
    // A row that repeats the previous leaf's label and value adds nothing.
    if (last != nullptr && last->itemType == 1 && label == last->label &&
        value == (last->u.value != nullptr ? last->u.value : ""))
      continue;
    if (!AppendValue(at, label, value, 10)) return OutOfMemory(menu);
  }
  CollapseSingleItemMenus(menu);
  return 0;
}

// Works depth first: each submenu holding just one unlabeled value item is replaced by that value
// under the parent item's label, and the child menu is freed. An item Red whose submenu holds only
// an unlabeled item with value r becomes the item Red with value r.
void CollapseSingleItemMenus(QXCharMenuStruct *menu) {
  if (menu == nullptr || menu->menuType != 1) return;
  QXCharMenuList &list = menu->u.listMenu;
  for (uint32_t i = 0; i < list.count; ++i) {
    QXCharMenuItemStruct &item = list.items[i];
    if (item.itemType != 2 || item.u.subMenu == nullptr) continue;
    QXCharMenuStruct *child = item.u.subMenu;
    CollapseSingleItemMenus(child);
    if (child->menuType != 1 || child->u.listMenu.count != 1) continue;
    QXCharMenuItemStruct &only = child->u.listMenu.items[0];
    if (only.itemType != 1 || only.label[0] != '\0') continue;
    item.itemType = 1;
    item.u.value = only.u.value;
    // Cleared so the child no longer refers to the value that the parent item now holds.
    only.u.value = nullptr;
    FreeQXCharMenuStruct(child, 1);
  }
}

// Rewrites the text after a command's first character. It converts between a scrambled form of
// kProtectedTextMax characters and an encrypted Base64 block of kPasswordBlockChars characters,
// choosing the direction by which sides of 12 before and after fall on. The result starts with +
// and keeps the rest of the command. It returns false, leaving converted untouched, when no key
// set or key block 1 is available, when neither direction applies, when the command is too short
// or when the cipher fails.
bool ConvertPasswordBlock(const std::string &command, uint32_t before, uint32_t after,
                          std::string *converted) {
  using namespace qx::crypto;
  const KeySet *keys = GetKeySet();
  uint8_t block[kKeyBlockSize];
  if (keys == nullptr || !GetKeyBlock(1, block)) return false;
  const TextKey key{kKeyBlockSize, block};
  const uint32_t scramble = ScrambleKeyFromText(keys->menuKeyText);
  char text[kPasswordBlockChars + 1] = {};
  if (before < 12 && after >= 12) {
    // A command shorter than its block form is sent as it is.
    if (command.size() < 1 + kProtectedTextMax) return false;
    std::memcpy(text, command.data() + 1, kProtectedTextMax);
    if (std::string(text).find_first_not_of(' ') == std::string::npos)
      text[0] = '\0';  // 30 blanks: no password
    else
      UnscrambleText(scramble, text);
    // Encryption writes the Base64 block back into text, which holds kPasswordBlockChars
    // characters plus a terminator.
    if (EncryptTextToBase64(text, &key, text) != 0) return false;
    *converted = "+" + std::string(text) + command.substr(1 + kProtectedTextMax);
    return true;
  }
  if (before >= 12 && after < 12) {
    if (command.size() < 1 + kPasswordBlockChars) return false;
    std::memcpy(text, command.data() + 1, kPasswordBlockChars);
    if (DecryptTextFromBase64(&key, text) != 0) return false;
    // Only the first kProtectedTextMax characters of the decrypted text are kept.
    text[kProtectedTextMax] = '\0';
    ScrambleText(scramble, text);
    // An empty password goes out as all blanks, the form that the other direction reads as no
    // password.
    if (text[0] == '\0') std::memset(text, ' ', kProtectedTextMax);
    *converted = "+" + std::string(text, kProtectedTextMax) +
                 command.substr(1 + kPasswordBlockChars);
    return true;
  }
  return false;
}

}  // namespace menus

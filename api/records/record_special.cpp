#include "records/record_special.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "qx/qxrecords.h"
#include "records/record_desc.h"
#include "records/record_heap.h"

namespace qx::rec {
namespace {

char *copyText(const char *text, size_t capacity) {
  char *copy = static_cast<char *>(heapCalloc(1, capacity));
  if (copy != nullptr) std::memcpy(copy, text, std::strlen(text) + 1);
  return copy;
}

// Takes the children of a node and releases what else it owns; the node
// itself stays for the caller.
void detachChildren(QXQualifierStruct *node, QXQualifierStruct *&first, QXQualifierStruct *&second) {
  first = second = nullptr;
  switch (node->operation) {
    case QX_COND_OP_AND:
    case QX_COND_OP_OR:
      first = node->u.andor.left;
      second = node->u.andor.right;
      break;
    case QX_COND_OP_NOT:
      first = node->u.notQualifier;
      break;
    case QX_COND_OP_REL_OP:
      freeRecord(dRelOpStruct, node->u.relationalOperation, true);
      break;
    default:
      break;
  }
}

// Releases a node and its whole sub-tree without recursion: a released node
// whose second child still waits is reused as a cell of the waiting list
// (the child in u.andor.left, the next cell in u.andor.right).
void releaseTree(QXQualifierStruct *node) {
  QXQualifierStruct *waiting = nullptr;
  while (node != nullptr || waiting != nullptr) {
    if (node == nullptr) {
      QXQualifierStruct *cell = waiting;
      waiting = cell->u.andor.right;
      node = cell->u.andor.left;
      heapFree(cell);
      continue;
    }
    QXQualifierStruct *first, *second;
    detachChildren(node, first, second);
    if (second != nullptr) {
      node->u.andor.left = second;
      node->u.andor.right = waiting;
      waiting = node;
    } else {
      heapFree(node);
    }
    node = first;
  }
}

QXQualifierStruct *newNode() {
  return static_cast<QXQualifierStruct *>(heapCalloc(1, sizeof(QXQualifierStruct)));
}

}  // namespace

void clearQualifierTree(void *record) {
  auto *root = static_cast<QXQualifierStruct *>(record);
  QXQualifierStruct *first, *second;
  detachChildren(root, first, second);
  releaseTree(first);
  releaseTree(second);
  root->operation = QX_COND_OP_NONE;
}

// Copies the tree node by node from an explicit work list, so that the depth
// of a tree never reaches the stack. Every node of the copy exists (zeroed)
// before it is filled, so a failure can release the partial copy as a tree.
int copyQualifierTree(void *destination, const void *source) {
  auto *root = static_cast<QXQualifierStruct *>(destination);
  std::memset(root, 0, sizeof *root);
  int rc = QX_COPY_OK;
  try {
    std::vector<std::pair<const QXQualifierStruct *, QXQualifierStruct *>> work;
    work.emplace_back(static_cast<const QXQualifierStruct *>(source), root);
    while (!work.empty() && rc == QX_COPY_OK) {
      const QXQualifierStruct *from = work.back().first;
      QXQualifierStruct *to = work.back().second;
      work.pop_back();
      to->u = from->u;
      switch (from->operation) {
        case QX_COND_OP_AND:
        case QX_COND_OP_OR: {
          to->u.andor.left = to->u.andor.right = nullptr;
          to->operation = from->operation;
          QXQualifierStruct *left = from->u.andor.left ? newNode() : nullptr;
          if (from->u.andor.left && !left) { rc = QX_COPY_NO_MEMORY; break; }
          to->u.andor.left = left;
          QXQualifierStruct *right = from->u.andor.right ? newNode() : nullptr;
          if (from->u.andor.right && !right) { rc = QX_COPY_NO_MEMORY; break; }
          to->u.andor.right = right;
          if (right) work.emplace_back(from->u.andor.right, right);
          if (left) work.emplace_back(from->u.andor.left, left);
          break;
        }
        case QX_COND_OP_NOT: {
          to->u.notQualifier = nullptr;
          to->operation = from->operation;
          if (from->u.notQualifier == nullptr) break;
          QXQualifierStruct *child = newNode();
          if (child == nullptr) { rc = QX_COPY_NO_MEMORY; break; }
          to->u.notQualifier = child;
          work.emplace_back(from->u.notQualifier, child);
          break;
        }
        case QX_COND_OP_REL_OP: {
          to->u.relationalOperation = nullptr;
          to->operation = from->operation;
          if (from->u.relationalOperation == nullptr) break;
          auto *relation = static_cast<QXRelOpStruct *>(heapCalloc(1, sizeof(QXRelOpStruct)));
          if (relation == nullptr) { rc = QX_COPY_NO_MEMORY; break; }
          rc = copyRecord(dRelOpStruct, relation, from->u.relationalOperation);
          if (rc != QX_COPY_OK) {
            heapFree(relation);
            break;
          }
          to->u.relationalOperation = relation;
          break;
        }
        default:  // empty, field condition, unknown: the words alone
          to->operation = from->operation;
          break;
      }
    }
  } catch (const std::bad_alloc &) {
    rc = QX_COPY_NO_MEMORY;
  }
  if (rc != QX_COPY_OK) {
    clearQualifierTree(root);
    std::memset(root, 0, sizeof *root);
  }
  return rc;
}

// A note numbered 8914 carries a text that grows later; its copy gets room
// in steps of 8192 bytes.
int copyStatusEntry(void *destination, const void *source) {
  auto *to = static_cast<QXStatusStruct *>(destination);
  const auto *from = static_cast<const QXStatusStruct *>(source);
  to->messageType = from->messageType;
  to->messageNum = from->messageNum;
  to->messageText = nullptr;
  to->appendedText = nullptr;
  if (from->messageText != nullptr) {
    size_t length = std::strlen(from->messageText);
    size_t capacity = from->messageType == QX_MSG_NOTE && from->messageNum == 8914
                          ? (length / 8192 + 1) * 8192
                          : length + 1;
    to->messageText = copyText(from->messageText, capacity);
    if (to->messageText == nullptr) return QX_COPY_NO_MEMORY;
  }
  if (from->appendedText != nullptr) {
    to->appendedText = copyText(from->appendedText, std::strlen(from->appendedText) + 1);
    if (to->appendedText == nullptr) {
      heapFree(to->messageText);
      to->messageText = nullptr;
      return QX_COPY_NO_MEMORY;
    }
  }
  return QX_COPY_OK;
}

// An attachment's location is copied only when it names a file or holds a
// non-empty buffer; anything else becomes "no location".
int copyAttachmentLocation(void *destination, const void *source) {
  auto *to = static_cast<QXLocStruct *>(destination);
  const auto *from = static_cast<const QXLocStruct *>(source);
  std::memset(to, 0, sizeof *to);
  if (from->locationType == QX_LOC_BUFFER && from->u.buf.buffer != nullptr && from->u.buf.bufferSize != 0) {
    void *buffer = heapAlloc(from->u.buf.bufferSize);
    if (buffer == nullptr) return QX_COPY_NO_MEMORY;
    std::memcpy(buffer, from->u.buf.buffer, from->u.buf.bufferSize);
    to->locationType = QX_LOC_BUFFER;
    to->u.buf.bufferSize = from->u.buf.bufferSize;
    to->u.buf.buffer = static_cast<unsigned char *>(buffer);
  } else if (from->locationType == QX_LOC_FILENAME && from->u.fileName != nullptr) {
    to->u.fileName = copyText(from->u.fileName, std::strlen(from->u.fileName) + 1);
    if (to->u.fileName == nullptr) return QX_COPY_NO_MEMORY;
    to->locationType = QX_LOC_FILENAME;
  }
  return QX_COPY_OK;
}

// An item of an unknown kind keeps its label and kind and gives 131.
int copyMenuItem(void *destination, const void *source) {
  const auto *from = static_cast<const QXCharMenuItemStruct *>(source);
  if (from->itemType > QX_MENU_TYPE_MENU) {
    auto *to = static_cast<QXCharMenuItemStruct *>(destination);
    std::memcpy(to, from, sizeof *to);
    std::memset(&to->u, 0, sizeof to->u);
    return QX_COPY_BAD_MENU_ITEM;
  }
  return copyRecordMembers(dCharMenuItemStruct, destination, source);
}

// A menu of a type above 6 gives 206 and an empty menu.
int copyMenu(void *destination, const void *source) {
  const auto *from = static_cast<const QXCharMenuStruct *>(source);
  if (from->menuType > QX_CHAR_MENU_DATA_DICTIONARY) {
    std::memset(destination, 0, sizeof(QXCharMenuStruct));
    return QX_COPY_BAD_MENU_TYPE;
  }
  return copyRecordMembers(dCharMenuStruct, destination, source);
}

}  // namespace qx::rec

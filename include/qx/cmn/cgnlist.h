// Item lists of the general utility class library: a growable array of
// values or pointers that grows in fixed blocks, and the owning lists of
// strings, string lists and clean-up records derived from it.
#ifndef QX_CMN_CGNLIST_H
#define QX_CMN_CGNLIST_H

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

class QX_EXPORT CGNList {
 public:
  CGNList();
  CGNList(unsigned int initial, unsigned int growBy);
  CGNList(const CGNList &other);
  CGNList &operator=(const CGNList &other);
  virtual ~CGNList();
  virtual void Free();
  virtual unsigned char SwapItems(int i, int j);
  virtual long *GetItemListPtr() const;

  int GetCount() const;
  long GetItem(int i) const;
  unsigned char AddItem(long item);
  unsigned char InsertItem(int i, long item);
  unsigned char SetItem(int i, long item);
  void DeleteItem(int i);
  unsigned char AllocateItemList(unsigned int n);

 protected:
  void CopyFrom(const CGNList &other);

  long *m_items;
  int m_count;
  unsigned int m_capacity;
  unsigned int m_growBy;
};

// Owns its CGNString items; adding copies the text.
class QX_EXPORT CGNStringList : public CGNList {
 public:
  CGNStringList();
  CGNStringList(unsigned int initial, unsigned int growBy);
  CGNStringList(const CGNStringList &other);
  CGNStringList &operator=(const CGNStringList &other);
  CGNStringList &operator+=(const CGNStringList &other);
  ~CGNStringList() override;
  void Free() override;

  unsigned char AddItem(const CGNString &text);
  unsigned char AddItem(const char *text);
  unsigned char InsertItem(int i, const CGNString &text);
  CGNString *GetItem(int i);
  const CGNString *GetItem(int i) const;
  void DeleteItem(int i);
  void FreeListItems();
  unsigned char AddUnique(const CGNString &text);
  unsigned char InsertUnique(int i, const CGNString &text);
  int ParseFrom(const CGNString &text, char delimiter);
  void Sort();
};

// Owns its CGNStringList items; adding makes a deep copy.
class QX_EXPORT CGNStringListList : public CGNList {
 public:
  CGNStringListList();
  CGNStringListList(const CGNStringListList &other);
  CGNStringListList &operator=(const CGNStringListList &other);
  ~CGNStringListList() override;
  void Free() override;

  unsigned char AddItem(const CGNStringList &list);
  unsigned char InsertItem(int i, const CGNStringList &list);
  CGNStringList *GetItem(int i);
  const CGNStringList *GetItem(int i) const;
  void DeleteItem(int i);
  void FreeListItems();
};

struct CGNCleanupItem {
  void (*fn)(void *);
  void *arg;
};

// Owns clean-up records and runs them on request.
class QX_EXPORT CGNCleanupList : public CGNList {
 public:
  CGNCleanupList();
  ~CGNCleanupList() override;
  void Free() override;

  unsigned char AddItem(void (*fn)(void *), void *arg);
  unsigned char AddItem(const CGNCleanupItem *item);
  CGNCleanupItem *GetItem(int i);
  const CGNCleanupItem *GetItem(int i) const;
  void Execute() const;
  void FreeListItems();

 private:
  CGNCleanupList(const CGNCleanupList &) = delete;
  CGNCleanupList &operator=(const CGNCleanupList &) = delete;
};

// Records of loaded resource libraries; the list owns only its array.
class QX_EXPORT ReshandleLookupList : public CGNList {
 public:
  ReshandleLookupList();
  ~ReshandleLookupList() override;
  long GetItem(int i) const;
  unsigned char AddItem(long item);
};

#endif

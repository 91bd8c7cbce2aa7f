// Entries read by GetComplexEntryCreateFromXML seen as the lists that
// GetComplexEntryGetToXML writes: the children of each item grouped into one
// list per form mapping of the mapping's form tree (GetComplexEntryGetFromXML),
// the field values shared with the read items, not copied. Used by the
// tests, the benchmark and the fuzz target.
#ifndef QX_TESTS_QXXMLUTIL70_COMPLEX_GET_VIEW_H
#define QX_TESTS_QXXMLUTIL70_COMPLEX_GET_VIEW_H

#include <cstring>
#include <deque>
#include <vector>

#include "qx/qxxml.h"

namespace xmltest {

class ComplexGetView {
 public:
  // `form`: the top-level form mapping; `read`: the items read (creation
  // items). Both must outlive the view.
  ComplexGetView(const QXXMLFormMapping &form, const ComplexEntryList &read) : top_(Lists(&form, 1, read)) {}
  const ComplexEntryGetList *TopLevel() const { return top_; }

 private:
  ComplexEntryGetList *Lists(const QXXMLFormMapping *forms, uint32_t count, const ComplexEntryList &records) {
    lists_.emplace_back(count);
    std::vector<ComplexEntryGetList> &lists = lists_.back();
    const auto *items = static_cast<const ComplexEntryItem *>(records.items);
    for (uint32_t f = 0; f < count; ++f) {
      items_.emplace_back();
      std::vector<ComplexEntryGetItem> &group = items_.back();
      for (uint32_t k = 0; k < records.count; ++k) {
        if (std::strcmp(items[k].formName, forms[f].formName) != 0) continue;
        ComplexEntryGetItem item{};
        item.fieldValues = items[k].fieldValues;
        item.childCount = forms[f].childCount;
        item.children = Lists(forms[f].children, forms[f].childCount, items[k].children);
        group.push_back(item);
      }
      lists[f] = ComplexEntryGetList{static_cast<uint32_t>(group.size()), group.data()};
    }
    return lists.data();
  }

  std::deque<std::vector<ComplexEntryGetItem>> items_;
  std::deque<std::vector<ComplexEntryGetList>> lists_;
  ComplexEntryGetList *top_;
};

}  // namespace xmltest

#endif

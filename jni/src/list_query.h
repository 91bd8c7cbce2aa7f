// The query that the entry-list natives read from their Java arguments, and
// the count holders they write.
#ifndef QX_JNI_LIST_QUERY_H
#define QX_JNI_LIST_QUERY_H

#include <jni.h>
#include <stdint.h>

#include "native_call.h"
#include "qx/qxrecords.h"

namespace qxjni {

// Form, qualifier, sort list, first entry and maximum from an
// EntryListCriteria (a null criteria gives an empty form and nothing else),
// and the fields of an EntryCriteria; freed with the query.
struct ListQuery {
  QXName form;
  QXQualifierStruct qualifier;
  bool hasQualifier = false;
  QXSortList sort{0, nullptr};
  uint32_t first = 0, max = 0;
  QXEntryListFieldList fields{0, nullptr};

  ListQuery(jobject criteria, jobject fieldCriteria);
  ~ListQuery();
  ListQuery(const ListQuery &) = delete;
  ListQuery &operator=(const ListQuery &) = delete;

  QXQualifierStruct *Qualifier() { return hasQualifier ? &qualifier : nullptr; }
  // A qualifier deeper than the bridge converts is refused before any call:
  // true, with the status that says so appended to the call's list.
  bool Refused(Call &call);
};

// Writes a count into a caller's Integer holder; nothing for a null holder
// or when the class or its field "value" cannot be found.
void SetCount(jobject holder, uint32_t count);

}  // namespace qxjni

#endif

// The engine of the entry documents: the nine operations, each a table of
// rows, written into a DOM document (push) and read back from one (pull).
// Arguments travel as slots, in the order of the operation's table.
#ifndef QX_XMLUTIL_ENTRY_ENTRY_OPERATIONS_H
#define QX_XMLUTIL_ENTRY_ENTRY_OPERATIONS_H

#include <cstdint>

#include "entry/dom_adapter.h"
#include "qx/qxxml.h"

namespace qx::xml {

enum OperationId : uint8_t {
  kGetEntryOp,
  kCreateEntryOp,
  kSetEntryOp,
  kDeleteEntryOp,
  kMergeEntryOp,
  kGetEntryBlobOp,
  kGetListEntryOp,
  kGetListEntryWithFieldsOp,
  kGetMultipleEntriesOp,
  kOperationCount
};

// Appends the request and reply elements under the document element and
// fills them from the slots: 0, or the append's result after an error.
int WriteOperation(OperationId id, dom::DOMDocument *doc, void *const *slots, const QXStatusList *replyStatus,
                   QXStatusList *status);
// Reads the request into the slots that are not null: 0 (also after the
// sort-list warning) or 2 after an error or an entry-list warning.
int ReadOperation(OperationId id, dom::DOMDocument *doc, char *form, int32_t *version, void *const *slots,
                  QXStatusList *status);

// Parses an input document of kind 1, 2 or 3 with the locked-down parser,
// without namespaces: 0, or the result of the error entry appended.
int ParseInputDocToDom(const QXXMLInputDoc *input, dom::OwnedDocument *out, QXStatusList *status);

// The whole export: status list emptied, document frame, body, output.
int PushEntryDoc(OperationId id, QXXMLOutputDoc *output, unsigned char header, const char *form,
                 void *const *slots, const QXStatusList *replyStatus, QXStatusList *status);
// `passResult`: the read's result is returned as it is (warnings too);
// otherwise anything below 2 gives 0.
int PullEntryDoc(OperationId id, const QXXMLInputDoc *input, char *form, int32_t *version, void *const *slots,
                 QXStatusList *status, bool passResult);

}  // namespace qx::xml

#endif

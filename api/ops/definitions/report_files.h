// Report files named inside an active link's run-macro and open-window
// actions. Before the active link is stored, client paths in its report
// sections are given support-file numbers and the request carries "!n!" in
// front of each path; stored-file marks that are no longer wanted are taken
// out of the request's text. After the server took the active link, the
// client files are uploaded as the active link's support files and the
// dropped stored files deleted. The caller's action lists are never
// changed: the request gets copies of the lists whose texts are rewritten.
#ifndef QX_API_OPS_DEFINITIONS_REPORT_FILES_H
#define QX_API_OPS_DEFINITIONS_REPORT_FILES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qx/api/session.h"
#include "qx/qxrecords.h"
#include "qx/qxstatus.h"

namespace workflow {

// One report file found in a section.
struct ReportFileEntry {
  enum Kind { kDelete = 1, kUpload = 2 };
  Kind kind = kUpload;
  int32_t number = 0;  // the stored file's number; an upload's once numbered
  std::string path;    // an upload's client path
  size_t text = 0;     // which scanned text (in scan order)
  size_t offset = 0;   // where the field-22 value starts in that text
  size_t length = 0;   // a delete's mark length
};

// The scan of one text alone (the number shared by the whole call in and
// out): its entries in text order. Exposed for the scanner's own tests.
enum class ReportTextKind { kRunMacro, kOpenWindow };
void ScanReportSections(const char *text, ReportTextKind kind, size_t textIndex,
                        int64_t *highest, std::vector<ReportFileEntry> *found);

class ReportFiles {
 public:
  ReportFiles() = default;
  ReportFiles(const ReportFiles &) = delete;
  ReportFiles &operator=(const ReportFiles &) = delete;
  ~ReportFiles() { ReleaseCopies(); }

  // Scans `lists` (the request's action list, then its else list; null
  // items are skipped) and, when report files are found, points each
  // request list whose texts change at a copy holding the rewritten texts.
  // 0, or 2 with ERROR 154 when memory runs out.
  int32_t Prepare(QXActiveLinkActionList *const lists[], size_t count, QXStatusList *status);
  // Frees the copies (the request is no longer needed).
  void ReleaseCopies();
  // Uploads and deletes the files, with `name` the active link's name, while
  // `status` holds no error. Failures arrive as warnings (450, 451).
  void Apply(QXControlStruct *control, const char *name, QXStatusList *status);

 private:
  struct Copy {
    std::unique_ptr<QXActiveLinkActionStruct[]> items;
  };
  std::vector<ReportFileEntry> entries_;  // last found first
  std::vector<Copy> copies_;
  std::vector<std::unique_ptr<char[]>> texts_;
};

}  // namespace workflow

#endif

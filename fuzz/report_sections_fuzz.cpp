// Active-link report texts (written by users, or carried by definitions
// imported from elsewhere): any bytes as a run-macro text and as an
// open-window report string, scanned and rewritten for the request. The
// caller's texts must come back untouched; nothing is read or stored.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "ops/definitions/report_files.h"
#include "qx/qxfree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::BoundedRun run(size);
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(std::strlen(text.c_str()));
  std::string macro = text, window = text;
  QXActiveLinkActionStruct actions[2]{};
  actions[0].action = 1;
  actions[0].u.macro.macroText = &macro[0];
  actions[1].action = 10;
  actions[1].u.openDlg.reportString = &window[0];
  QXActiveLinkActionList list{2, actions};
  QXActiveLinkActionList *lists[] = {&list};
  QXStatusList status{};
  {
    workflow::ReportFiles files;
    if (files.Prepare(lists, 1, &status) == 0 && list.items != actions) {
      // Every text of the copy is whole: a mark is at most 12 bytes.
      for (int i = 0; i < 2; ++i) {
        const char *sent = i == 0 ? list.items[i].u.macro.macroText
                                  : list.items[i].u.openDlg.reportString;
        if (std::strlen(sent) > text.size() * 13) std::abort();
      }
    }
  }
  if (macro != text || window != text || actions[0].u.macro.macroText != &macro[0]) std::abort();
  FreeQXStatusList(&status, 0);
  return 0;
}

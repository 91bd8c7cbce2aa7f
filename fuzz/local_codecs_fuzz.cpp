// The local codecs of status-history and diary texts; the first byte picks
// the codec. What decodes must encode.
#include <string>

#include "fuzz_session.h"
#include "qx/api/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QXControlStruct *control = qxfuzz::Session();
  qxfuzz::Input in(data, size);
  bool diary = (in.Byte() & 1) != 0;
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  QXStatusList status{};
  char *again = nullptr;
  if (diary) {
    QXDiaryList list{};
    if (QXDecodeDiary(control, text.c_str(), &list, &status) < 2)
      QXEncodeDiary(control, &list, &again, &status);
    FreeQXDiaryList(&list, 0);
  } else {
    QXStatusHistoryList list{};
    if (QXDecodeStatusHistory(control, text.c_str(), &list, &status) < 2)
      QXEncodeStatusHistory(control, &list, &again, &status);
    FreeQXStatusHistoryList(&list, 0);
  }
  QXHeapFree(again);
  FreeQXStatusList(&status, 0);
  return 0;
}

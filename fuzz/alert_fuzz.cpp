// The alert message decoder: the message is the input's bytes.
#include <cstdlib>
#include <string>

#include "fuzz_session.h"
#include "qx/api/alerts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QXControlStruct *control = qxfuzz::Session();
  // The message as the alert queue hands it over: a copy of its bytes.
  std::string message(reinterpret_cast<const char *>(data), size);
  qxfuzz::BoundedRun bound(size);
  QXStatusList status{};
  QXTimestamp timestamp = 0;
  int32_t sourceType = 0, priority = 0;
  char *parts[6] = {};
  QXDecodeAlertMessage(control, message.data(), static_cast<uint32_t>(size), &timestamp, &sourceType,
                       &priority, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5],
                       &status);
  for (char *part : parts) std::free(part);
  FreeQXStatusList(&status, 0);
  return 0;
}

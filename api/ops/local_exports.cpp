// Exports that need no server: a message's catalog text, and calendar dates
// as Julian day numbers and back.
#include "qx/api/session_config.h"
#include "qx/qxfree.h"
#include "records/dates_internal.h"
#include "qx/qxstatus.h"

namespace {

constexpr size_t kMessageTextSize = 256;
constexpr int32_t kMsgNoOutput = 155;

// The opening of the date exports: no status list gives 4; the list is
// emptied; no session is needed.
template <typename Convert>
int32_t DateExport(bool haveOutput, QXStatusList *status, Convert convert) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  if (!haveOutput) return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoOutput, ""));
  int error = convert();
  if (error != 0) return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, error, ""));
  return QX_RETURN_OK;
}

}  // namespace

extern "C" {

QX_EXPORT char *QXGetTextForErrorMessage(int32_t number) {
  auto *text = static_cast<char *>(QXHeapAlloc(kMessageTextSize));
  if (text != nullptr) GetErrorMessageText(number, text);
  return text;
}

QX_EXPORT int32_t QXDateToJulianDate(QXControlStruct *, QXDateStruct date, int32_t *julianDay,
                                     QXStatusList *status) {
  return DateExport(julianDay != nullptr, status,
                    [&] { return qxapi::DateToJulianDay(&date, julianDay); });
}

QX_EXPORT int32_t QXJulianDateToDate(QXControlStruct *, int32_t julianDay, QXDateStruct *date,
                                     QXStatusList *status) {
  return DateExport(date != nullptr, status,
                    [&] { return qxapi::JulianDayToDate(julianDay, date); });
}

}  // extern "C"

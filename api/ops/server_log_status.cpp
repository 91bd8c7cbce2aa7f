// The server's log text carried in a reply's status list.
#include <cstdlib>
#include <cstring>

#include "ops/entry_engine.h"
#include "qx/qxfree.h"

namespace {

// Returns the index of the first server-log-text note at or after from, or numItems when there is
// none.
uint32_t FindLogText(const QXStatusList *reply, uint32_t from) {
  while (from < reply->numItems && !(reply->statusList[from].messageType == QX_MSG_NOTE &&
                                     reply->statusList[from].messageNum == kMsgServerLogText))
    ++from;
  return from;
}

}  // namespace

int32_t HandleServerLogStatus(const ServerLogSettings *settings, QXStatusList *reply) {
  if (reply == nullptr || settings == nullptr || (settings->logKinds & 0x13u) == 0) return 0;
  uint32_t at = FindLogText(reply, 0);
  if (at == reply->numItems) return 0;
  int32_t result = 0;
  const char *text = reply->statusList[at].messageText;
  // With bit 1 of where set, a non-empty log text is written to the file and then flushed.
  if ((settings->where & 1u) != 0 && settings->file != nullptr && text != nullptr && *text != '\0') {
    size_t length = std::strlen(text);
    bool written = std::fwrite(text, 1, length, settings->file) == length;
    if (!written || std::fflush(settings->file) != 0) {
      // A short write or a failed flush adds a warning, and that code becomes the result.
      result = static_cast<int32_t>(
          AppendStatus(reply, QX_MSG_WARNING, kMsgServerLogWriteFailed, ""));
      // The warning sorts before the notes: the entry moved one place down.
      at = FindLogText(reply, at);
    }
  }
  // With bit 2 of where clear, the log note is taken out of the reply. A list holding only this
  // note is freed as a whole. Otherwise the note's texts are freed and the later entries shift
  // down one place.
  if ((settings->where & 2u) == 0 && at < reply->numItems) {
    if (reply->numItems == 1) {
      FreeQXStatusList(reply, 0);
    } else {
      std::free(reply->statusList[at].messageText);
      std::free(reply->statusList[at].appendedText);
      std::memmove(&reply->statusList[at], &reply->statusList[at + 1],
                   (reply->numItems - at - 1) * sizeof(QXStatusStruct));
      --reply->numItems;
    }
  }
  return result;
}

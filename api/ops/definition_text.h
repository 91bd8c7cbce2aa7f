// Definition texts on their way between the server and the caller: the
// export's chunks joined into one text, and the rules both directions share
// for character sets and time-outs.
#ifndef QX_API_OPS_DEFINITION_TEXT_H
#define QX_API_OPS_DEFINITION_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/qxrecords.h"
#include "qx/utl/charset.h"

constexpr int32_t kMsgBadExportData = 160;

// The data of an export's chunks. The first chunk opens with an 8-byte
// header in network order {compressed flag, total length}; no chunk may
// bring more than is left of that length.
class ExportData {
 public:
  ExportData() = default;
  ExportData(const ExportData &) = delete;
  ExportData &operator=(const ExportData &) = delete;

  // 0; 160 for a first chunk shorter than the header or bytes beyond the
  // announced length; 154 when no memory is left.
  int32_t Collect(const char *bytes, size_t size);
  bool Started() const { return started_; }
  // The joined data as the caller's text (API heap; *length its length):
  // expanded when compressed, converted from the server's to the client's
  // set with its XML declaration rewritten, and a plain text opened with
  // its "char-set:" line. 0; 160 when the data falls short of the announced
  // length or does not expand; 154.
  int32_t Finish(CharsetCode client, CharsetCode server, char **text, size_t *length);

 private:
  std::string data_;
  size_t total_ = 0;
  bool started_ = false;
  bool compressed_ = false;
};

// EntryTimeoutExtraLong for 10 items or more, or any item whose type has
// bit 16 (types 16 and 30, and their XML forms); else EntryTimeoutLong.
int SelectExportTimeout(const QXStructItemList *items);
// True when the text, after leading white space, opens with "<" and its
// first 99 bytes hold "<?xml version".
bool IsXmlDefinitionText(const char *text);
// Puts "char-set: <name of code>\n" in front of the text of `length`
// bytes; the new text (API heap) replaces *text. 0, or 154 with *text
// unchanged.
int32_t AddCharsetHeader(char **text, size_t length, CharsetCode code);
// The character set of an import text: its XML declaration's encoding;
// else the "char-set:" line that follows the leading empty and "#" lines;
// else `client`.
CharsetCode ImportCharset(const char *text, CharsetCode client);

#endif

#include "ops/definition_text.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ops/entry_engine.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"
#include "qx/utl/mbstring.h"
#include "qx/utl/xmlencoding.h"
#include "rpc/wire_transcode.h"
#include "session/session_state.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr uint32_t kManyExportItems = 10;
constexpr uint32_t kLongExportTypeBit = 16;
// Room for "char-set: ", a character-set name and the line feed.
constexpr size_t kCharsetHeaderRoom = 326;
constexpr size_t kLongestSniffedLine = 325;
constexpr int kXmlSniffBytes = 99;

}  // namespace

// The extra-long time-out for many items or any item of a kind whose export
// takes long (type bit 16: types 16 and 30, and their XML forms).
int SelectExportTimeout(const QXStructItemList *items) {
  if (items == nullptr) return EntryTimeoutLong;
  if (items->count >= kManyExportItems) return EntryTimeoutExtraLong;
  for (uint32_t i = 0; i < items->count && items->items != nullptr; ++i)
    if ((items->items[i].itemType & kLongExportTypeBit) != 0) return EntryTimeoutExtraLong;
  return EntryTimeoutLong;
}

// True when the text, after leading white space, opens with an XML
// declaration.
bool IsXmlDefinitionText(const char *text) {
  if (text == nullptr) return false;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text != '<') return false;
  char start[kXmlSniffBytes + 1] = {};
  mbstrncpy(start, text, kXmlSniffBytes);
  start[kXmlSniffBytes] = '\0';
  return mbstrstr(start, "<?xml version") != nullptr;
}

// Puts "char-set: <name>\n" in front of the text of `length` bytes; the new
// text (API heap) replaces *text. 0, or 154 with *text unchanged.
int32_t AddCharsetHeader(char **text, size_t length, CharsetCode code) {
  auto *out = static_cast<char *>(QXHeapAlloc(length + kCharsetHeaderRoom));
  if (out == nullptr) return kMsgNoMemory;
  char name[kCharsetHeaderRoom] = {};
  mbcharsetname(code, name);
  int head = std::snprintf(out, kCharsetHeaderRoom, "char-set: %.*s\n",
                           static_cast<int>(kCharsetHeaderRoom - 13), name);
  std::memcpy(out + head, *text, length);
  out[head + length] = '\0';
  QXHeapFree(*text);
  *text = out;
  return 0;
}

// The character set an import text names: its XML declaration's encoding;
// else a "char-set:" line after the leading empty and "#" lines; else the
// client's.
CharsetCode ImportCharset(const char *text, CharsetCode client) {
  char encoding[QX_XML_ENCODING_ROOM] = {};
  mbxmlgetencoding(text, encoding);
  if (encoding[0] != '\0') return mbcharsetcodeor0(encoding);
  const char *at = text;
  while (*at != '\0') {
    size_t length = std::strcspn(at, "\r\n");
    if (length > 0 && at[0] != '#') {
      std::string line(at, length < kLongestSniffedLine ? length : kLongestSniffedLine);
      if (line.compare(0, 9, "char-set:") == 0) return mbcharsetcodeor0(line.c_str());
      return client;
    }
    at += length;
    if (*at != '\0') ++at;  // one terminator: CR LF is a CR line, then an empty line
  }
  return client;
}

int32_t ExportData::Collect(const char *bytes, size_t size) {
  if (!started_) {
    if (size < kHeaderSize) return kMsgBadExportData;
    uint32_t word[2];
    std::memcpy(word, bytes, sizeof word);
    compressed_ = ntohl(word[0]) != 0;
    total_ = ntohl(word[1]);
    started_ = true;
    bytes += kHeaderSize;
    size -= kHeaderSize;
  }
  // The buffer grows with the bytes that came, never to a length the
  // header merely announces.
  if (size > total_ - data_.size()) return kMsgBadExportData;
  try {
    data_.append(bytes, size);
  } catch (const std::bad_alloc &) {
    return kMsgNoMemory;
  }
  return 0;
}

int32_t ExportData::Finish(CharsetCode client, CharsetCode server, char **text, size_t *length) {
  *text = nullptr;
  *length = 0;
  if (!started_ || data_.size() != total_) return kMsgBadExportData;
  std::string plain;
  if (compressed_) {
    char *expanded = nullptr;
    int expandedLength = 0;
    int code = cmpexpandbuffer(data_.data(), static_cast<int>(data_.size()), &expanded,
                               &expandedLength);
    bool done = code == 0 && expanded != nullptr;
    if (done) plain.assign(expanded, static_cast<size_t>(expandedLength));
    std::free(expanded);
    if (!done) return kMsgBadExportData;
  } else {
    plain.swap(data_);
  }
  if (client != server) {
    std::string converted;
    TranscodeToClient(plain.data(), plain.size(), server, client, &converted);
    char *rewritten = nullptr;
    mbxmlsetencoding(converted.c_str(), client, &rewritten);
    if (rewritten != nullptr) converted = rewritten;
    std::free(rewritten);
    plain.swap(converted);
  }
  char *out = static_cast<char *>(QXHeapAlloc(plain.size() + 1));
  if (out == nullptr) return kMsgNoMemory;
  std::memcpy(out, plain.data(), plain.size());
  out[plain.size()] = '\0';
  if (!IsXmlDefinitionText(out)) {
    int32_t code = AddCharsetHeader(&out, plain.size(), client);
    if (code != 0) {
      QXHeapFree(out);
      return code;
    }
  }
  *text = out;
  *length = std::strlen(out);
  return 0;
}

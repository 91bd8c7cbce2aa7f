// The compact text codecs of values, currencies, qualifiers and assignments,
// for the entry points that wrap them.
#ifndef QX_API_RECORDS_QUAL_TEXT_CODEC_H
#define QX_API_RECORDS_QUAL_TEXT_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/qxrecords.h"

namespace qx::qual {

// Message numbers of the codecs.
constexpr int32_t kCodecBufferShort = -3;
constexpr int32_t kMsgBadDataType = 110;
constexpr int32_t kMsgBadProcess = 117;
constexpr int32_t kMsgBadQualifierOp = 142;
constexpr int32_t kMsgBadRelOp = 144;
constexpr int32_t kMsgBadArithOp = 146;
constexpr int32_t kMsgBadOperandTag = 148;
constexpr int32_t kMsgBadStatHistPart = 170;
constexpr int32_t kMsgBadAssignFieldTag = 194;
constexpr int32_t kMsgBadFunctionCode = 230;
constexpr int32_t kMsgNullInput = 233;
constexpr int32_t kMsgBadDdeAction = 239;
constexpr int32_t kMsgBadNoMatch = 259;
constexpr int32_t kMsgBadMultiMatch = 260;
constexpr int32_t kMsgNoMemory = 300;
constexpr int32_t kMsgMalformed = 402;

// The character set that length items count in, for the calling thread: -1
// (the default) counts plain bytes. The scope sets it and restores the
// previous one when it ends.
class CodecCharsetScope {
 public:
  explicit CodecCharsetScope(int32_t charset);
  ~CodecCharsetScope();
  CodecCharsetScope(const CodecCharsetScope &) = delete;
  CodecCharsetScope &operator=(const CodecCharsetScope &) = delete;

 private:
  int32_t previous_;
};
int32_t CodecCharset();

// The detail text of the calling thread's last codec error ("" when the last
// call succeeded or gave none); cleared at the start of every top-level call.
const std::string &CodecDetail();
void ClearCodecDetail();

// Whether lengths can be counted in `charset` (-1: plain bytes).
bool CodecCharsetCountable(int32_t charset);
// The length of len bytes of client text counted in the codec character
// set, character by character; *cutCharacter tells whether the text ends
// inside a character of the client set.
size_t CodecTextLength(const char *text, size_t len, bool *cutCharacter = nullptr);
// How many bytes of client text at text (avail bytes there) make up
// codecBytes bytes in the codec character set.
size_t CodecLengthToClientBytes(const char *text, size_t avail, size_t codecBytes);

// Encoders: *out receives a text allocated on the API heap (QXHeapFree), or
// null for an empty qualifier / a kind-0 assignment (result 0 then too).
int32_t EncodeQualifierText(const QXQualifierStruct *qualifier, char **out);
int32_t EncodeAssignText(const QXAssignStruct *assign, char **out);
// The text of a currency value, as it stands inside a currency item.
int32_t EncodeCurrencyText(const QXCurrencyStruct *currency, std::string *out);

// Decoders: the cursor ends after the last item read. On an error the record
// is left empty and the detail text says where.
int32_t DecodeQualifierText(const char **cursor, QXQualifierStruct *qualifier);
int32_t DecodeAssignText(const char **cursor, QXAssignStruct *assign);
int32_t DecodeCurrencyText(const char *text, QXCurrencyStruct *currency);
// The value form (the exported value decoder).
int32_t DecodeValue(const char **cursor, QXValueStruct *value);

}  // namespace qx::qual

#endif

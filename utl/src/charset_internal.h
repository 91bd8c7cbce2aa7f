// Internal view of the character-set registry: descriptors, the measuring
// primitives that keep characters whole, the client character set and the
// bounded conversion that every text conversion of the library goes through.
#ifndef QX_UTL_SRC_CHARSET_INTERNAL_H
#define QX_UTL_SRC_CHARSET_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace qxutl {

constexpr int kCharsetCount = 66;
constexpr int kCodeWestern = 0;
constexpr int kCode2022Jp = 3;
constexpr int kCodeEucJp = 4;
constexpr int kCodeSjis = 5;
constexpr int kCodeGb2312 = 7;
constexpr int kCodeBig5 = 9;
constexpr int kCodeEucTw = 10;
constexpr int kCodeKsc87 = 11;
constexpr int kCodeKsc92 = 12;
constexpr int kCodeUtf16 = 64;
constexpr int kCodeUtf8 = 65;

// Family flags of a descriptor.
enum : uint8_t {
  kFlagIcu = 0x01,          // converted through ICU
  kFlagConfirm = 0x02,      // a byte that is safe alone must be confirmed as a whole character
  kFlagJapanese = 0x04,
  kFlagChinese = 0x08,
  kFlagKorean = 0x10,
  kFlagCyrillic = 0x20,
  kFlagIso2022 = 0x40,
  kFlagNotConverted = 0x80,  // not byte-oriented
};

// Bits of a byte class.
enum : uint8_t {
  kClassSearchSafe = 0x01,  // never inside a multibyte character
  kClassAlone = 0x04,       // a character by itself
  kClassLead = 0x08,        // starts a multibyte character
};

// Byte length of the character at p, looking at no more than max bytes:
// 0 for an absent pointer, a NUL or max 0; -1 for an invalid character.
using CharLengthFunction = int (*)(const unsigned char *p, int max);

struct CharsetDescriptor {
  CharLengthFunction char_length;
  uint8_t max_bytes;  // > 1: multibyte set; also the limit handed to char_length
  uint8_t flags;
  const char *icu_name;  // nullptr: none
  const uint8_t *byte_class;  // 256 entries
};

bool IsValidCode(int code);
// The descriptor of a code; codes outside 0..65 read as 0.
const CharsetDescriptor &Descriptor(int code);

struct Measured {
  size_t bytes;
  size_t chars;
};
// Whole characters from the start of text: at most byte_limit bytes and
// char_limit characters (a negative limit is no limit); stops at the NUL and
// at the first byte that begins no character.
Measured MeasureChars(int64_t byte_limit, const CharsetDescriptor &desc, const char *text,
                      int64_t char_limit);
// UTF-8 units (a code point and its following combining marks).
Measured MeasureUtf8Units(const char *text, int64_t byte_limit, int64_t unit_limit);
int Utf8SequenceLength(const unsigned char *p, int max);

// The client character set, chosen from the user's language on first use.
int ClientCode();
const CharsetDescriptor &ClientDescriptor();
// The current code without choosing it.
int CurrentCodeUnchosen();
int CharsetCodeOfCodePage(unsigned codepage);
unsigned AnsiCodePage();

enum class ConvertStatus { kOk, kTruncated, kFailed };

// Converts the NUL-terminated text from one code to another into out, which
// holds cap bytes (terminator included; cap must be at least 1). Output that
// does not fit is cut on a character boundary of the target set and reported
// as kTruncated. kFailed leaves out empty (a pair that cannot be converted).
// `written`, when given, receives the length of the result.
ConvertStatus ConvertBounded(const char *text, int from, char *out, size_t cap, int to,
                             size_t *written = nullptr);
// Like ConvertBounded for the first len bytes of text.
ConvertStatus ConvertBoundedN(const char *text, size_t len, int from, char *out, size_t cap, int to,
                              size_t *written = nullptr);

// Copies at most cap - 1 bytes of text, cut on a character boundary of the
// descriptor, and terminates. Returns kTruncated when text was longer.
ConvertStatus CopyWhole(const char *text, size_t len, const CharsetDescriptor &desc, char *out,
                        size_t cap, size_t *written);

// ---- own converters (Japanese sets among themselves, Big5 and EUC-TW) ----
// One bounded converter per pair; nullptr when the pair has no own route.
using OwnConverter = ConvertStatus (*)(const char *text, size_t len, char *out, size_t cap,
                                       size_t *written);
OwnConverter OwnConverterFor(int from, int to);
// Bytes a Shift_JIS text takes in EUC-JP.
size_t SjisToEucLength(const char *text);

// ICU conversion between two converter names, output bounded by limit bytes
// (and by cap - 1).
ConvertStatus ConvertIcu(const char *from_name, const char *to_name, const char *text, size_t len,
                         char *out, size_t cap, size_t limit, const CharsetDescriptor &to_desc,
                         size_t *written);

}  // namespace qxutl

#endif

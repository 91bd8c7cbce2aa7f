// CGNString: the multibyte text is the master copy; the UTF-16 copy is made
// on demand and dropped by every direct byte change.
#include "qx/cmn/cgnstring.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "genstr/vformat.h"
#include "mbutil/mbcore.h"

using qxcmn::FromWide;
using qxcmn::ToWide;

namespace {

// The shared one-byte empty text that a string without its own buffer points at. Each delete of
// m_data and each write of a terminator below is guarded by a comparison against it, because it is
// not heap memory.
char g_emptyText[1] = {'\0'};

// Reinterprets the class's unsigned short units as char16_t, so they can feed std::u16string and
// the conversion helpers in place.
const char16_t *U16(const unsigned short *p) { return reinterpret_cast<const char16_t *>(p); }

// Converts n bytes of the current code set to UTF-16; the return value of ToWide is not looked at,
// so callers get whatever units it wrote.
std::u16string WideOf(const char *bytes, size_t n) {
  std::u16string wide;
  ToWide(bytes, n, wide);
  return wide;
}

// The first UTF-16 unit of a multibyte text, or 0 for none.
char16_t FirstUnit(const char *mb) {
  // Null and empty texts both give 0, which every caller treats as no character, so a '\0' stop or
  // search character never matches.
  if (mb == nullptr || *mb == '\0') return 0;
  std::u16string wide = WideOf(mb, std::strlen(mb));
  return wide.empty() ? 0 : wide[0];
}

// Counts units up to the first 0 but never past limit. The wide constructor passes size_t(-1),
// making this a plain length of a terminated buffer, while CopyNChars passes its count so a longer
// source is read no further.
size_t WideLength(const unsigned short *p, size_t limit) {
  size_t n = 0;
  while (n < limit && p[n] != 0) ++n;
  return n;
}

// The longest run of whole units from the start whose bytes fit in max.
std::string BytesOfPrefix(const char16_t *units, size_t count, size_t max) {
  std::string out, one;
  for (size_t i = 0; i < count; ++i) {
    FromWide(units + i, 1, one);
    if (out.size() + one.size() > max) break;
    out += one;
  }
  return out;
}

// Builds one collator for the default locale on first use, guarded by call_once for concurrent
// callers. When creation fails it stays null for the rest of the process, and Collate then
// compares raw units.
icu::Collator *TextCollator() {
  static std::once_flag once;
  static icu::Collator *collator = nullptr;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    collator = icu::Collator::createInstance(icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) {
      delete collator;
      collator = nullptr;
    }
  });
  return collator;
}

// Adapters with the int(int) signature that TestAt takes, each forwarding to the ICU property test
// of the same kind.
int IsAlphaUnit(int c) { return u_isalpha(c); }
int IsAlnumUnit(int c) { return u_isalnum(c); }
int IsLowerUnit(int c) { return u_islower(c); }
int IsUpperUnit(int c) { return u_isupper(c); }
int IsPrintUnit(int c) { return u_isprint(c); }
int IsSpaceUnit(int c) { return u_isspace(c); }
int IsXDigitUnit(int c) { return u_isxdigit(c); }
int IsDigitUnit(int c) { return u_isdigit(c); }
int IsPunctUnit(int c) { return u_ispunct(c); }

}  // namespace

// ---- construction and storage ----

CGNString::CGNString()
    : m_wzBuffer(nullptr), m_numChars(0), m_wzCapacity(0), m_data(g_emptyText), m_numBytes(0), m_byteCapacity(0),
      m_flags(0) {}

// Delegates to the default constructor first, so a source with no byte buffer of its own leaves
// this copy on the shared empty text. The flags and any cached UTF-16 copy, with its spare
// capacity, are copied too.
CGNString::CGNString(const CGNString &other) : CGNString() {
  if (other.m_byteCapacity > 0) {
    m_data = new char[other.m_byteCapacity + 1];
    m_byteCapacity = other.m_byteCapacity;
    // The terminator is copied with the bytes, and the new buffer is sized by capacity rather than
    // length, so reserved room survives the copy.
    std::memcpy(m_data, other.m_data, other.m_numBytes + 1);
    m_numBytes = other.m_numBytes;
  }
  m_flags = other.m_flags;
  if (other.m_wzBuffer != nullptr) {
    m_wzBuffer = new unsigned short[other.m_wzCapacity + 1];
    m_wzCapacity = other.m_wzCapacity;
    std::memcpy(m_wzBuffer, other.m_wzBuffer, (other.m_numChars + 1) * sizeof(unsigned short));
    m_numChars = other.m_numChars;
  }
}

// minCapacity reserves room beyond the text, with negatives counted as 0; if both are zero nothing
// is allocated. For example, "ab" with minCapacity 10 allocates 11 bytes and stores 2.
CGNString::CGNString(const char *text, int minCapacity) : CGNString() {
  if (text == nullptr) return;
  unsigned int length = static_cast<unsigned int>(std::strlen(text));
  unsigned int capacity = std::max(length, static_cast<unsigned int>(std::max(minCapacity, 0)));
  if (capacity == 0) return;
  // Reserving first makes the growth step inside SetBytes a no-op, so the larger capacity is kept.
  ReallocateToNumBytes(static_cast<int>(capacity));
  SetBytes(text, length);
}

// The int argument is not used. The units are measured up to their 0 and handed to SetWide, which
// leaves both the UTF-16 and the byte copy present.
CGNString::CGNString(const unsigned short *wide, int) : CGNString() {
  if (wide == nullptr) return;
  SetWide(wide, static_cast<unsigned int>(WideLength(wide, static_cast<size_t>(-1))));
}

// Releases both buffers, skipping the shared empty text.
CGNString::~CGNString() {
  FreeWide();
  if (m_data != g_emptyText) delete[] m_data;
}

// Setting flag bit 1 makes later growth double the current capacity instead of fitting exactly;
// the bit stays set until Empty clears m_flags.
void CGNString::AllocateBuffer(unsigned int n, unsigned char doubling) {
  if (doubling) m_flags |= 1u;
  ReallocateToNumBytes(static_cast<int>(n));
}

void CGNString::AllocateBuffer(unsigned int n) { AllocateBuffer(n, 0); }

// Unlike Clear, frees both buffers, returns to the shared empty text and drops the doubling flag.
void CGNString::Empty() {
  FreeWide();
  if (m_data != g_emptyText) delete[] m_data;
  m_data = g_emptyText;
  m_numBytes = 0;
  m_byteCapacity = 0;
  m_flags = 0;
}

// Keeps the byte buffer and its capacity for reuse; only the lengths are reset and the terminators
// written.
void CGNString::Clear() {
  if (m_data != g_emptyText) m_data[0] = '\0';
  if (m_wzBuffer != nullptr) m_wzBuffer[0] = 0;
  m_numBytes = 0;
  m_numChars = 0;
  m_wzCapacity = 0;
}

void CGNString::Set(const CGNString &other) { *this = other; }

// Never shrinks: a request at or below the capacity returns it unchanged. Otherwise it grows to
// exactly n, or with the doubling flag by doubling the old capacity; capacity 10 and want 35 gives
// 10, 20, 40. The current bytes and terminator are copied across, so m_numBytes must be valid for
// the old buffer.
unsigned int CGNString::ReallocateToNumBytes(int n) {
  unsigned int want = static_cast<unsigned int>(std::max(n, 0));
  if (want <= m_byteCapacity) return m_byteCapacity;
  unsigned int capacity = want;
  if ((m_flags & 1u) && m_byteCapacity != 0) {
    capacity = m_byteCapacity;
    while (capacity < want) capacity *= 2;
  }
  char *buffer = new char[capacity + 1];
  std::memcpy(buffer, m_data, m_numBytes + 1);
  if (m_data != g_emptyText) delete[] m_data;
  m_data = buffer;
  m_byteCapacity = capacity;
  return capacity;
}

// Same growth rule for the UTF-16 buffer, counted in units. A missing buffer counts as no capacity
// and its length is reset to 0, and the min against the new capacity keeps the copy and terminator
// inside the new buffer.
unsigned int CGNString::ReallocateToNumChars(int n) {
  unsigned int want = static_cast<unsigned int>(std::max(n, 0));
  if (m_wzBuffer != nullptr && want <= m_wzCapacity) return m_wzCapacity;
  unsigned int capacity = want;
  if ((m_flags & 1u) && m_wzBuffer != nullptr && m_wzCapacity != 0) {
    capacity = m_wzCapacity;
    while (capacity < want) capacity *= 2;
  }
  auto *buffer = new unsigned short[capacity + 1];
  if (m_wzBuffer != nullptr) {
    std::memcpy(buffer, m_wzBuffer, (std::min(m_numChars, capacity)) * sizeof(unsigned short));
    delete[] m_wzBuffer;
  } else {
    m_numChars = 0;
  }
  buffer[std::min(m_numChars, capacity)] = 0;
  m_wzBuffer = buffer;
  m_wzCapacity = capacity;
  return capacity;
}

// Const because it only fills the cache. The UTF-16 copy is built from exactly m_numBytes bytes
// and allocated to fit, so its capacity equals its length.
void CGNString::DuplicateWzBufferFromData() const {
  std::u16string wide = WideOf(m_data, m_numBytes);
  FreeWide();
  m_wzBuffer = new unsigned short[wide.size() + 1];
  std::memcpy(m_wzBuffer, wide.data(), wide.size() * sizeof(unsigned short));
  m_wzBuffer[wide.size()] = 0;
  m_numChars = static_cast<unsigned int>(wide.size());
  m_wzCapacity = m_numChars;
}

// Rebuilds the bytes from the UTF-16 copy into a new buffer sized exactly to fit, so any reserved
// byte capacity is lost. With no UTF-16 copy the text becomes empty.
void CGNString::DuplicateDataFromWzBuffer() {
  std::string bytes;
  if (m_wzBuffer != nullptr) FromWide(U16(m_wzBuffer), m_numChars, bytes);
  char *buffer = new char[bytes.size() + 1];
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = '\0';
  if (m_data != g_emptyText) delete[] m_data;
  m_data = buffer;
  m_numBytes = static_cast<unsigned int>(bytes.size());
  m_byteCapacity = m_numBytes;
}

// Every direct byte change calls this first, so that a later EnsureWide never returns a UTF-16
// copy that no longer matches the bytes.
void CGNString::FreeWide() const {
  delete[] m_wzBuffer;
  m_wzBuffer = nullptr;
  m_numChars = 0;
  m_wzCapacity = 0;
}

// Each reader of m_wzBuffer calls this first; the copy then lives until a byte change frees it.
void CGNString::EnsureWide() const {
  if (m_wzBuffer == nullptr) DuplicateWzBufferFromData();
}

// Replaces the bytes; the source may lie inside this string's own buffer.
void CGNString::SetBytes(const char *bytes, unsigned int n) {
  // Copying first lets the source lie in m_data, because ReallocateToNumBytes may free the old
  // buffer before the memcpy.
  std::string copy(bytes, n);
  FreeWide();
  // An empty text on the shared buffer needs no allocation, so the string stays on g_emptyText.
  if (n == 0 && m_data == g_emptyText) return;
  // Zeroing the length before growing makes the reallocation copy only a terminator, not the old
  // text.
  m_numBytes = 0;
  if (m_data != g_emptyText) m_data[0] = '\0';
  ReallocateToNumBytes(static_cast<int>(n));
  std::memcpy(m_data, copy.data(), n);
  m_data[n] = '\0';
  m_numBytes = n;
}

void CGNString::AppendBytes(const char *bytes, unsigned int n) {
  if (n == 0) return;
  // The copy makes s += s work: the source is this string's own buffer, which the growth step may
  // free.
  std::string copy(bytes, n);
  FreeWide();
  // Growth is asked for while m_numBytes still holds the old length, so the existing bytes are
  // carried into the new buffer.
  ReallocateToNumBytes(static_cast<int>(m_numBytes + n));
  std::memcpy(m_data + m_numBytes, copy.data(), n);
  m_numBytes += n;
  m_data[m_numBytes] = '\0';
}

// Replaces the text by UTF-16 units and rebuilds the bytes; both copies
// stay present. The units may lie inside this string's wide buffer.
void CGNString::SetWide(const unsigned short *wide, unsigned int n) {
  // The vector copy, with its terminator, keeps the source valid after FreeWide. Truncate and
  // TruncateAt pass m_wzBuffer itself.
  std::vector<unsigned short> copy(wide, wide + n);
  copy.push_back(0);
  FreeWide();
  m_wzBuffer = new unsigned short[n + 1];
  std::memcpy(m_wzBuffer, copy.data(), (n + 1) * sizeof(unsigned short));
  m_numChars = n;
  m_wzCapacity = n;
  // The bytes are rebuilt last, so both copies end up present and the UTF-16 copy is sized
  // exactly.
  DuplicateDataFromWzBuffer();
}

// ---- assignment, append and access ----

CGNString &CGNString::operator=(const CGNString &other) {
  // An empty source releases this string's buffers through Empty rather than keeping them for
  // reuse.
  if (this == &other) return *this;
  if (other.m_numBytes == 0) {
    Empty();
    return *this;
  }
  // Measured with strlen rather than m_numBytes, so only the bytes up to the source's first zero
  // byte are copied.
  SetBytes(other.m_data, static_cast<unsigned int>(std::strlen(other.m_data)));
  return *this;
}

// A null or empty text empties the string completely and frees its buffers.
CGNString &CGNString::operator=(const char *text) {
  if (text == nullptr || *text == '\0') {
    Empty();
    return *this;
  }
  SetBytes(text, static_cast<unsigned int>(std::strlen(text)));
  return *this;
}

CGNString &CGNString::operator+=(const CGNString &other) {
  // Passes m_numBytes, so appending a string to itself goes through AppendBytes' own copy.
  AppendBytes(other.m_data, other.m_numBytes);
  return *this;
}

CGNString &CGNString::operator+=(const char *text) {
  if (text != nullptr) AppendBytes(text, static_cast<unsigned int>(std::strlen(text)));
  return *this;
}

CGNString &CGNString::operator+=(const unsigned short *wide) {
  if (wide == nullptr) return *this;
  // The units are converted to the code set in a temporary string, whose bytes are then appended.
  CGNString text(wide);
  return *this += text;
}

CGNString &CGNString::operator+=(char c) {
  // A '\0' is dropped, so appending it never hides the rest of the text.
  if (c != '\0') AppendBytes(&c, 1);
  return *this;
}

CGNString::operator const char *() const { return m_data; }
// These three report bytes, not characters; GetNumChars counts UTF-16 units instead.
unsigned int CGNString::GetLength() const { return m_numBytes; }
unsigned int CGNString::GetLengthInBytes() const { return m_numBytes; }
unsigned int CGNString::GetNumByteNeeded() const { return m_numBytes; }

// Converts afresh without touching the cache. If ToWide reports failure the byte count is
// returned, so 5 undecodable bytes report 5.
unsigned int CGNString::GetNumChars() const {
  std::u16string wide;
  if (!ToWide(m_data, m_numBytes, wide)) return m_numBytes;
  return static_cast<unsigned int>(wide.size());
}

unsigned int CGNString::GetLengthInChars() const { return GetNumChars(); }
unsigned char CGNString::IsEmpty() const { return m_numBytes == 0 ? 1 : 0; }
// Follows atol: leading digits after optional white space and sign, or 0 when there are none.
long CGNString::Number() const { return m_numBytes == 0 ? 0 : std::atol(m_data); }

unsigned int CGNString::GetString(char *buffer, unsigned int size) const {
  if (buffer == nullptr || size == 0) return 0;
  if (m_numBytes == 0) {
    buffer[0] = '\0';
    return 0;
  }
  // The terminator takes the last byte, so at most size - 1 bytes of whole
  // characters are copied: a double-byte character is never cut in two.
  qxcmn::CopyWholeChars(buffer, m_data, size - 1);
  buffer[size - 1] = '\0';
  // The count returned is taken from the copied text itself and can be below size - 1 when the cut
  // falls before a character.
  return static_cast<unsigned int>(std::strlen(buffer));
}

// ---- comparison ----

unsigned char CGNString::operator==(const CGNString &other) const {
  // Byte-exact comparison of length and content; encoding and case play no part.
  return m_numBytes == other.m_numBytes && std::memcmp(m_data, other.m_data, m_numBytes) == 0;
}

unsigned char CGNString::operator==(const char *text) const {
  // A null text equals only an empty string; otherwise strcmp stops at the first zero byte on
  // either side.
  if (text == nullptr) return m_numBytes == 0;
  return std::strcmp(m_data, text) == 0;
}

unsigned char CGNString::operator!=(const CGNString &other) const { return !(*this == other); }
unsigned char CGNString::operator!=(const char *text) const { return !(*this == text); }

// Maps each UTF-16 unit through u_toupper and compares unit by unit, so texts with different unit
// counts are never equal. Both caches are filled as a side effect of this const call.
unsigned char CGNString::IsEqualNoCase(const CGNString &other) const {
  EnsureWide();
  other.EnsureWide();
  if (m_numChars != other.m_numChars) return 0;
  for (unsigned int i = 0; i < m_numChars; ++i)
    if (u_toupper(m_wzBuffer[i]) != u_toupper(other.m_wzBuffer[i])) return 0;
  return 1;
}

// Returns the collator's negative, zero or positive ordering, or without a collator the result of
// comparing the raw UTF-16 units.
int CGNString::Collate(const CGNString &other) const {
  EnsureWide();
  other.EnsureWide();
  icu::Collator *collator = TextCollator();
  if (collator == nullptr) {
    std::u16string a(U16(m_wzBuffer), m_numChars), b(U16(other.m_wzBuffer), other.m_numChars);
    return a.compare(b);
  }
  UErrorCode status = U_ZERO_ERROR;
  return collator->compare(reinterpret_cast<const UChar *>(m_wzBuffer), static_cast<int32_t>(m_numChars),
                           reinterpret_cast<const UChar *>(other.m_wzBuffer), static_cast<int32_t>(other.m_numChars),
                           status);
}

// ---- character tests ----

unsigned char CGNString::TestAt(int i, int (*test)(int), bool emptyResult) const {
  // i == -1 tests every unit and answers emptyResult for an empty string. Any other index outside
  // 0..m_numChars-1 gives 0, and indices count UTF-16 units, not bytes.
  EnsureWide();
  if (i == -1) {
    if (m_numChars == 0) return emptyResult ? 1 : 0;
    for (unsigned int k = 0; k < m_numChars; ++k)
      if (!test(m_wzBuffer[k])) return 0;
    return 1;
  }
  if (i < 0 || static_cast<unsigned int>(i) >= m_numChars) return 0;
  return test(m_wzBuffer[i]) ? 1 : 0;
}

// These accept an empty string in the whole-text form; for example IsSpaceAt(-1) on "" gives 1.
unsigned char CGNString::IsAlphaAt(int i) const { return TestAt(i, IsAlphaUnit, true); }
unsigned char CGNString::IsAlphaNumAt(int i) const { return TestAt(i, IsAlnumUnit, true); }
unsigned char CGNString::IsLowerAt(int i) const { return TestAt(i, IsLowerUnit, true); }
unsigned char CGNString::IsUpperAt(int i) const { return TestAt(i, IsUpperUnit, true); }
unsigned char CGNString::IsPrintAt(int i) const { return TestAt(i, IsPrintUnit, true); }
unsigned char CGNString::IsSpaceAt(int i) const { return TestAt(i, IsSpaceUnit, true); }
unsigned char CGNString::IsXDigitAt(int i) const { return TestAt(i, IsXDigitUnit, true); }
// The digit and punctuation tests answer 0 for an empty string before any test runs.
unsigned char CGNString::IsDigitAt(int i) const { return m_numBytes == 0 ? 0 : TestAt(i, IsDigitUnit, false); }
unsigned char CGNString::IsPunctAt(int i) const { return m_numBytes == 0 ? 0 : TestAt(i, IsPunctUnit, false); }
// Whole-text test that passes only when every unit satisfies u_isalnum, and gives 0 for an empty
// string.
unsigned char CGNString::IsAlpha() const { return m_numBytes == 0 ? 0 : TestAt(-1, IsAlnumUnit, false); }

// The bound is checked against the byte count, while GetAt indexes characters. Only the first byte
// of that character is compared with '0' to '9'.
unsigned char CGNString::IsNumAt(unsigned int i) const {
  if (i >= m_numBytes) return 0;
  char c = GetAt(i);
  return c >= '0' && c <= '9';
}

// True only when the character at unit i converts to exactly one byte equal to c. An index out of
// range leaves the buffer empty and gives 0.
unsigned char CGNString::CompareSingleByteAt(int i, char c) const {
  char buffer[16];
  GetCodePageCharAt(i, buffer);
  return std::strlen(buffer) == 1 && buffer[0] == c;
}

unsigned char CGNString::CompareMultiByteAt(int i, const char *mb) const {
  // A null mb never matches. Otherwise the whole converted character is compared, so a double-byte
  // mb must agree in both bytes.
  if (mb == nullptr) return 0;
  char buffer[16];
  GetCodePageCharAt(i, buffer);
  return std::strcmp(buffer, mb) == 0;
}

// ---- case and single characters ----

namespace {
// Maps the unit at i (every unit for -1) through a case function.
void MapCase(unsigned short *units, unsigned int count, int i, UChar32 (*map)(UChar32)) {
  // Each unit is mapped on its own and masked to 16 bits to fit the unit buffer.
  for (unsigned int k = 0; k < count; ++k)
    if (i == -1 || static_cast<unsigned int>(i) == k) units[k] = static_cast<unsigned short>(map(units[k]) & 0xFFFF);
}
}  // namespace

// Works on the UTF-16 copy, then rebuilds the bytes; i is a unit index and -1 maps every unit. An
// index out of range changes nothing, but the bytes are still rebuilt.
void CGNString::ToUpper(int i) {
  if (m_numBytes == 0) return;
  EnsureWide();
  MapCase(m_wzBuffer, m_numChars, i, u_toupper);
  DuplicateDataFromWzBuffer();
}

void CGNString::ToLower(int i) {
  if (m_numBytes == 0) return;
  EnsureWide();
  MapCase(m_wzBuffer, m_numChars, i, u_tolower);
  DuplicateDataFromWzBuffer();
}

// out needs room for up to four bytes plus the terminator; a failure or an index out of range
// leaves it empty.
char *CGNString::GetCodePageCharAt(int i, char *out) const {
  out[0] = '\0';
  EnsureWide();
  if (i < 0 || static_cast<unsigned int>(i) >= m_numChars) return out;
  std::string bytes;
  if (FromWide(U16(m_wzBuffer + i), 1, bytes, true) && bytes.size() <= 4) {
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
  }
  return out;
}

// Only the first UTF-16 unit of mb is stored. A null or empty mb, or a bad index, returns 0 with
// the text unchanged, though the bytes are rebuilt either way.
unsigned char CGNString::SetCodePageCharAt(int i, const char *mb) {
  EnsureWide();
  char16_t unit = FirstUnit(mb);
  unsigned char done = 0;
  if (unit != 0 && i >= 0 && static_cast<unsigned int>(i) < m_numChars) {
    m_wzBuffer[i] = unit;
    done = 1;
  }
  DuplicateDataFromWzBuffer();
  return done;
}

// Gives only the first byte of the character at unit i, or '\0' when out of range. Indices above
// 0x7FFFFFFF are clamped there, so they stay out of range instead of turning negative.
char CGNString::GetAt(unsigned int i) const {
  char buffer[16];
  GetCodePageCharAt(static_cast<int>(std::min<unsigned int>(i, 0x7FFFFFFF)), buffer);
  return buffer[0];
}

void CGNString::SetAt(unsigned int i, char c) {
  // c becomes a one-byte text, so '\0' changes nothing.
  char text[2] = {c, '\0'};
  SetCodePageCharAt(static_cast<int>(std::min<unsigned int>(i, 0x7FFFFFFF)), text);
}

// Writes a raw byte at byte index i with no character check, then drops the UTF-16 copy because it
// no longer matches.
void CGNString::SetAt2(unsigned int i, char c) {
  if (i >= m_numBytes) return;
  m_data[i] = c;
  FreeWide();
}

// ---- substrings ----

void CGNString::LeftString(CGNString &out, unsigned int n) const { SubStr(out, 0, static_cast<int>(std::min<unsigned int>(n, 0x7FFFFFFF))); }

// Takes the last n units. For example, 5 units and n 2 start at unit 3, and an n above the count
// starts at 0.
void CGNString::RightString(CGNString &out, unsigned int n) const {
  unsigned int count = GetNumChars();
  SubStr(out, count > n ? count - n : 0, -1);
}

// start and count are unit positions. A negative count, or one past the end, takes the rest, and a
// start at or past the end leaves out empty. The slice is copied before out.Empty(), so out may be
// this string, as in the one-argument overload.
void CGNString::SubStr(CGNString &out, unsigned int start, int count) const {
  EnsureWide();
  std::vector<unsigned short> part;
  bool any = start < m_numChars;
  if (any) {
    unsigned int rest = m_numChars - start;
    if (count >= 0 && static_cast<unsigned int>(count) < rest) rest = static_cast<unsigned int>(count);
    part.assign(m_wzBuffer + start, m_wzBuffer + start + rest);
  }
  out.Empty();
  if (any) out.SetWide(part.data(), static_cast<unsigned int>(part.size()));
}

void CGNString::SubStr(unsigned int start, int count) { SubStr(*this, start, count); }

void CGNString::MidString(CGNString &out, int start, int count) const {
  // A negative start counts as 0.
  SubStr(out, static_cast<unsigned int>(std::max(start, 0)), count);
}

// n counts bytes. When the text holds at least n bytes, the cut moves back to a character boundary
// through BoundaryBefore, and out reserves n bytes either way. Copying first lets out be this
// string.
void CGNString::LeftStringInBytes(CGNString &out, unsigned int n) const {
  unsigned int received = m_numBytes;
  if (m_numBytes >= n) received = qxcmn::BoundaryBefore(m_data, n);
  std::string bytes(m_data, received);
  out.FreeWide();
  out.ReallocateToNumBytes(static_cast<int>(n));
  out.SetBytes(bytes.data(), received);
}

// Starts n bytes before the end; a cut inside a character moves forward to the next one, and a 0
// from NextIndex leaves out empty. For example, 10 bytes with n 3 cut at byte 7.
void CGNString::RightStringInBytes(CGNString &out, unsigned int n) const {
  unsigned int cut = 0;
  if (m_numBytes > n) {
    cut = m_numBytes - n;
    if (qxcmn::BoundaryBefore(m_data, cut) != cut) {
      unsigned int next = qxcmn::NextIndex(m_data, cut);
      cut = next == 0 ? m_numBytes : next;
    }
  }
  std::string bytes(m_data + cut, m_numBytes - cut);
  out.FreeWide();
  out.ReallocateToNumBytes(static_cast<int>(n));
  out.SetBytes(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Slices bytes in place with no boundary check; memmove is needed because source and destination
// overlap. A start past the end empties the text but keeps the buffer.
void CGNString::SubStrInBytes(unsigned int start, int count) {
  FreeWide();
  if (start < m_numBytes) {
    unsigned int keep = m_numBytes - start;
    if (count >= 0 && static_cast<unsigned int>(count) < keep) keep = static_cast<unsigned int>(count);
    std::memmove(m_data, m_data + start, keep);
    m_data[keep] = '\0';
    m_numBytes = keep;
  } else {
    if (m_data != g_emptyText) m_data[0] = '\0';
    m_numBytes = 0;
  }
}

void CGNString::Truncate(unsigned int n) {
  // GetNumChars converts afresh and EnsureWide uses the cache; both counts must exceed n before
  // SetWide keeps the first n units.
  if (n >= GetNumChars()) return;
  EnsureWide();
  if (n >= m_numChars) return;
  SetWide(m_wzBuffer, n);
}

// Cuts before the first unit equal to the first unit of mb; nothing changes when mb gives no unit
// or no match is found.
void CGNString::TruncateAt(const char *mb) {
  if (m_numBytes == 0) return;
  char16_t unit = FirstUnit(mb);
  if (unit == 0) return;
  EnsureWide();
  for (unsigned int k = 0; k < m_numChars; ++k) {
    if (m_wzBuffer[k] == unit) {
      SetWide(m_wzBuffer, k);
      return;
    }
  }
}

void CGNString::TruncateAt(char c) {
  char text[2] = {c, '\0'};
  TruncateAt(text);
}

// ---- search ----

int CGNString::Find(const CGNString &what, int start) const {
  // Positions are unit indices, and a start outside the text returns -1. At a valid start an empty
  // what returns start, as u16string_view::find does.
  EnsureWide();
  if (start < 0 || static_cast<unsigned int>(start) >= m_numChars) return -1;
  what.EnsureWide();
  std::u16string_view text(U16(m_wzBuffer), m_numChars);
  size_t at = text.find(std::u16string_view(U16(what.m_wzBuffer), what.m_numChars), static_cast<size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int CGNString::Find(const char *what, int start) const {
  // A null what returns -1; other text is converted in a temporary string before searching.
  if (what == nullptr) return -1;
  return Find(CGNString(what), start);
}

int CGNString::StrChr(unsigned int start, char c) const {
  char text[2] = {c, '\0'};
  return Find(text, static_cast<int>(std::min<unsigned int>(start, 0x7FFFFFFF)));
}

int CGNString::ReverseFind(const char *mb) const {
  // Looks backward for the first unit of mb alone and returns its unit index, or -1.
  char16_t unit = FirstUnit(mb);
  if (unit == 0) return -1;
  EnsureWide();
  for (unsigned int k = m_numChars; k > 0; --k)
    if (m_wzBuffer[k - 1] == unit) return static_cast<int>(k - 1);
  return -1;
}

namespace {
// Number of units from start while membership in set equals inSet.
int SpanOf(const unsigned short *units, unsigned int count, int start, const CGNString &set, bool inSet) {
  // The set is converted again on every call and tested one unit at a time. The count returned
  // runs from start, not from the beginning of the text.
  std::u16string wide;
  ToWide(set, set.GetLength(), wide);
  int n = 0;
  for (unsigned int k = static_cast<unsigned int>(start); k < count; ++k, ++n)
    if ((wide.find(static_cast<char16_t>(units[k])) != std::u16string::npos) != inSet) break;
  return n;
}
}  // namespace

int CGNString::FindFirstOf(const CGNString &set, int start) const {
  EnsureWide();
  // A start outside the text returns the unit count; with no stop the span runs to the end.
  if (start < 0 || static_cast<unsigned int>(start) >= m_numChars) return static_cast<int>(m_numChars);
  return SpanOf(m_wzBuffer, m_numChars, start, set, false);
}

int CGNString::FindFirstNotOf(const CGNString &set, int start) const {
  EnsureWide();
  if (start < 0 || static_cast<unsigned int>(start) >= m_numChars) return static_cast<int>(m_numChars);
  return SpanOf(m_wzBuffer, m_numChars, start, set, true);
}

// ---- trimming ----

void CGNString::Trim(CGNString &out, bool left, bool right, bool tabs) const {
  // Trims byte by byte, testing for ' ' and, when tabs is set, '\t'. SetBytes copies first, so out
  // may be this string.
  auto blank = [tabs](char c) { return c == ' ' || (tabs && c == '\t'); };
  unsigned int begin = 0, end = m_numBytes;
  if (left)
    while (begin < end && blank(m_data[begin])) ++begin;
  if (right)
    while (end > begin && blank(m_data[end - 1])) --end;
  out.SetBytes(m_data + begin, end - begin);
}

void CGNString::LeftTrim(CGNString &out) const { Trim(out, true, false, false); }
void CGNString::LeftTrimWithTab(CGNString &out) const { Trim(out, true, false, true); }
void CGNString::RightTrim(CGNString &out) const { Trim(out, false, true, false); }
void CGNString::RightTrimWithTab(CGNString &out) const { Trim(out, false, true, true); }
void CGNString::LeftRightTrim(CGNString &out) const { Trim(out, true, true, false); }

// ---- copying parts of other texts ----

namespace {
unsigned int BytesUntil(const char *src, const char *stop) {
  // The bytes before the first stop that FindOnBoundary finds, or all of src when there is none.
  const char *at = qxcmn::FindOnBoundary(src, stop);
  return static_cast<unsigned int>(at != nullptr ? at - src : std::strlen(src));
}
}  // namespace

void CGNString::CopyUntil(const char *src, const char *stop) {
  // A null source empties the string rather than keeping its text.
  if (src == nullptr) {
    Empty();
    return;
  }
  SetBytes(src, BytesUntil(src, stop));
}

void CGNString::CopyUntil(const char *src, char stop) {
  char text[2] = {stop, '\0'};
  CopyUntil(src, text);
}

void CGNString::AppendUntil(const char *src, const char *stop) {
  if (src != nullptr) AppendBytes(src, BytesUntil(src, stop));
}

void CGNString::AppendUntil(const char *src, char stop) {
  char text[2] = {stop, '\0'};
  AppendUntil(src, text);
}

void CGNString::CopyNBytes(const char *src, unsigned int n) {
  // A null source empties the string.
  if (src == nullptr) {
    Empty();
    return;
  }
  // Never reads past the source's terminator.
  SetBytes(src, static_cast<unsigned int>(strnlen(src, n)));
}

void CGNString::CopyNChars(const char *src, unsigned int n) {
  if (src == nullptr) {
    Empty();
    return;
  }
  // n counts UTF-16 units of the converted source; for example "abcdef" with n 3 keeps "abc",
  // which SetWide turns back into bytes.
  std::u16string wide = WideOf(src, std::strlen(src));
  wide.resize(std::min<size_t>(wide.size(), n));
  SetWide(reinterpret_cast<const unsigned short *>(wide.data()), static_cast<unsigned int>(wide.size()));
}

void CGNString::CopyNChars(const unsigned short *src, unsigned int n) {
  if (src == nullptr) {
    Empty();
    return;
  }
  // Reads at most n units, stopping early at a 0 unit.
  SetWide(src, static_cast<unsigned int>(WideLength(src, n)));
}

void CGNString::AppendNChars(const char *src, unsigned int n) {
  // The temporary holds whole characters, and its bytes are appended.
  CGNString part;
  part.CopyNChars(src, n);
  *this += part;
}

// ---- editing ----

void CGNString::Replace(const char *what, const char *with) {
  // Nothing changes for a null or empty what or an empty string; a null with removes each match.
  if (what == nullptr || *what == '\0' || m_numBytes == 0) return;
  if (with == nullptr) with = "";
  size_t whatLength = std::strlen(what);
  std::string result;
  const char *p = m_data;
  // Matches are found on character boundaries and scanning resumes after each one, so replaced
  // text is never searched again; "aaa" with "aa" to "b" gives "ba".
  for (const char *at; (at = qxcmn::FindOnBoundary(p, what)) != nullptr; p = at + whatLength) {
    result.append(p, static_cast<size_t>(at - p));
    result += with;
  }
  // The tail after the last match, up to the terminator.
  result += p;
  SetBytes(result.data(), static_cast<unsigned int>(result.size()));
}

void CGNString::Replace(char from, char to) {
  char fromText[2] = {from, '\0'}, toText[2] = {to, '\0'};
  // Both chars go through FirstUnit, so a to of '\0' yields unit 0.
  char16_t fromUnit = FirstUnit(fromText), toUnit = FirstUnit(toText);
  if (fromUnit == 0 || m_numBytes == 0) return;
  EnsureWide();
  for (unsigned int k = 0; k < m_numChars; ++k)
    if (m_wzBuffer[k] == fromUnit) m_wzBuffer[k] = toUnit;
  // With unit 0 written in, the first replaced position now ends the text; "a,b" with ',' to '\0'
  // leaves "a".
  if (toUnit == 0) m_numChars = static_cast<unsigned int>(WideLength(m_wzBuffer, m_numChars));
  DuplicateDataFromWzBuffer();
}

unsigned char CGNString::InsertAt(int i, const CGNString &text) {
  EnsureWide();
  // i may equal the unit count, which appends; other indices outside the text return 0 with no
  // change. The units are gathered in a vector first, so text may be this string.
  if (i < 0 || static_cast<unsigned int>(i) > m_numChars) return 0;
  text.EnsureWide();
  std::vector<unsigned short> units(m_wzBuffer, m_wzBuffer + i);
  units.insert(units.end(), text.m_wzBuffer, text.m_wzBuffer + text.m_numChars);
  units.insert(units.end(), m_wzBuffer + i, m_wzBuffer + m_numChars);
  SetWide(units.data(), static_cast<unsigned int>(units.size()));
  return 1;
}

unsigned char CGNString::RemoveAt(int start, int count) {
  EnsureWide();
  // Removes count units from start, or all to the end when count reaches past it. A negative count
  // or a start outside the text returns 0, and count 0 rewrites the text unchanged.
  if (start < 0 || static_cast<unsigned int>(start) >= m_numChars || count < 0) return 0;
  unsigned int end = m_numChars;
  if (static_cast<unsigned int>(count) < m_numChars - static_cast<unsigned int>(start)) end = static_cast<unsigned int>(start + count);
  std::vector<unsigned short> units(m_wzBuffer, m_wzBuffer + start);
  units.insert(units.end(), m_wzBuffer + end, m_wzBuffer + m_numChars);
  SetWide(units.data(), static_cast<unsigned int>(units.size()));
  return 1;
}

// ---- file paths ----

namespace {
// Splits the wide text at the last unit that `is` accepts.
template <typename Pred>
void SplitAtLast(const CGNString &text, CGNString &before, CGNString &after, bool wholeGoesAfter, Pred is) {
  // Splits at the last matching unit, which goes to neither part; with no match the whole text
  // goes to after or before as wholeGoesAfter says. text is copied first, so before or after may
  // be text itself.
  std::u16string wide = WideOf(text, text.GetLength());
  size_t at = std::u16string::npos;
  for (size_t k = wide.size(); k > 0; --k) {
    if (is(wide[k - 1])) {
      at = k - 1;
      break;
    }
  }
  std::u16string first, second;
  if (at == std::u16string::npos) {
    (wholeGoesAfter ? second : first) = wide;
  } else {
    first = wide.substr(0, at);
    second = wide.substr(at + 1);
  }
  std::string a, b;
  FromWide(first.data(), first.size(), a);
  FromWide(second.data(), second.size(), b);
  before = a.c_str();
  after = b.c_str();
}
}  // namespace

void CGNString::SplitFilePath(CGNString &dir, CGNString &file) const {
  // "/a/b.txt" gives dir "/a" and file "b.txt"; with no separator the whole text becomes the file
  // and dir is empty.
  SplitAtLast(*this, dir, file, true, [](char16_t c) { return c == u'/' || c == u'\\'; });
}

void CGNString::SplitFileName(CGNString &base, CGNString &ext) const {
  // "a.b.txt" gives base "a.b" and ext "txt"; with no dot the whole text becomes the base and ext
  // is empty.
  SplitAtLast(*this, base, ext, false, [](char16_t c) { return c == u'.'; });
}

// Joins with the platform's separator; a directory that already ends in
// either separator gets no second one.
unsigned char CGNString::MakeFilePath(const CGNString &dir, const CGNString &file) {
  std::string path(dir.m_data, dir.m_numBytes);
  // An empty dir still gets a '/', so "" and "f" give "/f". The result is always 1.
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  path.append(file.m_data, file.m_numBytes);
  SetBytes(path.data(), static_cast<unsigned int>(path.size()));
  return 1;
}

void CGNString::ForceTo8By3() {
  if (m_numBytes == 0) return;
  std::u16string wide = WideOf(m_data, m_numBytes);
  if (wide.empty()) return;
  // A first unit that is not a letter becomes 'x'; a leading dot is handled here too, because the
  // loop below starts at 1.
  if (!u_isalpha(wide[0])) wide[0] = u'x';
  size_t last = std::u16string::npos;
  // Records the last dot and turns every other non-alphanumeric unit into 'x'; the next loop turns
  // the earlier dots into 'x' too.
  for (size_t k = 1; k < wide.size(); ++k) {
    if (wide[k] == u'.')
      last = k;
    else if (!u_isalnum(wide[k]))
      wide[k] = u'x';
  }
  for (size_t k = 1; k < wide.size(); ++k)
    if (wide[k] == u'.' && k != last) wide[k] = u'x';
  std::string result;
  // Keeps at most 8 bytes of the name and 3 of the extension, cut on whole units;
  // "my-long.file.name" becomes "myxlongx.nam".
  if (last == std::u16string::npos) {
    result = BytesOfPrefix(wide.data(), wide.size(), 8);
  } else {
    result = BytesOfPrefix(wide.data(), last, 8) + "." + BytesOfPrefix(wide.data() + last + 1, wide.size() - last - 1, 3);
  }
  SetBytes(result.data(), static_cast<unsigned int>(result.size()));
}

// ---- formatted output ----

namespace {
// Stores the formatted text when it is not empty; the result of the
// formatting either way.
int StoreFormatted(CGNString &target, const char *format, va_list args) {
  // A null format returns 0 and leaves target unchanged; a result of 0 or below keeps the old text
  // as well.
  if (format == nullptr) return 0;
  std::string text;
  int n = qxcmn::VFormat(text, format, args);
  if (n > 0) target = text.c_str();
  return n;
}
}  // namespace

// Same body as sprintf2; both return whatever VFormat returned.
int CGNString::sprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = StoreFormatted(*this, format, args);
  va_end(args);
  return n;
}

int CGNString::sprintf2(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = StoreFormatted(*this, format, args);
  va_end(args);
  return n;
}

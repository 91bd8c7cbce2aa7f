// The text type of the general utility class library: a multibyte text in
// the current code set (the master copy) with a UTF-16 copy made on demand
// for operations that count, test or change whole characters.
#ifndef QX_CMN_CGNSTRING_H
#define QX_CMN_CGNSTRING_H

#include "qx/qxdefs.h"

class CGNStringList;

class QX_EXPORT CGNString {
 public:
  CGNString();
  CGNString(const CGNString &other);
  CGNString(const char *text, int minCapacity = 0);
  CGNString(const unsigned short *wide, int unused = 0);
  virtual ~CGNString();

  // Storage.
  void AllocateBuffer(unsigned int n, unsigned char doubling);
  void AllocateBuffer(unsigned int n);
  void Empty();
  void Clear();
  void Set(const CGNString &other);

  // Assignment, append and access.
  CGNString &operator=(const CGNString &other);
  CGNString &operator=(const char *text);
  CGNString &operator+=(const CGNString &other);
  CGNString &operator+=(const char *text);
  CGNString &operator+=(const unsigned short *wide);
  CGNString &operator+=(char c);
  operator const char *() const;
  unsigned int GetLength() const;
  unsigned int GetLengthInBytes() const;
  unsigned int GetNumByteNeeded() const;
  unsigned int GetNumChars() const;
  unsigned int GetLengthInChars() const;
  unsigned char IsEmpty() const;
  long Number() const;
  unsigned int GetString(char *buffer, unsigned int size) const;

  // Line forms (lineformat.h): CR LF for the client, LF for the server.
  int ClientFormat();
  int ServerFormat();
  int GetNumLines();

  // Comparison.
  unsigned char operator==(const CGNString &other) const;
  unsigned char operator==(const char *text) const;
  unsigned char operator!=(const CGNString &other) const;
  unsigned char operator!=(const char *text) const;
  unsigned char IsEqualNoCase(const CGNString &other) const;
  int Collate(const CGNString &other) const;

  // Character tests; index -1 tests every character.
  unsigned char IsAlphaAt(int i) const;
  unsigned char IsAlphaNumAt(int i) const;
  unsigned char IsLowerAt(int i) const;
  unsigned char IsUpperAt(int i) const;
  unsigned char IsPrintAt(int i) const;
  unsigned char IsSpaceAt(int i) const;
  unsigned char IsXDigitAt(int i) const;
  unsigned char IsDigitAt(int i) const;
  unsigned char IsPunctAt(int i) const;
  unsigned char IsAlpha() const;
  unsigned char IsNumAt(unsigned int i) const;
  unsigned char CompareSingleByteAt(int i, char c) const;
  unsigned char CompareMultiByteAt(int i, const char *mb) const;

  // Case and single characters.
  void ToUpper(int i = -1);
  void ToLower(int i = -1);
  char *GetCodePageCharAt(int i, char *out) const;
  unsigned char SetCodePageCharAt(int i, const char *mb);
  char GetAt(unsigned int i) const;
  void SetAt(unsigned int i, char c);
  void SetAt2(unsigned int i, char c);

  // Substrings.
  void LeftString(CGNString &out, unsigned int n) const;
  void RightString(CGNString &out, unsigned int n) const;
  void SubStr(CGNString &out, unsigned int start, int count) const;
  void SubStr(unsigned int start, int count);
  void MidString(CGNString &out, int start, int count) const;
  void LeftStringInBytes(CGNString &out, unsigned int n) const;
  void RightStringInBytes(CGNString &out, unsigned int n) const;
  void SubStrInBytes(unsigned int start, int count);
  void Truncate(unsigned int n);
  void TruncateAt(const char *mb);
  void TruncateAt(char c);

  // Search.
  int Find(const CGNString &what, int start = 0) const;
  int Find(const char *what, int start = 0) const;
  int StrChr(unsigned int start, char c) const;
  int ReverseFind(const char *mb) const;
  int FindFirstOf(const CGNString &set, int start = 0) const;
  int FindFirstNotOf(const CGNString &set, int start = 0) const;

  // Trimming (out may be this string).
  void LeftTrim(CGNString &out) const;
  void LeftTrimWithTab(CGNString &out) const;
  void RightTrim(CGNString &out) const;
  void RightTrimWithTab(CGNString &out) const;
  void LeftRightTrim(CGNString &out) const;

  // Copying parts of other texts.
  void CopyUntil(const char *src, const char *stop);
  void CopyUntil(const char *src, char stop);
  void AppendUntil(const char *src, const char *stop);
  void AppendUntil(const char *src, char stop);
  void CopyNBytes(const char *src, unsigned int n);
  void CopyNChars(const char *src, unsigned int n);
  void CopyNChars(const unsigned short *src, unsigned int n);
  void AppendNChars(const char *src, unsigned int n);

  // Editing.
  void Replace(const char *what, const char *with);
  void Replace(char from, char to);
  unsigned char InsertAt(int i, const CGNString &text);
  unsigned char RemoveAt(int start, int count);
  void Split(CGNStringList &list, const char *delimiter) const;
  void Split(CGNStringList &list, unsigned char delimiter) const;

  // File paths.
  void SplitFilePath(CGNString &dir, CGNString &file) const;
  void SplitFileName(CGNString &base, CGNString &ext) const;
  unsigned char MakeFilePath(const CGNString &dir, const CGNString &file);
  void ForceTo8By3();

  // Rewriting for another medium, in place. The encoders work on the UTF-16
  // copy in a multibyte code set and on the bytes otherwise.
  void EncodeHtmlString();
  void EncodeHtmlStringTextArea();
  void EncodeHtmlQuotedString();
  void EncodeXMLString();
  void EncodeJavaScriptQuotedString(unsigned char flatten);
  void EncodeReplace(const char *what, const char *with);
  void ExpandQuotes(char q);
  void UnexpandQuotes(char q);
  void ExpandSpecials();
  void UnexpandSpecials();
  // Conversions of the bytes; a failed one leaves the string empty.
  void ConvertToUTF8(char *locale);
  void ConvertFromUTF8();
  void UrlDecode();
  void ConvertSingleToDouble();
  void ConvertRomanjiToASCII();
  void ConvertSpecialAlphaNumForXMLTag();
  // The charset declaration of an HTML meta element for a locale (the
  // process code set when the locale is empty), and its replacement in a
  // page.
  CGNString GetEncodingStringForHTML(CGNString &locale);
  void ReplaceEncodingStringInHTML(CGNString &locale);

  // Formatted output.
  int sprintf(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int sprintf2(const char *format, ...) __attribute__((format(printf, 2, 3)));

  // Resource text number `id` (OSLoadString). When a1 is set, "$n" (one or
  // two digits) takes argument n of those up to the first null one, other
  // numbers vanish with their '$', and the result holds at most 1999 bytes.
  void LoadStringResource(long id, const char *a1 = nullptr, const char *a2 = nullptr, const char *a3 = nullptr,
                          const char *a4 = nullptr, const char *a5 = nullptr, const char *a6 = nullptr,
                          const char *a7 = nullptr, const char *a8 = nullptr, const char *a9 = nullptr,
                          const char *a10 = nullptr);

 protected:
  unsigned int ReallocateToNumBytes(int n);
  unsigned int ReallocateToNumChars(int n);
  void DuplicateWzBufferFromData() const;
  void DuplicateDataFromWzBuffer();

 private:
  void FreeWide() const;
  void SetBytes(const char *bytes, unsigned int n);
  void AppendBytes(const char *bytes, unsigned int n);
  void SetWide(const unsigned short *wide, unsigned int n);
  void EnsureWide() const;
  unsigned char TestAt(int i, int (*test)(int), bool emptyResult) const;
  void Trim(CGNString &out, bool left, bool right, bool tabs) const;
  void RunSteps(const void *steps, unsigned count);
  void TakeConverted(char *converted, bool ok);

  mutable unsigned short *m_wzBuffer;
  mutable unsigned int m_numChars;
  mutable unsigned int m_wzCapacity;
  char *m_data;
  unsigned int m_numBytes;
  unsigned int m_byteCapacity;
  unsigned int m_flags;
};

#endif

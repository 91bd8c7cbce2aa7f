// The library's inner error: a catalog message number and the text that
// becomes the appended text of the status entry. Inner code throws it; every
// export catches it (and everything else) and turns it into a status entry.
#ifndef QX_XMLUTIL_COMMON_XML_EXCEPTION_H
#define QX_XMLUTIL_COMMON_XML_EXCEPTION_H

#include <cstdint>

#include <xercesc/sax/Locator.hpp>

namespace qx::xml {

// Message numbers of the library.
enum : int32_t {
  kErrNoMemory = 300,
  kErrWriteDescriptor = 301,
  kErrOpenInput = 295,
  kErrStartup = 8938,
  kErrParse = 8940,
  kErrUnexpectedElement = 8941,
  kErrUnexpectedAttribute = 8942,
  kErrKeyword = 8943,
  kErrUnexpectedText = 8944,
  kErrDocKind = 8952,
  kErrOpenOutput = 8954,
  kErrDateTime = 8957,
  kErrNoSuchDate = 8958,
  kErrDateKind = 8959,
  // Definition writer.
  kErrFieldType = 110,
  kErrFilterAction = 135,
  kErrActiveLinkAction = 190,
  kErrChangeDiary = 339,
  kErrEscalationAction = 422,
  kErrContainerType = 8809,
};

class QXXMLException {
 public:
  explicit QXXMLException(int32_t code, const char *message = nullptr);
  // "line: %d, column %d" of the locator; empty without one.
  QXXMLException(int32_t code, const xercesc::Locator *locator);
  // "%s, line: %d, column %d" with the name (a null name prints as empty);
  // empty without a locator.
  QXXMLException(int32_t code, const char *name, const xercesc::Locator *locator);
  virtual ~QXXMLException() = default;

  int32_t code() const { return code_; }
  const char *message() const { return message_; }

 private:
  int32_t code_;
  char message_[256];
};

// The English text of a DOM exception code 1 to 15; "" for any other.
const char *DomExceptionText(int code);

}  // namespace qx::xml

#endif

// Reading an instance document through a complex-entry mapping into the
// caller's tree of entries to create (ComplexEntryItem) or modify
// (ComplexEntrySetItem).
#ifndef QX_XMLUTIL_ENTRY_COMPLEX_READER_H
#define QX_XMLUTIL_ENTRY_COMPLEX_READER_H

#include <cstdint>
#include <string>

#include "entry/complex_mapping.h"
#include "entry/entry_heap.h"
#include "qx/qxxml.h"

namespace qx::xml {

// Sets `value` from an instance text: a part (1 to 6) fills the currency or
// attachment value the item holds; a whole value converts by the XML Schema
// type name (8959 "<name>" for a name without a conversion). Fields 15 and
// 102 have their own character forms.
void ComplexTextToValue(const std::string &text, const std::string &dataType, int32_t part, uint32_t fieldId,
                        const std::string &attachName, const char *operationTag, QXValueStruct *value);
// The text of a value by the same table; false when the type name has no
// conversion or the value is of another data type.
bool ComplexValueToText(const std::string &dataType, const QXValueStruct &value, std::string *text);

class ComplexEntryReader : public ComplexEntryMapping {
 public:
  // Both texts are zero-terminated documents. After an error `out` is empty.
  void ReadCreateDoc(const char *mapping, const char *instance, ComplexEntryList *out);
  void ReadSetDoc(const char *mapping, const char *instance, ComplexEntryList *out);

 protected:
  void TextToValue(const std::string &text, const std::string &dataType, int32_t part, uint32_t fieldId,
                   const std::string &attachName, QXValueStruct *value) override;

 private:
  template <class Item>
  void ReadDoc(const char *mapping, const char *instance, ComplexEntryList *out);
  void ParseMappingAndInput(const char *mapping, const char *instance, FormEntryRecordList *top,
                            const char *mappingDump, const char *instanceDump);
};

}  // namespace qx::xml

#endif

// Reading an instance document through a complex-entry mapping into the
// caller's tree of entries to create (ComplexEntryItem) or modify
// (ComplexEntrySetItem).
#ifndef QX_XMLUTIL_ENTRY_COMPLEX_READER_H
#define QX_XMLUTIL_ENTRY_COMPLEX_READER_H

#include <xercesc/dom/DOMDocument.hpp>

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
// The text of a value by the same table, chosen by the value's data type: a
// part (1 to 6) of a currency or attachment value, a date in the kind the
// type name gives, fields 15 and 102 in their written forms. 8959 "<>" for
// a data type without a text form.
void ComplexValueToText(uint32_t fieldId, const QXValueStruct &value, int32_t part, const std::string &dataType,
                        std::string *text);

// Document dumps, asked for by QX_LOG_XML_PARSE, QXXMLLOG or QXXMLLOGGING:
// files in the current directory created owner-only and never through a
// symbolic link; a file that cannot be opened is skipped. A mapping is
// dumped with the defaults of its password declarations masked.
bool ComplexDumpRequested();
void WriteDumpFile(const char *name, const xercesc::DOMNode *root);
void WriteMappingDump(const char *name, const xercesc::DOMDocument *mapping);
constexpr const char *kDumpMask = "********";

class ComplexEntryReader : public ComplexEntryMapping {
 public:
  // Both texts are zero-terminated documents. After an error `out` is empty.
  void ReadCreateDoc(const char *mapping, const char *instance, ComplexEntryList *out);
  void ReadSetDoc(const char *mapping, const char *instance, ComplexEntryList *out);

 private:
  template <class Item>
  void ReadDoc(const char *mapping, const char *instance, ComplexEntryList *out);
  void ParseMappingAndInput(const char *mapping, const char *instance, FormEntryRecordList *top,
                            const char *mappingDump, const char *instanceDump);
};

}  // namespace qx::xml

#endif

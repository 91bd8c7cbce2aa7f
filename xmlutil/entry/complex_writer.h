// Writing retrieved entries of several forms as one instance document shaped
// by a complex-entry mapping: the declarations are walked in document order,
// each writes one element or attribute, and the element of a form mapping is
// repeated once per entry of its form.
#ifndef QX_XMLUTIL_ENTRY_COMPLEX_WRITER_H
#define QX_XMLUTIL_ENTRY_COMPLEX_WRITER_H

#include <xercesc/dom/DOMDocument.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "entry/complex_mapping.h"
#include "qx/qxxml.h"

namespace qx::xml {

class ComplexEntryWriter : public ComplexEntryMapping {
 public:
  // Writes the document into *out (a new malloc'd text), or leaves it null
  // when the walk writes no element. `topLevel` holds one list per form
  // mapping outside every form (null: none). Throws QXXMLException and the
  // parser library's exceptions; *out stays null after an error.
  void WriteGetDoc(const char *mapping, const ComplexEntryGetList *topLevel, const QXFieldValueList *credentials,
                   bool header, char **out);

 private:
  // The child lists of the entry being written and the cursor over them,
  // shared by every declaration inside that entry's element.
  struct EntryScope {
    const QXFieldValueList *values;  // null outside every form
    const ComplexEntryGetList *lists;
    size_t listCount;
    size_t *cursor;
  };
  // A declaration's text, from the entry's values, a textValue or the
  // credentials.
  struct Mapped {
    bool hasText = false;
    bool nil = false;     // the mapped field is NULL (asked for by elements)
    bool secret = false;  // a password text: masked in the dump
    std::string text;
  };

  void WriteParticles(const DOMNode *decl, const EntryScope &scope, std::string ns, DOMElement *parent, int32_t depth);
  void WriteElementWithChildren(const DOMElement *decl, const EntryScope &scope, std::string &ns, DOMElement *parent,
                                int32_t depth);
  DOMElement *WriteElementDecl(const DOMElement *decl, const EntryScope &scope, std::string &ns, DOMElement *parent);
  void WriteAttributeDecl(const DOMElement *decl, const EntryScope &scope, std::string &ns, DOMElement *parent);
  void WriteChoice(const DOMElement *decl, const EntryScope &scope, const std::string &ns, DOMElement *parent,
                   int32_t depth);
  void WriteFormMapping(const DOMElement *decl, const ComplexEntryGetList &list, const std::string &ns,
                        DOMElement *parent, int32_t depth);
  Mapped GetMappedText(const DOMElement *decl, const QXFieldValueList *values, const std::string &dataType,
                       bool askNil) const;
  // The declared name, qualified by the namespace's prefix (true) or plain.
  bool QualifiedName(const std::string &ns, const DOMElement *decl, std::u16string *name);

  const QXFieldValueList *credentials_ = nullptr;
  bool topLevel_ = false;
  xercesc::DOMDocument *output_ = nullptr;
  std::vector<DOMNode *> secrets_;
};

}  // namespace qx::xml

#endif

// libFuzzer target: outside bytes read as complex-entry documents. The first
// byte picks the reading (create or modify) and which document the rest is:
// the instance under a fixed mapping with every kind of particle, or a
// mapping over a fixed instance. A mapping also lists its forms and writes
// the entries read through it back out. Everything read is released again,
// so leaks show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "../tests/qxxmlutil70/complex_get_view.h"

namespace {

const char kMapping[] =
    "<qxDocMapping><formMapping><form formName=\"Order\" primaryKeyId=\"179\" foreignKeyId=\"\"/>"
    "<element name=\"order\">"
    "<attribute name=\"id\" use=\"required\" dataType=\"string\"><fieldMapping qxFieldId=\"179\"/></attribute>"
    "<element name=\"history\" minOccurs=\"0\" dataType=\"string\"><fieldMapping qxFieldId=\"15\"/></element>"
    "<element name=\"pw\" minOccurs=\"0\" dataType=\"string\"><fieldMapping qxFieldId=\"102\"/></element>"
    "<choice minOccurs=\"0\"><fieldMapping qxFieldId=\"5\"/>"
    "<element name=\"when\" dataType=\"dateTime\"><fieldMapping qxFieldId=\"6\"/></element>"
    "<element name=\"day\" dataType=\"date\"><fieldMapping qxFieldId=\"7\"/></element></choice>"
    "<element name=\"money\" minOccurs=\"0\" all=\"true\">"
    "<element name=\"v\" minOccurs=\"0\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyValue\"/></element>"
    "<element name=\"c\" minOccurs=\"0\"><fieldMapping qxFieldId=\"20\" qxFieldPart=\"currencyCode\"/></element>"
    "</element>"
    "<formMapping><form formName=\"Line\" primaryKeyId=\"\" foreignKeyId=\"536870913\"/>"
    "<element name=\"line\" minOccurs=\"0\">"
    "<element name=\"n\" minOccurs=\"0\" dataType=\"int\"><fieldMapping qxFieldId=\"8\"/></element>"
    "<element name=\"t\" minOccurs=\"0\" dataType=\"time\"><fieldMapping qxFieldId=\"9\"/></element>"
    "<element name=\"f\" minOccurs=\"0\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentOrigSize\"/>"
    "</element>"
    "<element name=\"d\" minOccurs=\"0\"><fieldMapping qxFieldId=\"30\" qxFieldPart=\"attachmentData\"/></element>"
    "</element></formMapping></element></formMapping></qxDocMapping>";

const char kInstance[] = "<order id=\"1\"><when>2004-03-01T12:00:00Z</when><line><n>1</n></line></order>";

// The number of formMapping elements a mapping text can hold at most, or
// -1 when the text could make elements the bytes do not show (entities,
// another encoding).
int FormMappingBound(const std::string &text) {
  for (unsigned char c : text)
    if (c == 0 || c >= 0x80) return -1;
  if (text.find("<!") != std::string::npos || text.find("encoding") != std::string::npos) return -1;
  int count = 0;
  for (size_t at = text.find("formMapping"); at != std::string::npos; at = text.find("formMapping", at + 1)) ++count;
  return count;
}

// Lists the mapping's forms and writes the entries read through it. The
// caller's top-level array holds one list per top-level form mapping, so it
// is made as long as the text could need.
void WriteBack(const char *mapping, const std::string &text, const ComplexEntryList &read, unsigned char header) {
  int bound = FormMappingBound(text);
  QXStatusList status{0, nullptr};
  QXXMLFormMapping forms{};
  int listed = GetComplexEntryGetFromXML(mapping, &forms, &status);
  FreeQXStatusList(&status, 0);
  if (bound >= 0) {
    std::vector<ComplexEntryGetList> top(static_cast<size_t>(bound) + 1, ComplexEntryGetList{0, nullptr});
    std::unique_ptr<xmltest::ComplexGetView> view;
    if (listed == 0) {
      view = std::make_unique<xmltest::ComplexGetView>(forms, read);
      top[0] = *view->TopLevel();
    }
    static QXFieldValueStruct credentialItems[2] = {};
    credentialItems[0].fieldId = 1;
    credentialItems[0].value.dataType = 4;
    credentialItems[0].value.value.text = const_cast<char *>("user");
    credentialItems[1].fieldId = 2;
    credentialItems[1].value.dataType = 4;
    credentialItems[1].value.value.text = const_cast<char *>("password");
    QXFieldValueList credentials{2, credentialItems};
    char *out = nullptr;
    GetComplexEntryGetToXML(mapping, top.data(), &credentials, header, &out, &status);
    std::free(out);
    FreeQXStatusList(&status, 0);
  }
  // The records of the list are the caller's: free them as a caller would.
  struct Release {
    static void Records(QXXMLFormMapping *m) {
      for (uint32_t i = 0; m->children && i < m->childCount; ++i) Records(&m->children[i]);
      QXHeapFree(m->children);
      QXHeapFree(m->fieldIds);
    }
  };
  Release::Records(&forms);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = [] {
    InitXMLParser(nullptr);
    return true;
  }();
  (void)started;
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  bool set = data[0] & 1, textIsMapping = data[0] & 2;
  const char *mapping = textIsMapping ? text.c_str() : kMapping;
  const char *instance = textIsMapping ? kInstance : text.c_str();
  ComplexEntryList list{0, nullptr};
  QXStatusList status{0, nullptr};
  if (set) {
    GetComplexEntrySetFromXML(mapping, instance, (data[0] & 4) ? "XMLSE" : nullptr, &list, &status);
  } else {
    GetComplexEntryCreateFromXML(mapping, instance, (data[0] & 4) ? "XMLCE" : nullptr, &list, &status);
  }
  if (textIsMapping && !set) WriteBack(mapping, text, list, data[0] & 8);
  FreeComplexEntryList(&list, set ? QX_COMPLEX_SET_ITEMS : QX_COMPLEX_CREATE_ITEMS);
  FreeQXStatusList(&status, 0);
  return 0;
}

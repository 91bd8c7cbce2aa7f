// libFuzzer target: outside bytes read as complex-entry documents. The first
// byte picks the reading (create or modify) and which document the rest is:
// the instance under a fixed mapping with every kind of particle, or a
// mapping over a fixed instance. Everything read is released again, so leaks
// show.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/qxfree.h"
#include "qx/qxxml.h"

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
  FreeComplexEntryList(&list, set ? QX_COMPLEX_SET_ITEMS : QX_COMPLEX_CREATE_ITEMS);
  FreeQXStatusList(&status, 0);
  return 0;
}

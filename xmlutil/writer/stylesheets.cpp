// The four version stylesheets, compiled into the library. The writers
// always produce version 9 of the definition format and the reader always
// reads version 9; these sheets carry documents down to 8 and 7 and up from
// them. A workflow action is an `action` directly inside `ifActions` or
// `elseActions` directly inside an `activeLink`, `filter` or `escalation`.
#include "writer/transforms.h"

namespace qx::xml {
namespace {

#define QX_XSL_HEAD(extra)                                                                          \
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"                                                   \
  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"\n"            \
  "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:qxs=\"urn:mirovex:schemas:qxs\"" \
  extra ">\n"                                                                                       \
  "<xsl:output method=\"xml\" version=\"1.0\" encoding=\"UTF-8\" indent=\"yes\" omit-xml-declaration=\"yes\"/>\n"

#define QX_XSL_IDENTITY                                                                      \
  "<!-- everything else is copied unchanged -->\n"                                           \
  "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/>" \
  "</xsl:copy></xsl:template>\n"                                                             \
  "</xsl:stylesheet>\n"

// The downgrade sheets read only the writer's documents: an object element
// that carries the namespace declarations, alone or inside a <root>
// wrapper, with unprefixed elements of the definition namespace below it.
// The wrapper and the object element are copied with their namespace nodes.
// Below them, `path` names every element on the way from an object element
// to what a rule of the sheet matches: such an element is built again from
// its name and namespace (the same bytes as a copy, without gathering every
// namespace node in scope for each element) and its children go through
// the templates. Any other definition element holds nothing a rule
// changes, and is copied whole. Anything else is copied as by the identity
// above.
#define QX_XSL_DOWN_IDENTITY(path)                                                                         \
  "<!-- the wrapper and the object elements -->\n"                                                         \
  "<xsl:template match=\"/\"><xsl:apply-templates mode=\"top\"/></xsl:template>\n"                         \
  "<xsl:template match=\"root\" mode=\"top\"><xsl:copy><xsl:copy-of select=\"@*\"/>"                      \
  "<xsl:apply-templates mode=\"top\"/></xsl:copy></xsl:template>\n"                                          \
  "<xsl:template match=\"*\" mode=\"top\"><xsl:copy><xsl:copy-of select=\"@*\"/><xsl:apply-templates/>"     \
  "</xsl:copy></xsl:template>\n"                                                                             \
  "<xsl:template match=\"comment()|processing-instruction()\" mode=\"top\"><xsl:copy/></xsl:template>\n"    \
  "<!-- on the way to what the rules change -->\n"                                                          \
  "<xsl:template match=\"" path "\"><xsl:element name=\"{name()}\" namespace=\"urn:mirovex:schemas:qxs\">" \
  "<xsl:copy-of select=\"@*\"/><xsl:apply-templates/></xsl:element></xsl:template>\n"                        \
  "<!-- everything else is copied unchanged -->\n"                                                          \
  "<xsl:template match=\"qxs:*\"><xsl:copy-of select=\".\"/></xsl:template>\n"                               \
  "<xsl:template match=\"*\"><xsl:copy><xsl:copy-of select=\"@*\"/><xsl:apply-templates/></xsl:copy>"       \
  "</xsl:template>\n"                                                                                        \
  "<xsl:template match=\"@*|comment()|processing-instruction()\"><xsl:copy/></xsl:template>\n"               \
  "</xsl:stylesheet>\n"

// The upgrade sheets create elements of the definition namespace.
#define QX_XSL_UPGRADE_NS " xmlns=\"urn:mirovex:schemas:qxs\" exclude-result-prefixes=\"qxs xsi\""

// The upgrade sheets read outside documents, whose elements may carry any
// prefix, and whose objects are the document element or stand in a `root`
// or an `application` in it, in the definition namespace or in none.
// `path` names every element on the way from an object element to what a
// rule of the sheet matches: it is copied and its children go through the
// templates, as are the two frames. `inside` matches the children of the
// elements on a path: those, and the objects, that are on no path and that
// no rule matches hold nothing a rule changes, and are copied whole.
// Everything else goes through the identity.
#define QX_XSL_UP_IDENTITY(path, inside)                                                                \
  "<!-- on the way to what the rules change -->\n"                                                     \
  "<xsl:template match=\"qxs:root|qxs:application|" path "\"><xsl:copy>"                                \
  "<xsl:apply-templates select=\"@*|node()\"/></xsl:copy></xsl:template>\n"                             \
  "<!-- parts that no rule changes -->\n"                                                               \
  "<xsl:template match=\"/qxs:*|root/qxs:*|application/qxs:*|qxs:root/qxs:*|qxs:application/qxs:*" inside \
  "\" priority=\"-0.2\"><xsl:copy-of select=\".\"/></xsl:template>\n" QX_XSL_IDENTITY

// For the lists of elements on a path: a further name, and the children of
// an element on a path.
#define QX_XSL_OR_NAME(n) "|qxs:" #n
#define QX_XSL_OR_CHILDREN(n) "|qxs:" #n "/qxs:*"

// The elements on the way to a workflow action, a filter's notification,
// a query menu and a table field's limits, but the filter itself.
#define QX_XSL_UP_PATH(X) X(activeLink) X(escalation) X(ifActions) X(elseActions) X(action) X(menu) \
  X(form) X(fields) X(field) X(definition)

// A workflow action, as the start of a pattern.
#define QX_XSL_WA                                                                              \
  "//qxs:action[(parent::qxs:ifActions or parent::qxs:elseActions) and "                  \
  "(../parent::qxs:activeLink or ../parent::qxs:filter or ../parent::qxs:escalation)]"
#define QX_XSL_FILTER_NOTIFY "//qxs:filter/qxs:ifActions/qxs:action/qxs:notify"
#define QX_XSL_QUERY_MENU "//qxs:menu[@xsi:type='queryMenu']"
#define QX_XSL_TABLE_LIMITS "//qxs:form/qxs:fields/qxs:field/qxs:definition[@xsi:type='table']/qxs:limits"

// The rules that carry version 7 up to 8.
#define QX_XSL_UP_TO_8                                                                                           \
  "<!-- (1) set-fields lists of workflow actions gain their setFields frame -->\n"                              \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:setFieldList\"><setFields><setFieldList>"                            \
  "<xsl:apply-templates select=\"@*|*\"/></setFieldList><sampleServer/><sampleForm/></setFields></xsl:template>\n"   \
  "<!-- (2) push-fields lists likewise -->\n"                                                                   \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:pushFieldList\"><pushFields><pushFieldList>"                         \
  "<xsl:apply-templates select=\"@*|*\"/></pushFieldList><sampleServer/><sampleForm/></pushFields></xsl:template>\n" \
  "<!-- (3) call-guide actions gain sampleServer and sampleGuide -->\n"                                         \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:callGuide\"><xsl:copy><xsl:apply-templates select=\"@*|*\"/>"          \
  "<sampleServer/><sampleGuide/></xsl:copy></xsl:template>\n"                                                   \
  "<!-- (4) query menus gain sampleServer and sampleForm -->\n"                                                 \
  "<xsl:template match=\"" QX_XSL_QUERY_MENU "\"><xsl:copy><xsl:apply-templates select=\"@*|*\"/>"               \
  "<sampleServer/><sampleForm/></xsl:copy></xsl:template>\n"                                                    \
  "<!-- (5) table field limits gain sampleServer and sampleForm -->\n"                                          \
  "<xsl:template match=\"" QX_XSL_TABLE_LIMITS "\"><xsl:copy><xsl:apply-templates select=\"@*|*\"/>"             \
  "<sampleServer/><sampleForm/></xsl:copy></xsl:template>\n"

// The rule that carries version 8 up to 9.
#define QX_XSL_UP_TO_9                                                                         \
  "<!-- filter if-action notifications gain bcc and cc -->\n"                                 \
  "<xsl:template match=\"" QX_XSL_FILTER_NOTIFY "\"><xsl:copy><xsl:apply-templates select=\"@*|*\"/>" \
  "<bcc/><cc/></xsl:copy></xsl:template>\n"

const char kUpgradeTo9[] = QX_XSL_HEAD(QX_XSL_UPGRADE_NS) QX_XSL_UP_TO_9
    QX_XSL_UP_IDENTITY("qxs:filter|qxs:ifActions|qxs:action", "|qxs:filter/qxs:*|qxs:ifActions/qxs:*|qxs:action/qxs:*");

// Version 7 goes up to 9 in one pass, with the rules of both steps: no rule
// of one step matches an element that the other step makes or matches, so
// one pass gives what the two passes in turn give.
const char kUpgradeFrom7[] = QX_XSL_HEAD(QX_XSL_UPGRADE_NS) QX_XSL_UP_TO_8 QX_XSL_UP_TO_9
    QX_XSL_UP_IDENTITY("qxs:filter" QX_XSL_UP_PATH(QX_XSL_OR_NAME), "|qxs:filter/qxs:*" QX_XSL_UP_PATH(QX_XSL_OR_CHILDREN));

// The rules that carry version 9 down to 8.
#define QX_XSL_DOWN_TO_8                                  \
  "<!-- filter if-action notifications lose bcc and cc -->\n" \
  "<xsl:template match=\"" QX_XSL_FILTER_NOTIFY "/qxs:bcc|" QX_XSL_FILTER_NOTIFY "/qxs:cc\"/>\n"

// The elements on the way to what those rules match.
#define QX_XSL_PATH_8 "qxs:filter|qxs:ifActions|qxs:action|qxs:notify"

const char kDowngradeTo8[] = QX_XSL_HEAD("") QX_XSL_DOWN_TO_8 QX_XSL_DOWN_IDENTITY(QX_XSL_PATH_8);

// The rules that carry version 8 down to 7.
#define QX_XSL_DOWN_TO_7 \
  "<!-- (1) setFields gives way to its setFieldList -->\n" \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:setFields\"><xsl:apply-templates select=\"qxs:setFieldList\"/></xsl:template>\n" \
  "<!-- (2) pushFields gives way to its pushFieldList -->\n" \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:pushFields\"><xsl:apply-templates select=\"qxs:pushFieldList\"/></xsl:template>\n" \
  "<!-- (3) call guides lose sampleServer and sampleGuide -->\n" \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:callGuide/qxs:sampleServer|" QX_XSL_WA "/qxs:callGuide/qxs:sampleGuide\"/>\n" \
  "<!-- (4) query menus lose sampleServer and sampleForm -->\n" \
  "<xsl:template match=\"" QX_XSL_QUERY_MENU "/qxs:sampleServer|" QX_XSL_QUERY_MENU "/qxs:sampleForm\"/>\n" \
  "<!-- (5) table field limits lose sampleServer and sampleForm -->\n" \
  "<xsl:template match=\"" QX_XSL_TABLE_LIMITS "/qxs:sampleServer|" QX_XSL_TABLE_LIMITS "/qxs:sampleForm\"/>\n" \
  "<!-- (6) forms lose their archive -->\n" \
  "<xsl:template match=\"//qxs:form/qxs:archive\"/>\n" \
  "<!-- (7) change-field actions lose their options -->\n" \
  "<xsl:template match=\"" QX_XSL_WA "/qxs:changeField/qxs:option\"/>\n"

// The elements on the way to what those rules match, beyond QX_XSL_PATH_8.
#define QX_XSL_PATH_7                                                                           \
  "qxs:activeLink|qxs:escalation|qxs:elseActions|qxs:callGuide|qxs:changeField|qxs:menu|qxs:form|" \
  "qxs:fields|qxs:field|qxs:definition|qxs:limits"

// Version 9 goes down to 7 in one pass, with the rules of both steps: no
// rule of one step matches an element that the other step touches, so one
// pass gives the bytes of the two passes in turn, at half the cost.
const char kDowngradeTo7[] = QX_XSL_HEAD("") QX_XSL_DOWN_TO_8 QX_XSL_DOWN_TO_7 QX_XSL_DOWN_IDENTITY(QX_XSL_PATH_8 "|" QX_XSL_PATH_7);

}  // namespace

const char *BuiltinStylesheet(Stylesheet sheet) {
  switch (sheet) {
    case Stylesheet::kUpgradeFrom7:
      return kUpgradeFrom7;
    case Stylesheet::kUpgradeTo9:
      return kUpgradeTo9;
    case Stylesheet::kDowngradeTo8:
      return kDowngradeTo8;
    case Stylesheet::kDowngradeTo7:
      return kDowngradeTo7;
  }
  return "";
}

}  // namespace qx::xml

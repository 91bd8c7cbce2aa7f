/* Compiled as C99 with -pedantic-errors: the library's public header must
 * stay plain C. */
#include "qx/qxxml.h"

typedef char qx_xml_header_compiles_as_c99[sizeof(QXXMLOutputDoc) > 0 ? 1 : -1];

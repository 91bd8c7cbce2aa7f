// The exports whose bodies arrive with the object readers and writers and
// the entry documents (qx/qxxml_pending.def): each reports ERROR 8940 through
// its last parameter, the status list, and returns 2.
#include "common/export_guard.h"
#include "common/xml_exception.h"
#include "qx/qxxml.h"

namespace {

// The status list arrives as an opaque QXXMLArg and is reinterpreted as a QXStatusList pointer,
// both for the guard and for the error recorded inside it.
int NotBuiltYet(QXXMLArg status) {
  return qx::xml::GuardExport(reinterpret_cast<QXStatusList *>(status), [&] {
    // The error goes into the status list before the return, so callers see both the status entry
    // and the error return value.
    qx::xml::AppendError(reinterpret_cast<QXStatusList *>(status), qx::xml::kErrParse);
    return QX_RETURN_ERROR;
  });
}

}  // namespace

// Each arity names only its last parameter, a<count>, because that is the one forwarded as the
// status list; the earlier parameters stay unnamed.
#define QX_NAMED_ARGS_3 QXXMLArg, QXXMLArg, QXXMLArg a3
#define QX_NAMED_ARGS_4 QX_XML_ARGS_3, QXXMLArg a4
#define QX_NAMED_ARGS_5 QX_XML_ARGS_4, QXXMLArg a5
#define QX_NAMED_ARGS_6 QX_XML_ARGS_5, QXXMLArg a6
#define QX_NAMED_ARGS_7 QX_XML_ARGS_6, QXXMLArg a7
#define QX_NAMED_ARGS_8 QX_XML_ARGS_7, QXXMLArg a8
#define QX_NAMED_ARGS_9 QX_XML_ARGS_8, QXXMLArg a9
#define QX_NAMED_ARGS_10 QX_XML_ARGS_9, QXXMLArg a10
#define QX_NAMED_ARGS_11 QX_XML_ARGS_10, QXXMLArg a11
#define QX_NAMED_ARGS_12 QX_XML_ARGS_11, QXXMLArg a12
#define QX_NAMED_ARGS_13 QX_XML_ARGS_12, QXXMLArg a13
#define QX_NAMED_ARGS_14 QX_XML_ARGS_13, QXXMLArg a14
#define QX_NAMED_ARGS_15 QX_XML_ARGS_14, QXXMLArg a15
#define QX_NAMED_ARGS_16 QX_XML_ARGS_15, QXXMLArg a16
#define QX_NAMED_ARGS_17 QX_XML_ARGS_16, QXXMLArg a17
#define QX_NAMED_ARGS_18 QX_XML_ARGS_17, QXXMLArg a18
#define QX_NAMED_ARGS_19 QX_XML_ARGS_18, QXXMLArg a19
#define QX_NAMED_ARGS_20 QX_XML_ARGS_19, QXXMLArg a20
#define QX_NAMED_ARGS_21 QX_XML_ARGS_20, QXXMLArg a21
#define QX_NAMED_ARGS_22 QX_XML_ARGS_21, QXXMLArg a22
#define QX_NAMED_ARGS_23 QX_XML_ARGS_22, QXXMLArg a23
#define QX_NAMED_ARGS_24 QX_XML_ARGS_23, QXXMLArg a24
#define QX_NAMED_ARGS_25 QX_XML_ARGS_24, QXXMLArg a25
#define QX_NAMED_ARGS_26 QX_XML_ARGS_25, QXXMLArg a26
#define QX_NAMED_ARGS_27 QX_XML_ARGS_26, QXXMLArg a27
#define QX_NAMED_ARGS_28 QX_XML_ARGS_27, QXXMLArg a28

// Each row of the .def file becomes a C-linkage export; for example QX_XML_PENDING(F, 3, n)
// expands to int F(QXXMLArg, QXXMLArg, QXXMLArg a3) { return NotBuiltYet(a3); }.
#define QX_XML_PENDING(name, count, ordinal) \
  extern "C" int name(QX_NAMED_ARGS_##count) { return NotBuiltYet(a##count); }
#include "qx/qxxml_pending.def"
#undef QX_XML_PENDING

// libFuzzer target: outside bytes through every parse path of the XML
// library (the definition parse with its version peek and upgrade, the
// object list, the DOM import, the options and mapping documents, and the
// upgrade through the XSLT processor).
// The first byte picks the path; the rest is the document.
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/value_text.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "records/record_owner.h"
#include "entry/parser_instance.h"
#include "writer/transforms.h"

namespace {

template <class T>
using Owned = qx::rec::Owner<T>;

// Builds one parser handle on the first call and hands the same one to every later input.
// InitXMLParser runs before CreateXMLParserHandle, and the creation status is freed unread, so the
// handle's address is returned whatever the creation reported.
QXXMLParserHandle *Handle() {
  static QXXMLParserHandle *handle = [] {
    // Static, so the address returned outlives the lambda; the outer static runs the lambda only
    // once.
    static QXXMLParserHandle h{nullptr};
    InitXMLParser(nullptr);
    QXStatusList status{0, nullptr};
    CreateXMLParserHandle(&h, &status);
    FreeQXStatusList(&status, 0);
    return &h;
  }();
  return handle;
}

// Every value of a parsed object, taken out and released again.
void LookUp(const QXXMLParsedStream &stream, const QXStructItemStruct &item, const char *application) {
  // The locals are shared sinks for the out-parameters of every reader below, and most are written
  // only by the call. h starts all null, so each of the six entries a case does not fill is still
  // null when the closing loop passes it to QXHeapFree.
  QXStatusList status{0, nullptr};
  QXName a, b, c, d;
  QXTimestamp when;
  int32_t version, number;
  uint32_t v[10];
  char *h[6] = {};
  QXPropList properties{0, nullptr};
  // The item type routes to the reader named in each case. The two types under one case share
  // their owners and choose filter or escalation by a second test. Any other type reaches default,
  // and only the common release below runs.
  switch (item.itemType) {
    case 0x40000008u: {
      QXCharMenuStruct menu{};
      GetMenuFromXML(&stream, item.itemName, application, &v[0], &menu, a, b, &when, &h[0], &h[1], &properties,
                     &version, &status);
      FreeQXCharMenuStruct(&menu, 0);
      break;
    }
    case 0x4000000cu: {
      QXPermissionList permissions{0, nullptr};
      QXInternalIdList admins{0, nullptr};
      QXContainerOwnerObjList owners{0, nullptr};
      QXReferenceList references{0, nullptr};
      GetContainerFromXML(&stream, item.itemName, application, &permissions, &admins, &owners, &h[2], &h[3], &v[0],
                          &references, a, b, &when, &h[0], &h[1], &properties, &version, &status);
      FreeQXPermissionList(&permissions, 0);
      FreeQXInternalIdList(&admins, 0);
      FreeQXContainerOwnerObjList(&owners, 0);
      FreeQXReferenceList(&references, 0);
      break;
    }
    case 0x4000000au:
      GetDSOMappingFromXML(&stream, item.itemName, application, a, b, c, d, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                           &v[6], &v[7], &v[8], &number, &h[2], &h[3], &h[4], a, b, &when, &h[0], &h[1], &properties,
                           &version, &status);
      break;
    case 0x4000000du:
      GetDSOPoolFromXML(&stream, item.itemName, application, &v[0], &v[1], &number, &h[2], a, b, &when, &h[0], &h[1],
                        &properties, &version, &status);
      break;
    case 0x40000001u: {
      Owned<QXCompoundSchema> schema;
      Owned<QXPermissionList> permissions;
      Owned<QXInternalIdList> admins;
      Owned<QXEntryListFieldList> results;
      Owned<QXSortList> sort;
      Owned<QXIndexList> indexes;
      Owned<QXArchiveInfoStruct> archive;
      Owned<QXAuditInfoStruct> audit;
      Owned<QXFieldInfoList> fields;
      Owned<QXVuiInfoList> views;
      int32_t n[3];
      GetSchemaFromXML(&stream, item.itemName, application, schema.get(), permissions.get(), admins.get(),
                       results.get(), sort.get(), indexes.get(), archive.get(), audit.get(), c, &n[0], &n[1], &n[2],
                       fields.get(), views.get(), a, b, &when, &h[0], &h[1], &properties, &version, &status);
      break;
    }
    case 0x40000005u:
    case 0x40000009u: {
      Owned<QXWorkflowConnectStruct> connect;
      Owned<QXQualifierStruct> query;
      Owned<QXFilterActionList> ifActions, elseActions;
      QXEscalationTmStruct time;
      if (item.itemType == 0x40000005u)
        GetFilterFromXML(&stream, item.itemName, application, &number, connect.get(), &v[0], &v[1], query.get(),
                         ifActions.get(), elseActions.get(), a, b, &when, &h[0], &h[1], &properties, &version, &status);
      else
        GetEscalationFromXML(&stream, item.itemName, application, &time, connect.get(), &v[1], query.get(),
                             ifActions.get(), elseActions.get(), a, b, &when, &h[0], &h[1], &properties, &version,
                             &status);
      break;
    }
    case 0x40000006u: {
      Owned<QXWorkflowConnectStruct> connect;
      Owned<QXInternalIdList> groups;
      Owned<QXQualifierStruct> query;
      Owned<QXActiveLinkActionList> ifActions, elseActions;
      Owned<QXSupportFileInfoList> files;
      QXInternalId ids[2];
      GetActiveLinkFromXML(&stream, item.itemName, application, &number, connect.get(), groups.get(), &v[0], &ids[0],
                           &ids[1], &v[1], query.get(), ifActions.get(), elseActions.get(), files.get(), a, b, &when,
                           &h[0], &h[1], &properties, &version, &status);
      break;
    }
    case 0x4000000eu: {
      Owned<QXVuiInfoList> views;
      Owned<QXFieldInfoList> fields;
      GetVUIFromXML(&stream, item.itemName, application, views.get(), fields.get(), &when, &version, &status);
      break;
    }
    case 0x4000000fu: {
      Owned<QXFieldInfoStruct> f;
      // The field reader writes straight into the members of one owned field struct rather than
      // into separate locals.
      GetFieldFromXML(&stream, item.itemName, application, &f.get()->fieldId, &f.get()->fieldMapping,
                      &f.get()->dataType, &v[0], &v[1], &v[2], &f.get()->defaultValue, &f.get()->permissionList,
                      &f.get()->limits, &f.get()->displayInstanceList, a, b, &when, &h[0], &h[1], &version, &status);
      break;
    }
    case 0x4000001eu:
      GetSchemaDataFromXML(&stream, item.itemName, application, &h[0], &h[1], &version, &status);
      break;
    case 0x4000001fu: {
      Owned<QXObjectInfoList> objects;
      const unsigned char *bytes = nullptr;
      GetLockBlockFromXML(&stream, item.itemName, objects.get(), &bytes, &version, &number, &status);
      break;
    }
    default:
      break;
  }
  // Runs after every case, default included, so the texts, property list and status of whichever
  // reader ran are released once.
  for (char *text : h) QXHeapFree(text);
  FreeQXPropList(&properties, 0);
  FreeQXStatusList(&status, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An empty input has no selector byte, so nothing is run.
  if (size < 1) return 0;
  QXXMLParserHandle *handle = Handle();
  // The document is every byte after the selector. A std::string keeps it null-terminated, and
  // &text[0] gives the input record a writable pointer into it.
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, &text[0]};
  QXStatusList status{0, nullptr};
  // Selector values 0, 1, 2, 4 and 5 have their own cases, and 3 falls to default. For example,
  // 0x83 is 131 and 131 % 6 = 5, the mapping read; 0x81 is 129 and 129 % 6 = 3, the XSLT upgrade
  // with its high bit set.
  switch (data[0] % 6) {
    case 0: {
      QXXMLParsedStream stream{nullptr};
      QXStructItemList items{0, nullptr};
      QXNameList names{0, nullptr};
      // Items are looked up only when the parse returns below 2, and names.items[i] is passed as
      // the application of the i-th item. The stream, items and names are freed whatever the
      // result.
      if (ParseXMLDocument(handle, &input, nullptr, &stream, &items, &names, &status) < 2)
        for (uint32_t i = 0; i < items.count; ++i) LookUp(stream, items.items[i], names.items[i]);
      FreeQXXMLParsedStreamInternal(&stream, 0);
      FreeQXStructItemList(&items, 0);
      FreeQXNameList(&names, 0);
      break;
    }
    case 1: {
      QXStructItemList items{0, nullptr};
      GetListXMLObjects(handle, &input, &items, &status);
      FreeQXStructItemList(&items, 0);
      break;
    }
    case 2: {
      auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
      // The imported node goes into this scratch document, and its release at the end of the case
      // frees the node with it.
      xercesc::DOMDocument *target = impl->createDocument(nullptr, u"target", nullptr);
      try {
        xercesc::DOMNode *node = nullptr;
        std::u16string wide = qx::xml::FromLocal(text);
        // Only QXXMLException is caught here, so a document the importer rejects that way still
        // reaches the release below.
        qx::xml::ImportXmlTextAsNode(reinterpret_cast<const XMLCh *>(wide.c_str()), target, &node);
      } catch (const qx::xml::QXXMLException &) {
      }
      target->release();
      break;
    }
    case 4: {
      QXXMLOptionsDoc options;
      GetOptionsDocFromXML(text.c_str(), &options, &status);
      break;
    }
    case 5: {
      QXXMLFormMapping mapping;
      // The mapping is freed only when the read returns below 2.
      if (qx::xml::ReadMappingDocument(text.c_str(), &mapping, &status) < 2) qx::xml::FreeFormMapping(&mapping);
      break;
    }
    default: {
      xalanc::XalanTransformer transformer;
      std::string out;
      // The selector's high bit picks the version argument: set gives 7, clear gives 8. A fresh
      // transformer is built for each input.
      qx::xml::UpgradeInputDoc(&transformer, data[0] & 0x80 ? 7 : 8, input, &out, &status);
      break;
    }
  }
  FreeQXStatusList(&status, 0);
  return 0;
}

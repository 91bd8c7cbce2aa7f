// Start-up and the parsing exports: InitXMLParser, CreateXMLParserHandle,
// ParseXMLDocument, GetListXMLObjects and the four frees.
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/export_guard.h"
#include "common/numeric_locale.h"
#include "common/secure_parser.h"
#include "common/xml_exception.h"
#include "common/xml_text.h"
#include "entry/parser_instance.h"
#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/mbstring.h"
#include "reader/object_readers.h"
#include "reader/parsed_object.h"
#include "writer/transforms.h"

namespace qx::xml {
namespace {

// Set once a start-up attempt has finished, whether it succeeded or failed.
std::atomic<bool> g_started{false};
// Counts the start-up attempts that got past the check made under the lock.
std::atomic<int> g_startCount{0};
// Set when start-up threw; it is never cleared, so every later EnsureParserStarted call reports
// kErrStartup.
std::atomic<bool> g_startFailed{false};
// Lets only one thread run the start-up at a time.
std::mutex g_startupLock;

// Runs the reader over an input document of kind 1, 2 or 3.
void RunParse(XmlParserInstance *instance, const QXXMLInputDoc &input, const std::string *text) {
  // A non-null text is an upgraded document; it is parsed from memory whatever the input's docType
  // says.
  if (text) {
    // The final `false` keeps ownership of the buffer with the string, so the input source never
    // frees it.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(text->data()), text->size(), u"", false);
    instance->reader->parse(source);
    return;
  }
  switch (input.docType) {
    case QX_XML_INPUT_TEXT: {
      // A null text is parsed as an empty document.
      const char *doc = input.doc ? input.doc : "";
      xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(doc), std::strlen(doc), u"", false);
      instance->reader->parse(source);
      return;
    }
    // File and URL inputs are handed to the reader by system id, so the reader opens them itself.
    case QX_XML_INPUT_FILE:
    case QX_XML_INPUT_URL:
      instance->reader->parse(input.doc ? input.doc : "");
      return;
    // Any other docType throws, with the kind as decimal text; for example, docType 7 throws with
    // "7". Sixteen bytes are enough for any 32-bit decimal number.
    default: {
      char kind[16];
      std::snprintf(kind, sizeof kind, "%u", input.docType);
      throw QXXMLException(kErrDocKind, kind);
    }
  }
}

// Only the first status entry is checked; the parse counts as failed when that entry's message
// type is QX_MSG_ERROR or higher.
bool FirstEntryIsError(const QXStatusList *status) {
  return status && status->numItems > 0 && status->statusList[0].messageType >= QX_MSG_ERROR;
}

// A null handle gives a null instance, which callers turn into their own error.
XmlParserInstance *InstanceOf(QXXMLParserHandle *handle) {
  return handle ? static_cast<XmlParserInstance *>(handle->instance) : nullptr;
}

}  // namespace

// A document without `qxDocVersion` in the peek counts as version 9. The number is read 14 bytes
// past the start of the name, which covers the 12-letter name, the equals sign and the quote:
// `qxDocVersion="7"` gives 7. Fewer than 15 bytes left after the name, or a non-numeric value,
// gives 0.
uint32_t PeekDocumentVersion(const char *peek, std::string *declaration) {
  uint32_t version = 9;
  if (const char *at = mbstrstr(peek, "qxDocVersion")) {
    // The number follows the name, the equals sign and the quote.
    version = std::strlen(at) > 14 ? static_cast<uint32_t>(std::strtol(at + 14, nullptr, 10)) : 0;
  }
  *declaration = peek;
  // When `<?xml` appears anywhere in the peek, the declaration is cut just after the first "?>";
  // otherwise the whole peek is kept. For example, `<?xml version="1.0"?><root>` becomes `<?xml
  // version="1.0"?>`.
  if (std::strstr(peek, "<?xml")) {
    size_t end = declaration->find("?>");
    if (end != std::string::npos) declaration->resize(end + 2);
  }
  return version;
}

// Reports how many start-up attempts were made.
int ParserStartCount() { return g_startCount.load(); }

// The parser is started on first use without a status list. Because `g_started` stays set after a
// failed start, start-up is never retried, and every call from then on gives kErrStartup.
int EnsureParserStarted() {
  if (!g_started.load(std::memory_order_acquire)) InitXMLParser(nullptr);
  return g_startFailed.load(std::memory_order_acquire) ? kErrStartup : 0;
}

// Counts the objects, then fills one item and one name per object.
int BuildObjectItemList(const ParsedObject *first, QXStructItemList *items, QXNameList *names, QXStatusList *status) {
  *items = QXStructItemList{0, nullptr};
  *names = QXNameList{0, nullptr};
  // A first pass counts the chain; an empty chain returns 0 and leaves both lists empty.
  uint32_t count = 0;
  for (const ParsedObject *o = first; o; o = o->next) ++count;
  if (count == 0) return 0;
  // Both arrays are zero-filled, so the item of an object of unknown kind stays all zero.
  items->items = static_cast<QXStructItemStruct *>(QXHeapCalloc(count, sizeof(QXStructItemStruct)));
  names->items = static_cast<QXName *>(QXHeapCalloc(count, sizeof(QXName)));
  // If either allocation fails, both arrays are released and both lists are emptied before
  // kErrNoMemory is reported.
  if (!items->items || !names->items) {
    QXHeapFree(items->items);
    QXHeapFree(names->items);
    *items = QXStructItemList{0, nullptr};
    *names = QXNameList{0, nullptr};
    return AppendError(status, kErrNoMemory);
  }
  // The counts are set before the fill, so the free calls below can walk both lists if a later
  // allocation fails.
  items->count = names->count = count;
  uint32_t i = 0;
  for (const ParsedObject *o = first; o; o = o->next, ++i) {
    // The name list holds each object's owner name, cut to QXName size.
    std::snprintf(names->items[i], sizeof(QXName), "%s", o->ownerName);
    // An unknown kind still gets its owner name, which keeps the two lists index-aligned one for
    // one.
    if (!ParsedKindOf(o->kind)) continue;
    items->items[i].itemType = o->kind;
    std::snprintf(items->items[i].itemName, sizeof(QXName), "%s", ParsedObjectName(o));
    // A view document's item names the views it holds.
    if (o->kind != 0x4000000eu || !o->definition) continue;
    const QXVuiInfoList &views = static_cast<const rows::VuiStore *>(o->definition)->views;
    // A view store without views leaves its selected names empty.
    if (views.count == 0 || !views.items) continue;
    QXNameList &selected = items->items[i].selectedElements;
    selected.items = static_cast<QXName *>(QXHeapCalloc(views.count, sizeof(QXName)));
    // This failure releases both whole lists, including the selected names already made for
    // earlier items.
    if (!selected.items) {
      FreeQXStructItemList(items, 0);
      FreeQXNameList(names, 0);
      return AppendError(status, kErrNoMemory);
    }
    selected.count = views.count;
    for (uint32_t v = 0; v < views.count; ++v)
      std::snprintf(selected.items[v], sizeof(QXName), "%s", views.items[v].viewName);
  }
  return 0;
}

}  // namespace qx::xml

using namespace qx::xml;

// Once any start-up attempt has finished, later calls return 0 at once, whatever the first outcome
// was; EnsureParserStarted is what reports a failed start.
extern "C" int InitXMLParser(QXStatusList *status) {
  if (g_started.load(std::memory_order_acquire)) return 0;
  return GuardExport(status, [&] {
    // The flag is checked again under the lock, so a thread that waited here does not start the
    // libraries a second time.
    std::lock_guard<std::mutex> lock(g_startupLock);
    if (g_started.load(std::memory_order_relaxed)) return 0;
    int result = 0;
    g_startCount.fetch_add(1);
    try {
      // Xerces is initialized before the Xalan transformer, which builds on it.
      xercesc::XMLPlatformUtils::Initialize();
      xalanc::XalanTransformer::initialize();
      CaptureNumericLocale("");
    } catch (const xercesc::XMLException &e) {
      g_startFailed.store(true, std::memory_order_release);
      result = AppendError(status, kErrStartup, ToLocal(e.getMessage()).c_str());
    } catch (...) {
      g_startFailed.store(true, std::memory_order_release);
      result = AppendError(status, kErrStartup);
    }
    // The flag is set even on failure, and after the failure flag, so a thread that sees
    // `g_started` through its acquire load also sees `g_startFailed`.
    g_started.store(true, std::memory_order_release);
    return result;
  });
}

extern "C" int CreateXMLParserHandle(QXXMLParserHandle *handle, QXStatusList *status) {
  return GuardExport(status, [&] {
    if (int rc = EnsureParserStarted()) return AppendError(status, rc);
    // A null handle is reported as kErrStartup.
    if (!handle) return AppendError(status, kErrStartup);
    // The instance is cleared first, so a failure leaves no stale pointer in the handle.
    handle->instance = nullptr;
    // Until they are released below, the unique_ptrs delete whatever parts were already built if a
    // later step throws or returns early.
    std::unique_ptr<xercesc::SAX2XMLReader> reader;
    std::unique_ptr<XmlParseHandler> handler;
    std::unique_ptr<xalanc::XalanTransformer> transformer;
    try {
      reader = CreateLockedDownSaxReader();
      handler.reset(new XmlParseHandler);
      // One handler object receives both the document content and the parse errors.
      reader->setContentHandler(handler.get());
      reader->setErrorHandler(handler.get());
      transformer.reset(new xalanc::XalanTransformer);
    } catch (const xercesc::XMLException &e) {
      AppendError(status, kErrStartup, ToLocal(e.getMessage()).c_str());
      return QX_RETURN_ERROR;
    }
    // The instance is allocated with calloc, so FreeQXXMLParserHandleInternal releases it with
    // std::free; from here on it owns the three parts through raw pointers.
    auto *instance = static_cast<XmlParserInstance *>(std::calloc(1, sizeof(XmlParserInstance)));
    // If calloc fails, the unique_ptrs still own the three parts and delete them.
    if (!instance) return AppendError(status, kErrNoMemory);
    *instance = {reader.release(), handler.release(), transformer.release()};
    handle->instance = instance;
    return 0;
  });
}

extern "C" int ParseXMLDocument(QXXMLParserHandle *handle, const QXXMLInputDoc *input,
                                const QXStructItemList *filter, QXXMLParsedStream *stream, QXStructItemList *items,
                                QXNameList *names, QXStatusList *status) {
  // The outputs are reset before any check, so a caller never sees results left from an earlier
  // call.
  if (stream) stream->first = nullptr;
  if (items) *items = QXStructItemList{0, nullptr};
  // Earlier entries are released, not dropped.
  if (status) FreeQXStatusList(status, 0);
  // The instance is taken outside the guard; a null one is reported inside it.
  XmlParserInstance *instance = InstanceOf(handle);
  return GuardExport(status, [&]() -> int {
    if (int rc = EnsureParserStarted()) return AppendError(status, rc);
    // The names list is optional; the other inputs are required.
    if (!instance || !input || !stream || !items) return AppendError(status, kErrParse);

    // Peek at the document's beginning for its version and declaration.
    char peek[1024] = "";
    // Text input is peeked through its first 1023 bytes, and a file is read directly for the same
    // amount. A URL is not peeked, so it keeps version 9 and an empty declaration.
    if (input->docType == QX_XML_INPUT_TEXT) {
      mbstrncpy(peek, input->doc ? input->doc : "", 1023);
    } else if (input->docType == QX_XML_INPUT_FILE) {
      FILE *file = input->doc ? std::fopen(input->doc, "rb") : nullptr;
      // A file that cannot be opened is reported with its path, before any parsing.
      if (!file) return AppendError(status, kErrOpenInput, input->doc ? input->doc : "");
      size_t n = std::fread(peek, 1, 1023, file);
      std::fclose(file);
      // The peek is terminated after the bytes actually read.
      peek[n] = '\0';
    }
    peek[1023] = '\0';
    uint32_t version = 9;
    std::string declaration;
    if (input->docType == QX_XML_INPUT_TEXT || input->docType == QX_XML_INPUT_FILE)
      version = PeekDocumentVersion(peek, &declaration);
    // The handler receives the filter and the declaration before parsing; the declaration is empty
    // for URL input.
    instance->handler->BeginDefinitionParse(filter, declaration.c_str(), status);

    std::string upgraded;
    // A version below 9 is first upgraded through the transformer into text and then parsed.
    // Version 7 is upgraded, for example, while version 9, a higher version or a missing attribute
    // is parsed as given.
    bool isUpgraded = version < 9;
    if (isUpgraded) {
      int rc = UpgradeInputDoc(instance->transformer, version, *input, &upgraded, status);
      // A result of 1 or more from the upgrade ends the call before any parsing.
      if (rc >= 1) return rc;
    }
    try {
      RunParse(instance, *input, isUpgraded ? &upgraded : nullptr);
    } catch (...) {
      instance->handler->DiscardParse();
      throw;
    }
    // Errors that the handler logged during the parse show up here as the first status entry.
    if (FirstEntryIsError(status)) {
      instance->handler->DiscardParse();
      return QX_RETURN_ERROR;
    }
    // The parsed chain now belongs to the stream and is released by FreeQXXMLParsedStreamInternal.
    stream->first = instance->handler->TakeParsedStream();
    QXNameList found{0, nullptr};
    int rc = BuildObjectItemList(static_cast<ParsedObject *>(stream->first), items, &found, status);
    // Results of 2 or more end the call; the stream still holds the chain, so the caller must free
    // it.
    if (rc >= 2) return rc;
    // The owner names go to the caller when asked for; otherwise they are released here.
    if (names)
      *names = found;
    else
      FreeQXNameList(&found, 0);
    return 0;
  });
}

extern "C" int GetListXMLObjects(QXXMLParserHandle *handle, const QXXMLInputDoc *input, QXStructItemList *items,
                                 QXStatusList *status) {
  // This export needs a status list and returns QX_RETURN_BAD_STATUS without one.
  if (!status) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  XmlParserInstance *instance = InstanceOf(handle);
  return GuardExport(status, [&]() -> int {
    if (int rc = EnsureParserStarted()) return AppendError(status, rc);
    if (!instance || !input) return AppendError(status, kErrParse);
    // The list is built locally, so the caller's `items` is written only after a successful parse.
    QXStructItemList local{0, nullptr};
    instance->handler->BeginObjectList(&local, status);
    try {
      // The input is parsed as given, with no peek and no upgrade.
      RunParse(instance, *input, nullptr);
    } catch (...) {
      instance->handler->DiscardParse();
      FreeQXStructItemList(&local, 0);
      throw;
    }
    if (FirstEntryIsError(status)) {
      instance->handler->DiscardParse();
      FreeQXStructItemList(&local, 0);
      return QX_RETURN_ERROR;
    }
    // When the caller passes no `items`, the list is built and then released.
    if (items)
      *items = local;
    else
      FreeQXStructItemList(&local, 0);
    return 0;
  });
}

// Nothing is done without an instance. The reader, the handler and the transformer are deleted in
// that order, and any exception thrown meanwhile is swallowed.
extern "C" void FreeQXXMLParserHandleInternal(QXXMLParserHandle *handle, unsigned char freeStruct) {
  XmlParserInstance *instance = InstanceOf(handle);
  if (!instance) return;
  try {
    delete instance->reader;
    delete instance->handler;
    delete instance->transformer;
  } catch (...) {
  }
  // The instance came from calloc and is released with free.
  std::free(instance);
  handle->instance = nullptr;
  // A nonzero `freeStruct` also frees the handle itself with std::free, so the handle must have
  // been allocated with the malloc family.
  if (freeStruct) std::free(handle);
}

extern "C" void FreeQXXMLInputDocInternal(QXXMLInputDoc *doc, unsigned char freeStruct) {
  if (!doc) return;
  // Only the text kind owns its `doc` string; for file and URL inputs the path is left to the
  // caller.
  if (doc->docType == QX_XML_INPUT_TEXT) {
    std::free(doc->doc);
    doc->doc = nullptr;
  }
  if (freeStruct) std::free(doc);
}

// An output document of kind 1 holds its string where an input document
// holds its text: one body serves both.
extern "C" void FreeQXXMLOutputDocInternal(QXXMLOutputDoc *doc, unsigned char freeStruct) {
  // Compilation fails if the two layouts ever differ at this member.
  static_assert(offsetof(QXXMLOutputDoc, u.text) == offsetof(QXXMLInputDoc, doc), "one layout for both");
  FreeQXXMLInputDocInternal(reinterpret_cast<QXXMLInputDoc *>(doc), freeStruct);
}

extern "C" void FreeQXXMLParsedStreamInternal(QXXMLParsedStream *stream, unsigned char freeStruct) {
  if (!stream) return;
  // The parsed objects are released and the pointer cleared, so freeing the same stream twice does
  // nothing more.
  FreeParsedObjectList(static_cast<ParsedObject *>(stream->first));
  stream->first = nullptr;
  if (freeStruct) std::free(stream);
}

namespace qx::xml {
namespace {

// A document read in one of the light modes through a parser handle of its
// own; `begin` switches the handle's parse handler into the mode.
template <class Begin>
int ReadWithOwnHandle(const char *document, QXStatusList *status, Begin &&begin) {
  // A start-up failure or a null document ends the call before any handle is made.
  if (int rc = EnsureParserStarted()) return AppendError(status, rc);
  if (!document) return AppendError(status, kErrParse);
  QXXMLParserHandle handle{nullptr};
  int rc = CreateXMLParserHandle(&handle, status);
  // Results of 0 or 1 from CreateXMLParserHandle go on to the parse.
  if (rc > 1) return rc;
  XmlParserInstance *instance = InstanceOf(&handle);
  // The mode is switched on before the parse starts.
  begin(*instance->handler);
  // The input borrows the caller's text and never frees it.
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, const_cast<char *>(document)};
  try {
    RunParse(instance, input, nullptr);
  } catch (...) {
    instance->handler->DiscardParse();
    FreeQXXMLParserHandleInternal(&handle, 0);
    throw;
  }
  // The mode's results went to the record that `begin` gave the handler, so the handler's own
  // state is dropped even after a successful parse.
  instance->handler->DiscardParse();
  // The handle lives on the stack, so only its instance is freed.
  FreeQXXMLParserHandleInternal(&handle, 0);
  return FirstEntryIsError(status) ? QX_RETURN_ERROR : 0;
}

}  // namespace

// A null status list gives QX_RETURN_BAD_STATUS before anything else is touched.
int ReadMappingDocument(const char *document, QXXMLFormMapping *result, QXStatusList *status) {
  if (!status) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  // The record is zeroed first, so that FreeFormMapping runs on a known state after a failure.
  if (result) std::memset(result, 0, sizeof *result);
  int rc = GuardExport(status, [&]() -> int {
    if (!result) return AppendError(status, kErrParse);
    // The handle's handler is switched into mapping mode with the caller's record.
    return ReadWithOwnHandle(document, status, [&](XmlParseHandler &h) { h.BeginMappingRead(result, status); });
  });
  // A failed read leaves the caller an empty record.
  if (rc >= QX_RETURN_ERROR && result) FreeFormMapping(result);
  // The status entries explain any failure; a failed read leaves the record freed.
  return rc;
}

}  // namespace qx::xml

// An options document through a parser handle of its own.
extern "C" int GetOptionsDocFromXML(const char *document, QXXMLOptionsDoc *result, QXStatusList *status) {
  // Unlike the mapping read, the options record is neither zeroed first nor freed after a failure.
  if (!status) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  return GuardExport(status, [&]() -> int {
    if (!result) return AppendError(status, kErrParse);
    // The handle's handler is switched into options mode with the caller's record.
    return ReadWithOwnHandle(document, status, [&](XmlParseHandler &h) { h.BeginOptionsRead(result, status); });
  });
}

// Natives of Proxy that create, read and change an entry through XML
// documents: the String arguments go to the API as texts, and the document
// the server answers comes back as a String whose XML declaration names
// UTF-8, the encoding in which the bridge hands texts to Java.
#include <stdlib.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "native_call.h"
#include "qx/api/xml_entry.h"
#include "qx/charset_codes.h"
#include "qx/qxfree.h"
#include "qx/utl/xmlencoding.h"

using namespace qxjni;

namespace {

// The String arguments of one call as heap texts (a null String gives a
// null text), freed with the holder.
template <size_t N>
struct HeapTexts {
  char *text[N] = {};
  explicit HeapTexts(const jstring (&strings)[N]) {
    for (size_t i = 0; i < N; ++i) jStringToChars(strings[i], &text[i]);
  }
  ~HeapTexts() {
    for (char *t : text) QXHeapFree(t);
  }
  HeapTexts(const HeapTexts &) = delete;
  HeapTexts &operator=(const HeapTexts &) = delete;
};

// The server's document as a String, its declaration rewritten to name
// UTF-8 (a document without one goes as it is).
jstring DocumentString(const char *document) {
  char *rewritten = nullptr;
  mbxmlsetencoding(document, CS_UTF8, &rewritten);
  jstring result = CharToJString(rewritten != nullptr ? rewritten : document);
  free(rewritten);
  return result;
}

// One XML entry call: `ask` makes the API call with the texts; the document
// that comes back is the result when the call did not fail.
template <size_t N, typename Ask>
jstring XMLEntry(jobject proxy, jobject user, const jstring (&strings)[N], Ask ask) {
  HeapTexts<N> texts(strings);
  Call call(proxy, user);
  char *document = nullptr;
  int rc = ask(&call.control, texts.text, &document, &call.status);
  jstring result = rc < 2 && document != nullptr ? DocumentString(document) : nullptr;
  free(document);
  Finish(user, call, rc);
  return result;
}

// Create and get: four texts in, one document out.
using FourTextCall = int32_t (*)(QXControlStruct *, const char *, const char *, const char *, const char *, char **,
                                 QXStatusList *);
template <FourTextCall api>
jstring FourTexts(jobject proxy, jobject user, jstring a, jstring b, jstring c, jstring d) {
  return XMLEntry(proxy, user, {a, b, c, d}, [](QXControlStruct *control, char *const *t, char **out,
                                                QXStatusList *status) {
    return api(control, t[0], t[1], t[2], t[3], out, status);
  });
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXXMLCreateEntry(JNIEnv *, jobject proxy, jobject user,
                                                                            jstring inputMapping, jstring inputDocument,
                                                                            jstring outputMapping,
                                                                            jstring optionDocument) {
  return FourTexts<QXXMLCreateEntry>(proxy, user, inputMapping, inputDocument, outputMapping, optionDocument);
}

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXXMLGetEntry(JNIEnv *, jobject proxy, jobject user,
                                                                         jstring queryMapping, jstring queryDocument,
                                                                         jstring outputMapping,
                                                                         jstring optionDocument) {
  return FourTexts<QXXMLGetEntry>(proxy, user, queryMapping, queryDocument, outputMapping, optionDocument);
}

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXXMLSetEntry(
    JNIEnv *, jobject proxy, jobject user, jstring queryMapping, jstring queryDocument, jstring inputMapping,
    jstring inputDocument, jstring outputMapping, jstring optionDocument) {
  return XMLEntry(proxy, user, {queryMapping, queryDocument, inputMapping, inputDocument, outputMapping, optionDocument},
                  [](QXControlStruct *control, char *const *t, char **out, QXStatusList *status) {
                    return QXXMLSetEntry(control, t[0], t[1], t[2], t[3], t[4], t[5], out, status);
                  });
}

}  // extern "C"

// Qualification text from Java: the natives that parse a text into a
// QualifierInfo and write one back as text, and the lookups through which a
// QXQualifierHelper answers the parser's questions about fields and
// enumeration aliases. No server is asked; the parser and formatter read
// their context from the thread's qualifier slot, which a native fills for
// the length of one parse or format.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "com_mirovex_qxsys_api_QXQualifierHelper.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qualifier_text.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "struct_units.h"
#include "units.h"

using namespace qxjni;

namespace {

// The message of set 2 that names the offset of a parse error.
constexpr uint32_t kPositionSet = 2;
constexpr int32_t kPositionMessage = 5019;
// The excerpt of a text that failed to parse: texts shorter than this go
// whole; longer ones give kExcerptBytes bytes, starting kExcerptLead bytes
// before the error once the error lies further in than that.
constexpr size_t kWholeTextBelow = 128;
constexpr size_t kExcerptBytes = 127;
constexpr int32_t kExcerptLead = 32;

// A context with the locale part of the control record in the thread's slot
// for the life of the object.
class SlotContext {
 public:
  explicit SlotContext(const QXControlStruct &control)
      : context_(static_cast<QualifierParseContext *>(calloc(1, sizeof(QualifierParseContext)))) {
    if (context_ == nullptr) return;
    memcpy(context_->locale, control.locale, sizeof context_->locale);
    memcpy(context_->charset, control.charset, sizeof context_->charset);
    memcpy(context_->timeZone, control.timeZone, sizeof context_->timeZone);
    memcpy(context_->customDateFormat, control.customDateFormat, sizeof context_->customDateFormat);
    memcpy(context_->customTimeFormat, control.customTimeFormat, sizeof context_->customTimeFormat);
    memcpy(context_->separators, control.separators, sizeof context_->separators);
    SetQualifierContext(context_);
  }
  ~SlotContext() {
    if (context_ == nullptr) return;
    SetQualifierContext(nullptr);
    free(context_);
  }
  SlotContext(const SlotContext &) = delete;
  SlotContext &operator=(const SlotContext &) = delete;
  QualifierParseContext *get() { return context_; }

 private:
  QualifierParseContext *context_;
};

// The two field lists of a call, freed with the holder.
struct FieldLists {
  QualifierFieldList local{0, nullptr};
  QualifierFieldList remote{0, nullptr};
  FieldLists(jobjectArray localFields, jobjectArray remoteFields) {
    GetQualifierFields(localFields, local);
    GetQualifierFields(remoteFields, remote);
  }
  ~FieldLists() {
    FreeQualifierFields(local);
    FreeQualifierFields(remote);
  }
  FieldLists(const FieldLists &) = delete;
  FieldLists &operator=(const FieldLists &) = delete;
};

// The appended text of a parse error: "<position> <offset> (<excerpt>)".
std::string ParseErrorText(const char *text, int32_t offset) {
  const char *word = GetCatalogMessage(kPositionSet, kPositionMessage);
  std::string position = word != nullptr && *word ? word : "position";
  const size_t length = strlen(text);
  size_t start = 0;
  if (length >= kWholeTextBelow && offset > kExcerptLead) {
    start = static_cast<size_t>(offset - kExcerptLead);
    if (start > length) start = length;
    offset = kExcerptLead;
  }
  std::string excerpt(text + start, length - start);
  if (length >= kWholeTextBelow) excerpt.resize(CutOnCharacter(&excerpt[0], excerpt.size(), kExcerptBytes));
  char number[16];
  snprintf(number, sizeof number, "%d", offset);
  return position + " " + number + " (" + excerpt.c_str() + ")";
}

// The QualifierInfo of a parsed tree; an empty qualifier is an empty
// QualifierInfo, not null.
jobject NewQualifierInfo(const QXQualifierStruct &qualifier) {
  if (qualifier.operation == 0) return Construct(cache::QualifierInfo, row::QualifierInfo::init);
  return JQualifierInfo::NewObject(&qualifier);
}

// Parses `text` with the context in the slot and answers the QualifierInfo
// (*rc 0), or appends the parser's error to the call's status and answers
// null (*rc 2).
jobject ParseToQualifierInfo(Call &call, jstring text, const QualifierFieldList *local,
                             const QualifierFieldList *remote, int32_t flag, int *rc) {
  char *copy = nullptr;
  jStringToChars(text, &copy);
  QXQualifierStruct qualifier;
  memset(&qualifier, 0, sizeof qualifier);
  int32_t offset = 0;
  int32_t error = ParseQualifierText(&call.control, copy, &qualifier, &offset, local, remote, flag);
  jobject result = nullptr;
  *rc = error == 0 ? 0 : 2;
  if (error == 0)
    result = NewQualifierInfo(qualifier);
  else
    AppendStatus(&call.status, QX_MSG_ERROR, error, ParseErrorText(copy ? copy : "", offset).c_str());
  FreeQXQualifierStruct(&qualifier, 0);
  QXHeapFree(copy);
  return result;
}

// ---- the lookups of a QXQualifierHelper -------------------------------------------

QualifierParseContext *HelperContext() {
  QualifierParseContext *context = CurrentQualifierContext();
  return context != nullptr && context->helper != nullptr ? context : nullptr;
}

// A String answer of the helper as a new text, or null.
char *AnswerText(jobject answer) {
  char *text = nullptr;
  if (IsJavaString(answer)) text = JStringToBytes(static_cast<jstring>(answer), nullptr);
  DeleteLocal(answer);
  return text;
}

QualifierFieldRecord *LookupQualifierField(const char *name, int which) {
  QualifierParseContext *context = HelperContext();
  if (context == nullptr || name == nullptr) return nullptr;
  jmethodID method = which == 1 ? context->getLocalField : which == 2 ? context->getRemoteField : nullptr;
  if (method == nullptr) return nullptr;
  jstring javaName = CharToJString(name);
  jobject field = CallObject(context->helper, method, javaName);
  DeleteLocal(javaName);
  QualifierFieldRecord *record = nullptr;
  if (IsInstance(field, cache::Field)) {
    record = static_cast<QualifierFieldRecord *>(QXHeapCalloc(1, sizeof(QualifierFieldRecord)));
    if (record != nullptr) GetQualifierField(field, *record);
  }
  DeleteLocal(field);
  return record;
}

int32_t LookupEnumValue(const char *fieldIdText, const char *alias) {
  QualifierParseContext *context = HelperContext();
  if (context == nullptr || fieldIdText == nullptr || alias == nullptr) return -1;
  jstring id = CharToJString(fieldIdText);
  jstring javaAlias = CharToJString(alias);
  char *answer = AnswerText(CallObject(context->helper, context->getEnumValueFromAlias, id, javaAlias));
  DeleteLocal(id);
  DeleteLocal(javaAlias);
  int32_t value = answer != nullptr ? atoi(answer) : -1;
  QXHeapFree(answer);
  return value;
}

char *LookupEnumAlias(const char *fieldIdText, uint32_t value) {
  QualifierParseContext *context = HelperContext();
  if (context == nullptr || fieldIdText == nullptr) return nullptr;
  jstring id = CharToJString(fieldIdText);
  char *alias =
      AnswerText(CallObject(context->helper, context->getEnumAliasFromValue, id, static_cast<jlong>(value)));
  DeleteLocal(id);
  return alias;
}

// A method of the helper's class, or null when it has none.
jmethodID HelperMethod(JNIEnv *env, jclass helperClass, const char *name, const char *signature) {
  jmethodID method = env->GetMethodID(helperClass, name, signature);
  TakeException(env, false);
  return method;
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetQualifier(JNIEnv *, jobject proxy, jobject user,
                                                                          jstring text, jobjectArray localFields,
                                                                          jobjectArray remoteFields, jint flag) {
  Call call(proxy, user);
  jobject result = nullptr;
  int rc = 0;
  {
    FieldLists fields(localFields, remoteFields);
    SlotContext context(call.control);
    result = ParseToQualifierInfo(call, text, &fields.local, &fields.remote, flag, &rc);
  }
  Finish(user, call, rc);
  return result;
}

// The helper answers the parser's questions through its own methods; the
// two form arguments are the helper's business and are not read here.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_QXQualifierHelper_getQualifier(JNIEnv *env, jobject helper,
                                                                                    jobject user, jstring text,
                                                                                    jobject, jobject) {
  Call call(nullptr, user);
  jclass helperClass = helper != nullptr ? env->GetObjectClass(helper) : nullptr;
  jobject result = nullptr;
  int rc = 0;
  if (helperClass == nullptr) {
    // Nothing to resolve names with: an empty qualifier, no status.
    QXQualifierStruct empty;
    memset(&empty, 0, sizeof empty);
    result = NewQualifierInfo(empty);
  } else {
    SlotContext context(call.control);
    if (QualifierParseContext *c = context.get()) {
      c->helper = helper;
      c->helperClass = helperClass;
      const char *const kField = "(Ljava/lang/String;)Lcom/mirovex/qxsys/api/Field;";
      c->getLocalField = HelperMethod(env, helperClass, "getLocalField", kField);
      c->getRemoteField = HelperMethod(env, helperClass, "getRemoteField", kField);
      c->getEnumAliasFromValue =
          HelperMethod(env, helperClass, "getEnumAliasFromValue", "(Ljava/lang/String;J)Ljava/lang/String;");
      c->getEnumValueFromAlias = HelperMethod(env, helperClass, "getEnumValueFromAlias",
                                              "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
      c->lookupField = LookupQualifierField;
      c->lookupAlias = LookupEnumAlias;
      c->lookupValue = LookupEnumValue;
    }
    result = ParseToQualifierInfo(call, text, nullptr, nullptr, 0, &rc);
    DeleteLocal(helperClass);
  }
  Finish(user, call, rc);
  return result;
}

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetQualifierString(JNIEnv *, jobject proxy,
                                                                                jobject user, jobject qualifierInfo,
                                                                                jobjectArray localFields,
                                                                                jobjectArray remoteFields,
                                                                                jint mode, jint noPrefixes) {
  Call call(proxy, user);
  QXQualifierStruct qualifier;
  memset(&qualifier, 0, sizeof qualifier);
  JQualifierInfo::GetQXStruct(qualifierInfo, &qualifier);
  jstring result = nullptr;
  int rc = 0;
  if (RefuseTooDeepQualifier(&call.status)) {
    rc = 2;
  } else {
    FieldLists fields(localFields, remoteFields);
    char *text = nullptr;
    int32_t error;
    {
      SlotContext context(call.control);
      error = FormatQualifierText(&call.control, &qualifier, &text, &fields.local, &fields.remote, 1, mode,
                                  noPrefixes);
    }
    if (error == 0) {
      result = CharToJString(text != nullptr ? text : "");
    } else {
      AppendStatus(&call.status, QX_MSG_ERROR, error, nullptr);
      rc = 2;
    }
    QXHeapFree(text);
  }
  FreeQXQualifierStruct(&qualifier, 0);
  VerifyStatus(user, &call.status, rc);
  return result;
}

}  // extern "C"

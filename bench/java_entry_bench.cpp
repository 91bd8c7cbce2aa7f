// Entries of 100 fields (texts, integers, a date and one 4 KB attachment)
// created per second through Proxy.QXCreateEntry in a VM started in this
// process, next to QXCreateEntry from C with the same entry in the same run,
// both against the loopback server; and the same comparison for QXGetEntry.
// The bridge should keep at least 0.7 of the C rate of creation. Each side
// warms up for half a second first, so that the VM has compiled the
// package's methods before the timing starts.
#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdarg.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "java_bench_common.h"

namespace {

using javabench::CSession;
using javabench::Measure;
using javabench::TheServer;

constexpr const char *kForm = "Bench";
constexpr uint32_t kFirstField = 536870913;
constexpr int kFields = 100;
// Size of the attachment on both sides: the Java AttachmentInfo and the C QXAttachStruct both
// report it as the original size, and both carry a buffer of this many bytes.
constexpr int kAttachmentBytes = 4096;

// The kind of field i of the entry: a date, the attachment, else texts and
// integers in turn.
enum class Kind { Text, Integer, Date, Attachment };
// Position 0 is the date and 1 the attachment; from 2 on, odd positions are texts and even ones
// integers, so 100 fields give 49 texts (3 to 99) and 49 integers (2 to 98).
Kind KindOf(int i) { return i == 0 ? Kind::Date : i == 1 ? Kind::Attachment : i % 2 ? Kind::Text : Kind::Integer; }

// Both sides use this, so the Java and C entries carry the same text; field 3, for example, gets
// "text of field 3".
std::string TextOf(int i) { return "text of field " + std::to_string(i); }

// The VM with the package, a Proxy with an open session, its user, and the
// entry of 100 fields as Java objects.
struct Java : javabench::JavaClient {
  // Global references, so they outlive the constructor's local frame and stay valid in every
  // benchmark; target is the one Entry that each Java read writes into.
  jobject entry = nullptr, key = nullptr, target = nullptr;
  jmethodID createEntry = nullptr, getEntry = nullptr;
  bool ok = false;

  // Builds the EntryItem for position i: a Value of the kind KindOf gives, paired with the FieldID
  // kFirstField + i.
  jobject Item(int i) {
    jobject value = nullptr;
    switch (KindOf(i)) {
      case Kind::Text:
        value = New("Value", "(Ljava/lang/String;)V", env->NewStringUTF(TextOf(i).c_str()));
        break;
      case Kind::Integer: value = New("Value", "(I)V", i); break;
      // The same date value that CEntry stores, so both sides send the same entry.
      case Kind::Date: value = New("Value", "(Lcom/mirovex/qxsys/api/DateInfo;)V", New("DateInfo", "(I)V", 2460000)); break;
      case Kind::Attachment: {
        jobject a = New("AttachmentInfo", "(Ljava/lang/String;JJ)V", env->NewStringUTF("note.bin"),
                        static_cast<jlong>(kAttachmentBytes), static_cast<jlong>(0));
        // JNI zero-fills a new array, so the attachment's content is 4096 zero bytes, handed over
        // through setValue.
        jbyteArray bytes = env->NewByteArray(kAttachmentBytes);
        env->CallVoidMethod(a, env->GetMethodID(Class("AttachmentInfo"), "setValue", "([B)V"), bytes);
        value = New("Value", "(Lcom/mirovex/qxsys/api/AttachmentInfo;)V", a);
        break;
      }
    }
    // The sum is made in uint32_t and then widened to jlong; i = 5, for example, gives 536870918.
    jobject field = New("FieldID", "(J)V", static_cast<jlong>(kFirstField + i));
    return New("EntryItem", "(Lcom/mirovex/qxsys/api/FieldID;Lcom/mirovex/qxsys/api/Value;)V", field, value);
  }

  // With no Proxy the constructor returns early and ok stays false, so each Java benchmark skips.
  Java() {
    if (proxy == nullptr) return;
    // Items are stored in field order, so the Java entry lists its fields in the same order as
    // CEntry.
    jobjectArray items = env->NewObjectArray(kFields, Class("EntryItem"), nullptr);
    for (int i = 0; i < kFields; ++i) env->SetObjectArrayElement(items, i, Item(i));
    jobject form = New("NameID", "(Ljava/lang/String;)V", env->NewStringUTF(kForm));
    // The Entry is made with the form's NameID, no EntryID and the 100 items.
    entry = env->NewGlobalRef(New("Entry",
                                  "(Lcom/mirovex/qxsys/api/NameID;Lcom/mirovex/qxsys/api/EntryID;"
                                  "[Lcom/mirovex/qxsys/api/EntryItem;)V",
                                  form, nullptr, items));
    target = env->NewGlobalRef(New("Entry", "()V"));
    createEntry = env->GetMethodID(proxyClass, "QXCreateEntry",
                                   "(Lcom/mirovex/qxsys/api/QXServerUser;Lcom/mirovex/qxsys/api/Entry;)V");
    getEntry = env->GetMethodID(proxyClass, "QXGetEntry",
                                "(Lcom/mirovex/qxsys/api/QXServerUser;Lcom/mirovex/qxsys/api/EntryKey;"
                                "Lcom/mirovex/qxsys/api/EntryCriteria;Lcom/mirovex/qxsys/api/Entry;)V");
    // Because && stops at the first false, Open() runs only when both method ids were found.
    ok = createEntry != nullptr && getEntry != nullptr && Open();
  }

  // The exception is cleared so that env can take further JNI calls, and a thrown call counts as a
  // failed pass.
  bool Create() {
    env->CallVoidMethod(proxy, createEntry, user, entry);
    bool failed = env->ExceptionCheck();
    env->ExceptionClear();
    return !failed;
  }
};

Java &TheJava() {
  static Java java;
  return java;
}

// The same entry as a C record (QXHeapFree'd with FreeQXFieldValueList).
QXFieldValueList CEntry() {
  // A zeroed array of kFields structs; each item's heap parts are also allocated with
  // QXHeapCalloc, so FreeQXFieldValueList releases the whole record.
  QXFieldValueList list{kFields, static_cast<QXFieldValueStruct *>(QXHeapCalloc(kFields, sizeof(QXFieldValueStruct)))};
  for (int i = 0; i < kFields; ++i) {
    QXFieldValueStruct &f = list.items[i];
    f.fieldId = kFirstField + i;
    switch (KindOf(i)) {
      case Kind::Text: {
        std::string text = TextOf(i);
        f.value.dataType = 4;
        // size + 1 zeroed bytes with only size copied leave a terminating zero; "text of field 3"
        // takes 16 bytes.
        f.value.value.text = static_cast<char *>(QXHeapCalloc(text.size() + 1, 1));
        std::memcpy(f.value.value.text, text.data(), text.size());
        break;
      }
      case Kind::Integer:
        f.value.dataType = 2;
        f.value.value.integerValue = i;
        break;
      case Kind::Date:
        f.value.dataType = 13;
        f.value.value.dateValue = 2460000;
        break;
      case Kind::Attachment: {
        f.value.dataType = 11;
        QXAttachStruct *a = static_cast<QXAttachStruct *>(QXHeapCalloc(1, sizeof(QXAttachStruct)));
        // Nine bytes for the eight characters of "note.bin" plus a terminator, which the zeroed
        // allocation already holds.
        a->name = static_cast<char *>(QXHeapCalloc(9, 1));
        std::memcpy(a->name, "note.bin", 8);
        a->originalSize = kAttachmentBytes;
        a->location.locationType = 2;
        a->location.u.buf.bufferSize = kAttachmentBytes;
        // Buffer size and original size are both kAttachmentBytes, matching the Java
        // AttachmentInfo.
        a->location.u.buf.buffer = static_cast<unsigned char *>(QXHeapCalloc(kAttachmentBytes, 1));
        f.value.value.attachment = a;
        break;
      }
    }
  }
  return list;
}

// TheServer is called before TheJava, so the server exists before the VM side opens its session.
void BM_JavaCreateEntry(benchmark::State &state) {
  TheServer();
  Java &java = TheJava();
  if (!java.ok) return state.SkipWithError("no VM or no session");
  Measure(state, [&] { return java.Create(); });
}
BENCHMARK(BM_JavaCreateEntry)->UseRealTime()->MinWarmUpTime(0.5);

void BM_CCreateEntry(benchmark::State &state) {
  TheServer();
  TheJava();  // the same process state for both
  CSession session;
  if (!session.ok) return state.SkipWithError("no session");
  // The record is built once before the timed loop and freed after it, so each pass times only the
  // create call.
  QXFieldValueList values = CEntry();
  Measure(state, [&] {
    // A fresh empty id on each pass; a return code below 2 counts as success.
    QXEntryId id = "";
    return QXCreateEntry(&session.control, kForm, &values, id, &session.status) < 2;
  });
  FreeQXFieldValueList(&values, 0);
}
BENCHMARK(BM_CCreateEntry)->UseRealTime()->MinWarmUpTime(0.5);

void BM_JavaGetEntry(benchmark::State &state) {
  TheServer();
  Java &java = TheJava();
  // One Create first puts an entry in the store, and every timed read then asks for it.
  if (!java.ok || !java.Create()) return state.SkipWithError("no VM, no session or no entry");
  JNIEnv *env = java.env;
  jclass entryClass = java.Class("Entry");
  // The entry id is read from the Java entry after Create and paired with the form's NameID in the
  // key.
  jobject id = env->CallObjectMethod(java.entry, env->GetMethodID(entryClass, "getEntryID",
                                                                  "()Lcom/mirovex/qxsys/api/EntryID;"));
  jobject key = java.New("EntryKey", "(Lcom/mirovex/qxsys/api/NameID;Lcom/mirovex/qxsys/api/EntryID;)V",
                         java.New("NameID", "(Ljava/lang/String;)V", env->NewStringUTF(kForm)), id);
  Measure(state, [&] {
    // Criteria are null, and each read writes into the same target Entry.
    env->CallVoidMethod(java.proxy, java.getEntry, java.user, key, nullptr, java.target);
    bool failed = env->ExceptionCheck();
    env->ExceptionClear();
    return !failed;
  });
}
BENCHMARK(BM_JavaGetEntry)->UseRealTime()->MinWarmUpTime(0.5);

void BM_CGetEntry(benchmark::State &state) {
  TheServer();
  TheJava();
  CSession session;
  // The record is freed right after the one create, since the reads need only the new id.
  QXFieldValueList values = CEntry();
  QXEntryId id = "";
  bool created = session.ok && QXCreateEntry(&session.control, kForm, &values, id, &session.status) < 2;
  FreeQXFieldValueList(&values, 0);
  if (!created) return state.SkipWithError("no session or no entry");
  // A one-item list that points at id on this stack frame, which lasts through the timed loop.
  QXEntryIdList ids{1, &id};
  Measure(state, [&] {
    // got starts empty on each pass and is freed inside the loop, so the freeing is timed too.
    QXFieldValueList got{0, nullptr};
    int rc = QXGetEntry(&session.control, kForm, &ids, nullptr, &got, &session.status);
    FreeQXFieldValueList(&got, 0);
    return rc < 2;
  });
}
BENCHMARK(BM_CGetEntry)->UseRealTime()->MinWarmUpTime(0.5);

}  // namespace

BENCHMARK_MAIN();

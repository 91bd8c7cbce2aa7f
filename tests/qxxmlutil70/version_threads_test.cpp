// Documents of the older versions written and read on several threads at
// once: the version stylesheets are compiled once per process and shared,
// each thread transforming with its own transformer. Two threads, started
// together before any stylesheet is compiled, must write the same bytes as
// one thread alone, and read their documents back through the upgrade
// sheets. Also run under ThreadSanitizer (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qx/utl/charset.h"

namespace {

constexpr int kObjects = 12;

// A filter whose notification loses its copies at 8 and whose set fields
// lose their frame at 7, and an active link whose change field loses its
// options at 7.
struct Records {
  QXValueStruct text{};
  QXFieldAssignStruct assign{};
  QXNotifyAdvancedStruct advanced{};
  QXFilterActionStruct filterActions[2]{};
  QXActiveLinkActionStruct linkActions[2]{};

  Records() {
    text.dataType = 4;
    text.value.text = const_cast<char *>("value & <more>");
    assign.fieldId = 8;
    assign.assignment.assignType = 1;
    assign.assignment.u.value = text;
    advanced.cc = const_cast<char *>("cc@example.invalid");
    advanced.bcc = const_cast<char *>("bcc@example.invalid");
    filterActions[0].action = 1;
    filterActions[0].u.notify.user = const_cast<char *>("Demo");
    filterActions[0].u.notify.notifyText = const_cast<char *>("Entry changed");
    filterActions[0].u.notify.notifyAdvanced = &advanced;
    filterActions[1].action = 4;
    filterActions[1].u.setFields.fieldList = {1, &assign};
    linkActions[0].action = 2;
    linkActions[0].u.setFields.fieldList = {1, &assign};
    linkActions[1].action = 5;
    linkActions[1].u.characteristics.fieldId = 9;
    linkActions[1].u.characteristics.option = 1;
  }
};

// Object `i` at version 7 (filters and active links in turn), or the first
// status text when the export fails.
std::string WriteAt7(const Records &r, int i) {
  std::string name = "Object " + std::to_string(i);
  QXFilterActionList filters{2, const_cast<QXFilterActionStruct *>(r.filterActions)};
  QXActiveLinkActionList links{2, const_cast<QXActiveLinkActionStruct *>(r.linkActions)};
  int32_t version = 7, order = i;
  QXXMLOutputDoc doc{QX_XML_OUTPUT_STRING, {nullptr}};
  QXStatusList status{0, nullptr};
  int rc = i % 2 ? SetActiveLinkToXML(&doc, 0, name.c_str(), &order, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &links, nullptr, nullptr, "Demo", nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &version, &status)
                 : SetFilterToXML(&doc, 0, name.c_str(), &order, nullptr, nullptr, nullptr, nullptr, &filters,
                                  nullptr, "Demo", nullptr, nullptr, nullptr, nullptr, nullptr, &version, &status);
  std::string text = rc == 0 && doc.u.text ? doc.u.text : "failed: " + std::to_string(rc);
  std::free(doc.u.text);
  FreeQXStatusList(&status, 0);
  return text;
}

// The number of objects a parse of the document finds, or -1.
int ObjectsRead(QXXMLParserHandle *handle, const std::string &body) {
  std::string text = "<root>" + body + "</root>";
  QXXMLInputDoc input{QX_XML_INPUT_TEXT, &text[0]};
  QXXMLParsedStream stream{nullptr};
  QXStructItemList items{0, nullptr};
  QXStatusList status{0, nullptr};
  int found = ParseXMLDocument(handle, &input, nullptr, &stream, &items, nullptr, &status) == 0
                  ? static_cast<int>(items.count) : -1;
  FreeQXStructItemList(&items, 0);
  FreeQXXMLParsedStreamInternal(&stream, 0);
  FreeQXStatusList(&status, 0);
  return found;
}

TEST(VersionThreads, TwoThreadsWriteTheBytesOfOneAndReadThemBack) {
  InitXMLParser(nullptr);
  InitMbutilExt(CS_UTF8);
  const Records records;
  std::atomic<int> ready{0};
  std::vector<std::string> texts[2];
  int read[2] = {0, 0};
  auto run = [&](int t) {
    QXXMLParserHandle handle{nullptr};
    QXStatusList status{0, nullptr};
    CreateXMLParserHandle(&handle, &status);
    FreeQXStatusList(&status, 0);
    // Both threads make their first transform together.
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    std::string body;
    for (int i = 0; i < kObjects; ++i) {
      texts[t].push_back(WriteAt7(records, i));
      body += texts[t].back();
    }
    read[t] = ObjectsRead(&handle, body);
    FreeQXXMLParserHandleInternal(&handle, 0);
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();

  for (int i = 0; i < kObjects; ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    std::string alone = WriteAt7(records, i);
    // The transform ran: version 7 has no copies and no set-fields frame.
    EXPECT_EQ(std::string::npos, alone.find("bcc@example.invalid"));
    EXPECT_EQ(std::string::npos, alone.find("<setFields"));
    EXPECT_NE(std::string::npos, alone.find("<setFieldList"));
    EXPECT_EQ(alone, texts[0][i]);
    EXPECT_EQ(alone, texts[1][i]);
  }
  EXPECT_EQ(kObjects, read[0]);
  EXPECT_EQ(kObjects, read[1]);
}

}  // namespace

// The library as the API library binds it: loaded by its Windows-style name,
// the 51 names it binds found by name, and exports given no documents
// answering with ERROR 8940.
#include <gtest/gtest.h>

#include <cstdint>

#include "qx/qxfree.h"
#include "qx/qxxml.h"
#include "qxwin/qxwin.h"

namespace {

// In the order the API library binds them.
const char *const kBound[] = {
    "InitXMLParser", "CreateXMLParserHandle", "ParseXMLDocument", "GetListXMLObjects", "GetSchemaFromXML",
    "GetFilterFromXML", "GetActiveLinkFromXML", "GetEscalationFromXML", "GetContainerFromXML", "GetMenuFromXML",
    "GetVUIFromXML", "GetDSOMappingFromXML", "GetDSOPoolFromXML", "GetFieldFromXML", "SetDocHeaderToXML",
    "SetDocFooterToXML", "SetSchemaToXML", "SetFilterToXML", "SetActiveLinkToXML", "SetEscalationToXML",
    "SetContainerToXML", "SetMenuToXML", "SetVUIToXML", "SetDSOMappingToXML", "SetDSOPoolToXML", "SetFieldToXML",
    "GetComplexEntryCreateFromXML", "GetLockBlockFromXML", "GetSchemaDataFromXML", "FreeQXXMLInputDocInternal",
    "FreeQXXMLOutputDocInternal", "FreeQXXMLParsedStreamInternal", "FreeQXXMLParserHandleInternal",
    "PushDeleteEntryToXML", "PullDeleteEntryFromXML", "PushSetEntryToXML", "PullSetEntryFromXML",
    "PushCreateEntryToXML", "PullCreateEntryFromXML", "PushMergeEntryToXML", "PullMergeEntryFromXML",
    "PushGetEntryToXML", "PullGetEntryFromXML", "PushGetEntryBlobToXML", "PullGetEntryBlobFromXML",
    "PushGetListEntryWithFieldsToXML", "PullGetListEntryWithFieldsFromXML", "PushGetMultipleEntriesToXML",
    "PullGetMultipleEntriesFromXML", "PushGetListEntryToXML", "PullGetListEntryFromXML"};
const char *const kUnbound[] = {"GetComplexEntrySetFromXML", "GetComplexEntryGetFromXML", "GetComplexEntryGetToXML",
                                "GetOptionsDocFromXML"};

TEST(XmlLibraryExports, FoundByTheNameTheApiLibraryLoads) {
  static_assert(sizeof kBound / sizeof kBound[0] == 51, "the API library binds 51 names");
  HMODULE library = LoadLibraryA("qxxmlutil70.dll");
  ASSERT_NE(nullptr, library);
  for (const char *name : kBound) EXPECT_NE(nullptr, reinterpret_cast<void *>(GetProcAddress(library, name))) << name;
  for (const char *name : kUnbound) EXPECT_NE(nullptr, reinterpret_cast<void *>(GetProcAddress(library, name))) << name;
  // Bound by ordinal too: the binding order gives the numbers.
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(library, "InitXMLParser")),
            reinterpret_cast<void *>(GetProcAddress(library, MAKEINTRESOURCEA(1))));
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(library, "GetOptionsDocFromXML")),
            reinterpret_cast<void *>(GetProcAddress(library, MAKEINTRESOURCEA(55))));
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(library, "FreeComplexEntryList")),
            reinterpret_cast<void *>(GetProcAddress(library, MAKEINTRESOURCEA(56))));

  // The complex-entry reader and the mapping's form list, given no
  // documents, report 8940 through the last parameter; each empties the
  // list first.
  using ThreeArgs = int (*)(QXXMLArg, QXXMLArg, QXXMLArg);
  QXStatusList status{0, nullptr};
  using FiveArgs = int (*)(QX_XML_ARGS_5);
  auto complexSet = reinterpret_cast<FiveArgs>(GetProcAddress(library, "GetComplexEntrySetFromXML"));
  ASSERT_NE(nullptr, complexSet);
  EXPECT_EQ(2, complexSet(0, 0, 0, 0, reinterpret_cast<QXXMLArg>(&status)));
  auto complexGet = reinterpret_cast<ThreeArgs>(GetProcAddress(library, "GetComplexEntryGetFromXML"));
  ASSERT_NE(nullptr, complexGet);
  EXPECT_EQ(2, complexGet(0, 0, reinterpret_cast<QXXMLArg>(&status)));
  ASSERT_EQ(1u, status.numItems);
  EXPECT_EQ(8940, status.statusList[0].messageNum);
  EXPECT_EQ(2u, status.statusList[0].messageType);
  FreeQXStatusList(&status, 0);
  FreeLibrary(library);
}

}  // namespace

// Server definitions kept in memory by the loopback test server: forms and
// their fields, each with its whole definition as the get reply carries it.
//
// Install() puts handlers for the form procedures on an RpcServer: get (7,
// members whose bit of the wanted mask is clear come back empty), set (8,
// only the members of the change mask; bit 0x1 renames), create (9),
// delete (10), list names (11, with `extraNames` after the stored ones),
// several at once (86, one item per asked name, or per stored form when no
// name is asked; only the lists of the wanted mask are filled) and list
// names with aliases (101, the alias of `aliases`, else the name). A form
// that does not exist is refused with ERROR kNoSuchForm, a second form of a
// name with ERROR kFormExists. The raw requests are the RpcServer's calls.
//
// Tests read and set the members under `lock`. The object must live until
// the server it was installed on has stopped.
//
// Fields: get (12, members outside the wanted mask empty), set (13),
// create (14, an id of 0 gets the next free id from `nextFieldId`), list
// ids (15), delete (43), delete several (56), the form's field names (60)
// and get several (79, one item per asked id, or per field of the form
// when none is asked; refused as an unknown procedure while
// `refuseMultipleFields` is set). A field that does not exist is refused
// with ERROR kNoSuchField.
//
// Views: get (62, members outside the wanted mask empty), set (63), create
// (64, an id of 0 gets the next free id from `nextVuiId`), delete (65),
// list ids (66) and get several (88, one item per asked id, or per view of
// the form; only the lists of the wanted mask are filled). A view that does not exist is refused with ERROR
// kNoSuchVui.
//
// Containers: get (74, members outside the wanted mask empty), set (75,
// only the members of the change mask; bit 0x1 renames), create (76, the
// owner defaults to the caller), delete (77), list (78, those of the
// asked types, or all) and get several (85, one item per asked name, or
// per stored container; only the lists of the wanted mask are filled). A container that does not exist is refused with
// ERROR kNoSuchContainer, a second container of a name with kFormExists.
//
// Entry points: get several (125), those of the asked applications (every
// one when none is asked), in name order; names and types always, the other
// lists as the wanted mask says.
//
// Character menus: get (16, members outside the wanted mask empty), set
// (17, only the members of the change mask; bit 0x1 renames), create (18),
// delete (19), list names (20, every stored menu) and get several (87, one
// item per asked name, or per stored menu). A menu that does not exist is
// refused with ERROR kNoSuchMenu, a second menu of a name with kFormExists.
//
// The server calls a menu's expansion reaches, scripted: SQL rows (59, the
// rows of `sqlRows` as character values, at most the asked number, and
// their count), a process (61, `processStatus` and `processOutput`) and
// server files (45, `serverFiles` by name, `fileChunk` bytes per reply; an
// unknown name is refused with ERROR kNoSuchFile).
//
// The server's menu expansions answer with stored menus: a query menu (55)
// with the items of the stored menu named by its form, a server-side menu
// (108) with the stored menu of its name, and a data-dictionary menu (118)
// with the stored menu named `dictionaryMenu`; kNoSuchMenu when none.
#ifndef QXTEST_DEFINITION_STORE_H
#define QXTEST_DEFINITION_STORE_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"
#include "qxtest/server_records.h"
#include "tw_menus.h"

namespace qxtest {

class DefinitionStore {
 public:
  static constexpr int32_t kNoSuchForm = 303;
  static constexpr int32_t kFormExists = 8460;
  static constexpr int32_t kNoSuchField = 314;
  static constexpr int32_t kNoSuchVui = 315;
  static constexpr int32_t kNoSuchContainer = 8786;
  static constexpr int32_t kNoSuchMenu = 304;
  static constexpr int32_t kNoSuchFile = 9127;

  DefinitionStore() = default;
  DefinitionStore(const DefinitionStore &) = delete;
  DefinitionStore &operator=(const DefinitionStore &) = delete;

  void Install(RpcServer &server);
  // The calls of protocols 11 and 10 it served, rewritten.
  OlderLayouts older;

  std::mutex lock;
  // Each form's record (tw_form_record) as XDR bytes, by name.
  std::map<std::string, std::vector<uint8_t>> forms;
  std::map<std::string, std::string> aliases;
  std::vector<std::string> extraNames;
  int32_t clock = 1700000000;  // the time stamp of the next change
  // The cache id of the replies: one more with every call that changes a
  // definition (forms, fields, views, containers, menus).
  std::atomic<int32_t> cacheId{91};
  // Each field's record (tw_field_record) as XDR bytes, by form and id.
  std::map<std::string, std::map<uint32_t, std::vector<uint8_t>>> fields;
  uint32_t nextFieldId = 536870913;
  bool refuseMultipleFields = false;
  // The single-object get replies carry every member whatever the wanted
  // mask (a server that sends what nobody asked for).
  bool answerEverything = false;
  // Each view's record (tw_vui_record) as XDR bytes, by form and id.
  std::map<std::string, std::map<uint32_t, std::vector<uint8_t>>> vuis;
  uint32_t nextVuiId = 536870913;
  // Each container's record (tw_container_record) as XDR bytes, by name.
  std::map<std::string, std::vector<uint8_t>> containers;
  // Each entry point's record (tw_entry_point_record) as XDR bytes, by name.
  std::map<std::string, std::vector<uint8_t>> entryPoints;
  // Each menu's record (tw_menu_record) as XDR bytes, by name.
  std::map<std::string, std::vector<uint8_t>> menus;
  std::vector<std::vector<std::string>> sqlRows;
  int32_t processStatus = 0;
  std::string processOutput;
  std::map<std::string, std::string> serverFiles;
  size_t fileChunk = 0;  // 0: a file in one reply
  std::string dictionaryMenu = "Dictionary";

 private:
  Reply GetSchema(const RpcCall &call);
  Reply SetSchema(const RpcCall &call);
  Reply CreateSchema(const RpcCall &call);
  Reply DeleteSchema(const RpcCall &call);
  Reply ListSchema(const RpcCall &call, bool withAliases);
  Reply GetMultipleSchemas(const RpcCall &call);
  Reply GetField(const RpcCall &call);
  Reply SetField(const RpcCall &call);
  Reply CreateField(const RpcCall &call);
  Reply ListField(const RpcCall &call);
  Reply DeleteField(const RpcCall &call);
  Reply DeleteFields(const RpcCall &call);
  Reply FieldNames(const RpcCall &call);
  Reply GetMultipleFields(const RpcCall &call);
  Reply GetVui(const RpcCall &call);
  Reply SetVui(const RpcCall &call);
  Reply CreateVui(const RpcCall &call);
  Reply DeleteVui(const RpcCall &call);
  Reply ListVui(const RpcCall &call);
  Reply GetMultipleVuis(const RpcCall &call);
  Reply GetContainer(const RpcCall &call);
  Reply SetContainer(const RpcCall &call);
  Reply CreateContainer(const RpcCall &call);
  Reply DeleteContainer(const RpcCall &call);
  Reply ListContainer(const RpcCall &call);
  Reply GetMultipleContainers(const RpcCall &call);
  Reply GetMultipleEntryPoints(const RpcCall &call);
  Reply GetMenu(const RpcCall &call);
  Reply SetMenu(const RpcCall &call);
  Reply CreateMenu(const RpcCall &call);
  Reply DeleteMenu(const RpcCall &call);
  Reply ListMenu(const RpcCall &call);
  Reply GetMultipleMenus(const RpcCall &call);
  Reply ListSQL(const RpcCall &call);
  Reply Process(const RpcCall &call);
  Reply ServerFile(const RpcCall &call);
  Reply ExpandQuery(const RpcCall &call);
  Reply ExpandServerSide(const RpcCall &call);
  Reply ExpandDictionary(const RpcCall &call);
  // The stored menu `name` (false when there is none or it cannot be read).
  bool StoredMenu(const std::string &name, std::unique_ptr<Decoded<tw_menu_record>> *menu);
};

}  // namespace qxtest

#endif

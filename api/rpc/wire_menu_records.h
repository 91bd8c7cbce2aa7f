// The protocol-12 records of the character-menu procedures: get (16), set
// (17), create (18), delete (19, the shared name-and-option request), list
// (20), expand a query menu (55), get several (87), expand a server-side
// menu (108) and the server's expansion of a menu (118), the server calls
// a menu's expansion reaches (SQL rows 59, a process 61, a server file 45,
// shared with their own entry points), and the menu
// definition they carry in every arm: items (a value, or an optional child
// menu), query (exactly five label fields), file, SQL (exactly five label
// indexes), server side and data dictionary. A menu or item of any other
// type fails its codec, encoding, decoding and freeing alike; child menus
// nested deeper than kMaxMenuDepth are refused.
#ifndef QX_API_RPC_WIRE_MENU_RECORDS_H
#define QX_API_RPC_WIRE_MENU_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

constexpr int kMaxMenuDepth = 1000;

bool_t xdr_QXCharMenuStruct(XDR *stream, QXCharMenuStruct *menu);
bool_t xdr_QXCharMenuItemStruct(XDR *stream, QXCharMenuItemStruct *item);
bool_t xdr_QXCharMenuList(XDR *stream, QXCharMenuList *list);
bool_t xdr_QXCharMenuStructList(XDR *stream, QXCharMenuStructList *list);
bool_t xdr_QXCharMenuQueryStruct(XDR *stream, QXCharMenuQueryStruct *query);
// Protocols 8 and 9: query menus (also those of child menus) without the
// sample form and server.
bool_t xdr_QXCharMenuQueryStruct_v8(XDR *stream, QXCharMenuQueryStruct *query);
bool_t xdr_QXCharMenuStruct_v8(XDR *stream, QXCharMenuStruct *menu);
// Protocol 7: menus of types 0 to 4, labels and query forms of 31 bytes,
// the version-7 qualifier, one label field of queries and SQL menus.
bool_t xdr_QXCharMenuQueryStruct_v7(XDR *stream, QXCharMenuQueryStruct *query);
bool_t xdr_QXCharMenuStruct_v7(XDR *stream, QXCharMenuStruct *menu);
bool_t xdr_QXCharMenuList_v7(XDR *stream, QXCharMenuList *list);
bool_t xdr_QXCharMenuStructList_v7(XDR *stream, QXCharMenuStructList *list);

struct GetCharMenuResult {
  WireControlRecord control;
  uint32_t refreshCode;
  QXCharMenuStruct menu;
  QXCountedText helpText;
  QXTimestamp timestamp;
  QXName owner;
  QXName lastChanged;
  QXCountedText changeDiary;
  QXPropList properties;
  QXStatusList status;
};

// Procedures 17 (with the change mask and the new name) and 18 (neither).
struct CharMenuDefinitionArgs {
  WireControlRecord control;
  char *name;
  uint32_t changeMask;
  char *newName;
  uint32_t refreshCode;
  QXCharMenuStruct menu;
  char *helpText;
  char *owner;
  char *changeDiary;
  QXPropList properties;
};

struct GetListCharMenuArgs {
  WireControlRecord control;
  QXTimestamp changedSince;
  QXNameList formNames;
  QXNameList activeLinkNames;
  QXPropList properties;
};

struct MenuNamesResult {  // names as counted texts
  WireControlRecord control;
  QXCountedTextList names;
  QXStatusList status;
};

struct ExpandQueryMenuArgs {
  WireControlRecord control;
  QXCharMenuQueryStruct query;
};

struct ExpandQueryMenuResult {
  WireControlRecord control;
  QXCharMenuList items;
  QXStatusList status;
};

// The get-several request of procedure 87 (and of the rule procedures).
struct GetMultipleArgs {
  WireControlRecord control;
  QXNameList names;
  uint32_t wanted;
  QXTimestamp changedSince;
};

struct GetMultipleCharMenusResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXNameList names;
  QXUnsignedIntList refreshCodes;
  QXCharMenuStructList menus;
  QXCountedTextList helpTexts;
  QXTimestampList timestamps;
  QXNameList owners;
  QXNameList lastChanged;
  QXCountedTextList changeDiaries;
  QXPropListList properties;
  QXStatusList status;
};

struct ExpandSSMenuArgs {
  WireControlRecord control;
  QXName menuName;
  QXFieldValueList keywords;
  QXFieldValueList parameters;
  QXQualifierList qualifiers;
};

// The reply of 108, and request and reply of 118 (its request carries an
// empty status list).
struct CharMenuResult {
  WireControlRecord control;
  QXCharMenuStruct menu;
  QXStatusList status;
};

struct GetListSQLArgs {
  WireControlRecord control;
  char *command;
  uint32_t maxRows;
  uint32_t wantMatches;
};

struct GetListSQLResult {
  WireControlRecord control;
  QXValueListList rows;
  uint32_t matches;
  QXStatusList status;
};

struct ExecuteProcessArgs {
  WireControlRecord control;
  char *command;
  uint32_t wait;
};

struct ExecuteProcessResult {
  WireControlRecord control;
  int32_t returnStatus;
  QXCountedText output;
  QXStatusList status;
};

// Procedure 45: a file of the server by name, one chunk per reply.
struct FileNameArgs {
  WireControlRecord control;
  char *name;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_menu_records.def"
#undef QX_WIRE_RECORD

#endif

// The form-definition records and the protocol-12 records of the form
// procedures: get (7), set (8), create (9), delete (10, the name-and-option
// request), list (11), several at once (86) and list with aliases (101).
//
// The archive definition travels in a form of its own: an option word
// between enable and type, and a type word of the bits 0x1, 0x2, 0x4 and
// 0x8 only, which also selects the destination (0x1: a form name; else 0x4
// or 0x8: a directory path; else nothing). A type word with any other bit
// fails the codec. The translation to and from the API record is
// ArchiveToWire/ArchiveFromWire.
#ifndef QX_API_RPC_WIRE_FORM_RECORDS_H
#define QX_API_RPC_WIRE_FORM_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_qualifiers.h"
#include "rpc/wire_values.h"

struct WireArchiveInfo {
  uint32_t option;           // 1: API bit 0x20, 2: API bit 0x40, 3: both
  QXArchiveInfoStruct info;  // archiveType: the bits 0x1, 0x2, 0x4, 0x8 only
};
QX_DECLARE_LIST(WireArchiveInfoList, WireArchiveInfo);

// The API record's flags as the wire carries them, and back. The
// destination follows the final type word; a path is moved, not copied.
void ArchiveToWire(const QXArchiveInfoStruct *api, WireArchiveInfo *wire);
void ArchiveFromWire(WireArchiveInfo *wire, QXArchiveInfoStruct *api);

bool_t xdr_QXCompoundSchema(XDR *stream, QXCompoundSchema *schema);
bool_t xdr_QXCompoundSchemaList(XDR *stream, QXCompoundSchemaList *list);
// Protocols 8 to 11: view and vendor table names in 256 characters.
bool_t xdr_QXCompoundSchema_v8(XDR *stream, QXCompoundSchema *schema);
bool_t xdr_QXCompoundSchemaList_v8(XDR *stream, QXCompoundSchemaList *list);
// Protocol 7: member forms, key fields and vendors in 31 bytes, the
// version-7 qualifier, and a view that ends with a text no member holds.
bool_t xdr_QXCompoundSchema_v7(XDR *stream, QXCompoundSchema *schema);
bool_t xdr_QXDataMappingInfoStruct(XDR *stream, QXDataMappingInfoStruct *mapping);
bool_t xdr_QXDataMappingInfoList(XDR *stream, QXDataMappingInfoList *list);
bool_t xdr_QXSchemaInheritanceStruct(XDR *stream, QXSchemaInheritanceStruct *item);
bool_t xdr_QXSchemaInheritanceList(XDR *stream, QXSchemaInheritanceList *list);
bool_t xdr_QXSchemaInheritanceListList(XDR *stream, QXSchemaInheritanceListList *list);
bool_t xdr_QXPermissionStruct(XDR *stream, QXPermissionStruct *permission);
bool_t xdr_QXPermissionList(XDR *stream, QXPermissionList *list);
bool_t xdr_QXPermissionListList(XDR *stream, QXPermissionListList *list);
bool_t xdr_QXSortListList(XDR *stream, QXSortListList *list);
// Always 16 field ids, whatever the field count; a count above 16 fails.
bool_t xdr_QXIndexStruct(XDR *stream, QXIndexStruct *index);
bool_t xdr_QXIndexList(XDR *stream, QXIndexList *list);
bool_t xdr_QXIndexListList(XDR *stream, QXIndexListList *list);
// Protocols 7 to 9: an index without its name and its trailing word.
bool_t xdr_QXIndexStruct_v7(XDR *stream, QXIndexStruct *index);
bool_t xdr_QXIndexList_v7(XDR *stream, QXIndexList *list);
bool_t xdr_QXIndexListList_v7(XDR *stream, QXIndexListList *list);
bool_t xdr_QXDaySchedule(XDR *stream, QXDaySchedule *schedule);
bool_t xdr_WireArchiveInfo(XDR *stream, WireArchiveInfo *archive);
bool_t xdr_WireArchiveInfoList(XDR *stream, WireArchiveInfoList *list);
bool_t xdr_QXAuditInfoStruct(XDR *stream, QXAuditInfoStruct *audit);
bool_t xdr_QXAuditInfoList(XDR *stream, QXAuditInfoList *list);

struct GetSchemaResult {
  WireControlRecord control;
  QXCompoundSchema schema;
  QXSchemaInheritanceList inheritance;
  QXPermissionList permissions;
  QXInternalIdList subAdminGroups;
  QXEntryListFieldList listFields;
  QXSortList sortList;
  QXIndexList indexes;
  WireArchiveInfo archive;
  QXAuditInfoStruct audit;
  QXName defaultVui;
  QXCountedText helpText;
  QXTimestamp timestamp;
  QXName owner;
  QXName lastChanged;
  QXCountedText changeDiary;
  QXPropList properties;
  QXStatusList status;
};

// Procedures 8 (every member) and 9 (no change mask, new name or final
// word).
struct SchemaDefinitionArgs {
  WireControlRecord control;
  char *form;
  uint32_t changeMask;
  char *newName;
  QXCompoundSchema schema;
  QXSchemaInheritanceList inheritance;  // always sent empty
  QXPermissionList permissions;
  QXInternalIdList subAdminGroups;
  QXEntryListFieldList listFields;
  QXSortList sortList;
  QXIndexList indexes;
  WireArchiveInfo archive;
  QXAuditInfoStruct audit;
  char *defaultVui;
  char *helpText;
  char *owner;
  char *changeDiary;
  QXPropList properties;
  uint32_t finalWord;
};

// Procedures 11 and 101 (only 101 sends the second name).
struct ListSchemaArgs {
  WireControlRecord control;
  QXTimestamp changedSince;
  char *name;
  uint32_t formType;
  QXInternalIdList fieldIds;
  char *secondName;
  QXPropList properties;
};

// Names as counted texts: the form names of procedure 11, and of procedure
// 101 with their aliases.
struct CountedNamesResult {
  WireControlRecord control;
  QXCountedTextList names;
  QXCountedTextList aliases;  // procedure 101
  QXStatusList status;
};

struct GetMultipleSchemasArgs {
  WireControlRecord control;
  QXNameList names;
  uint32_t wanted;
  QXTimestamp changedSince;
  QXUnsignedIntList formTypes;
  QXInternalIdList *fieldIds;  // absent when null
};

struct GetMultipleSchemasResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXNameList names;
  QXCompoundSchemaList schemas;
  QXSchemaInheritanceListList inheritance;
  QXPermissionListList permissions;
  QXInternalIdListList subAdminGroups;
  QXEntryListFieldListList listFields;
  QXSortListList sortLists;
  QXIndexListList indexes;
  WireArchiveInfoList archives;
  QXAuditInfoList audits;
  QXNameList defaultVuis;
  QXCountedTextList helpTexts;
  QXTimestampList timestamps;
  QXNameList owners;
  QXNameList lastChanged;
  QXCountedTextList changeDiaries;
  QXPropListList properties;
  QXStatusList status;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_form_records.def"
#undef QX_WIRE_RECORD

#endif

// The field-definition records (mappings, limits, display instances) and
// the protocol-12 records of the field procedures: get (12), set (13),
// create (14), list ids (15), delete (43), delete several (56) and get
// several (79). Procedures 12 and 43 send the shared form-object request,
// 15 its own, 79 the shared form-id-list request; 14 answers the shared
// created-id reply.
#ifndef QX_API_RPC_WIRE_FIELD_RECORDS_H
#define QX_API_RPC_WIRE_FIELD_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_qualifiers.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_values.h"

// Mapping kinds 0 to 5; limits of the data types that have them (0, 7 and
// 9 carry nothing); enumeration styles 1 to 3. Anything else fails.
bool_t xdr_QXFieldMappingStruct(XDR *stream, QXFieldMappingStruct *mapping);
bool_t xdr_QXFieldMappingList(XDR *stream, QXFieldMappingList *list);
// Protocols 8 and 9: mapping kinds 0 to 4; kind 5 fails the codec.
constexpr uint32_t kLastMappingV8 = 4;
bool_t xdr_QXFieldMappingStruct_v8(XDR *stream, QXFieldMappingStruct *mapping);
bool_t xdr_QXFieldMappingList_v8(XDR *stream, QXFieldMappingList *list);
bool_t xdr_QXEnumItemStruct(XDR *stream, QXEnumItemStruct *item);
bool_t xdr_QXEnumItemList(XDR *stream, QXEnumItemList *list);
bool_t xdr_QXEnumLimits(XDR *stream, QXEnumLimits *limits);
bool_t xdr_QXCurrencyDetailStruct(XDR *stream, QXCurrencyDetailStruct *detail);
bool_t xdr_QXCurrencyDetailList(XDR *stream, QXCurrencyDetailList *list);
bool_t xdr_QXFieldLimitStruct(XDR *stream, QXFieldLimitStruct *limit);
bool_t xdr_QXFieldLimitList(XDR *stream, QXFieldLimitList *list);
// Protocols 10 and 11: attachment limits without their third word.
bool_t xdr_QXFieldLimitStruct_v10(XDR *stream, QXFieldLimitStruct *limit);
bool_t xdr_QXFieldLimitList_v10(XDR *stream, QXFieldLimitList *list);
// Protocols 8 and 9: as protocol 10, the table limit without its sample
// form and server.
bool_t xdr_QXFieldLimitStruct_v8(XDR *stream, QXFieldLimitStruct *limit);
bool_t xdr_QXFieldLimitList_v8(XDR *stream, QXFieldLimitList *list);
// Protocol 7: mappings of kinds 0 to 3 and limits in their version-7 form
// (enumerations by 31-byte names alone, menu and table form names of 31
// bytes, the version-7 qualifier, columns without the data source, no
// limits of data types 12, 13, 42 and 43).
bool_t xdr_QXFieldMappingStruct_v7(XDR *stream, QXFieldMappingStruct *mapping);
bool_t xdr_QXFieldMappingList_v7(XDR *stream, QXFieldMappingList *list);
bool_t xdr_QXEnumLimits_v7(XDR *stream, QXEnumLimits *limits);
bool_t xdr_QXFieldLimitStruct_v7(XDR *stream, QXFieldLimitStruct *limit);
bool_t xdr_QXFieldLimitList_v7(XDR *stream, QXFieldLimitList *list);
bool_t xdr_QXDisplayInstanceStruct(XDR *stream, QXDisplayInstanceStruct *instance);
bool_t xdr_QXDisplayInstanceList(XDR *stream, QXDisplayInstanceList *list);
bool_t xdr_QXDisplayInstanceListList(XDR *stream, QXDisplayInstanceListList *list);

struct GetFieldResult {
  WireControlRecord control;
  QXName name;
  QXFieldMappingStruct mapping;
  uint32_t dataType;
  uint32_t option;
  uint32_t createMode;
  uint32_t bitOption;
  QXValueStruct defaultValue;
  QXPermissionList permissions;
  QXFieldLimitStruct limit;
  QXDisplayInstanceList display;
  QXCountedText helpText;
  QXTimestamp timestamp;
  QXName owner;
  QXName lastChanged;
  QXCountedText changeDiary;
  QXStatusList status;
};

// Procedures 13 (the change mask and new name) and 14 (the reserved-id
// flag and the data type).
struct FieldDefinitionArgs {
  WireControlRecord control;
  char *form;
  QXInternalId fieldId;
  QXBoolean reservedId;
  char *name;  // the new name of procedure 13
  uint32_t changeMask;
  QXFieldMappingStruct mapping;
  uint32_t dataType;
  uint32_t option;
  uint32_t createMode;
  uint32_t bitOption;
  QXValueStruct defaultValue;
  QXPermissionList permissions;
  QXFieldLimitStruct limit;
  QXDisplayInstanceList display;
  char *helpText;
  char *owner;
  char *changeDiary;
};

struct GetListFieldArgs {
  WireControlRecord control;
  char *form;
  uint32_t fieldType;
  QXTimestamp changedSince;
};

struct GetMultipleFieldsResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXInternalIdList ids;
  QXNameList names;
  QXFieldMappingList mappings;
  QXUnsignedIntList dataTypes;
  QXUnsignedIntList options;
  QXUnsignedIntList createModes;
  QXUnsignedIntList bitOptions;
  QXValueList defaultValues;
  QXPermissionListList permissions;
  QXFieldLimitList limits;
  QXDisplayInstanceListList display;
  QXCountedTextList helpTexts;
  QXTimestampList timestamps;
  QXNameList owners;
  QXNameList lastChanged;
  QXCountedTextList changeDiaries;
  QXStatusList status;
};

// FormIdListArgs: the shared form-id-list request.

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_field_records.def"
#undef QX_WIRE_RECORD

#endif

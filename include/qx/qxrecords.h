/* The records of the client API.
 *
 * Conventions shared by every record:
 *  - A member described as text is an owned, NUL-terminated string or null.
 *  - A type whose name ends in List is {count, items}: items points to an
 *    owned array of count items, null when count is 0. A ListList is a list
 *    of lists.
 *  - A tagged record holds its kind code first and one member per kind in
 *    the union u (or value); only the member the code selects is valid and
 *    owned.
 *  - Records and owned members live on the API library's heap
 *    (QXHeapAlloc and friends, qx/qxfree.h) and are released with the free
 *    routine of their type. */
#ifndef QX_QXRECORDS_H
#define QX_QXRECORDS_H

#include "qx/qxdefs.h"
#include "qx/qxtypes.h"
#include "qx/qxstatus.h"

/* Wraps every record in C linkage for C++ callers. The records are plain C structs, so both
   languages see the same layout. */
QX_EXTERN_C_BEGIN

/* Declares the list record T##List of items of type I. */
#define QX_DECLARE_LIST(listType, itemType) \
  typedef struct listType {                 \
    uint32_t count;                         \
    itemType *items;                        \
  } listType

struct QXQualifierStruct;
/* Forward declarations let the records refer to each other in cycles. For example,
   QXFieldValueOrArithStruct points to QXArithOpStruct, which embeds two QXFieldValueOrArithStruct
   operands. Each such cycle passes through a pointer member, which is the only way a struct can
   reach a type that is not yet complete. */
struct QXArithOpStruct;
struct QXQueryOperand;
struct QXAssignFieldStruct;
struct QXArithOpAssignStruct;
struct QXFunctionAssignStruct;
struct QXDDEStruct;
struct QXAssignSQLStruct;
struct QXAssignFilterApiStruct;
struct QXCharMenuStruct;
struct QXObjectInfoStruct;

/* ---- Flat lists: their items own nothing. ---------------------------- */

QX_DECLARE_LIST(QXNameList, QXName);
/* Same layout as QXNameList but a distinct type, so passing one where the other is expected needs
   a cast. */
QX_DECLARE_LIST(QXAccessNameList, QXName);
QX_DECLARE_LIST(QXServerNameList, QXServerName);
QX_DECLARE_LIST(QXEntryIdList, QXEntryId);
QX_DECLARE_LIST(QXInternalIdList, QXInternalId);
QX_DECLARE_LIST(QXUnsignedIntList, uint32_t);
QX_DECLARE_LIST(QXBooleanList, QXBoolean);
QX_DECLARE_LIST(QXTimestampList, QXTimestamp);

/* A coordinate pair. Lists of them reach values through QXValueStruct.value.coordList. */
typedef struct QXCoordStruct {
  int32_t x;
  int32_t y;
} QXCoordStruct;
QX_DECLARE_LIST(QXCoordList, QXCoordStruct);

/* An item of a sort list: a field and its direction code. */
typedef struct QXSortStruct {
  QXInternalId fieldId;
  uint32_t sortOrder; /* 1 ascending, 2 descending */
} QXSortStruct;
QX_DECLARE_LIST(QXSortList, QXSortStruct);

/* Its list is the parameter type of CopyQXEightByteList in qx/qxfree.h. Other flat lists whose
   items have the same size go through that routine by a cast. */
typedef struct QXPermissionStruct {
  QXInternalId groupId;
  uint32_t permission; /* 0 none, 1 view, 2 change */
} QXPermissionStruct;
QX_DECLARE_LIST(QXPermissionList, QXPermissionStruct);

/* The separator is a fixed array inside the item, so copying the item copies the separator and
   nothing is owned. */
typedef struct QXEntryListFieldStruct {
  QXInternalId fieldId;
  uint32_t columnWidth;
  char separator[QX_MAX_SEPARATOR_SIZE];
} QXEntryListFieldStruct;
QX_DECLARE_LIST(QXEntryListFieldList, QXEntryListFieldStruct);

/* Only the first fieldCount entries of fieldIds are in use. The array always has room for
   QX_MAX_INDEX_FIELDS. */
typedef struct QXIndexStruct {
  uint32_t fieldCount; /* at most 16 */
  QXInternalId fieldIds[QX_MAX_INDEX_FIELDS];
  QXBoolean unique;
  QXName indexName;
  uint32_t reserved; /* carried unchanged */
} QXIndexStruct;
QX_DECLARE_LIST(QXIndexList, QXIndexStruct);

/* For example, the item at index 2 holds who set status value 2 and when. */
typedef struct QXStatusHistoryStruct {
  QXName user; /* empty when the status has no history */
  QXTimestamp timestamp;
} QXStatusHistoryStruct;
/* The position of an item is the status value it belongs to. */
QX_DECLARE_LIST(QXStatusHistoryList, QXStatusHistoryStruct);

/* Signed codes, unlike the unsigned request lists below. */
QX_DECLARE_LIST(QXContainerTypeList, int32_t);

/* One owner of a container: an owner kind code and its name, held inline. */
typedef struct QXContainerOwnerObject {
  uint32_t ownerType;
  QXName ownerName;
} QXContainerOwnerObject;
QX_DECLARE_LIST(QXContainerOwnerObjList, QXContainerOwnerObject);

/* A tagged record. Codes 0 and 1 use no union member, 2 uses join, 3 and 4 share
   externalFieldName, and 5 uses fifth. Reading a member the code does not select gives meaningless
   data. */
typedef struct QXFieldMappingStruct {
  uint32_t fieldType; /* 0 none, 1 regular, 2 join, 3 view, 4 vendor, 5 fifth kind */
  union {
    struct {
      uint32_t formIndex;
      QXInternalId memberFieldId;
    } join;
    QXName externalFieldName; /* view and vendor */
    struct {
      QXName name;
      uint32_t word1;
      uint32_t word2;
    } fifth;
  } u;
} QXFieldMappingStruct;
QX_DECLARE_LIST(QXFieldMappingList, QXFieldMappingStruct);

/* A role's id, name and kind. It sits among the flat lists, so the item owns nothing. */
typedef struct QXRoleInfoStruct {
  QXInternalId roleId;
  QXName roleName;
  uint32_t roleType;
} QXRoleInfoStruct;
QX_DECLARE_LIST(QXRoleInfoList, QXRoleInfoStruct);

/* Pairs a name with an explicit number. Custom enum limits (QXEnumLimits.u.enumCustomLimits) are
   made of these. */
typedef struct QXEnumItemStruct {
  QXName itemName;
  uint32_t itemNumber;
} QXEnumItemStruct;
QX_DECLARE_LIST(QXEnumItemList, QXEnumItemStruct);

/* Both request lists share the layout of QXUnsignedIntList but stay distinct types. */
QX_DECLARE_LIST(QXServerInfoRequestList, uint32_t);
QX_DECLARE_LIST(QXFullTextInfoRequestList, uint32_t);

/* One request of a localized text: a message name, its kind (0 a plain
 * message) and, for other kinds, the branch and action index. */
typedef struct QXLocalizedRequestStruct {
  /* The message name is held inline. The three numbers that follow need no release either. */
  QXName name;
  uint32_t messageType;
  int32_t ifElse;
  int32_t actionIndex;
} QXLocalizedRequestStruct;
QX_DECLARE_LIST(QXLocalizedRequestList, QXLocalizedRequestStruct);

/* Locales held inline, one per item. */
QX_DECLARE_LIST(QXLocaleList, QXLocale);
/* Same layout as QXNameList; each item is an inline name. */
QX_DECLARE_LIST(QXDisplayList, QXName);

/* Unlike the other flat lists its items own a name list. */
typedef struct QXStructItemStruct {
  /* An item kind code; the section's conventions do not interpret it further. */
  uint32_t itemType;
  QXName itemName;
  /* This nested list owns its items array. Freeing a QXStructItemList must therefore release each
     item's selectedElements.items before the outer array. A shallow copy of the outer array would
     share these inner arrays. */
  QXNameList selectedElements;
} QXStructItemStruct;
QX_DECLARE_LIST(QXStructItemList, QXStructItemStruct);

/* Lists of flat lists. */
QX_DECLARE_LIST(QXBooleanListList, QXBooleanList);
/* Each item is a whole list owning its own items array. Release therefore goes two levels deep:
   every inner array, then the outer one. */
QX_DECLARE_LIST(QXEntryIdListList, QXEntryIdList);
QX_DECLARE_LIST(QXInternalIdListList, QXInternalIdList);
QX_DECLARE_LIST(QXEntryListFieldListList, QXEntryListFieldList);
QX_DECLARE_LIST(QXIndexListList, QXIndexList);
QX_DECLARE_LIST(QXSortListList, QXSortList);

/* ---- Values ----------------------------------------------------------- */

typedef struct QXByteList {
  /* Carried with the bytes but not used to size them. Only count does that. */
  uint32_t type; /* kind of the bytes, carried for the owner */
  uint32_t count;
  /* The array holds exactly count bytes. Nothing marks its end, so count must match the
     allocation. */
  unsigned char *bytes; /* count owned bytes, null when count is 0 */
} QXByteList;

typedef struct QXLocStruct {
  /* Selects the union member. Code 0 uses neither member and owns nothing. */
  uint32_t locationType; /* 0 none, 1 file name, 2 buffer */
  union {
    /* An owned text, valid only when locationType is 1. */
    char *fileName;
    struct {
      /* Valid only when locationType is 2: an owned array of bufferSize bytes. */
      uint32_t bufferSize;
      unsigned char *buffer;
    } buf;
  } u;
} QXLocStruct;

/* An attachment: an owned name, two sizes kept as signed numbers, and where the data lives. */
typedef struct QXAttachStruct {
  char *name;
  int32_t originalSize;
  int32_t compressedSize;
  /* Embedded by value, so the attachment record owns whatever the location's selected member owns. */
  QXLocStruct location;
} QXAttachStruct;

/* A plain owned byte buffer, sized by bufferSize. */
typedef struct QXBufStruct {
  uint32_t bufferSize;
  unsigned char *buffer;
} QXBufStruct;

/* One amount in another currency: an owned text value and its currency code. */
typedef struct QXFuncCurrencyStruct {
  char *value;
  QXCurrencyCode currencyCode;
} QXFuncCurrencyStruct;
QX_DECLARE_LIST(QXFuncCurrencyList, QXFuncCurrencyStruct);

/* An owned text value, its code and conversion date, plus an owned list of functional currencies. */
typedef struct QXCurrencyStruct {
  char *value;
  QXCurrencyCode currencyCode;
  QXTimestamp conversionDate;
  QXFuncCurrencyList functionalCurrencies;
} QXCurrencyStruct;

/* dataType selects one union member. Scalar members own nothing. text and the pointer members
   (byteList, attachment, currency, coordList) own a heap block. Changing dataType without first
   releasing the old member loses that block. */
typedef struct QXValueStruct {
  QXDataType dataType;
  union {
    /* Each member below is valid only for the dataType that selects it. The members overlap in
       memory. */
    uint32_t keyword;
    int32_t integerValue;
    double realValue;
    char *text; /* character, diary, decimal, view, display */
    uint32_t enumValue;
    QXTimestamp timeValue;
    uint32_t bitmask;
    /* The QXByteList record and its bytes array are both owned. Release the array first, then the
       record. */
    QXByteList *byteList;
    QXAttachStruct *attachment;
    QXCurrencyStruct *currency;
    int32_t dateValue;
    int32_t timeOfDay;
    uint32_t unsignedValue;
    /* Like byteList, the list record and its items array are both owned. */
    QXCoordList *coordList;
  } value;
} QXValueStruct;
/* A list of values. Each item may own a block through its selected member. */
QX_DECLARE_LIST(QXValueList, QXValueStruct);
QX_DECLARE_LIST(QXValueListList, QXValueList);

/* A field id with its value. The value is embedded, so the item owns what that value owns. */
typedef struct QXFieldValueStruct {
  QXInternalId fieldId;
  QXValueStruct value;
} QXFieldValueStruct;
QX_DECLARE_LIST(QXFieldValueList, QXFieldValueStruct);
QX_DECLARE_LIST(QXFieldValueListList, QXFieldValueList);

/* A property: a tag code and an embedded value. */
typedef struct QXPropStruct {
  uint32_t propertyTag;
  QXValueStruct value;
} QXPropStruct;
QX_DECLARE_LIST(QXPropList, QXPropStruct);
QX_DECLARE_LIST(QXPropListList, QXPropList);

/* Each non-null item is an owned string. count includes null items, so a walk over the list must
   skip them rather than stop at them. */
QX_DECLARE_LIST(QXTextStringList, char *); /* null items are allowed */

/* One diary entry: inline user, timestamp and owned text. */
typedef struct QXDiaryStruct {
  QXName user;
  QXTimestamp timestamp;
  char *text;
} QXDiaryStruct;
QX_DECLARE_LIST(QXDiaryList, QXDiaryStruct);

/* entryId is a list, so it owns an items array. entryValues is a separately owned list record. */
typedef struct QXEntryListFieldValueStruct {
  QXEntryIdList entryId;
  QXFieldValueList *entryValues; /* null when the entry brought no values */
} QXEntryListFieldValueStruct;
QX_DECLARE_LIST(QXEntryListFieldValueList, QXEntryListFieldValueStruct);

/* groupValues holds the grouping values of one result row; result is the computed value for that
   group. */
typedef struct QXStatisticsResultStruct {
  QXValueList groupValues;
  QXValueStruct result;
} QXStatisticsResultStruct;
QX_DECLARE_LIST(QXStatisticsResultList, QXStatisticsResultStruct);

/* ---- Qualifiers, operands, arithmetic and assignments ----------------- */

typedef struct QXStatusHistoryValue {
  /* The enum value whose history is asked for, and which part of it userOrTime selects. */
  uint32_t enumValue;
  uint32_t userOrTime; /* 1 user, 2 time */
} QXStatusHistoryValue;

/* Names a field and one of its parts. A pointer to this record is owned by the operand that holds
   it. */
typedef struct QXCurrencyPart {
  QXInternalId fieldId;
  uint32_t partTag;
  QXCurrencyCode currencyCode; /* meaningful when partTag is 4 */
} QXCurrencyPart;

/* tag selects the union member, as listed beside each member. Several tags share one member, such
   as 6, 54, 55 and 56 for currencyField. The code alone does not tell these apart. */
typedef struct QXFieldValueOrArithStruct {
  uint32_t tag;
  union {
    QXInternalId fieldId;          /* 1, 50, 51, 99 (and 12 to 26) */
    QXValueStruct value;           /* 2 */
    /* Owned. Arithmetic trees nest through this pointer, so releasing an operand is recursive. */
    struct QXArithOpStruct *arithOp;  /* 3 */
    QXStatusHistoryValue statusHistory; /* 4 */
    /* An owned list whose items are full values, each possibly owning blocks. */
    QXValueList valueSet;          /* 5 */
    QXCurrencyPart *currencyField; /* 6, 54, 55, 56 */
    uint32_t variableNumber;       /* 52 */
    /* Owned, together with the qualifier tree inside it. */
    struct QXQueryOperand *query;  /* 53 */
  } u;
} QXFieldValueOrArithStruct;

/* Compares two embedded operands. The operands own what their tags select, while the record itself
   is not a separate block inside them. */
typedef struct QXRelOpStruct {
  uint32_t operation; /* 1 to 8 */
  QXFieldValueOrArithStruct operandLeft;
  QXFieldValueOrArithStruct operandRight;
} QXRelOpStruct;

/* A tree: codes 1 and 2 own both children, 3 owns one, and 4 owns one relational record. Codes 5
   and 0 own nothing. Records often embed a qualifier by value, so freeing one there must release
   its members but not the qualifier itself. */
typedef struct QXQualifierStruct {
  uint32_t operation; /* 0 none, 1 AND, 2 OR, 3 NOT, 4 relational, 5 field */
  union {
    struct {
      struct QXQualifierStruct *left;
      struct QXQualifierStruct *right;
    } andor;
    struct QXQualifierStruct *notQualifier;
    QXRelOpStruct *relationalOperation;
    QXInternalId fieldId;
  } u;
} QXQualifierStruct;
/* Items are root qualifiers embedded by value; each may own a subtree. */
QX_DECLARE_LIST(QXQualifierList, QXQualifierStruct);

/* Names a schema and server and a qualifier to run there. valueField is the field whose value is
   taken. The qualifier pointer is owned. */
typedef struct QXQueryOperand {
  QXName schema;
  QXServerName server;
  QXQualifierStruct *qualifier;
  QXInternalId valueField;
  uint32_t multiValueCode; /* 1 error, 2 first match, 3 all matches */
} QXQueryOperand;

/* With code 6 only operandRight is read. operandLeft may then hold no meaningful tag. */
typedef struct QXArithOpStruct {
  uint32_t operation; /* 1 to 6; 6 negate uses only operandRight */
  QXFieldValueOrArithStruct operandLeft;
  QXFieldValueOrArithStruct operandRight;
} QXArithOpStruct;

/* assignType selects the member. Apart from the embedded value and the process text, every member
   is a pointer to an owned record, and several of those records embed further QXAssignStruct
   operands. */
typedef struct QXAssignStruct {
  uint32_t assignType; /* 0 to 8 */
  union {
    QXValueStruct value;
    struct QXAssignFieldStruct *field;
    char *process;
    struct QXArithOpAssignStruct *arithOp;
    struct QXFunctionAssignStruct *function;
    struct QXDDEStruct *dde;
    struct QXAssignSQLStruct *sql;
    struct QXAssignFilterApiStruct *filterApi;
  } u;
} QXAssignStruct;
/* Items are embedded assignments; each may own a record tree. */
QX_DECLARE_LIST(QXAssignList, QXAssignStruct);

/* tag uses the tag codes of QXFieldValueOrArithStruct, limited to 1, 4 and 6. The qualifier is
   embedded, so it is released in place. */
typedef struct QXAssignFieldStruct {
  QXServerName server;
  QXName schema;
  QXQualifierStruct qualifier;
  uint32_t tag; /* 1 field, 4 status history, 6 currency field */
  union {
    QXInternalId fieldId;
    QXStatusHistoryValue statusHistory;
    /* Owned, and valid only when tag is 6. */
    QXCurrencyPart *currencyField;
  } u;
  uint32_t noMatchOption;
  uint32_t multiMatchOption;
} QXAssignFieldStruct;

/* Embeds two assignments by value. This works because QXAssignStruct refers back to this type only
   through the arithOp pointer. */
typedef struct QXArithOpAssignStruct {
  uint32_t operation; /* the codes of QXArithOpStruct */
  QXAssignStruct operandLeft;
  QXAssignStruct operandRight;
} QXArithOpAssignStruct;

/* parameterList holds the function's arguments as assignments. Each argument may itself be a
   nested function or arithmetic record. */
typedef struct QXFunctionAssignStruct {
  uint32_t functionCode; /* 1 to 48 */
  QXAssignList parameterList;
} QXFunctionAssignStruct;

/* All five text members are owned. action is a plain code. */
typedef struct QXDDEStruct {
  char *serviceName;
  char *topic;
  char *item;
  uint32_t action;
  char *pathToProgram;
  char *command;
} QXDDEStruct;

/* server is inline, sqlCommand is owned, and the remaining fields are codes and an index. */
typedef struct QXAssignSQLStruct {
  QXServerName server;
  char *sqlCommand;
  uint32_t valueIndex;
  uint32_t noMatchOption;
  uint32_t multiMatchOption;
} QXAssignSQLStruct;

/* Its members are the leading members of QXAssignSQLStruct. */
typedef struct QXSQLStruct {
  QXServerName server;
  char *command;
} QXSQLStruct;

/* Calls a named service with a list of input assignments. valueIndex picks which returned value is
   used. */
typedef struct QXAssignFilterApiStruct {
  QXName serviceName;
  QXAssignList inputValues;
  uint32_t valueIndex;
} QXAssignFilterApiStruct;

/* A field id with the assignment that fills it. */
typedef struct QXFieldAssignStruct {
  QXInternalId fieldId;
  QXAssignStruct assignment;
} QXFieldAssignStruct;
QX_DECLARE_LIST(QXFieldAssignList, QXFieldAssignStruct);

/* target is embedded with its qualifier, and source is embedded with whatever its type selects.
   Freeing an item must release both in place. */
typedef struct QXPushFieldsStruct {
  QXAssignFieldStruct target;
  QXAssignStruct source;
} QXPushFieldsStruct;
QX_DECLARE_LIST(QXPushFieldsList, QXPushFieldsStruct);

/* ---- Workflow actions ------------------------------------------------- */

typedef struct QXNotifyAdvancedStruct {
  /* Every text member here is owned and may be null. */
  char *from;
  char *replyTo;
  char *cc;
  char *bcc;
  char *organization;
  char *mailboxName;
  char *headerTemplate;
  char *footerTemplate;
  char *contentTemplate;
  uint32_t word1; /* carried by the wire form, not interpreted */
  uint32_t word2;
  uint32_t word3;
} QXNotifyAdvancedStruct;

/* An owned notify record. Its texts, fieldIdList array and the notifyAdvanced record, when
   present, are all released with it. */
typedef struct QXNotifyAction {
  char *user;
  char *notifyText;
  uint32_t notifyPriority;
  uint32_t notifyMechanism; /* 1 alert, 2 e-mail, 3 default, 99 field */
  QXInternalId notifyMechanismXRef;
  char *subjectText;
  uint32_t fieldIdListType; /* 0 none, 1 all, 2 listed, 3 changed */
  QXInternalIdList fieldIdList;
  uint32_t notifyBehavior;
  uint32_t notifyPermission;
  QXNotifyAdvancedStruct *notifyAdvanced;
} QXNotifyAction;

/* The message a filter returns: a kind code, a number and owned text. */
typedef struct QXFilterStatusStruct {
  uint32_t messageType; /* 0 note, 1 warning, 2 error */
  int32_t messageNum;
  char *messageText;
} QXFilterStatusStruct;

/* Like QXFilterStatusStruct, with an extra prompting flag and the prompt kind 5. */
typedef struct QXMessageStruct {
  uint32_t messageType; /* 0 note, 1 warning, 2 error, 5 prompt */
  int32_t messageNum;
  char *messageText;
  QXBoolean usePromptingPane;
} QXMessageStruct;

/* The field assignments, plus an inline sample server and schema. */
typedef struct QXSetFieldsActionStruct {
  QXFieldAssignList fieldList;
  QXServerName sampleServer;
  QXName sampleSchema;
} QXSetFieldsActionStruct;

typedef struct QXPushFieldsActionStruct {
  QXPushFieldsList pushFieldsList;
  QXServerName sampleServer;
  QXName sampleSchema;
} QXPushFieldsActionStruct;

/* fieldIdOrValue is read as a field id when tag is 1, and as a count or position for the other
   tags. */
typedef struct QXGotoActionStruct {
  uint32_t tag; /* 1 field, 2 execution order, 3 forward, 4 backward */
  uint32_t fieldIdOrValue;
} QXGotoActionStruct;

/* Two owned assignment lists; the names are inline. */
typedef struct QXCallGuideStruct {
  QXServerName serverName;
  QXName guideName;
  uint32_t guideMode;
  QXInternalId guideTableId;
  QXFieldAssignList inputValueFieldPairs;
  QXFieldAssignList outputValueFieldPairs;
  QXServerName sampleServer;
  QXName sampleGuide;
} QXCallGuideStruct;

/* A single flag; nothing owned. */
typedef struct QXExitGuideStruct {
  QXBoolean closeAll;
} QXExitGuideStruct;

typedef struct QXCloseWindowStruct {
  QXBoolean closeAll;
} QXCloseWindowStruct;

/* An owned label text. */
typedef struct QXGotoGuideLabelStruct {
  char *label;
} QXGotoGuideLabelStruct;

typedef struct QXWaitStruct {
  char *continueButtonTitle;
} QXWaitStruct;

typedef struct QXCommitChangesStruct {
  QXName schemaName;
} QXCommitChangesStruct;

/* A macro parameter: an inline name and an owned text value. */
typedef struct QXMacroParmStruct {
  QXName name;
  char *value;
} QXMacroParmStruct;
QX_DECLARE_LIST(QXMacroParmList, QXMacroParmStruct);

/* Owned macro text and an owned parameter list. */
typedef struct QXActiveLinkMacroStruct {
  QXName macroName;
  char *macroText;
  QXMacroParmList macroParms;
} QXActiveLinkMacroStruct;

/* An owned menu text and an owned property list; the rest are codes. */
typedef struct QXFieldCharacteristicsStruct {
  uint32_t option;
  QXInternalId fieldId;
  char *charMenu;
  QXPropList props;
  uint32_t focus;
  uint32_t accessOption;
} QXFieldCharacteristicsStruct;

/* Embeds a qualifier (query) and a message (msg) by value. Their owned members are released in
   place, together with the two assignment lists, texts and sort list. */
typedef struct QXOpenDialogStruct {
  QXServerName serverName;
  QXName schemaName;
  QXName vuiLabel;
  QXBoolean closeBox;
  QXFieldAssignList inputValueFieldPairs;
  QXFieldAssignList outputValueFieldPairs;
  int32_t windowMode;
  char *targetLocation;
  QXQualifierStruct query;
  QXBoolean noMatchContinue;
  QXBoolean suppressEmptyLst;
  QXMessageStruct msg;
  int32_t pollingInterval;
  char *reportString;
  QXSortList sortOrderList;
} QXOpenDialogStruct;

/* valueIId is owned whatever valueType is. The union's value member owns blocks only when
   valueType is 2. */
typedef struct QXCOMValueStruct {
  char *valueIId;
  uint32_t transId;
  uint32_t valueType; /* 1 field, 2 value */
  union {
    QXInternalId fieldId;
    QXValueStruct value;
  } u;
} QXCOMValueStruct;

/* A named parameter of a method call with its embedded value. */
typedef struct QXCOMMethodParmStruct {
  char *parmName;
  uint32_t parmType;
  QXCOMValueStruct parmValue;
} QXCOMMethodParmStruct;
QX_DECLARE_LIST(QXCOMMethodParmList, QXCOMMethodParmStruct);

/* Owned name and interface texts, an embedded value and an owned parameter list. */
typedef struct QXCOMMethodStruct {
  char *methodName;
  char *methodIId;
  uint32_t methodType;
  QXCOMValueStruct methodValue;
  QXCOMMethodParmList parameterList;
} QXCOMMethodStruct;
QX_DECLARE_LIST(QXCOMMethodList, QXCOMMethodStruct);

/* Owned texts and an owned list of method records. */
typedef struct QXAutomationStruct {
  char *autoServerName;
  char *clsId;
  char *action;
  QXBoolean isVisible;
  QXCOMMethodList methodList;
} QXAutomationStruct;

/* The union has one member for each code 1 to 11. Several members embed large records by value, so
   the record is as big as its largest member. */
typedef struct QXFilterActionStruct {
  uint32_t action; /* 1 to 11 */
  union {
    QXNotifyAction notify;
    QXFilterStatusStruct message;
    char *logFile;
    QXSetFieldsActionStruct setFields;
    char *process;
    QXPushFieldsActionStruct pushFields;
    QXSQLStruct sqlCommand;
    QXGotoActionStruct gotoAction;
    QXCallGuideStruct callGuide;
    QXExitGuideStruct exitGuide;
    QXGotoGuideLabelStruct gotoGuide;
  } u;
} QXFilterActionStruct;
QX_DECLARE_LIST(QXFilterActionList, QXFilterActionStruct);
QX_DECLARE_LIST(QXFilterActionListList, QXFilterActionList);

/* Seventeen union members, one for each code 1 to 17. Codes shared with filter actions reuse the
   same member types, such as QXSetFieldsActionStruct and QXCallGuideStruct. */
typedef struct QXActiveLinkActionStruct {
  uint32_t action; /* 1 to 17 */
  union {
    QXActiveLinkMacroStruct macro;
    QXSetFieldsActionStruct setFields;
    char *process;
    QXMessageStruct message;
    QXFieldCharacteristicsStruct characteristics;
    QXDDEStruct dde;
    QXPushFieldsActionStruct pushFields;
    QXSQLStruct sqlCommand;
    QXAutomationStruct automation;
    QXOpenDialogStruct openDlg;
    QXCommitChangesStruct commitChanges;
    QXCloseWindowStruct closeWnd;
    QXCallGuideStruct callGuide;
    QXExitGuideStruct exitGuide;
    QXGotoGuideLabelStruct gotoGuide;
    QXWaitStruct waitAction;
    QXGotoActionStruct gotoAction;
  } u;
} QXActiveLinkActionStruct;
QX_DECLARE_LIST(QXActiveLinkActionList, QXActiveLinkActionStruct);
QX_DECLARE_LIST(QXActiveLinkActionListList, QXActiveLinkActionList);

/* ---- Fields, forms and views ------------------------------------------ */

typedef struct QXIntegerLimits {
  /* Signed bounds of an integer field. */
  int32_t lowRange;
  int32_t highRange;
} QXIntegerLimits;

typedef struct QXRealLimits {
  double lowRange;
  double highRange;
  int32_t precision;
} QXRealLimits;

/* charMenu is an inline name; only pattern is owned. */
typedef struct QXCharLimits {
  uint32_t maximumLength;
  uint32_t menuStyle;
  uint32_t queryByExample;
  QXName charMenu;
  char *pattern;
  uint32_t fullTextOption;
} QXCharLimits;

typedef struct QXDiaryLimits {
  uint32_t fullTextOption;
} QXDiaryLimits;

/* An embedded qualifier plus the fields that supply each item's name and number. */
typedef struct QXEnumQuery {
  QXName schema;
  QXServerName server;
  QXQualifierStruct qualifier;
  QXInternalId nameFieldId;
  QXInternalId numberFieldId;
} QXEnumQuery;

/* With code 1 the items are names only. With code 2 each name carries its own itemNumber. With
   code 3 the items come from a query. */
typedef struct QXEnumLimits {
  uint32_t listStyle; /* 1 regular, 2 custom, 3 query */
  union {
    QXNameList enumRegularLimits;
    QXEnumItemList enumCustomLimits;
    QXEnumQuery enumQueryLimits;
  } u;
} QXEnumLimits;

/* Bounds kept as owned decimal texts. */
typedef struct QXDecimalLimits {
  char *lowRange;
  char *highRange;
  int32_t precision;
} QXDecimalLimits;

typedef struct QXAttachmentLimits {
  uint32_t maximumSize;
  uint32_t attachmentType;
  uint32_t fullTextOption;
} QXAttachmentLimits;

/* A currency code with its precision; owns nothing. */
typedef struct QXCurrencyDetailStruct {
  QXCurrencyCode currencyCode;
  int32_t precision;
} QXCurrencyDetailStruct;
QX_DECLARE_LIST(QXCurrencyDetailList, QXCurrencyDetailStruct);

/* Owned bound texts and two owned currency detail lists. */
typedef struct QXCurrencyLimits {
  char *lowRange;
  char *highRange;
  int32_t precision;
  QXCurrencyDetailList functionalCurrencies;
  QXCurrencyDetailList allowableCurrencies;
} QXCurrencyLimits;

/* Signed day numbers bounding a date field. */
typedef struct QXDateLimits {
  int32_t minimumDate;
  int32_t maximumDate;
} QXDateLimits;

/* Only the embedded qualifier owns anything; the names are inline. */
typedef struct QXTableLimits {
  uint32_t numberOfColumns;
  QXQualifierStruct qualifier;
  uint32_t maximumRows;
  QXName schema;
  QXServerName server;
  QXName sampleSchema;
  QXServerName sampleServer;
} QXTableLimits;

/* Links a column to its parent table and source field. */
typedef struct QXColumnLimits {
  QXInternalId parent;
  QXInternalId dataField;
  uint32_t dataSource;
  uint32_t colLength;
} QXColumnLimits;

typedef struct QXViewLimits {
  uint32_t maximumLength;
} QXViewLimits;

typedef struct QXDisplayLimits {
  uint32_t maximumLength;
} QXDisplayLimits;

/* dataType selects the limits member. */
typedef struct QXFieldLimitStruct {
  QXDataType dataType;
  union {
    QXIntegerLimits integerLimit;
    QXRealLimits realLimit;
    QXCharLimits charLimit;
    QXDiaryLimits diaryLimit;
    QXEnumLimits enumLimit;
    /* Same shape as enumLimit, so enum and bitmask limits are handled by the same code paths. */
    QXEnumLimits bitmaskLimit;
    QXDecimalLimits decimalLimit;
    QXAttachmentLimits attachmentLimit;
    QXCurrencyLimits currencyLimit;
    QXDateLimits dateLimit;
    QXTableLimits tableLimit;
    QXColumnLimits columnLimit;
    QXViewLimits viewLimit;
    QXDisplayLimits displayLimit;
  } u;
} QXFieldLimitStruct;
QX_DECLARE_LIST(QXFieldLimitList, QXFieldLimitStruct);

/* One view's properties for a field. */
typedef struct QXDisplayInstanceStruct {
  QXInternalId vuiId;
  QXPropList properties;
} QXDisplayInstanceStruct;

/* Not made with QX_DECLARE_LIST: commonProperties comes before count and items. Code written for
   the {count, items} layout cannot be pointed at this record. */
typedef struct QXDisplayInstanceList {
  QXPropList commonProperties;
  uint32_t count;
  QXDisplayInstanceStruct *items;
} QXDisplayInstanceList;
QX_DECLARE_LIST(QXDisplayInstanceListList, QXDisplayInstanceList);

/* Embeds several tagged records: fieldMapping, defaultValue and limits. Each carries its own kind
   code and is released by that code. The two texts are owned as well. */
typedef struct QXFieldInfoStruct {
  QXInternalId fieldId;
  QXName fieldName;
  QXTimestamp timestamp;
  QXFieldMappingStruct fieldMapping;
  QXDataType dataType;
  uint32_t entryMode;
  uint32_t createMode;
  uint32_t fieldOption;
  QXValueStruct defaultValue;
  QXPermissionList permissionList;
  QXFieldLimitStruct limits;
  QXDisplayInstanceList displayInstanceList;
  QXName owner;
  QXName lastChangedBy;
  char *helpText;
  char *changeHistory;
} QXFieldInfoStruct;
QX_DECLARE_LIST(QXFieldInfoList, QXFieldInfoStruct);

/* An owned property list and two owned texts; the rest is inline. */
typedef struct QXVuiInfoStruct {
  QXInternalId viewId;
  QXName viewName;
  QXTimestamp timestamp;
  QXPropList properties;
  QXName owner;
  QXLocale locale;
  uint32_t vuiType;
  QXName lastChangedBy;
  char *helpText;
  char *changeHistory;
} QXVuiInfoStruct;
QX_DECLARE_LIST(QXVuiInfoList, QXVuiInfoStruct);

/* The view and vendor members hold their table names as fixed arrays, so these copy inline. Only
   join embeds a qualifier that owns nodes. */
typedef struct QXCompoundSchema {
  uint32_t schemaType; /* 0 none, 1 regular, 2 join, 3 view, 4 dialog, 5 vendor */
  union {
    struct {
      QXName joinMemberA;
      QXName joinMemberB;
      QXQualifierStruct joinQualifier;
      uint32_t option;
    } join;
    struct {
      char tableName[QX_MAX_TABLE_NAME_SIZE];
      QXName keyFieldName;
    } view;
    struct {
      QXName vendorName;
      char tableName[QX_MAX_TABLE_NAME_SIZE];
    } vendor;
  } u;
} QXCompoundSchema;
QX_DECLARE_LIST(QXCompoundSchemaList, QXCompoundSchema);

/* An owned field-id list; the names are inline. */
typedef struct QXDataMappingInfoStruct {
  uint32_t mappingType;
  QXName sourceName;
  QXName targetName;
  QXInternalIdList fieldIds;
  uint32_t mappingOption1;
  uint32_t mappingOption2;
  uint32_t mappingOption3;
} QXDataMappingInfoStruct;
QX_DECLARE_LIST(QXDataMappingInfoList, QXDataMappingInfoStruct);

/* Each item owns its dataMappings list and, through it, each mapping's field-id list. */
typedef struct QXSchemaInheritanceStruct {
  QXName schemaName;
  QXBoolean inheritFlag;
  uint32_t inheritOptions;
  QXDataMappingInfoList dataMappings;
} QXSchemaInheritanceStruct;
QX_DECLARE_LIST(QXSchemaInheritanceList, QXSchemaInheritanceStruct);
QX_DECLARE_LIST(QXSchemaInheritanceListList, QXSchemaInheritanceList);

/* A schedule made of plain numbers, embedded by value. */
typedef struct QXDaySchedule {
  int32_t monthday;
  int32_t weekday;
  int32_t hourmask;
  uint32_t minute;
} QXDaySchedule;

/* Unlike the other tagged records, archiveType is a bit set. Bit 0 is tested first: archiveType 5
   (bits 0 and 2) selects formName. Only 4 or 8 without bit 0 selects the owned dirPath. */
typedef struct QXArchiveInfoStruct {
  uint32_t enable;
  uint32_t archiveType; /* bit 0: form name inline; else bits 2, 3: directory text */
  union {
    QXName formName;
    char *dirPath;
  } archiveDest;
  QXDaySchedule archiveTmInfo;
  QXQualifierStruct query;
  QXName archiveFrom;
} QXArchiveInfoStruct;
QX_DECLARE_LIST(QXArchiveInfoList, QXArchiveInfoStruct);

/* An embedded qualifier; the form name is inline. */
typedef struct QXAuditInfoStruct {
  uint32_t enable;
  uint32_t auditType;
  QXName formName;
  QXQualifierStruct query;
} QXAuditInfoStruct;
QX_DECLARE_LIST(QXAuditInfoList, QXAuditInfoStruct);

/* When an escalation runs: an interval or a day schedule. */
typedef struct QXEscalationTmStruct {
  uint32_t escalationTmType; /* 1 interval, 2 day schedule */
  union {
    int32_t interval;
    QXDaySchedule date;
  } u;
} QXEscalationTmStruct;
QX_DECLARE_LIST(QXEscalationTmList, QXEscalationTmStruct);

/* ---- Character menus, containers and references ----------------------- */

typedef struct QXCharMenuItemStruct {
  QXName label;
  uint32_t itemType; /* 1 value, 2 sub-menu */
  union {
    char *value;
    struct QXCharMenuStruct *subMenu;
  } u;
} QXCharMenuItemStruct;
QX_DECLARE_LIST(QXCharMenuList, QXCharMenuItemStruct);

/* An embedded qualifier, a fixed array of label field ids and inline names. */
typedef struct QXCharMenuQueryStruct {
  QXName schema;
  QXServerName server;
  QXQualifierStruct qualifier;
  QXInternalId labelField[QX_MAX_MENU_LABEL_FIELDS];
  QXInternalId valueField;
  QXBoolean sortOnLabel;
  QXName sampleSchema;
  QXServerName sampleServer;
} QXCharMenuQueryStruct;

/* An owned file name and a location code. */
typedef struct QXCharMenuFileStruct {
  uint32_t fileLocation; /* 1 server, 2 client */
  char *filename;
} QXCharMenuFileStruct;

/* An owned SQL text. labelIndex and valueIndex pick result columns. */
typedef struct QXCharMenuSQLStruct {
  QXServerName server;
  char *sqlCommand;
  int32_t labelIndex[QX_MAX_MENU_LABEL_FIELDS];
  int32_t valueIndex;
} QXCharMenuSQLStruct;

/* Unlike most names here, serverName and schemaName are owned texts. The three lists are owned
   too. */
typedef struct QXCharMenuSSStruct {
  QXName menuName;
  QXFieldValueList keywordList;
  QXFieldValueList parameterList;
  QXQualifierList qualifierList;
  char *serverName;
  char *schemaName;
} QXCharMenuSSStruct;

/* Nothing owned: structType selects an inline form-menu or field-menu member. */
typedef struct QXCharMenuDDStruct {
  QXServerName server;
  uint32_t nameType;
  uint32_t valueFormat;
  uint32_t structType; /* 1 forms, 2 fields */
  union {
    struct {
      uint32_t schemaType;
      QXBoolean includeHidden;
    } formMenu;
    struct {
      uint32_t fieldType;
      QXName schema;
    } fieldMenu;
  } u;
} QXCharMenuDDStruct;

/* There are six union members for the codes above 0. Copying may fail with QX_COPY_BAD_MENU_TYPE
   or QX_COPY_BAD_MENU_ITEM. FreeListQXCharMenuStruct releases only the list menu's items. */
typedef struct QXCharMenuStruct {
  uint32_t menuType; /* 0 to 6 */
  union {
    QXCharMenuList listMenu;
    QXCharMenuQueryStruct queryMenu;
    QXCharMenuFileStruct fileMenu;
    QXCharMenuSQLStruct sqlMenu;
    QXCharMenuSSStruct serverSideMenu;
    QXCharMenuDDStruct dataDictionaryMenu;
  } u;
} QXCharMenuStruct;
QX_DECLARE_LIST(QXCharMenuStructList, QXCharMenuStruct);

QX_DECLARE_LIST(QXContainerOwnerObjListList, QXContainerOwnerObjList);

/* A container with its owned list of owners. */
typedef struct QXContainerInfo {
  QXName name;
  uint32_t type;
  QXContainerOwnerObjList ownerObjList;
} QXContainerInfo;
QX_DECLARE_LIST(QXContainerInfoList, QXContainerInfo);

/* An owned group list and an embedded value. */
typedef struct QXExtReferenceStruct {
  QXInternalIdList groupList;
  QXValueStruct value;
} QXExtReferenceStruct;

/* Code 0 uses the inline name and owns nothing. Code 1 owns the external reference's list and
   value. */
typedef struct QXReferenceData {
  uint32_t dataType; /* 0 server object, 1 external */
  union {
    QXName name;
    QXExtReferenceStruct externalReference;
  } u;
} QXReferenceData;

/* Owned label and description texts, plus the embedded reference data. */
typedef struct QXReferenceStruct {
  char *label;
  char *description;
  uint32_t type;
  QXReferenceData reference;
} QXReferenceStruct;
QX_DECLARE_LIST(QXReferenceList, QXReferenceStruct);
QX_DECLARE_LIST(QXReferenceListList, QXReferenceList);
QX_DECLARE_LIST(QXReferenceTypeList, uint32_t);

/* The union has only one member. formList is a separately owned list record. */
typedef struct QXWorkflowConnectStruct {
  uint32_t type; /* 1 list of forms */
  union {
    QXNameList *formList;
  } u;
} QXWorkflowConnectStruct;
QX_DECLARE_LIST(QXWorkflowConnectList, QXWorkflowConnectStruct);

/* fileData holds fileSize owned bytes. Here the size follows the pointer, the reverse of the other
   buffers. */
typedef struct QXSupportFileInfoStruct {
  uint32_t fileType;
  QXInternalId fileId;
  uint32_t fileInfo;
  unsigned char *fileData;
  uint32_t fileSize;
} QXSupportFileInfoStruct;
QX_DECLARE_LIST(QXSupportFileInfoList, QXSupportFileInfoStruct);

/* Declared before QXObjectInfoStruct is complete. A pointer to an incomplete type is allowed,
   which lets an object own a list of sub-objects to any depth. */
QX_DECLARE_LIST(QXObjectInfoList, struct QXObjectInfoStruct);
typedef struct QXObjectInfoStruct {
  uint32_t type;
  uint32_t number;
  QXName name;
  QXName secondName;
  QXObjectInfoList subObjects;
} QXObjectInfoStruct;

/* Lock information of an export. */
typedef struct QXWorkflowLockStruct {
  /* The lock key is a fixed array held inline; nothing is owned. */
  int32_t lockType;
  char lockKey[QX_MAX_LOCK_KEY_SIZE];
} QXWorkflowLockStruct;

/* ---- Entries, users, groups and the server ---------------------------- */

typedef struct QXEntryListStruct {
  /* An owned entry-id list and an owned description. */
  QXEntryIdList entryId;
  char *shortDescription;
} QXEntryListStruct;
QX_DECLARE_LIST(QXEntryListList, QXEntryListStruct);

/* An owned block of blockSize bytes. */
typedef struct QXEntryBlockStruct {
  uint32_t blockSize;
  unsigned char *block; /* compressed-buffer bytes */
} QXEntryBlockStruct;
QX_DECLARE_LIST(QXEntryBlockList, QXEntryBlockStruct);

/* Every variant carries a QXStatusList, but at different offsets: it sits after entryId in one and
   after text in another. Read it through the variant that callType selects. */
typedef struct QXBulkEntryReturn {
  uint32_t callType; /* 1 to 7 */
  union {
    struct {
      QXEntryId entryId;
      QXStatusList callStatus;
    } entryIdReturn; /* 1, 4 */
    struct {
      char *text;
      QXStatusList callStatus;
    } textReturn; /* 5, 6 */
    QXStatusList callStatus; /* 2, 3, 7 */
  } u;
} QXBulkEntryReturn;
QX_DECLARE_LIST(QXBulkEntryReturnList, QXBulkEntryReturn);

/* Only emailAddress is owned. */
typedef struct QXUserInfoStruct {
  QXName userName;
  QXTimestamp connectTime;
  QXTimestamp lastAccess;
  uint32_t defaultNotifyMechanism;
  char *emailAddress;
} QXUserInfoStruct;
QX_DECLARE_LIST(QXUserInfoList, QXUserInfoStruct);

/* groupName is an access-name list, so one group can carry several inline names. */
typedef struct QXGroupInfoStruct {
  QXInternalId groupId;
  uint32_t groupType; /* 1 view, 2 change */
  QXAccessNameList groupName;
  uint32_t groupClass;
} QXGroupInfoStruct;
QX_DECLARE_LIST(QXGroupInfoList, QXGroupInfoStruct);

QX_DECLARE_LIST(QXPermissionListList, QXPermissionList);

/* Has the layout of QXFieldValueStruct. */
typedef struct QXServerInfoStruct {
  uint32_t operation; /* option id */
  QXValueStruct value;
} QXServerInfoStruct;
/* Each item embeds a value, so items may own blocks like QXFieldValueList items. */
QX_DECLARE_LIST(QXServerInfoList, QXServerInfoStruct);

/* Code 2 owns a value list; the other codes own whatever the single value selects. */
typedef struct QXFullTextInfoStruct {
  uint32_t infoType; /* 1 to 6 */
  union {
    QXValueList valueList; /* 2 */
    QXValueStruct value;   /* 1, 3 to 6 */
  } u;
} QXFullTextInfoStruct;
QX_DECLARE_LIST(QXFullTextInfoList, QXFullTextInfoStruct);

/* A signal code with an owned argument text. */
typedef struct QXSignalStruct {
  uint32_t signalType;
  char *signalArgument;
} QXSignalStruct;
QX_DECLARE_LIST(QXSignalList, QXSignalStruct);

/* Closes the C-linkage block opened before the records. */
QX_EXTERN_C_END

#endif /* QX_QXRECORDS_H */

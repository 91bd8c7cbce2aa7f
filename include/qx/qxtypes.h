/* Basic value types and codes shared by the records of the client API. */
#ifndef QX_QXTYPES_H
#define QX_QXTYPES_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Fixed text widths, NUL included. */
#define QX_MAX_NAME_SIZE 255
#define QX_MAX_SERVER_SIZE 65
#define QX_MAX_ENTRYID_SIZE 16
#define QX_MAX_CURRENCY_CODE_SIZE 4
#define QX_MAX_LOCALE_SIZE 65
#define QX_MAX_SEPARATOR_SIZE 10
#define QX_MAX_TABLE_NAME_SIZE 2048
#define QX_MAX_LOCK_KEY_SIZE 31
#define QX_MAX_INDEX_FIELDS 16
#define QX_MAX_MENU_LABEL_FIELDS 5

typedef unsigned char QXBoolean;      /* one byte: 0 false, 1 true */
typedef char QXName[QX_MAX_NAME_SIZE];
typedef char QXServerName[QX_MAX_SERVER_SIZE];
typedef char QXEntryId[QX_MAX_ENTRYID_SIZE];
typedef char QXCurrencyCode[QX_MAX_CURRENCY_CODE_SIZE];
typedef char QXLocale[QX_MAX_LOCALE_SIZE];
typedef uint32_t QXInternalId;        /* id of a field, view, group or role */
typedef int32_t QXTimestamp;          /* seconds since 1970-01-01 UTC */
typedef uint32_t QXDataType;

/* Data types of values, fields and field limits. */
#define QX_DATA_TYPE_NULL 0u
#define QX_DATA_TYPE_KEYWORD 1u
#define QX_DATA_TYPE_INTEGER 2u
#define QX_DATA_TYPE_REAL 3u
#define QX_DATA_TYPE_CHAR 4u
#define QX_DATA_TYPE_DIARY 5u
#define QX_DATA_TYPE_ENUM 6u
#define QX_DATA_TYPE_TIME 7u
#define QX_DATA_TYPE_BITMASK 8u
#define QX_DATA_TYPE_BYTES 9u
#define QX_DATA_TYPE_DECIMAL 10u
#define QX_DATA_TYPE_ATTACH 11u
#define QX_DATA_TYPE_CURRENCY 12u
#define QX_DATA_TYPE_DATE 13u
#define QX_DATA_TYPE_TIME_OF_DAY 14u
#define QX_DATA_TYPE_JOIN 30u
#define QX_DATA_TYPE_TRIM 31u
#define QX_DATA_TYPE_CONTROL 32u
#define QX_DATA_TYPE_TABLE 33u
#define QX_DATA_TYPE_COLUMN 34u
#define QX_DATA_TYPE_PAGE 35u
#define QX_DATA_TYPE_PAGE_HOLDER 36u
#define QX_DATA_TYPE_ATTACH_POOL 37u
#define QX_DATA_TYPE_ULONG 40u
#define QX_DATA_TYPE_COORDS 41u
#define QX_DATA_TYPE_VIEW 42u
#define QX_DATA_TYPE_DISPLAY 43u

/* Attachment content locations. */
#define QX_LOC_NONE 0u
#define QX_LOC_FILENAME 1u
#define QX_LOC_BUFFER 2u

/* Qualifier node operations. */
#define QX_COND_OP_NONE 0u
#define QX_COND_OP_AND 1u
#define QX_COND_OP_OR 2u
#define QX_COND_OP_NOT 3u
#define QX_COND_OP_REL_OP 4u
#define QX_COND_OP_FIELD 5u

/* Relational operations. */
#define QX_REL_OP_EQUAL 1u
#define QX_REL_OP_GREATER 2u
#define QX_REL_OP_GREATER_EQUAL 3u
#define QX_REL_OP_LESS 4u
#define QX_REL_OP_LESS_EQUAL 5u
#define QX_REL_OP_NOT_EQUAL 6u
#define QX_REL_OP_LIKE 7u
#define QX_REL_OP_IN 8u

/* Operand kinds. */
#define QX_FIELD 1u
#define QX_VALUE 2u
#define QX_ARITHMETIC 3u
#define QX_STAT_HISTORY 4u
#define QX_VALUE_SET 5u
#define QX_CURRENCY_FLD 6u
#define QX_FIELD_TRAN 50u
#define QX_FIELD_DB 51u
#define QX_LOCAL_VARIABLE 52u
#define QX_QUERY 53u
#define QX_CURRENCY_FLD_TRAN 54u
#define QX_CURRENCY_FLD_DB 55u
#define QX_CURRENCY_FLD_CURRENT 56u
#define QX_FIELD_CURRENT 99u

/* Arithmetic operations. */
#define QX_ARITH_OP_ADD 1u
#define QX_ARITH_OP_SUBTRACT 2u
#define QX_ARITH_OP_MULTIPLY 3u
#define QX_ARITH_OP_DIVIDE 4u
#define QX_ARITH_OP_MODULO 5u
#define QX_ARITH_OP_NEGATE 6u

/* Assignment kinds. */
#define QX_ASSIGN_TYPE_NONE 0u
#define QX_ASSIGN_TYPE_VALUE 1u
#define QX_ASSIGN_TYPE_FIELD 2u
#define QX_ASSIGN_TYPE_PROCESS 3u
#define QX_ASSIGN_TYPE_ARITH 4u
#define QX_ASSIGN_TYPE_FUNCTION 5u
#define QX_ASSIGN_TYPE_DDE 6u
#define QX_ASSIGN_TYPE_SQL 7u
#define QX_ASSIGN_TYPE_FILTER_API 8u

/* Filter and escalation action kinds. */
#define QX_FILTER_NOTIFY 1u
#define QX_FILTER_MESSAGE 2u
#define QX_FILTER_LOG 3u
#define QX_FILTER_FIELDS 4u
#define QX_FILTER_PROCESS 5u
#define QX_FILTER_FIELDP 6u
#define QX_FILTER_SQL 7u
#define QX_FILTER_GOTO 8u
#define QX_FILTER_CALLGUIDE 9u
#define QX_FILTER_EXITGUIDE 10u
#define QX_FILTER_GOTOGUIDELABEL 11u

/* Active-link action kinds. */
#define QX_ACTIVE_LINK_MACRO 1u
#define QX_ACTIVE_LINK_FIELDS 2u
#define QX_ACTIVE_LINK_PROCESS 3u
#define QX_ACTIVE_LINK_MESSAGE 4u
#define QX_ACTIVE_LINK_SET_CHAR 5u
#define QX_ACTIVE_LINK_DDE 6u
#define QX_ACTIVE_LINK_FIELDP 7u
#define QX_ACTIVE_LINK_SQL 8u
#define QX_ACTIVE_LINK_AUTO 9u
#define QX_ACTIVE_LINK_OPENDLG 10u
#define QX_ACTIVE_LINK_COMMITCHANGES 11u
#define QX_ACTIVE_LINK_CLOSEWND 12u
#define QX_ACTIVE_LINK_CALLGUIDE 13u
#define QX_ACTIVE_LINK_EXITGUIDE 14u
#define QX_ACTIVE_LINK_GOTOGUIDELABEL 15u
#define QX_ACTIVE_LINK_WAIT 16u
#define QX_ACTIVE_LINK_GOTOACTION 17u

/* Enumeration list styles. */
#define QX_ENUM_STYLE_REGULAR 1u
#define QX_ENUM_STYLE_CUSTOM 2u
#define QX_ENUM_STYLE_QUERY 3u

/* Character menu types and item kinds. */
#define QX_CHAR_MENU_NONE 0u
#define QX_CHAR_MENU_LIST 1u
#define QX_CHAR_MENU_QUERY 2u
#define QX_CHAR_MENU_FILE 3u
#define QX_CHAR_MENU_SQL 4u
#define QX_CHAR_MENU_SS 5u
#define QX_CHAR_MENU_DATA_DICTIONARY 6u
#define QX_MENU_TYPE_NONE 0u
#define QX_MENU_TYPE_VALUE 1u
#define QX_MENU_TYPE_MENU 2u

/* Form kinds. */
#define QX_SCHEMA_NONE 0u
#define QX_SCHEMA_REGULAR 1u
#define QX_SCHEMA_JOIN 2u
#define QX_SCHEMA_VIEW 3u
#define QX_SCHEMA_DIALOG 4u
#define QX_SCHEMA_VENDOR 5u

/* Field mapping kinds. */
#define QX_FIELD_MAPPING_NONE 0u
#define QX_FIELD_MAPPING_REGULAR 1u
#define QX_FIELD_MAPPING_JOIN 2u
#define QX_FIELD_MAPPING_VIEW 3u
#define QX_FIELD_MAPPING_VENDOR 4u
#define QX_FIELD_MAPPING_FIFTH 5u

/* Archive destination bits. */
#define QX_ARCHIVE_FORM 1u        /* destination is a form name held inline */
#define QX_ARCHIVE_DIRECTORY 0xCu /* either bit: destination is a directory text */

/* Bulk entry results: call kinds 1 and 4 return an entry id, 5 and 6 a text,
 * 2, 3 and 7 a status list only. */
#define QX_BULK_CALL_MIN 1u
#define QX_BULK_CALL_MAX 7u

/* Full-text information types. */
#define QX_FULLTEXT_COLLECTION_DIR 1u
#define QX_FULLTEXT_STOPWORD 2u
#define QX_FULLTEXT_REINDEX 3u
#define QX_FULLTEXT_CASE_SENSITIVE_SRCH 4u
#define QX_FULLTEXT_STATE 5u
#define QX_FULLTEXT_FTS_MATCH_OP 6u

/* Escalation time kinds. */
#define QX_ESCALATION_TYPE_INTERVAL 1u
#define QX_ESCALATION_TYPE_TIMEMARK 2u

/* Results of the copy routines. */
#define QX_COPY_OK 0
#define QX_COPY_NO_MEMORY 300
#define QX_COPY_BAD_MENU_ITEM 131
#define QX_COPY_BAD_MENU_TYPE 206

QX_EXTERN_C_END

#endif /* QX_QXTYPES_H */

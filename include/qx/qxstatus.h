/* The status list that every API call reports through. */
#ifndef QX_QXSTATUS_H
#define QX_QXSTATUS_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Return codes of the API calls. */
#define QX_RETURN_OK 0
#define QX_RETURN_WARNING 1
#define QX_RETURN_ERROR 2
#define QX_RETURN_FATAL 3
#define QX_RETURN_BAD_STATUS 4

/* Message types of status entries. */
#define QX_MSG_NOTE 0u
#define QX_MSG_WARNING 1u
#define QX_MSG_ERROR 2u

typedef struct QXStatusStruct {
  uint32_t messageType; /* 0 note, 1 warning, 2 error (higher sorts as error) */
  int32_t messageNum;
  char *messageText;    /* catalog text of messageNum, or null */
  char *appendedText;   /* the full text shown to users, or null */
} QXStatusStruct;

typedef struct QXStatusList {
  uint32_t numItems;
  QXStatusStruct *statusList; /* ordered by messageType, highest first */
} QXStatusList;

/* The catalog handle of the status helpers: -1 until ReopenCatalog opens the
 * catalog "qxsystem.cat". */
QX_EXPORT extern int32_t QXCatalogHandle;

/* Inserts an entry before the first entry of equal or lower type, with the
 * catalog text of `number` and `appended` (see QXStatusStruct). Returns the
 * messageType of the list's first entry afterwards; 3 when memory runs out
 * (the list stays as it was, or the new entry lacks its texts); 4 without a
 * list. */
QX_EXPORT uint32_t AppendStatus(QXStatusList *list, uint32_t type, int32_t number, const char *appended);
/* AppendStatus with `value` in decimal as the appended text. */
QX_EXPORT uint32_t AppendStatusNumber(QXStatusList *list, uint32_t type, int32_t number, uint32_t value);
/* Merges `first` and `second` into `result` (which may be `second`), by
 * class: errors of second, errors of first, warnings of second, of first,
 * then the rest of second and of first, each source keeping its order. Both
 * sources are left empty. Returns `result`. */
QX_EXPORT QXStatusList *MergeStatusLists(QXStatusList *first, QXStatusList *second, QXStatusList *result);
/* Fills the 256-byte `buffer` with the catalog text of `number` (set 1, or
 * set 20 as number - 119000 for 120000 to 120999), or a fallback text that
 * ends with the number. */
QX_EXPORT void GetErrorMessageText(int32_t number, char *buffer);
/* The catalog text (set, number) in the calling thread's session buffer
 * (256 bytes), or NULL when it is empty or the thread has no session. */
QX_EXPORT char *GetCatalogMessage(uint32_t set, int32_t number);
/* Opens "qxsystem.cat" into QXCatalogHandle (closing it first when open);
 * returns the new handle. */
QX_EXPORT int32_t ReopenCatalog(void);
/* The system text of errno, followed by " : " and `path` when one is given,
 * in the session buffer; `path` itself without a session. */
QX_EXPORT char *GetErrnoText(const char *path);
/* "M.m[.p]" rewritten as "%2d.%02d[.%02d]" with the rest of the text, the
 * first "Patch" of it in lower case, in the session buffer; `text` itself
 * when it has another form or there is no session. */
QX_EXPORT char *NormalizeVersionText(const char *text);
/* True for 50 to 89 and 8031 to 8200. */
QX_EXPORT int InMessageRanges(int32_t number);

QX_EXTERN_C_END

#endif /* QX_QXSTATUS_H */

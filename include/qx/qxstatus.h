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

QX_EXTERN_C_END

#endif /* QX_QXSTATUS_H */

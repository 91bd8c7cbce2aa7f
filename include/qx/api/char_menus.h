/* Character menus on the server: read one or several, change, create,
 * delete and list them, and expand them into a tree of labels and values.
 *
 * QXGetCharMenu asks only for the outputs given (the refresh code and last
 * update time always come back); the owner and last-changed outputs are
 * buffers of 255 bytes. QXSetCharMenu changes only the inputs given: a
 * refresh code outside 1 to 3 is ERROR 207, and nothing to change (a new
 * name equal to the menu's is no change) is WARNING 54 with no call.
 * QXCreateCharMenu needs a refresh code of 1 to 3 and a menu.
 * QXGetListCharMenu passes its two name lists and property list through to
 * the server. QXGetMultipleCharMenus reads the named menus (every one when
 * no name is given) as parallel lists. QXExpandSSMenu has the server expand
 * a server-side menu; QXExpandCharMenu expands a menu of any type into
 * `expanded` (its item list is freed and its type 0 after a failure). */
#ifndef QX_API_CHAR_MENUS_H
#define QX_API_CHAR_MENUS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetCharMenu(QXControlStruct *control, const char *name, uint32_t *refreshCode,
                                QXCharMenuStruct *menu, char **helpText, QXTimestamp *timestamp,
                                char *owner, char *lastChanged, char **changeDiary,
                                QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXSetCharMenu(QXControlStruct *control, const char *name, const char *newName,
                                uint32_t *refreshCode, QXCharMenuStruct *menu,
                                const char *helpText, const char *owner, const char *changeDiary,
                                QXPropList *properties, QXStatusList *status);
QX_EXPORT int32_t QXCreateCharMenu(QXControlStruct *control, const char *name,
                                   uint32_t refreshCode, QXCharMenuStruct *menu,
                                   const char *helpText, const char *owner,
                                   const char *changeDiary, QXPropList *properties,
                                   QXStatusList *status);
QX_EXPORT int32_t QXDeleteCharMenu(QXControlStruct *control, const char *name,
                                   uint32_t deleteOption, QXStatusList *status);
QX_EXPORT int32_t QXGetListCharMenu(QXControlStruct *control, QXTimestamp changedSince,
                                    QXNameList *formNames, QXNameList *activeLinkNames,
                                    QXPropList *properties, QXNameList *names,
                                    QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleCharMenus(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXUnsignedIntList *refreshCodes, QXCharMenuStructList *menus,
    QXTextStringList *helpTexts, QXTimestampList *timestamps, QXAccessNameList *owners,
    QXAccessNameList *lastChanged, QXTextStringList *changeDiaries, QXPropListList *properties,
    QXStatusList *status);
QX_EXPORT int32_t QXExpandSSMenu(QXControlStruct *control, QXCharMenuSSStruct *menu,
                                 QXCharMenuStruct *expanded, QXStatusList *status);
QX_EXPORT int32_t QXExpandCharMenu(QXControlStruct *control, QXCharMenuStruct *menu,
                                   QXCharMenuStruct *expanded, QXStatusList *status);

QX_EXTERN_C_END

#endif

// The client side of a menu's expansion.
#ifndef QX_API_OPS_DEFINITIONS_CHAR_MENU_EXPANSION_H
#define QX_API_OPS_DEFINITIONS_CHAR_MENU_EXPANSION_H

#include <cstdint>

#include "qx/api/session.h"
#include "qx/qxrecords.h"

struct QXSessionState;

// Expands `menu` in place by its type; 0 or the result of a failed step.
int32_t ExpandCharMenuLocal(QXSessionState *session, QXControlStruct *control,
                            QXCharMenuStruct *menu, QXStatusList *status);

#endif

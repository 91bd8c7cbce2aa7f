/*
 * Makes a given code set current and returns the previous one.
 */
#include "qx/cmn/mbutil.h"

#include "mbutil/mbcore.h"

int InitMbutilExt(int code) { return qxcmn::SetCurrentCodeSet(code); }

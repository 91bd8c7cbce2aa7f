// The protocol-12 records of the view procedures: get (62), set (63),
// create (64), delete (65), list ids (66, the shared form-time request
// and id-list reply) and get several (88). A view's locale comes back as a 65-byte fixed text
// but travels in requests as string<16>: a longer locale fails the
// request's encoding, it is never cut.
#ifndef QX_API_RPC_WIRE_VUI_RECORDS_H
#define QX_API_RPC_WIRE_VUI_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

struct GetVUIResult {
  WireControlRecord control;
  QXName name;
  QXLocale locale;
  uint32_t vuiType;
  QXPropList properties;
  QXCountedText helpText;
  QXTimestamp timestamp;
  QXName owner;
  QXName lastChanged;
  QXCountedText changeDiary;
  QXStatusList status;
};

// Procedure 88 (its request is the shared form-id-list request).
struct GetMultipleVUIsResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXInternalIdList ids;
  QXNameList names;
  QXLocaleList locales;
  QXUnsignedIntList vuiTypes;
  QXPropListList properties;
  QXCountedTextList helpTexts;
  QXTimestampList timestamps;
  QXNameList owners;
  QXNameList lastChanged;
  QXCountedTextList changeDiaries;
  QXStatusList status;
};

// Procedures 63 (with the change mask), 64 and 65 (the form and the id).
struct VUIDefinitionArgs {
  WireControlRecord control;
  char *form;
  QXInternalId vuiId;
  char *name;
  char *locale;
  uint32_t vuiType;
  uint32_t changeMask;
  QXPropList properties;
  char *helpText;
  char *owner;
  char *changeDiary;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_vui_records.def"
#undef QX_WIRE_RECORD

#endif

#include "rpc/wire_maintenance_records.h"

#include "rpc/wire_layout_v12.h"

bool_t xdr_QXFullTextInfoStruct(XDR *stream, QXFullTextInfoStruct *info) {
  if (!xdr_QXUInt(stream, &info->infoType)) return FALSE;
  switch (info->infoType) {
    case 0: return TRUE;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6: return xdr_QXValueStruct(stream, &info->u.value);
    case 2: return xdr_QXValueList(stream, &info->u.valueList);
    default: return FALSE;
  }
}

QX_WIRE_LIST(xdr_QXFullTextInfoList, QXFullTextInfoList, xdr_QXFullTextInfoStruct)

namespace {

using namespace wirev12;

template <WireControlCodec G = G3>
using GetFullTextInfoLayout =
    Layout<Control<GetFullTextInfoResult, G>,
           M<&GetFullTextInfoResult::info, xdr_QXFullTextInfoList>, Status<GetFullTextInfoResult>>;
template <WireControlCodec G = G3>
using SetFullTextInfoLayout =
    Layout<Control<SetFullTextInfoArgs, G>, M<&SetFullTextInfoArgs::info, xdr_QXFullTextInfoList>>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_maintenance_records.def"
#undef QX_WIRE_RECORD

#include "rpc/wire_admin_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

using SetServerInfoLayout =
    Layout<Control<SetServerInfoArgs>, M<&SetServerInfoArgs::options, xdr_QXServerInfoList>>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_admin_records.def"
#undef QX_WIRE_RECORD

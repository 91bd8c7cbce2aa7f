#include "rpc/wire_user_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

// A group's names travel as a name list.
bool_t GroupNames(XDR *stream, QXAccessNameList *names) { return WireList<xdr_QXName>(stream, names); }

bool_t GroupInfo(XDR *stream, QXGroupInfoStruct *group) {
  using G = QXGroupInfoStruct;
  return WireRecord<M<&G::groupId, xdr_QXInternalId>, M<&G::groupType, xdr_QXUInt>,
                    M<&G::groupName, GroupNames>, M<&G::groupClass, xdr_QXUInt>>(stream, group);
}

bool_t RoleInfo(XDR *stream, QXRoleInfoStruct *role) {
  using R = QXRoleInfoStruct;
  return WireRecord<M<&R::roleId, xdr_QXInternalId>, M<&R::roleName, xdr_QXName>,
                    M<&R::roleType, xdr_QXUInt>>(stream, role);
}

using VerifyUserLayout =
    Layout<Control<VerifyUserResult>, M<&VerifyUserResult::admin, xdr_QXBoolean>,
           M<&VerifyUserResult::subAdmin, xdr_QXBoolean>,
           M<&VerifyUserResult::customize, xdr_QXBoolean>, Status<VerifyUserResult>>;
using GetListGroupLayout =
    Layout<Control<GetListGroupArgs>, M<&GetListGroupArgs::user, xdr_QXName>,
           M<&GetListGroupArgs::password, WireString<121>>>;
using GetListRoleLayout =
    Layout<Control<GetListRoleArgs>, M<&GetListRoleArgs::application, xdr_QXName>,
           M<&GetListRoleArgs::user, xdr_QXName>, M<&GetListRoleArgs::password, WireString<121>>>;
using ApplicationLayout =
    Layout<Control<ApplicationArgs>, M<&ApplicationArgs::application, xdr_QXName>>;
using ApplicationStateLayout =
    Layout<Control<GetApplicationStateResult>, M<&GetApplicationStateResult::state, xdr_QXName>,
           Status<GetApplicationStateResult>>;
using SetApplicationStateLayout =
    Layout<Control<SetApplicationStateArgs>, M<&SetApplicationStateArgs::application, xdr_QXName>,
           M<&SetApplicationStateArgs::state, xdr_QXName>>;

}  // namespace

QX_WIRE_LIST(xdr_QXGroupInfoList_v12, QXGroupInfoList, GroupInfo)
QX_WIRE_LIST(xdr_QXRoleInfoList, QXRoleInfoList, RoleInfo)

namespace {
using namespace wirev12;
using GroupListLayout = Layout<Control<GetListGroupResult>,
                               M<&GetListGroupResult::groups, xdr_QXGroupInfoList_v12>,
                               Status<GetListGroupResult>>;
using EntryIdListLayout =
    Layout<Control<EntryIdListResult>, M<&EntryIdListResult::ids, xdr_QXEntryIdList>,
           Status<EntryIdListResult>>;
using StatusListLayout = Layout<Status<StatusListResult>>;
using RoleListLayout =
    Layout<Control<GetListRoleResult>, M<&GetListRoleResult::roles, xdr_QXRoleInfoList>,
           Status<GetListRoleResult>>;
}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_user_records.def"
#undef QX_WIRE_RECORD

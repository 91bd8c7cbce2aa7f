/*
 * Defines the XDR codecs for the user, group, role and application-state records. Group and role
 * entries are built with WireRecord and wrapped into one list codec per protocol form. The Users
 * template builds request and reply layouts from three parameters: the control generation, the
 * user-name codec and the bound on the group-list password. This lets older protocols reuse the
 * protocol 12 shapes. The .def file, expanded with QX_WIRE_RECORD, turns each chosen layout into a
 * named codec.
 */
#include "rpc/wire_user_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

// A group's names travel as a name list.
bool_t GroupNames(XDR *stream, QXAccessNameList *names) { return WireList<xdr_QXName>(stream, names); }

bool_t GroupInfo(XDR *stream, QXGroupInfoStruct *group) {
  using G = QXGroupInfoStruct;
  // groupName travels as a list of names rather than a single name.
  return WireRecord<M<&G::groupId, xdr_QXInternalId>, M<&G::groupType, xdr_QXUInt>,
                    M<&G::groupName, GroupNames>, M<&G::groupClass, xdr_QXUInt>>(stream, group);
}

bool_t RoleInfo(XDR *stream, QXRoleInfoStruct *role) {
  using R = QXRoleInfoStruct;
  // Role entries have a single form: id, name and type, with no 31-byte variant.
  return WireRecord<M<&R::roleId, xdr_QXInternalId>, M<&R::roleName, xdr_QXName>,
                    M<&R::roleType, xdr_QXUInt>>(stream, role);
}

// The user and group names of protocols 10 and 11 are fixed names of 31
// bytes; everything else differs from protocol 12 only in the generation of
// the control record.
template <WireControlCodec G = G3, auto UserName = xdr_QXName, uint32_t PasswordMax = 121>
struct Users {
  // Only the group-list password takes PasswordMax; the role-list password stays bounded by 121 in
  // every instantiation.
  template <typename R>
  using C = Control<R, G>;
  using VerifyUserLayout =
      Layout<C<VerifyUserResult>, M<&VerifyUserResult::admin, xdr_QXBoolean>,
             M<&VerifyUserResult::subAdmin, xdr_QXBoolean>,
             M<&VerifyUserResult::customize, xdr_QXBoolean>, Status<VerifyUserResult>>;
  using GetListGroupLayout =
      Layout<C<GetListGroupArgs>, M<&GetListGroupArgs::user, UserName>,
             M<&GetListGroupArgs::password, WireString<PasswordMax>>>;
  using GetListRoleLayout =
      Layout<C<GetListRoleArgs>, M<&GetListRoleArgs::application, xdr_QXName>,
             M<&GetListRoleArgs::user, UserName>, M<&GetListRoleArgs::password, WireString<121>>>;
  using ApplicationLayout =
      Layout<C<ApplicationArgs>, M<&ApplicationArgs::application, xdr_QXName>>;
  using ApplicationStateLayout =
      Layout<C<GetApplicationStateResult>, M<&GetApplicationStateResult::state, xdr_QXName>,
             Status<GetApplicationStateResult>>;
  using SetApplicationStateLayout =
      Layout<C<SetApplicationStateArgs>, M<&SetApplicationStateArgs::application, xdr_QXName>,
             M<&SetApplicationStateArgs::state, xdr_QXName>>;
};
using Older = Users<G2, xdr_QXName31>;
using Oldest = Users<G1, xdr_QXName31>;
// Protocols 8 and 9: the group-list password in its scrambled form.
using Scrambled = Users<G1, xdr_QXName31, 31>;
// Protocol 7: the user name alone, no password.
using GetListGroupLayoutV7 =
    Layout<Control<GetListGroupArgs, G1>, M<&GetListGroupArgs::user, xdr_QXName31>>;
using VerifyUserLayout = Users<>::VerifyUserLayout;
using GetListGroupLayout = Users<>::GetListGroupLayout;
using GetListRoleLayout = Users<>::GetListRoleLayout;
using ApplicationLayout = Users<>::ApplicationLayout;
using ApplicationStateLayout = Users<>::ApplicationStateLayout;
using SetApplicationStateLayout = Users<>::SetApplicationStateLayout;

// Protocols 10 and 11 name a group with 31-byte names.
bool_t GroupNames31(XDR *stream, QXAccessNameList *names) {
  return WireList<xdr_QXName31>(stream, names);
}
bool_t GroupInfo10(XDR *stream, QXGroupInfoStruct *group) {
  using G = QXGroupInfoStruct;
  return WireRecord<M<&G::groupId, xdr_QXInternalId>, M<&G::groupType, xdr_QXUInt>,
                    M<&G::groupName, GroupNames31>, M<&G::groupClass, xdr_QXUInt>>(stream, group);
}

// Protocols 7 to 9 have no category word: group 7 is of category 1, every
// other group of category 0.
bool_t GroupInfo7(XDR *stream, QXGroupInfoStruct *group) {
  using G = QXGroupInfoStruct;
  // The first three fields match GroupInfo10; the category word is neither sent nor read.
  if (!WireRecord<M<&G::groupId, xdr_QXInternalId>, M<&G::groupType, xdr_QXUInt>,
                  M<&G::groupName, GroupNames31>>(stream, group))
    return FALSE;
  // This is set only when decoding: group id 7 gets category 1 and id 12 gets 0. When encoding,
  // groupClass is simply not sent.
  if (stream->x_op == XDR_DECODE) group->groupClass = group->groupId == 7 ? 1 : 0;
  return TRUE;
}

}  // namespace

QX_WIRE_LIST(xdr_QXGroupInfoList_v7, QXGroupInfoList, GroupInfo7)
QX_WIRE_LIST(xdr_QXGroupInfoList_v12, QXGroupInfoList, GroupInfo)
QX_WIRE_LIST(xdr_QXRoleInfoList, QXRoleInfoList, RoleInfo)
QX_WIRE_LIST(xdr_QXGroupInfoList_v10, QXGroupInfoList, GroupInfo10)

namespace {
using namespace wirev12;
// Groups selects the group-list codec, so one reply shape serves the _v12, _v10 and _v7 list
// forms.
template <WireControlCodec G = G3, auto Groups = xdr_QXGroupInfoList_v12>
using GroupListLayout = Layout<Control<GetListGroupResult, G>,
                               M<&GetListGroupResult::groups, Groups>,
                               Status<GetListGroupResult>>;
template <WireControlCodec G = G3>
using EntryIdListLayout =
    Layout<Control<EntryIdListResult, G>, M<&EntryIdListResult::ids, xdr_QXEntryIdList>,
           Status<EntryIdListResult>>;
using StatusListLayout = Layout<Status<StatusListResult>>;
template <WireControlCodec G = G3>
using RoleListLayout =
    Layout<Control<GetListRoleResult, G>, M<&GetListRoleResult::roles, xdr_QXRoleInfoList>,
           Status<GetListRoleResult>>;
}  // namespace

// Expanded after every layout alias, so any .def entry can name any of them.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_user_records.def"
#undef QX_WIRE_RECORD

// Rows of the workflow objects: character menus, containers, distributed
// mappings and pools, views, fields with their limits.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/xml_exception.h"
#include "qx/utl/xmlencoding.h"
#include "writer/actions.h"
#include "writer/expressions.h"
#include "writer/objects.h"

namespace qx::xml::rows {

using xercesc::DOMElement;

// These are declared ahead with external linkage because the menu rows refer to them before their
// definitions. A menu item may hold a sub-menu (kSubMenu), whose row is the item list (kMenuItems)
// again. The tables therefore refer to each other, and menus nest as deep as the data does.
extern const ListSpec kMenuItems;
extern const ListSpec kVuiFieldItems;
extern const RowSet kSubMenu;

namespace {

// ---- members every object shares ------------------------------------------
#define QX_C(m) (offsetof(CommonArgs, m))
// Rows over CommonArgs, published as kCommonRows. Empty owner or last-changed-by names are
// skipped, and the modified time is read through its pointer. Help text is written whenever its
// pointer is non-null, so an empty text still gives an element. The diary goes to
// WriteChangeHistory.
constexpr Row kCommonR[] = {
    R(N_owner, QX_C(owner), Conv::Text, When::NonEmpty),
    R(N_lastModifiedBy, QX_C(lastChangedBy), Conv::Text, When::NonEmpty),
    R(N_modifiedDate, QX_C(modified), Conv::DateTime, When::Always, kPtr),
    R(N_helpText, QX_C(helpText), Conv::Text, When::NonNull),
    H(N_changeHistory, QX_C(diary), Conv::Into, WriteChangeHistory, When::Always, kPtr),
    L(N_objectProperties, QX_C(properties), kPropertyItems, When::Listed, kPtr),
};
#undef QX_C

// ---- character menus -------------------------------------------------------
constexpr XmlNameId kMenuTypeW[] = {N_characterMenu, N_queryMenu, N_fileMenu, N_sqlMenu, N_unknown, N_dataDictionaryMenu};
// The first argument of Words is the code of the first word, as the data type table below shows
// with its check for codes 0 to 43. Here menu type 1 is characterMenu and 6 is dataDictionaryMenu,
// while 5 is N_unknown and has no arm in kMenuArms.
constexpr WordTable kMenuTypes = Words(1, kMenuTypeW);
constexpr XmlNameId kRefreshW[] = {N_onFormConnect, N_onFormOpen, N_every15Minutes};
constexpr WordTable kRefresh = Words(1, kRefreshW);
constexpr XmlNameId kServerW[] = {N_server};
constexpr WordTable kFileLocation = Words(1, kServerW, N_client);
constexpr XmlNameId kNameTypeW[] = {N_databaseName, N_localName, N_identifier};
constexpr WordTable kNameTypes = Words(0, kNameTypeW);
constexpr XmlNameId kValueFormatW[] = {N_none,  N_identifier, N_name,       N_nameQuotes, N_nameDollarSigns, N_IDName,
                                       N_local, N_localQuotes, N_localDollarSigns, N_IDLocal, N_nameLocal, N_localName};
constexpr WordTable kValueFormats = Words(0, kValueFormatW);
constexpr XmlNameId kFormTypeW[] = {N_all, N_regular, N_join, N_view, N_unknown, N_unknown, N_dialog, N_unknown, N_vendor};
constexpr WordTable kFormTypes = Words(0, kFormTypeW);
constexpr XmlNameId kFieldTypeBitW[] = {N_data, N_trim,   N_control,    N_page,          N_pageHolder,
                                        N_table, N_column, N_attachment, N_attachmentPool};
constexpr WordTable kFieldTypeBits = Words(0, kFieldTypeBitW);

// Chosen by the item's itemType. 1 writes the item's text value. 2 follows the sub-menu pointer
// and writes its items under menuItems, going through kSubMenu back into kMenuItems.
constexpr Arm kMenuItemArms[] = {
    {1, R(N_itemValue, offsetof(QXCharMenuItemStruct, u.value), Conv::Text)},
    {2, N(N_menuItems, offsetof(QXCharMenuItemStruct, u.subMenu), kSubMenu, When::Always, kPtr)},
};
constexpr ArmSet kMenuItemKinds = Arms(kMenuItemArms, offsetof(QXCharMenuItemStruct, itemType));
// Each item writes its label first, then the part its kind selects.
constexpr Row kMenuItemR[] = {
    R(N_itemLabel, offsetof(QXCharMenuItemStruct, label), Conv::Name),
    A(N_unknown, 0, kMenuItemKinds),
};
// kMenuItemRow wraps each list entry in a menuItem element, and kMenuItems steps through the
// entries by sizeof(QXCharMenuItemStruct).
constexpr RowSet kMenuItem = Set(kMenuItemR);
constexpr Row kMenuItemRow = N(N_menuItem, 0, kMenuItem);
// A sub-menu's rows read the list menu in the union of QXCharMenuStruct, the same place a type-1
// menu's item list sits in kMenuArms.
constexpr Row kSubMenuR[] = {L(N_unknown, offsetof(QXCharMenuStruct, u.listMenu), kMenuItems)};

#define QX_Q(m) offsetof(QXCharMenuQueryStruct, m)
// Query menus write each of the five label levels only when it is non-zero, so a menu with labels
// on levels 1 and 2 writes just Lv1 and Lv2. The value field id is always written, even when zero.
// The qualifier is written only when When::Qualified holds.
constexpr Row kQueryMenuR[] = {
    R(N_serverName, QX_Q(server), Conv::Name),
    R(N_formName, QX_Q(schema), Conv::Name),
    R(N_menuLabelFieldIDLv1, QX_Q(labelField[0]), Conv::Signed, When::NonZero),
    R(N_menuLabelFieldIDLv2, QX_Q(labelField[1]), Conv::Signed, When::NonZero),
    R(N_menuLabelFieldIDLv3, QX_Q(labelField[2]), Conv::Signed, When::NonZero),
    R(N_menuLabelFieldIDLv4, QX_Q(labelField[3]), Conv::Signed, When::NonZero),
    R(N_menuLabelFieldIDLv5, QX_Q(labelField[4]), Conv::Signed, When::NonZero),
    R(N_menuValueFieldID, QX_Q(valueField), Conv::Signed),
    R(N_sortOnLabel, QX_Q(sortOnLabel), Conv::Flag),
    A(N_qualifier, QX_Q(qualifier), kQualifier, When::Qualified),
    R(N_sampleServer, QX_Q(sampleServer), Conv::Name, When::Always, kTextIfNonEmpty),
    R(N_sampleForm, QX_Q(sampleSchema), Conv::Name, When::Always, kTextIfNonEmpty),
};
constexpr RowSet kQueryMenu_ = Set(kQueryMenuR);
#undef QX_Q
// The file location is written as an attribute of the fileName element that kMenuArms gives a
// type-3 menu, and the file name becomes that element's content.
constexpr Row kFileMenuR[] = {
    W(N_fileLocation, offsetof(QXCharMenuFileStruct, fileLocation), kFileLocation, When::Always, kAttr),
    R(N_unknown, offsetof(QXCharMenuFileStruct, filename), Conv::Text),
};
constexpr RowSet kFileMenu_ = Set(kFileMenuR);
#define QX_S(m) offsetof(QXCharMenuSQLStruct, m)
// SQL menus mirror the query menu's levels with column indexes in place of field ids. Zero indexes
// are left out, while the value index and SQL command are always written.
constexpr Row kSqlMenuR[] = {
    R(N_serverName, QX_S(server), Conv::Name),
    R(N_menuLabelDBColumnIndexLv1, QX_S(labelIndex[0]), Conv::Signed, When::NonZero),
    R(N_menuLabelDBColumnIndexLv2, QX_S(labelIndex[1]), Conv::Signed, When::NonZero),
    R(N_menuLabelDBColumnIndexLv3, QX_S(labelIndex[2]), Conv::Signed, When::NonZero),
    R(N_menuLabelDBColumnIndexLv4, QX_S(labelIndex[3]), Conv::Signed, When::NonZero),
    R(N_menuLabelDBColumnIndexLv5, QX_S(labelIndex[4]), Conv::Signed, When::NonZero),
    R(N_menuValueDBColIndex, QX_S(valueIndex), Conv::Signed),
    R(N_sqlCommand, QX_S(sqlCommand), Conv::Text),
};
constexpr RowSet kSqlMenu_ = Set(kSqlMenuR);
#undef QX_S
// The form item writes the form type with the 0-based table, so 0 is all and 1 is regular, next to
// the flag for including hidden forms.
constexpr Row kFormItemR[] = {
    W(N_formType, offsetof(QXCharMenuDDStruct, u.formMenu.schemaType), kFormTypes),
    R(N_includeHidden, offsetof(QXCharMenuDDStruct, u.formMenu.includeHidden), Conv::Flag),
};
constexpr RowSet kFormItem_ = Set(kFormItemR);
// This row is spelled out in full: name, offset, conversion, condition, flags, word table and a
// null last member. The field type goes through Conv::Mask with kFieldTypeBits as its table.
constexpr Row kFieldItemR[] = {
    {N_fieldType, offsetof(QXCharMenuDDStruct, u.fieldMenu.fieldType), Conv::Mask, When::Always, 0, &kFieldTypeBits,
     nullptr},
    R(N_formName, offsetof(QXCharMenuDDStruct, u.fieldMenu.schema), Conv::Name),
};
constexpr RowSet kFieldItem_ = Set(kFieldItemR);
// Data dictionary menus choose by structType. 1 gives a form item and 2 a field item, both read
// from the same union.
constexpr Arm kDictionaryArms[] = {
    {1, N(N_formItem, 0, kFormItem_)},
    {2, N(N_fieldItem, 0, kFieldItem_)},
};
constexpr ArmSet kDictionaryKinds = Arms(kDictionaryArms, offsetof(QXCharMenuDDStruct, structType));
// The server, name type and value format are written for every dictionary menu, before the part
// its structType picks.
constexpr Row kDictionaryMenuR[] = {
    R(N_serverName, offsetof(QXCharMenuDDStruct, server), Conv::Name),
    W(N_nameType, offsetof(QXCharMenuDDStruct, nameType), kNameTypes),
    W(N_valueFormat, offsetof(QXCharMenuDDStruct, valueFormat), kValueFormats),
    A(N_unknown, 0, kDictionaryKinds),
};
constexpr RowSet kDictionaryMenu_ = Set(kDictionaryMenuR);
// Every menu arm reads at the union's offset, since the union holds one variant at a time and
// menuType says which.
constexpr uint32_t kMU = offsetof(QXCharMenuStruct, u);
// menuType 1 gives an item list under characterMenu, 2 a query menu, 3 a file menu under fileName,
// 4 an SQL menu and 6 a data dictionary menu.
constexpr Arm kMenuArms[] = {
    {1, L(N_characterMenu, kMU, kMenuItems)},
    {2, N(N_unknown, kMU, kQueryMenu_)},
    {3, N(N_fileName, kMU, kFileMenu_)},
    {4, N(N_unknown, kMU, kSqlMenu_)},
    {6, N(N_unknown, kMU, kDictionaryMenu_)},
};
constexpr ArmSet kMenuKinds = Arms(kMenuArms, offsetof(QXCharMenuStruct, menuType));
// The offset is 0 because kMenuR applies this set to the refresh value itself, reached through its
// pointer.
constexpr Row kRefreshR[] = {W(N_refreshType, 0, kRefresh)};
constexpr RowSet kRefreshRows = Set(kRefreshR);
#define QX_M(m) offsetof(MenuArgs, m)
// The menu rows write the common members inline rather than through QX_COMMON, in their own order.
// Properties and change history come before help text, unlike in kCommonR.
constexpr Row kMenuR[] = {
    QX_VERSION(MenuArgs),
    W(N_xsi_type, QX_M(menu), kMenuTypes, When::Known, kAttr | kPtr),
    R(N_menuName, QX_M(name), Conv::Text, When::NonEmpty),
    R(N_owner, QX_M(common.owner), Conv::Text, When::NonEmpty),
    R(N_lastModifiedBy, QX_M(common.lastChangedBy), Conv::Text, When::NonEmpty),
    R(N_modifiedDate, QX_M(common.modified), Conv::DateTime, When::Always, kPtr),
    L(N_objectProperties, QX_M(common.properties), kPropertyItems, When::Listed, kPtr),
    H(N_changeHistory, QX_M(common.diary), Conv::Into, WriteChangeHistory, When::Always, kPtr),
    R(N_helpText, QX_M(common.helpText), Conv::Text, When::NonNull),
    N(N_menuRefresh, QX_M(refresh), kRefreshRows, When::Always, kPtr),
    A(N_unknown, QX_M(menu), kMenuKinds, When::Always, kPtr),
};
#undef QX_M

// ---- containers ------------------------------------------------------------
constexpr XmlNameId kViewRightsW[] = {N_visible, N_hidden};
constexpr WordTable kViewRights = Words(1, kViewRightsW, N_none);
// Permission code 1 is visible and 2 is hidden. The rights word carries kRequired, unlike the
// group id.
constexpr Row kViewPermissionR[] = {
    R(N_groupID, offsetof(QXPermissionStruct, groupId), Conv::Signed),
    W(N_viewRights, offsetof(QXPermissionStruct, permission), kViewRights, When::Always, kRequired),
};
constexpr RowSet kViewPermission_ = Set(kViewPermissionR);
constexpr Row kViewPermissionItem = N(N_viewPermission, 0, kViewPermission_);
// Each list entry becomes a viewPermission element, and the list steps by
// sizeof(QXPermissionStruct).
constexpr ListSpec kViewPermissions = {&kViewPermissionItem, sizeof(QXPermissionStruct)};
// Group ids are bare values, so the item row reads at offset 0 of each entry and writes one
// groupID element per id.
constexpr Row kGroupIdItem = R(N_groupID, 0, Conv::Signed);
constexpr XmlNameId kOwnerTypeW[] = {N_all, N_form};
constexpr WordTable kOwnerTypes = Words(1, kOwnerTypeW, N_none);
// Owner objects pair an owner type word (1 all, 2 form) with the owner's name.
constexpr Row kOwnerObjectR[] = {
    W(N_ownerType, offsetof(QXContainerOwnerObject, ownerType), kOwnerTypes, When::Always, kRequired),
    R(N_ownerName, offsetof(QXContainerOwnerObject, ownerName), Conv::Name),
};
constexpr RowSet kOwnerObject_ = Set(kOwnerObjectR);
constexpr Row kOwnerObjectItem = N(N_ownerObject, 0, kOwnerObject_);
constexpr ListSpec kOwnerObjects = {&kOwnerObjectItem, sizeof(QXContainerOwnerObject)};
constexpr XmlNameId kContainerTypeW[] = {N_activeLinkGuide, N_application, N_packingList, N_filterGuide, N_webService};
constexpr WordTable kContainerTypeWords = Words(1, kContainerTypeW);
constexpr Row kContainerTypeRow = W(N_containerType, 0, kContainerTypeWords);
// Codes 1 to 5 all write the same containerType row. The arm set lists only those five and carries
// kErrContainerType for any other code.
constexpr Arm kContainerTypeArms[] = {{1, kContainerTypeRow}, {2, kContainerTypeRow}, {3, kContainerTypeRow},
                                      {4, kContainerTypeRow}, {5, kContainerTypeRow}};
constexpr ArmSet kContainerTypes = Arms(kContainerTypeArms, 0, kErrContainerType);
constexpr XmlNameId kReferenceTypeW[] = {N_none, N_all, N_form, N_filter, N_escalation, N_activeLink, N_container, N_menu};
constexpr WordTable kReferenceTypes = Words(0, kReferenceTypeW);
#define QX_RF(m) offsetof(QXReferenceStruct, m)
// An internal reference names its target. Its type goes through the 0-based reference words, so 3
// is filter and 7 is menu.
constexpr Row kInternalReferenceR[] = {
    R(N_label, QX_RF(label), Conv::Text),
    R(N_description, QX_RF(description), Conv::Text),
    W(N_referenceType, QX_RF(type), kReferenceTypes),
    R(N_referenceName, QX_RF(reference.u.name), Conv::Name),
};
constexpr RowSet kInternalReference_ = Set(kInternalReferenceR);
// An external reference writes its type as a plain number and adds an access list, written only
// when When::Listed holds, and a typed value.
constexpr Row kExternalReferenceR[] = {
    R(N_label, QX_RF(label), Conv::Text),
    R(N_description, QX_RF(description), Conv::Text),
    R(N_referenceType, QX_RF(type), Conv::Signed),
    L(N_accessList, QX_RF(reference.u.externalReference.groupList), kGroupIds, When::Listed),
    A(N_referenceValue, QX_RF(reference.u.externalReference.value), kValue),
};
constexpr RowSet kExternalReference_ = Set(kExternalReferenceR);
// The first two external rows, label and description, form their own set, used for references of
// any other data type.
constexpr RowSet kExternalReferenceHead = {kExternalReferenceR, 2};
constexpr Row kOtherReference = N(N_externalReference, 0, kExternalReferenceHead);
constexpr Arm kReferenceArms[] = {
    {0, N(N_internalReference, 0, kInternalReference_)},
    {1, N(N_externalReference, 0, kExternalReference_)},
};
// Chosen by the reference's dataType. 0 writes an internalReference and 1 a full
// externalReference. Any other data type falls to kOtherReference, an externalReference with only
// label and description, so a reference of data type 5 keeps its texts and drops its value.
constexpr ArmSet kReferenceKinds = Arms(kReferenceArms, QX_RF(reference.dataType), 0, &kOtherReference);
#undef QX_RF
constexpr Row kReferenceR[] = {A(N_unknown, 0, kReferenceKinds)};
constexpr RowSet kReference = Set(kReferenceR);
constexpr Row kReferenceItem = N(N_reference, 0, kReference);
constexpr ListSpec kReferences = {&kReferenceItem, sizeof(QXReferenceStruct)};
#define QX_CT(m) offsetof(ContainerArgs, m)
// Containers write the permission, sub-admin and owner lists under When::Always, while the form
// rows use When::NonZero for theirs. The type is read through its pointer and sorted by
// kContainerTypes.
constexpr Row kContainerR[] = {
    QX_VERSION(ContainerArgs),
    R(N_containerName, QX_CT(name), Conv::Text, When::NonEmpty),
    QX_COMMON(ContainerArgs),
    L(N_viewPermissionList, QX_CT(permissions), kViewPermissions, When::Always, kPtr),
    L(N_subAdminAccessList, QX_CT(subAdmins), kGroupIds, When::Always, kPtr),
    L(N_ownerObjectList, QX_CT(owners), kOwnerObjects, When::Always, kPtr),
    R(N_label, QX_CT(label), Conv::Text, When::NonEmpty),
    R(N_description, QX_CT(description), Conv::Text, When::NonEmpty),
    A(N_unknown, QX_CT(type), kContainerTypes, When::Always, kPtr),
    L(N_referenceList, QX_CT(references), kReferences, When::Listed, kPtr),
};
#undef QX_CT

// ---- distributed mappings and pools ---------------------------------------
constexpr XmlNameId kUpdateCodeW[] = {N_immediately, N_hourly, N_daily, N_onReturn, N_noUpdate};
constexpr WordTable kUpdateCodes = Words(0, kUpdateCodeW);
constexpr XmlNameId kTransferModeW[] = {N_dataOnly, N_ownership, N_copy, N_copyDelete};
constexpr WordTable kTransferModes = Words(0, kTransferModeW);
constexpr XmlNameId kMapTypeW[] = {N_fieldIDs, N_custom, N_fieldNames};
constexpr WordTable kMapTypes = Words(0, kMapTypeW);
constexpr XmlNameId kDuplicateW[] = {N_error, N_overwrite, N_createNew};
constexpr WordTable kDuplicateActions = Words(0, kDuplicateW);
#define QX_D(m) offsetof(DsoMappingArgs, m)
// The element order comes from this table, not from the argument order: servers come before forms.
// The same kMapTypes words serve both mapType and returnMapType. The flags use Conv::Flag32 over
// their 32-bit values.
constexpr Row kDsoMappingR[] = {
    QX_VERSION(DsoMappingArgs),
    R(N_distributedMappingName, QX_D(name), Conv::Text, When::NonEmpty),
    QX_COMMON(DsoMappingArgs),
    R(N_fromServer, QX_D(fromServer), Conv::Text, When::NonEmpty),
    R(N_fromForm, QX_D(fromForm), Conv::Text, When::NonEmpty),
    R(N_toServer, QX_D(toServer), Conv::Text, When::NonEmpty),
    R(N_toForm, QX_D(toForm), Conv::Text, When::NonEmpty),
    R(N_enabled, QX_D(enabled), Conv::Flag32, When::Always, kPtr),
    W(N_updateCode, QX_D(updateCode), kUpdateCodes, When::Always, kPtr),
    W(N_transferMode, QX_D(transferMode), kTransferModes, When::Always, kPtr),
    W(N_mapType, QX_D(mapType), kMapTypes, When::Always, kPtr),
    W(N_returnMapType, QX_D(returnMapType), kMapTypes, When::Always, kPtr),
    R(N_defaultMap, QX_D(defaultMap), Conv::Flag32, When::Always, kPtr),
    W(N_duplicateAction, QX_D(duplicateAction), kDuplicateActions, When::Always, kPtr),
    R(N_patternMatch, QX_D(patternMatch), Conv::Flag32, When::Always, kPtr),
    R(N_requiredFields, QX_D(requiredFields), Conv::Flag32, When::Always, kPtr),
    R(N_retryTime, QX_D(retryTime), Conv::Signed, When::Always, kPtr),
    R(N_mapping, QX_D(mapping), Conv::Text, When::NonNull),
    R(N_returnMapping, QX_D(returnMapping), Conv::Text, When::NonNull),
    R(N_matchQualification, QX_D(matchQualification), Conv::Text, When::NonNull),
};
#undef QX_D
#define QX_P(m) offsetof(DsoPoolArgs, m)
// The pool writes its name, the common members, then enabled, thread count and connection, with
// defaultPool last.
constexpr Row kDsoPoolR[] = {
    QX_VERSION(DsoPoolArgs),
    R(N_distributedPoolName, QX_P(name), Conv::Text, When::NonEmpty),
    QX_COMMON(DsoPoolArgs),
    R(N_enabled, QX_P(enabled), Conv::Flag32, When::Always, kPtr),
    R(N_threadCount, QX_P(threadCount), Conv::Signed, When::Always, kPtr),
    R(N_connection, QX_P(connection), Conv::Text, When::NonNull),
    R(N_defaultPool, QX_P(defaultPool), Conv::Flag32, When::Always, kPtr),
};
#undef QX_P

// ---- views -----------------------------------------------------------------
constexpr XmlNameId kVuiTypeW[] = {N_none, N_windows, N_web, N_webFixedPosition, N_wireless};
constexpr WordTable kVuiTypes = Words(0, kVuiTypeW);
#define QX_VU(m) offsetof(QXVuiInfoStruct, m)
// View records always write their names and timestamp. Help text is written when non-null,
// properties when non-zero and locale when non-empty, and the change history goes through
// WriteChangeHistory.
constexpr Row kVuiR[] = {
    R(N_viewName, QX_VU(viewName), Conv::Name),
    R(N_viewID, QX_VU(viewId), Conv::Unsigned),
    R(N_owner, QX_VU(owner), Conv::Name),
    R(N_lastModifiedBy, QX_VU(lastChangedBy), Conv::Name),
    R(N_modifiedDate, QX_VU(timestamp), Conv::DateTime),
    R(N_helpText, QX_VU(helpText), Conv::Text, When::NonNull),
    H(N_changeHistory, QX_VU(changeHistory), Conv::Into, WriteChangeHistory, When::Always, kPtr),
    L(N_properties, QX_VU(properties), kPropertyItems, When::NonZero),
    R(N_locale, QX_VU(locale), Conv::Name, When::NonEmpty),
    W(N_vuiType, QX_VU(vuiType), kVuiTypes),
};
#undef QX_VU
constexpr RowSet kVui = Set(kVuiR);
constexpr Row kViewItem = N(N_view, 0, kVui);
// Each view becomes a view element, and the list steps by sizeof(QXVuiInfoStruct).
constexpr ListSpec kViews = {&kViewItem, sizeof(QXVuiInfoStruct)};

// member is the whole VuiArgs, passed by WriteVuiFieldList, which makes sure fields is non-null. A
// list with null items writes nothing. Otherwise each field gets a field element with its id and
// the display instances of args->views. The first error stops the loop, and the fields after it
// are not written.
int WriteVuiFields(Ctx &ctx, DOMElement *fields, const void *member) {
  const auto *args = static_cast<const VuiArgs *>(member);
  if (!args->fields->items) return 0;
  for (uint32_t i = 0; i < args->fields->count; ++i) {
    int rc = WriteFieldDisplayInstances(ctx, ctx.Append(fields, N_field), args->views, &args->fields->items[i]);
    if (rc) return rc;
  }
  return 0;
}
// Present only when the bundle's field list is.
int WriteVuiFieldList(Ctx &ctx, DOMElement *vui, const void *member) {
  const auto *args = static_cast<const VuiArgs *>(member);
  return args->fields ? WriteVuiFields(ctx, ctx.Append(vui, N_fields), args) : 0;
}
// Read back: the field list of the bundle, each field its id and display
// instances (kFieldDisplayRead, with the field rows below).
constexpr Row kVuiFieldsReadR[] = {L(N_fields, offsetof(VuiArgs, fields), kVuiFieldItems, When::Always, kPtr)};
constexpr RowSet kVuiFieldsRead = Set(kVuiFieldsReadR);
// The version is an attribute of the view object. The fields hook reads at offset 0, so it
// receives the whole bundle, while reading back uses kVuiFieldsRead over the bundle's field list.
constexpr Row kVuiObjectR[] = {
    R(N_qxDocVersion, offsetof(VuiArgs, version), Conv::Signed, When::Always, kAttr | kPtr),
    R(N_formName, offsetof(VuiArgs, formName), Conv::Text, When::NonEmpty),
    R(N_modifiedDate, offsetof(VuiArgs, modified), Conv::DateTime, When::Always, kPtr),
    L(N_views, offsetof(VuiArgs, views), kViews, When::Always, kPtr),
    H(N_fields, 0, Conv::Hook, WriteVuiFieldList, When::Always, 0, &kVuiFieldsRead),
};

// ---- field limits ----------------------------------------------------------
// Ranges of real limits: as many decimals as the precision when it lies in
// 0 to 16, else "%.10lg"; the process's numeric locale applies.
int WriteRealRanges(Ctx &ctx, DOMElement *limits, const void *member) {
  const auto *real = static_cast<const QXRealLimits *>(member);
  // 400 bytes leave room for the widest case. The largest double, about 1.8e308, printed with 16
  // decimals takes 309 digits, a point, 16 decimals and a sign: 327 characters.
  char text[400];
  const double ranges[2] = {real->lowRange, real->highRange};
  const XmlNameId names[2] = {N_lowRange, N_highRange};
  for (int i = 0; i < 2; ++i) {
    // With precision 2, a low range of 1.5 becomes "1.50". With precision -1 or 20, "%.10lg" turns
    // 1.5 into "1.5" and 12345678901.0 into "1.23456789e+10".
    if (real->precision >= 0 && real->precision <= 16)
      std::snprintf(text, sizeof text, "%.*lf", static_cast<int>(real->precision), ranges[i]);
    else
      std::snprintf(text, sizeof text, "%.10lg", ranges[i]);
    ctx.AppendText(limits, names[i], text);
  }
  return 0;
}

// A currency list as the utility library writes it, in a buffer that grows
// until the whole list fits.
int WriteCurrencyList(Ctx &ctx, DOMElement *element, const void *member) {
  const auto *list = static_cast<const QXCurrencyDetailList *>(member);
  // The buffer starts at 2048 bytes.
  std::vector<char> buffer(2048);
  for (;;) {
    int offset = 0;
    // Each try starts again at offset 0. Any nonzero return doubles the buffer (2048, 4096, 8192
    // and so on) and clears it before the next try.
    if (currencylisttostring(list, &offset, static_cast<int>(buffer.size()), buffer.data()) == 0) break;
    buffer.assign(buffer.size() * 2, 0);
  }
  // Only the final, complete text is added as the element's text.
  ctx.AddText(element, buffer.data());
  return 0;
}

constexpr XmlNameId kIndexedW[] = {N_indexed};
constexpr WordTable kFullText = Words(1, kIndexedW, N_none);
constexpr XmlNameId kQbeW[] = {N_leadingMatch, N_equalityMatch};
constexpr WordTable kQbe = Words(2, kQbeW, N_anyMatch, 0xFFFFFFFFu, 1);
constexpr XmlNameId kMenuStyleW[] = {N_append};
constexpr WordTable kMenuStyles = Words(1, kMenuStyleW, N_overwrite);
constexpr XmlNameId kAttachTypeW[] = {N_embeded};
constexpr WordTable kAttachTypes = Words(1, kAttachTypeW, N_link);
constexpr XmlNameId kDataSourceW[] = {N_displayField};
constexpr WordTable kDataSources = Words(1, kDataSourceW, N_dataField, 0xFFFFFFFFu, 0);

// Integer ranges are written as plain signed numbers with no formatting choice, unlike the real
// ranges.
constexpr Row kIntegerLimitR[] = {
    R(N_lowRange, offsetof(QXIntegerLimits, lowRange), Conv::Signed),
    R(N_highRange, offsetof(QXIntegerLimits, highRange), Conv::Signed),
};
constexpr Row kRealRangesReadR[] = {
    R(N_lowRange, offsetof(QXRealLimits, lowRange), Conv::Real),
    R(N_highRange, offsetof(QXRealLimits, highRange), Conv::Real),
};
constexpr RowSet kRealRangesRead = Set(kRealRangesReadR);
// Real ranges go through the hook so that they follow the precision. Reading back uses
// kRealRangesRead, which takes them as Conv::Real.
constexpr Row kRealLimitR[] = {
    H(N_unknown, 0, Conv::Hook, WriteRealRanges, When::Always, 0, &kRealRangesRead),
    R(N_precision, offsetof(QXRealLimits, precision), Conv::Signed),
};
#define QX_CH(m) offsetof(QXCharLimits, m)
// Character limits write the maximum length always, while the pattern and menu name are written
// only when non-empty. The full-text, query-by-example and menu-style codes become words.
constexpr Row kCharLimitR[] = {
    R(N_maximumLength, QX_CH(maximumLength), Conv::Signed),
    W(N_fullTextOption, QX_CH(fullTextOption), kFullText),
    W(N_queryByExample, QX_CH(queryByExample), kQbe),
    R(N_pattern, QX_CH(pattern), Conv::Text, When::NonEmpty),
    W(N_menuStyle, QX_CH(menuStyle), kMenuStyles),
    R(N_menuNameReference, QX_CH(charMenu), Conv::Name, When::NonEmpty),
};
#undef QX_CH
constexpr Row kDiaryLimitR[] = {W(N_fullTextOption, offsetof(QXDiaryLimits, fullTextOption), kFullText)};
constexpr Row kEnumNameItem = R(N_value, 0, Conv::Name);
constexpr ListSpec kEnumNames = {&kEnumNameItem, sizeof(QXName)};
// A regular enumeration is a list of names, each entry sizeof(QXName) apart. A custom one
// (kEnumCustomR) pairs each name with its number.
constexpr Row kEnumRegularR[] = {L(N_valueList, 0, kEnumNames)};
constexpr RowSet kEnumRegular = Set(kEnumRegularR);
constexpr Row kEnumItemR[] = {
    R(N_itemName, offsetof(QXEnumItemStruct, itemName), Conv::Name),
    R(N_itemNumber, offsetof(QXEnumItemStruct, itemNumber), Conv::Unsigned),
};
constexpr RowSet kEnumItem = Set(kEnumItemR);
constexpr Row kEnumItemRow = N(N_item, 0, kEnumItem);
constexpr ListSpec kEnumItems = {&kEnumItemRow, sizeof(QXEnumItemStruct)};
constexpr Row kEnumCustomR[] = {L(N_itemList, 0, kEnumItems)};
constexpr RowSet kEnumCustom = Set(kEnumCustomR);
// listStyle 1 is regular and 2 is custom, both read from the same union.
constexpr Arm kEnumStyleArms[] = {
    {1, N(N_regular, offsetof(QXEnumLimits, u), kEnumRegular)},
    {2, N(N_custom, offsetof(QXEnumLimits, u), kEnumCustom)},
};
constexpr ArmSet kEnumStyles = Arms(kEnumStyleArms, offsetof(QXEnumLimits, listStyle));
constexpr Row kEnumLimitR[] = {A(N_unknown, 0, kEnumStyles)};
// Decimal ranges are kept as texts and written as they stand, without the precision formatting
// used for reals.
constexpr Row kDecimalLimitR[] = {
    R(N_lowRange, offsetof(QXDecimalLimits, lowRange), Conv::Text),
    R(N_highRange, offsetof(QXDecimalLimits, highRange), Conv::Text),
    R(N_precision, offsetof(QXDecimalLimits, precision), Conv::Signed),
};
constexpr Row kAttachmentLimitR[] = {
    R(N_maximumLength, offsetof(QXAttachmentLimits, maximumSize), Conv::Signed),
    W(N_attachmentType, offsetof(QXAttachmentLimits, attachmentType), kAttachTypes, When::Always, kRequired),
};
// Currency ranges are texts like the decimal ones. Both currency lists are written through
// WriteCurrencyList into their own elements.
constexpr Row kCurrencyLimitR[] = {
    R(N_lowRange, offsetof(QXCurrencyLimits, lowRange), Conv::Text),
    R(N_highRange, offsetof(QXCurrencyLimits, highRange), Conv::Text),
    R(N_precision, offsetof(QXCurrencyLimits, precision), Conv::Signed),
    H(N_allowableCurrencies, offsetof(QXCurrencyLimits, allowableCurrencies), Conv::Into, WriteCurrencyList),
    H(N_functionalCurrencies, offsetof(QXCurrencyLimits, functionalCurrencies), Conv::Into, WriteCurrencyList),
};
constexpr Row kDateLimitR[] = {
    R(N_minimumDate, offsetof(QXDateLimits, minimumDate), Conv::Signed),
    R(N_maximumDate, offsetof(QXDateLimits, maximumDate), Conv::Signed),
};
#define QX_T(m) offsetof(QXTableLimits, m)
// Table limits write the qualifier only when it is qualified and the maximum row count only when
// it is non-zero. The column count is always written.
constexpr Row kTableLimitR[] = {
    R(N_serverName, QX_T(server), Conv::Name),
    R(N_formName, QX_T(schema), Conv::Name),
    A(N_dataQualification, QX_T(qualifier), kQualifier, When::Qualified),
    R(N_numberOfColumns, QX_T(numberOfColumns), Conv::Signed),
    R(N_maximumRows, QX_T(maximumRows), Conv::Signed, When::NonZero),
    R(N_sampleServer, QX_T(sampleServer), Conv::Name, When::Always, kTextIfNonEmpty),
    R(N_sampleForm, QX_T(sampleSchema), Conv::Name, When::Always, kTextIfNonEmpty),
};
#undef QX_T
// A column names its parent table and data field. The data source word is required, and the column
// length is written only when non-zero.
constexpr Row kColumnLimitR[] = {
    R(N_parentID, offsetof(QXColumnLimits, parent), Conv::Signed),
    R(N_dataFieldID, offsetof(QXColumnLimits, dataField), Conv::Signed),
    W(N_dataSource, offsetof(QXColumnLimits, dataSource), kDataSources, When::Always, kRequired),
    R(N_columnLength, offsetof(QXColumnLimits, colLength), Conv::Signed, When::NonZero),
};
constexpr Row kLengthLimitR[] = {R(N_maximumLength, 0, Conv::Signed)};

constexpr RowSet kIntegerLimit = Set(kIntegerLimitR), kRealLimit = Set(kRealLimitR), kCharLimit = Set(kCharLimitR),
                 kDiaryLimit = Set(kDiaryLimitR), kEnumLimit = Set(kEnumLimitR), kDecimalLimit = Set(kDecimalLimitR),
                 kAttachmentLimit = Set(kAttachmentLimitR), kCurrencyLimit = Set(kCurrencyLimitR),
                 kDateLimit = Set(kDateLimitR), kTableLimit = Set(kTableLimitR), kColumnLimit = Set(kColumnLimitR),
                 kLengthLimit = Set(kLengthLimitR);
// Every limit arm reads at the union's offset, and dataType says which member is filled.
constexpr uint32_t kLU = offsetof(QXFieldLimitStruct, u);
// One arm per data type that has limits; other types write no `limits`.
constexpr Arm kLimitArms[] = {
    {2, N(N_limits, kLU, kIntegerLimit)},     {3, N(N_limits, kLU, kRealLimit)},
    {4, N(N_limits, kLU, kCharLimit)},        {5, N(N_limits, kLU, kDiaryLimit)},
    {6, N(N_limits, kLU, kEnumLimit)},        {8, N(N_limits, kLU, kEnumLimit)},
    {10, N(N_limits, kLU, kDecimalLimit)},    {11, N(N_limits, kLU, kAttachmentLimit)},
    {12, N(N_limits, kLU, kCurrencyLimit)},   {13, N(N_limits, kLU, kDateLimit)},
    {33, N(N_limits, kLU, kTableLimit)},      {34, N(N_limits, kLU, kColumnLimit)},
    {37, N(N_limits, kLU, kAttachmentLimit)}, {42, N(N_limits, kLU, kLengthLimit)},
    {43, N(N_limits, kLU, kLengthLimit)},
};
// Types 6 and 8 (enumeration and bitmask) share the enumeration rows. Types 11 and 37 (attachment
// and attachment pool) share the attachment rows, and 42 and 43 (view and display fields) share a
// maximum length. Type 7 (dateTime) has no arm.
constexpr ArmSet kLimits = Arms(kLimitArms, offsetof(QXFieldLimitStruct, dataType));

// ---- fields ----------------------------------------------------------------
constexpr XmlNameId kDataTypeW[] = {
    N_unknown,  N_unknown,        N_integer, N_real,    N_character, N_diary,  N_enumeration, N_dateTime, N_bitmask,
    N_unknown,  N_decimal,        N_attachment, N_currency, N_date,  N_timeOfDayValue, N_unknown, N_unknown,
    N_unknown,  N_unknown,        N_unknown, N_unknown, N_unknown,   N_unknown, N_unknown,     N_unknown,   N_unknown,
    N_unknown,  N_unknown,        N_unknown, N_unknown, N_joinField, N_trim,    N_control,     N_table,     N_column,
    N_page,     N_pageHolder,     N_attachmentPool, N_unknown, N_unknown, N_unknown, N_unknown, N_viewField,
    N_displayField};
// The check keeps the table aligned with codes 0 to 43, so adding a data type means extending the
// table.
static_assert(sizeof kDataTypeW / sizeof kDataTypeW[0] == 44, "data types 0 to 43");
constexpr WordTable kDataTypes = Words(0, kDataTypeW);
constexpr XmlNameId kEntryModeW[] = {N_required, N_optional, N_system, N_displayOnly};
constexpr WordTable kEntryModes = Words(1, kEntryModeW);
constexpr XmlNameId kCreateModeW[] = {N_open, N_protected};
constexpr WordTable kCreateModes = Words(1, kCreateModeW);
// Bits 0x3 (audit, copy) and 0xC (log key) of the field option.
constexpr XmlNameId kFieldOptionW[] = {
    N_unknown, N_fieldaudit,          N_fieldcopy,          N_fieldauditcopy,
    N_unknown, N_fieldauditlogkey1,   N_fieldcopylogkey1,   N_fieldauditcopylogkey1,
    N_unknown, N_fieldauditlogkey2,   N_fieldcopylogkey2,   N_fieldauditcopylogkey2,
    N_unknown, N_fieldauditlogkey3,   N_fieldcopylogkey3,   N_fieldauditcopylogkey3};
// Option 6 sets copy (0x2) and log key 1 (0x4), and entry 6 names fieldcopylogkey1. Entries 0, 4,
// 8 and 12 have neither audit nor copy and are N_unknown.
constexpr WordTable kFieldOptions = Words(0, kFieldOptionW, N_unknown, 0xF);
constexpr XmlNameId kModifyRightsW[] = {N_readOnly, N_readWrite};
constexpr WordTable kModifyRights = Words(1, kModifyRightsW, N_none);

constexpr Row kJoinMappingR[] = {
    R(N_formIndex, offsetof(QXFieldMappingStruct, u.join.formIndex), Conv::Signed),
    R(N_fieldID, offsetof(QXFieldMappingStruct, u.join.memberFieldId), Conv::Signed),
};
constexpr Row kExternalMappingR[] = {R(N_fieldName, offsetof(QXFieldMappingStruct, u.externalFieldName), Conv::Name)};
constexpr RowSet kJoinMapping = Set(kJoinMappingR), kExternalMapping = Set(kExternalMappingR);
// fieldType 1 writes an empty regular element and 2 a join's form index and member field id. 3
// (view) and 4 (vendor) both write the external field name.
constexpr Arm kMappingArms[] = {
    {1, R(N_regular, 0, Conv::Empty)},
    {2, N(N_join, 0, kJoinMapping)},
    {3, N(N_view, 0, kExternalMapping)},
    {4, N(N_vendor, 0, kExternalMapping)},
};
constexpr ArmSet kMappings = Arms(kMappingArms, offsetof(QXFieldMappingStruct, fieldType));
// Modify rights: code 1 is readOnly and 2 is readWrite, required on each permission.
constexpr Row kModifyPermissionR[] = {
    R(N_groupID, offsetof(QXPermissionStruct, groupId), Conv::Signed),
    W(N_modifyRights, offsetof(QXPermissionStruct, permission), kModifyRights, When::Always, kRequired),
};
constexpr RowSet kModifyPermission = Set(kModifyPermissionR);
constexpr Row kModifyPermissionItem = N(N_modifyPermission, 0, kModifyPermission);
constexpr ListSpec kModifyPermissions = {&kModifyPermissionItem, sizeof(QXPermissionStruct)};
constexpr Row kDisplayInstanceR[] = {
    R(N_viewID, offsetof(QXDisplayInstanceStruct, vuiId), Conv::Signed),
    L(N_displayProperties, offsetof(QXDisplayInstanceStruct, properties), kPropertyItems),
};
constexpr RowSet kDisplayInstance = Set(kDisplayInstanceR);
// The writer and the reader share this row, so the common properties keep the same element and
// condition both ways.
constexpr Row kCommonPropertiesRow =
    L(N_commonProperties, offsetof(QXDisplayInstanceList, commonProperties), kPropertyItems, When::NonZero);

// The display instances of a field, those of the listed views only when a
// view list is given.
int WriteDisplayInstanceList(Ctx &ctx, DOMElement *parent, const QXVuiInfoList *filter,
                             const QXDisplayInstanceList *list) {
  // The common properties come first. An error, or a list with null items, ends the call here with
  // only those properties written.
  int rc = WriteRow(ctx, parent, kCommonPropertiesRow, list);
  if (rc || !list->items) return rc;
  for (uint32_t i = 0; i < list->count; ++i) {
    const QXDisplayInstanceStruct &instance = list->items[i];
    // With filter views {1, 3} and instances for views 1, 2 and 3, only the instances for 1 and 3
    // are written.
    if (filter) {
      bool listed = false;
      // A filter with null items matches nothing, so every instance is skipped.
      for (uint32_t v = 0; v < filter->count && filter->items && !listed; ++v)
        listed = filter->items[v].viewId == instance.vuiId;
      if (!listed) continue;
    }
    rc = WriteRows(ctx, ctx.Append(parent, N_displayInstance), kDisplayInstance, &instance);
    if (rc) return rc;
  }
  return 0;
}

// Read back: the common properties, then the instances as items.
constexpr Row kDisplayInstanceItem = N(N_displayInstance, 0, kDisplayInstance);
constexpr ListSpec kDisplayInstances = {&kDisplayInstanceItem, sizeof(QXDisplayInstanceStruct)};
constexpr Row kDisplayListR[] = {
    kCommonPropertiesRow,
    L(N_unknown, offsetof(QXDisplayInstanceList, count), kDisplayInstances),
};
constexpr RowSet kDisplayList = Set(kDisplayListR);
constexpr Row kDisplayListReadR[] = {N(N_displayInstanceList, 0, kDisplayList)};
constexpr RowSet kDisplayListRead = Set(kDisplayListReadR);

// A count of 0 writes nothing, not even the list element. No view filter is passed, so every
// instance is written.
int WriteFieldDisplayList(Ctx &ctx, DOMElement *definition, const void *member) {
  const auto *list = static_cast<const QXDisplayInstanceList *>(member);
  if (list->count == 0) return 0;
  return WriteDisplayInstanceList(ctx, ctx.Append(definition, N_displayInstanceList), nullptr, list);
}

#define QX_F(m) offsetof(QXFieldInfoStruct, m)
// The data type goes first as the xsi:type attribute. The entry mode, create mode and field option
// are written only for codes When::Known accepts. The limits arm is chosen by the data type kept
// in the limit record itself.
constexpr Row kDefinitionR[] = {
    W(N_xsi_type, QX_F(dataType), kDataTypes, When::Always, kAttr),
    R(N_fieldName, QX_F(fieldName), Conv::Name),
    R(N_fieldID, QX_F(fieldId), Conv::Unsigned),
    R(N_owner, QX_F(owner), Conv::Name, When::NonEmpty),
    R(N_lastModifiedBy, QX_F(lastChangedBy), Conv::Name, When::NonEmpty),
    R(N_modifiedDate, QX_F(timestamp), Conv::DateTime),
    R(N_helpText, QX_F(helpText), Conv::Text, When::NonNull),
    H(N_changeHistory, QX_F(changeHistory), Conv::Into, WriteChangeHistory, When::Always, kPtr),
    W(N_entryMode, QX_F(entryMode), kEntryModes, When::Known),
    W(N_createMode, QX_F(createMode), kCreateModes, When::Known),
    W(N_fieldOption, QX_F(fieldOption), kFieldOptions, When::Known),
    A(N_defaultValue, QX_F(defaultValue), kValue, When::NonZero),
    A(N_fieldMapping, QX_F(fieldMapping), kMappings, When::NonZero),
    L(N_modifyPermissionList, QX_F(permissionList), kModifyPermissions, When::NonZero),
    H(N_unknown, QX_F(displayInstanceList), Conv::Hook, WriteFieldDisplayList, When::Always, 0, &kDisplayListRead),
    A(N_unknown, QX_F(limits), kLimits, When::NonZero),
};
#undef QX_F
constexpr RowSet kDefinition = Set(kDefinitionR);
}  // namespace
// These publish the tables under external names for other files, while the tables themselves stay
// in the unnamed namespace.
const RowSet kFieldDefinitionRows = kDefinition;
const ArmSet kFieldLimitArms = kLimits;
const ArmSet kEnumLimitStyles = kEnumStyles;
namespace {
// Read back: a field element holds its definition; a field object element
// is the field element itself, over the bundle's field pointer.
constexpr Row kFieldElementR[] = {N(N_definition, 0, kFieldDefinitionRows)};
constexpr RowSet kFieldElement = Set(kFieldElementR);
constexpr Row kFieldItemReadR[] = {N(N_field, 0, kFieldElement)};
constexpr RowSet kFieldItemRead = Set(kFieldItemReadR);
// For a field object, the definition sits directly in the object element and is read through the
// bundle's field pointer (kPtr).
constexpr Row kFieldObjectReadR[] = {N(N_definition, 0, kFieldDefinitionRows, When::Always, kPtr)};
constexpr RowSet kFieldObjectRead = Set(kFieldObjectReadR);
// A field of a view document: its id and display instances.
constexpr Row kVuiFieldR[] = {
    R(N_fieldID, offsetof(QXFieldInfoStruct, fieldId), Conv::Unsigned),
    N(N_displayInstanceList, offsetof(QXFieldInfoStruct, displayInstanceList), kDisplayList),
};
constexpr RowSet kVuiField = Set(kVuiFieldR);
constexpr Row kVuiFieldItem = N(N_field, 0, kVuiField);

// The version is an attribute. The hook writes the field through the pointer in FieldArgs, and
// reading back uses kFieldObjectRead.
constexpr Row kFieldObjectR[] = {
    R(N_qxDocVersion, offsetof(FieldArgs, version), Conv::Signed, When::Always, kAttr | kPtr),
    H(N_unknown, offsetof(FieldArgs, field), Conv::Hook, WriteFieldElement, When::Always, kPtr, &kFieldObjectRead),
};


// ---- forms -----------------------------------------------------------------
constexpr XmlNameId kJoinOptionW[] = {N_outer};
constexpr WordTable kJoinOptions = Words(1, kJoinOptionW, N_inner);
#define QX_CS(m) offsetof(QXCompoundSchema, m)
// Join forms write both member form names and a required join option (1 outer), plus the qualifier
// only when it is qualified.
constexpr Row kJoinFormR[] = {
    R(N_primaryFormName, QX_CS(u.join.joinMemberA), Conv::Name),
    R(N_secondaryFormName, QX_CS(u.join.joinMemberB), Conv::Name),
    W(N_joinOption, QX_CS(u.join.option), kJoinOptions, When::Always, kRequired),
    A(N_joinQualifier, QX_CS(u.join.joinQualifier), kQualifier, When::Qualified),
};
constexpr Row kViewFormR[] = {
    R(N_tableName, QX_CS(u.view.tableName), Conv::Name),
    R(N_keyFieldName, QX_CS(u.view.keyFieldName), Conv::Name),
};
constexpr Row kVendorFormR[] = {
    R(N_vendorName, QX_CS(u.vendor.vendorName), Conv::Name),
    R(N_tableName, QX_CS(u.vendor.tableName), Conv::Name),
};
#undef QX_CS
constexpr RowSet kJoinForm = Set(kJoinFormR), kViewForm = Set(kViewFormR), kVendorForm = Set(kVendorFormR);
// schemaType 1 and 4 write empty regularForm and dialogForm elements, while 2, 3 and 5 write the
// join, view or vendor details.
constexpr Arm kFormTypeArms[] = {
    {1, R(N_regularForm, 0, Conv::Empty)}, {2, N(N_joinForm, 0, kJoinForm)},   {3, N(N_viewForm, 0, kViewForm)},
    {4, R(N_dialogForm, 0, Conv::Empty)},  {5, N(N_vendorForm, 0, kVendorForm)},
};
constexpr ArmSet kFormKinds = Arms(kFormTypeArms, offsetof(QXCompoundSchema, schemaType));

// A result-list field writes its id and width always and its separator only when non-empty.
constexpr Row kResultFieldR[] = {
    R(N_fieldID, offsetof(QXEntryListFieldStruct, fieldId), Conv::Signed),
    R(N_fieldSeparator, offsetof(QXEntryListFieldStruct, separator), Conv::Name, When::NonEmpty),
    R(N_fieldWidth, offsetof(QXEntryListFieldStruct, columnWidth), Conv::Unsigned),
};
constexpr RowSet kResultField = Set(kResultFieldR);
constexpr Row kResultFieldItem = N(N_resultListField, 0, kResultField);
constexpr ListSpec kResultFields = {&kResultFieldItem, sizeof(QXEntryListFieldStruct)};

// The ids of an index: as many as its count says, at most the 16 it holds.
int WriteIndexFields(Ctx &ctx, DOMElement *list, const void *member) {
  const auto *index = static_cast<const QXIndexStruct *>(member);
  // A fieldCount of 20 writes 16 ids, and a count of 3 writes 3.
  uint32_t n = index->fieldCount < QX_MAX_INDEX_FIELDS ? index->fieldCount : QX_MAX_INDEX_FIELDS;
  // The 16 bytes fit the widest signed 32-bit value, "-2147483648", which is 11 characters plus
  // the terminator.
  char id[16];
  for (uint32_t i = 0; i < n; ++i) {
    // Each id is printed as a signed 32-bit number.
    std::snprintf(id, sizeof id, "%d", static_cast<int32_t>(index->fieldIds[i]));
    ctx.AppendText(list, N_fieldID, id);
  }
  return 0;
}
// Indexes write their name, a required unique flag, then the ids through WriteIndexFields.
constexpr Row kIndexR[] = {
    R(N_indexName, offsetof(QXIndexStruct, indexName), Conv::Name),
    R(N_uniqueIndex, offsetof(QXIndexStruct, unique), Conv::Flag, When::Always, kRequired),
    H(N_fieldIDList, 0, Conv::Into, WriteIndexFields),  // read by a reader hook
};
constexpr RowSet kIndex = Set(kIndexR);
constexpr Row kIndexItem = N(N_formIndex, 0, kIndex);
constexpr ListSpec kIndexes = {&kIndexItem, sizeof(QXIndexStruct)};

// The archive time holds a day schedule under a time element.
constexpr Row kArchiveTimeR[] = {N(N_time, 0, kDayScheduleRows)};
constexpr RowSet kArchiveTime = Set(kArchiveTimeR);
// The destination shares one place: a form name (bit 0x1) or, without that
// bit, a directory path (bits 0x4, 0x8). With bit 0x1 the place holds the
// name's bytes, never a path to follow.
int WriteArchiveDestination(Ctx &ctx, DOMElement *archive, const void *member) {
  const auto *a = static_cast<const QXArchiveInfoStruct *>(member);
  // archiveType 0x5 writes a formName because bit 0x1 is tested first. 0x8 writes a fileName from
  // dirPath, and 0x2 writes neither.
  if (a->archiveType & 0x1)
    ctx.AppendText(archive, N_formName, a->archiveDest.formName);
  else if (a->archiveType & 0xC)
    ctx.AppendText(archive, N_fileName, a->archiveDest.dirPath);
  return 0;
}
#define QX_AR(m) offsetof(QXArchiveInfoStruct, m)
// Read back: the form name only; a directory destination is not read.
constexpr Row kArchiveDestinationReadR[] = {R(N_formName, QX_AR(archiveDest.formName), Conv::Name)};
constexpr RowSet kArchiveDestinationRead = Set(kArchiveDestinationReadR);
// Archive rows write the enabled flag and type, then the destination through the hook, the time,
// the qualification when it is qualified, and the source form when non-empty.
constexpr Row kArchiveR[] = {
    R(N_enabled, QX_AR(enable), Conv::Flag32, When::Always, kRequired),
    R(N_type, QX_AR(archiveType), Conv::Signed),
    H(N_unknown, 0, Conv::Hook, WriteArchiveDestination, When::Always, 0, &kArchiveDestinationRead),
    N(N_archiveTime, QX_AR(archiveTmInfo), kArchiveTime),
    A(N_queryQualification, QX_AR(query), kQualifier, When::Qualified, kHoldError),
    R(N_fromForm, QX_AR(archiveFrom), Conv::Name, When::NonEmpty),
};
#undef QX_AR
constexpr RowSet kArchive = Set(kArchiveR);
}  // namespace
const RowSet kArchiveRows = kArchive;
namespace {
#define QX_AU(m) offsetof(QXAuditInfoStruct, m)
// Audit rows write the enabled flag, the style as a number and the form name, plus the
// qualification only when it is qualified.
constexpr Row kAuditR[] = {
    R(N_enabled, QX_AU(enable), Conv::Flag32, When::Always, kRequired),
    R(N_style, QX_AU(auditType), Conv::Signed),
    R(N_formName, QX_AU(formName), Conv::Name),
    A(N_queryQualification, QX_AU(query), kQualifier, When::Qualified),
};
#undef QX_AU
constexpr RowSet kAudit = Set(kAuditR);
// Read back: each record is made when its element comes.
constexpr Row kArchiveReadR[] = {N(N_archive, 0, kArchiveRows, When::Always, kPtr)};
constexpr RowSet kArchiveRead = Set(kArchiveReadR);
constexpr Row kAuditReadR[] = {N(N_audit, 0, kAudit, When::Always, kPtr)};
constexpr RowSet kAuditRead = Set(kAuditReadR);

// Archive and audit stand in a form only when they say something.
int WriteArchive(Ctx &ctx, DOMElement *form, const void *member) {
  const auto *a = static_cast<const QXArchiveInfoStruct *>(member);
  // Type 0 with an archiveFrom of "X" is still written. Only type 0 with an empty source form is
  // skipped.
  if (a->archiveType == 0 && a->archiveFrom[0] == '\0') return 0;
  return WriteRows(ctx, ctx.Append(form, N_archive), kArchive, a);
}
int WriteAudit(Ctx &ctx, DOMElement *form, const void *member) {
  const auto *a = static_cast<const QXAuditInfoStruct *>(member);
  // As with the archive, a zero type with a form name still writes the audit. Only both empty
  // skips it.
  if (a->auditType == 0 && a->formName[0] == '\0') return 0;
  return WriteRows(ctx, ctx.Append(form, N_audit), kAudit, a);
}

// Each entry in a form's field list becomes a field element filled by WriteFieldElement, and is
// read back through kFieldItemRead.
constexpr Row kFieldItem = H(N_field, 0, Conv::Into, WriteFieldElement, When::Always, 0, &kFieldItemRead);
constexpr ListSpec kFieldItems = {&kFieldItem, sizeof(QXFieldInfoStruct)};

#define QX_FO(m) offsetof(FormArgs, m)
// The compound form is always written, while result fields, sort, indexes, permissions and
// sub-admins appear only when non-zero. Archive and audit apply their own skip tests. Fields and
// views are written always, and the three counters come last.
constexpr Row kFormR[] = {
    QX_VERSION(FormArgs),
    R(N_formName, QX_FO(name), Conv::Text, When::NonEmpty),
    QX_COMMON(FormArgs),
    A(N_compoundForm, QX_FO(schema), kFormKinds, When::Always, kPtr),
    L(N_resultListFields, QX_FO(resultFields), kResultFields, When::NonZero, kPtr),
    L(N_sortList, QX_FO(sort), kSortItems, When::NonZero, kPtr),
    L(N_formIndexList, QX_FO(indexes), kIndexes, When::NonZero, kPtr),
    H(N_unknown, QX_FO(archive), Conv::Hook, WriteArchive, When::Always, kPtr, &kArchiveRead),
    H(N_unknown, QX_FO(audit), Conv::Hook, WriteAudit, When::Always, kPtr, &kAuditRead),
    R(N_defaultVUI, QX_FO(defaultView), Conv::Text, When::NonEmpty),
    L(N_viewPermissionList, QX_FO(permissions), kViewPermissions, When::NonZero, kPtr),
    L(N_subAdminAccessList, QX_FO(subAdmins), kGroupIds, When::NonZero, kPtr),
    L(N_fields, QX_FO(fields), kFieldItems, When::Always, kPtr),
    L(N_views, QX_FO(views), kViews, When::Always, kPtr),
    R(N_nextFieldID, QX_FO(nextFieldId), Conv::Signed, When::Always, kPtr),
    R(N_coreVersion, QX_FO(coreVersion), Conv::Signed, When::Always, kPtr),
    R(N_upgradeVersion, QX_FO(upgradeVersion), Conv::Signed, When::Always, kPtr),
};
#undef QX_FO

}  // namespace

// These definitions sit outside the unnamed namespace so that they match the extern declarations
// near the top and those other files use.
const ListSpec kGroupIds = {&kGroupIdItem, sizeof(QXInternalId)};
const ListSpec kVuiFieldItems = {&kVuiFieldItem, sizeof(QXFieldInfoStruct)};
const RowSet kFormObject = Set(kFormR);
const RowSet kCommonRows = Set(kCommonR);
const ListSpec kMenuItems = {&kMenuItemRow, sizeof(QXCharMenuItemStruct)};
const RowSet kSubMenu = Set(kSubMenuR);
const RowSet kMenuObject = Set(kMenuR);
const RowSet kContainerObject = Set(kContainerR);
const RowSet kDsoMappingObject = Set(kDsoMappingR);
const RowSet kDsoPoolObject = Set(kDsoPoolR);
const RowSet kVuiObject = Set(kVuiObjectR);
const RowSet kFieldObject = Set(kFieldObjectR);

// The definition element is appended before the type check. A data type missing from kDataTypes
// therefore leaves an empty definition element and returns kErrFieldType.
int WriteFieldElement(Ctx &ctx, DOMElement *field, const void *info) {
  const auto *f = static_cast<const QXFieldInfoStruct *>(info);
  DOMElement *definition = ctx.Append(field, N_definition);
  if (!kDataTypes.Has(f->dataType)) return kErrFieldType;
  return WriteRows(ctx, definition, kDefinition, f);
}

// The field id is written first, then the display instances limited to views. A count of 0 gives
// just the id.
int WriteFieldDisplayInstances(Ctx &ctx, DOMElement *field, const QXVuiInfoList *views, const QXFieldInfoStruct *info) {
  char id[16];
  std::snprintf(id, sizeof id, "%d", static_cast<int32_t>(info->fieldId));
  ctx.AppendText(field, N_fieldID, id);
  if (info->displayInstanceList.count == 0) return 0;
  return WriteDisplayInstanceList(ctx, ctx.Append(field, N_displayInstanceList), views, &info->displayInstanceList);
}

}  // namespace qx::xml::rows

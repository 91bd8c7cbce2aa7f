/*
 * Encodes, decodes and frees character menus and the records of the menu procedures. Menu,
 * MenuItems, MenuItem, ChildMenu and QueryMenu are templates on the first protocol of a menu
 * layout (10, 8 or 7), and they call one another through child menus, so a whole menu tree is
 * coded in a single form. A thread-local counter limits that recursion. MenuLayouts binds one set
 * of these codecs, together with a control-record generation and user-name codecs, into the Layout
 * types of each procedure. The exported codecs at the end bind the protocol-10 form, and the
 * included .def defines each record codec from one layout's Code.
 */
#include "rpc/wire_menu_records.h"

#include "rpc/wire_layout_v12.h"
#include "rpc/wire_qualifiers.h"

namespace {

using namespace wirev12;

// A fixed array of N items, each by its codec (no count on the wire).
template <auto Codec, typename T, size_t N>
bool_t WireArray(XDR *stream, T (*items)[N]) {
  // Items are coded in place in array order with no length before them, so both sides must agree
  // on N; the loop stops at the first failing item and leaves the later ones untouched.
  for (T &item : *items)
    if (!Codec(stream, &item)) return FALSE;
  return TRUE;
}
// The fixed number of label fields of query menus and of label indexes of SQL menus from protocol
// 8 on; protocol 7 codes only element 0.
constexpr size_t kLabels = QX_MAX_MENU_LABEL_FIELDS;

// The nesting of the menu being coded on this thread: a child menu opens a
// level, and a menu deeper than the limit fails.
thread_local int menuDepth = 0;
// The constructor raises the shared depth and the destructor lowers it on every return, failures
// included, so the count is back to its earlier value once a menu finishes. TooDeep is checked
// after the increment: a top-level menu is depth 1, so with kMaxMenuDepth 1000 a menu at depth
// 1001 fails.
struct MenuLevel {
  MenuLevel() { ++menuDepth; }
  ~MenuLevel() { --menuDepth; }
  bool TooDeep() const { return menuDepth > kMaxMenuDepth; }
};

// A file menu has the same form in every protocol: a location number, then a file name of any
// length.
bool_t xdr_QXCharMenuFileStruct(XDR *stream, QXCharMenuFileStruct *file) {
  using F = QXCharMenuFileStruct;
  return WireRecord<M<&F::fileLocation, xdr_QXUInt>, M<&F::filename, WireString<kNoMax>>>(stream,
                                                                                         file);
}

// The SQL menu of protocols 8 and later carries every label index; Menu codes the narrower
// protocol-7 form itself.
bool_t xdr_QXCharMenuSQLStruct(XDR *stream, QXCharMenuSQLStruct *sql) {
  using S = QXCharMenuSQLStruct;
  return WireRecord<M<&S::server, xdr_QXServerName>, M<&S::sqlCommand, WireString<kNoMax>>,
                    M<&S::labelIndex, WireArray<xdr_QXInt, int32_t, kLabels>>,
                    M<&S::valueIndex, xdr_QXInt>>(stream, sql);
}

// The server name and schema of the in-memory record do not travel.
bool_t xdr_QXCharMenuSSStruct(XDR *stream, QXCharMenuSSStruct *menu) {
  using S = QXCharMenuSSStruct;
  // Menu reaches this codec only for type 5 and only when the layout is later than protocol 7.
  return WireRecord<M<&S::menuName, xdr_QXName>, M<&S::keywordList, xdr_QXFieldValueList>,
                    M<&S::parameterList, xdr_QXFieldValueList>,
                    M<&S::qualifierList, xdr_QXQualifierList>>(stream, menu);
}

// The four header words come first because structType, once decoded, picks the union arm that the
// switch reads.
bool_t xdr_QXCharMenuDDStruct(XDR *stream, QXCharMenuDDStruct *menu) {
  using D = QXCharMenuDDStruct;
  if (!WireRecord<M<&D::server, xdr_QXServerName>, M<&D::nameType, xdr_QXUInt>,
                  M<&D::valueFormat, xdr_QXUInt>, M<&D::structType, xdr_QXUInt>>(stream, menu))
    return FALSE;
  // Type 0 has no arm, type 1 carries the form-menu pair, and type 2 carries the field-menu pair.
  switch (menu->structType) {
    case 0: return TRUE;
    case 1:
      return xdr_QXUInt(stream, &menu->u.formMenu.schemaType) &&
             xdr_QXBoolean(stream, &menu->u.formMenu.includeHidden);
    case 2:
      return xdr_QXUInt(stream, &menu->u.fieldMenu.fieldType) &&
             xdr_QXName(stream, &menu->u.fieldMenu.schema);
    default: return FALSE;
  }
}

// Each menu form is named by the first protocol of its layout (From): 10
// and later; 8 and 9 send query menus without the sample form and server,
// their own and those of every child menu; 7 has no menus of types 5 and 6,
// labels, query forms and the query's qualifier in their version-7 forms,
// and one label field (the first) where later protocols have five.
template <int From>
bool_t QueryMenu(XDR *stream, QXCharMenuQueryStruct *query);
// These forward declarations let the templates name one another, since the recursion runs Menu,
// MenuItems, MenuItem, ChildMenu and back to Menu.
template <int From>
bool_t MenuItem(XDR *stream, QXCharMenuItemStruct *item);
template <int From>
bool_t Menu(XDR *stream, QXCharMenuStruct *menu);
// Each item is coded with the same From as its list, so one protocol form holds down the whole
// tree.
template <int From>
bool_t MenuItems(XDR *stream, QXCharMenuList *list) {
  return WireList<MenuItem<From>>(stream, list);
}
template <int From>
bool_t Menus(XDR *stream, QXCharMenuStructList *list) {
  return WireList<Menu<From>>(stream, list);
}

// Through WireOptional the child may be absent. It inherits its parent's From, which is how
// protocols 8 and 9 drop the sample fields in every nested query menu too.
template <int From>
bool_t ChildMenu(XDR *stream, QXCharMenuStruct **child) {
  return WireOptional<Menu<From>>(stream, child);
}

template <int From>
bool_t QueryMenu(XDR *stream, QXCharMenuQueryStruct *query) {
  using Q = QXCharMenuQueryStruct;
  // Protocol 7 sends a 31-byte form name, the version-7 qualifier and only labelField[0], keeping
  // the member order of the later form; the other label fields are not coded.
  if (From == 7)
    return WireRecord<M<&Q::schema, xdr_QXName31>, M<&Q::server, xdr_QXServerName>,
                      M<&Q::qualifier, xdr_QXQualifierStruct_v7>>(stream, query) &&
           xdr_QXULong(stream, &query->labelField[0]) &&
           WireRecord<M<&Q::valueField, xdr_QXULong>, M<&Q::sortOnLabel, xdr_QXBoolean>>(stream,
                                                                                        query);
  // Protocols 8 and later code all kLabels label fields, then the value field and the sort flag.
  if (!WireRecord<M<&Q::schema, xdr_QXName>, M<&Q::server, xdr_QXServerName>,
                  M<&Q::qualifier, xdr_QXQualifierStruct>,
                  M<&Q::labelField, WireArray<xdr_QXULong, QXInternalId, kLabels>>,
                  M<&Q::valueField, xdr_QXULong>, M<&Q::sortOnLabel, xdr_QXBoolean>>(stream, query))
    return FALSE;
  // With From 8 the codec stops here. With From 10 the sample form and server follow as well.
  if (From < 10) return TRUE;
  return WireRecord<M<&Q::sampleSchema, xdr_QXName>, M<&Q::sampleServer, xdr_QXServerName>>(
      stream, query);
}

template <int From>
bool_t MenuItem(XDR *stream, QXCharMenuItemStruct *item) {
  // The label width depends on From: a 31-byte name for protocol 7, an ordinary name otherwise.
  // The label is coded before the item type.
  bool_t label = From == 7 ? xdr_QXName31(stream, &item->label) : xdr_QXName(stream, &item->label);
  if (!label || !xdr_QXUInt(stream, &item->itemType)) return FALSE;
  // Type 0 carries nothing, type 1 a value string of at most 256 bytes, and type 2 an optional
  // child menu.
  switch (item->itemType) {
    case 0: return TRUE;
    case 1: return WireString<256>(stream, &item->u.value);
    case 2: return ChildMenu<From>(stream, &item->u.subMenu);
    default: return FALSE;
  }
}

template <int From>
bool_t Menu(XDR *stream, QXCharMenuStruct *menu) {
  // The level is raised before anything is read, so the depth counts this menu itself, and the
  // limit is checked before menuType is read.
  MenuLevel level;
  if (level.TooDeep() || !xdr_QXUInt(stream, &menu->menuType)) return FALSE;
  switch (menu->menuType) {
    case 0: return TRUE;
    case 1: return MenuItems<From>(stream, &menu->u.listMenu);
    case 2: return QueryMenu<From>(stream, &menu->u.queryMenu);
    case 3: return xdr_QXCharMenuFileStruct(stream, &menu->u.fileMenu);
    case 4:
      // The protocol-7 SQL menu has the same order as the later form but codes only labelIndex[0].
      if (From == 7) {
        QXCharMenuSQLStruct &sql = menu->u.sqlMenu;
        return xdr_QXServerName(stream, &sql.server) &&
               WireString<kNoMax>(stream, &sql.sqlCommand) &&
               xdr_QXInt(stream, &sql.labelIndex[0]) && xdr_QXInt(stream, &sql.valueIndex);
      }
      return xdr_QXCharMenuSQLStruct(stream, &menu->u.sqlMenu);
    // For protocol 7 the test on From yields FALSE without reading anything, so types 5 and 6 are
    // refused there.
    case 5: return From > 7 && xdr_QXCharMenuSSStruct(stream, &menu->u.serverSideMenu);
    case 6: return From > 7 && xdr_QXCharMenuDDStruct(stream, &menu->u.dataDictionaryMenu);
    default: return FALSE;
  }
}

// Every layout takes the generation of its control record and the codecs
// of the names of users: protocols 10 and 11 carry the owner and the last
// changer in 31 bytes, and accept an owner of at most 31 characters.
template <WireControlCodec Gen, auto UserName = xdr_QXName, auto UserNames = xdr_QXNameList,
          uint32_t Owner = 255, int From = 10>
struct MenuLayouts {
  // Menu names in definition requests are bounded at 31 bytes for the protocol-7 layout and at 255
  // otherwise.
  static constexpr uint32_t NameBound = From == 7 ? 31 : 255;
  // These members share the names of the exported codecs and hide them inside the struct. Each
  // Layout below that names xdr_QXCharMenuStruct or a related codec therefore takes this layout's
  // From instantiation and not the protocol-10 export.
  static constexpr auto xdr_QXCharMenuStruct = Menu<From>;
  static constexpr auto xdr_QXCharMenuStructList = Menus<From>;
  static constexpr auto xdr_QXCharMenuList = MenuItems<From>;
  static constexpr auto xdr_QXCharMenuQueryStruct = QueryMenu<From>;

  using G = GetCharMenuResult;
  using GetCharMenuResultLayout =
      Layout<Control<G, Gen>, M<&G::refreshCode, xdr_QXUInt>, M<&G::menu, xdr_QXCharMenuStruct>,
             M<&G::helpText, xdr_QXCountedText>, M<&G::timestamp, xdr_QXTimestamp>,
             M<&G::owner, UserName>, M<&G::lastChanged, UserName>,
             M<&G::changeDiary, xdr_QXCountedText>, M<&G::properties, xdr_QXPropList>, Status<G>>;

  using D = CharMenuDefinitionArgs;
  // Change is spliced in right after the name: set passes the change mask and the new name, and
  // create passes nothing, so the shared tail is written once. The owner string is bounded by
  // Owner, which is 255 for the newest layouts and 31 for the older ones.
  template <typename... Change>
  using CharMenuDefinition =
      Layout<Control<D, Gen>, M<&D::name, WireString<NameBound>>, Change...,
             M<&D::refreshCode, xdr_QXUInt>, M<&D::menu, xdr_QXCharMenuStruct>,
             M<&D::helpText, WireString<kNoMax>>, M<&D::owner, WireString<Owner>>,
             M<&D::changeDiary, WireString<kNoMax>>, M<&D::properties, xdr_QXPropList>>;
  using SetCharMenuLayout =
      CharMenuDefinition<M<&D::changeMask, xdr_QXUInt>, M<&D::newName, WireString<NameBound>>>;
  using CreateCharMenuLayout = CharMenuDefinition<>;

  using L = GetListCharMenuArgs;
  using GetListCharMenuLayout =
      Layout<Control<L, Gen>, M<&L::changedSince, xdr_QXTimestamp>,
             M<&L::formNames, xdr_QXNameList>, M<&L::activeLinkNames, xdr_QXNameList>,
             M<&L::properties, xdr_QXPropList>>;

  using N = MenuNamesResult;
  using MenuNamesResultLayout =
      Layout<Control<N, Gen>, M<&N::names, xdr_QXCountedTextList>, Status<N>>;

  using Q = ExpandQueryMenuArgs;
  using ExpandQueryMenuLayout = Layout<Control<Q, Gen>, M<&Q::query, xdr_QXCharMenuQueryStruct>>;
  using R = ExpandQueryMenuResult;
  using ExpandQueryMenuResultLayout =
      Layout<Control<R, Gen>, M<&R::items, xdr_QXCharMenuList>, Status<R>>;

  using A = GetMultipleArgs;
  using GetMultipleLayout =
      Layout<Control<A, Gen>, M<&A::names, xdr_QXNameList>, M<&A::wanted, xdr_QXUInt>,
             M<&A::changedSince, xdr_QXTimestamp>>;

  using Y = GetMultipleCharMenusResult;
  using GetMultipleCharMenusResultLayout =
      Layout<Control<Y, Gen>, M<&Y::exists, xdr_QXBooleanList>, M<&Y::names, xdr_QXNameList>,
             M<&Y::refreshCodes, xdr_QXUnsignedIntList>, M<&Y::menus, xdr_QXCharMenuStructList>,
             M<&Y::helpTexts, xdr_QXCountedTextList>, M<&Y::timestamps, xdr_QXTimestampList>,
             M<&Y::owners, UserNames>, M<&Y::lastChanged, UserNames>,
             M<&Y::changeDiaries, xdr_QXCountedTextList>, M<&Y::properties, xdr_QXPropListList>,
             Status<Y>>;

  using S = ExpandSSMenuArgs;
  using ExpandSSMenuLayout =
      Layout<Control<S, Gen>, M<&S::menuName, xdr_QXName>,
             M<&S::keywords, xdr_EntryFieldValueList>, M<&S::parameters, xdr_EntryFieldValueList>,
             M<&S::qualifiers, xdr_QXQualifierList>>;

  using C = CharMenuResult;
  using CharMenuResultLayout =
      Layout<Control<C, Gen>, M<&C::menu, xdr_QXCharMenuStruct>, Status<C>>;

  using Q5 = GetListSQLArgs;
  using GetListSQLLayout = Layout<Control<Q5, Gen>, M<&Q5::command, WireString<kNoMax>>,
                                  M<&Q5::maxRows, xdr_QXUInt>, M<&Q5::wantMatches, xdr_QXUInt>>;
  using R5 = GetListSQLResult;
  using GetListSQLResultLayout = Layout<Control<R5, Gen>, M<&R5::rows, xdr_QXValueListList>,
                                        M<&R5::matches, xdr_QXUInt>, Status<R5>>;

  using P6 = ExecuteProcessArgs;
  using ExecuteProcessLayout =
      Layout<Control<P6, Gen>, M<&P6::command, WireString<kNoMax>>, M<&P6::wait, xdr_QXUInt>>;
  using O6 = ExecuteProcessResult;
  using ExecuteProcessResultLayout = Layout<Control<O6, Gen>, M<&O6::returnStatus, xdr_QXInt>,
                                            M<&O6::output, xdr_QXCountedText>, Status<O6>>;

  using F4 = FileNameArgs;
  using FileNameLayout = Layout<Control<F4, Gen>, M<&F4::name, WireString<kNoMax>>>;
};
using Newest = MenuLayouts<G3>;
using Older = MenuLayouts<G2, xdr_QXName31, xdr_QXNameList31, 31>;
using Oldest = MenuLayouts<G1, xdr_QXName31, xdr_QXNameList31, 31>;
using Before10 = MenuLayouts<G1, xdr_QXName31, xdr_QXNameList31, 31, 8>;
using V7 = MenuLayouts<G1, xdr_QXName31, xdr_QXNameList31, 31, 7>;
// Protocols 8 and 9 ask for the menu list by the changed-since time alone.
using GetListCharMenuLayoutV8 =
    Layout<Control<GetListCharMenuArgs, G1>,
           M<&GetListCharMenuArgs::changedSince, xdr_QXTimestamp>>;

// Protocol 7: the menu names come back as 31-byte fixed names.
using MenuNamesResultLayoutV7 =
    Layout<Control<MenuNamesResult, G1>,
           M<&MenuNamesResult::names, xdr_QXCountedTextList_v7>, Status<MenuNamesResult>>;

using GetCharMenuResultLayout = Newest::GetCharMenuResultLayout;
using SetCharMenuLayout = Newest::SetCharMenuLayout;
using CreateCharMenuLayout = Newest::CreateCharMenuLayout;
using GetListCharMenuLayout = Newest::GetListCharMenuLayout;
using MenuNamesResultLayout = Newest::MenuNamesResultLayout;
using ExpandQueryMenuLayout = Newest::ExpandQueryMenuLayout;
using ExpandQueryMenuResultLayout = Newest::ExpandQueryMenuResultLayout;
using GetMultipleLayout = Newest::GetMultipleLayout;
using GetMultipleCharMenusResultLayout = Newest::GetMultipleCharMenusResultLayout;
using ExpandSSMenuLayout = Newest::ExpandSSMenuLayout;
using CharMenuResultLayout = Newest::CharMenuResultLayout;
using GetListSQLLayout = Newest::GetListSQLLayout;
using GetListSQLResultLayout = Newest::GetListSQLResultLayout;
using ExecuteProcessLayout = Newest::ExecuteProcessLayout;
using ExecuteProcessResultLayout = Newest::ExecuteProcessResultLayout;
using FileNameLayout = Newest::FileNameLayout;

}  // namespace

// Every export binds From 10, the form that carries the sample form and server of query menus.
bool_t xdr_QXCharMenuQueryStruct(XDR *stream, QXCharMenuQueryStruct *query) {
  return QueryMenu<10>(stream, query);
}
bool_t xdr_QXCharMenuItemStruct(XDR *stream, QXCharMenuItemStruct *item) {
  return MenuItem<10>(stream, item);
}
bool_t xdr_QXCharMenuList(XDR *stream, QXCharMenuList *list) { return MenuItems<10>(stream, list); }
bool_t xdr_QXCharMenuStruct(XDR *stream, QXCharMenuStruct *menu) { return Menu<10>(stream, menu); }
bool_t xdr_QXCharMenuStructList(XDR *stream, QXCharMenuStructList *list) {
  return Menus<10>(stream, list);
}
// From 8 leaves out the sample fields at every depth of the menu.
bool_t xdr_QXCharMenuQueryStruct_v8(XDR *stream, QXCharMenuQueryStruct *query) {
  return QueryMenu<8>(stream, query);
}
bool_t xdr_QXCharMenuStruct_v8(XDR *stream, QXCharMenuStruct *menu) { return Menu<8>(stream, menu); }
// From 7 also narrows the names, label fields and qualifiers, and refuses menu types 5 and 6.
bool_t xdr_QXCharMenuQueryStruct_v7(XDR *stream, QXCharMenuQueryStruct *query) {
  return QueryMenu<7>(stream, query);
}
bool_t xdr_QXCharMenuStruct_v7(XDR *stream, QXCharMenuStruct *menu) { return Menu<7>(stream, menu); }
bool_t xdr_QXCharMenuList_v7(XDR *stream, QXCharMenuList *list) { return MenuItems<7>(stream, list); }
bool_t xdr_QXCharMenuStructList_v7(XDR *stream, QXCharMenuStructList *list) {
  return Menus<7>(stream, list);
}

// For each row, the codec forwards to Code of the type given as the trailing arguments. Taking
// them variadically lets a layout whose template arguments contain commas pass through whole.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_menu_records.def"
#undef QX_WIRE_RECORD

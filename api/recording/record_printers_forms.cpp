// Result-log printers of field, form and character-menu records.
#include <cstdio>
#include <cstring>

#include "recording/result_log.h"

namespace qxapi {

namespace {

// The non-zero numbers of a menu's label fields or indexes, joined by ", ".
template <typename T>
void PrintJoinedNumbers(const char *label, const T (&numbers)[QX_MAX_MENU_LABEL_FIELDS]) {
  // The buffer allows 14 bytes per label slot, and zero-initialising it keeps the text empty when
  // every entry is zero. In that case the line shows only the label followed by a space.
  char joined[QX_MAX_MENU_LABEL_FIELDS * 14] = {};
  // Characters written so far. It serves as the write offset and also decides whether the next
  // number needs a separator.
  size_t used = 0;
  for (T number : numbers) {
    // Zero marks an unused slot and is skipped, so the array {0, 5, 0, 12} prints as "5, 12".
    if (number == 0) continue;
    // Only the first number printed has no ", " before it, because used is still 0 then. For
    // example, 5 writes "5" (n = 1), then 12 writes ", 12" (n = 4), which leaves used = 5.
    int n = std::snprintf(joined + used, sizeof joined - used, used == 0 ? "%lld" : ", %lld",
                          static_cast<long long>(number));
    // A negative return from snprintf leaves used unchanged, so a failed write adds nothing to the
    // line.
    if (n > 0) used += static_cast<size_t>(n);
  }
  PrintResultLine("%s %s\n", label, joined);
}

// Prints where an enum or bitmask limit takes its values from. The word argument only chooses the
// headings, and only its first letter is tested: "Enum" gives the Enum headings, and anything
// else, such as "Bitmask", gives the Bitmask ones.
void PrintEnumLimits(const char *prefix, const char *word, const QXEnumLimits &limits) {
  // The prefix plus six spaces, passed to both name-list printers together with the heading text.
  Text continuation(prefix, "      ");
  // listStyle decides which union member is read. A style outside these three cases prints
  // nothing, not even a heading.
  switch (limits.listStyle) {
    case QX_ENUM_STYLE_REGULAR:
      PrintQXNameList(Text(prefix, word[0] == 'E' ? "   Enum values:" : "   Bitmask values:"),
                      continuation, &limits.u.enumRegularLimits);
      break;
    case QX_ENUM_STYLE_CUSTOM:
      PrintQXEnumItemList(Text(prefix, word[0] == 'E' ? "   Enum values:" : "   Bitmask values:"),
                          continuation, &limits.u.enumCustomLimits);
      break;
    // The query style prints in a fixed order: schema and server, then the qualifier one level
    // deeper, then the name and number field ids.
    case QX_ENUM_STYLE_QUERY: {
      const QXEnumQuery &query = limits.u.enumQueryLimits;
      PrintResultLine("%s%s\n", prefix,
                      word[0] == 'E' ? "   Enum values query:" : "   Bitmask values query:");
      PrintMembers(prefix, &query, {QX_MEMBER(QXEnumQuery, schema, "   Schema Name:"),
                                    QX_MEMBER(QXEnumQuery, server, "   Server Name:")});
      PrintQXQualifierStruct(Nested(prefix), &query.qualifier);
      PrintMembers(prefix, &query, {QX_MEMBER(QXEnumQuery, nameFieldId, "   Name Field Id:"),
                                    QX_MEMBER(QXEnumQuery, numberFieldId, "   Number Field Id:")});
      break;
    }
    default: break;
  }
}

// The data types of field limits, their names and their member lines.
void PrintLimitMembers(const char *prefix, const QXFieldLimitStruct *limit) {
  const auto &u = limit->u;
  using L = QXFieldLimitStruct;
  // Each case reads only the union member for its data type. NULL, TIME and TIME_OF_DAY have no
  // case here, so for them only the header line written by PrintQXFieldLimitStruct appears.
  switch (limit->dataType) {
    case QX_DATA_TYPE_INTEGER:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.integerLimit.lowRange, "   Low Range :"),
                                   QX_MEMBER(L, u.integerLimit.highRange, "   High Range:")});
      break;
    case QX_DATA_TYPE_REAL:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.realLimit.lowRange, "   Low Range :"),
                                   QX_MEMBER(L, u.realLimit.highRange, "   High Range:"),
                                   QX_MEMBER(L, u.realLimit.precision, "   Precision:")});
      break;
    // A character limit prints its length, menu style, match operation, menu name, pattern and
    // full-text option, in that order.
    case QX_DATA_TYPE_CHAR:
      PrintMembers(prefix, limit,
                   {QX_MEMBER(L, u.charLimit.maximumLength, "   Maximum Length:"),
                    QX_MEMBER(L, u.charLimit.menuStyle, "   Menu Style:"),
                    QX_MEMBER(L, u.charLimit.queryByExample, "   QBE Match Operation:"),
                    QX_MEMBER(L, u.charLimit.charMenu, "   Character Menu:"),
                    QX_MEMBER(L, u.charLimit.pattern, "   Pattern:"),
                    QX_MEMBER(L, u.charLimit.fullTextOption, "   FullText Options:")});
      break;
    case QX_DATA_TYPE_DIARY:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.diaryLimit.fullTextOption, "   FullText Options:")});
      break;
    // Enum and bitmask limits share PrintEnumLimits. The word passed only changes the headings,
    // and each reads its own union member.
    case QX_DATA_TYPE_ENUM: PrintEnumLimits(prefix, "Enum", u.enumLimit); break;
    case QX_DATA_TYPE_BITMASK: PrintEnumLimits(prefix, "Bitmask", u.bitmaskLimit); break;
    case QX_DATA_TYPE_DECIMAL:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.decimalLimit.lowRange, "   Low Range :"),
                                   QX_MEMBER(L, u.decimalLimit.highRange, "   High Range:"),
                                   QX_MEMBER(L, u.decimalLimit.precision, "   Precision:")});
      break;
    case QX_DATA_TYPE_CURRENCY:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.currencyLimit.lowRange, "   Low Range :"),
                                   QX_MEMBER(L, u.currencyLimit.highRange, "   High Range:"),
                                   QX_MEMBER(L, u.currencyLimit.precision, "   Precision:")});
      break;
    case QX_DATA_TYPE_ATTACH:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.attachmentLimit.maximumSize, "   Maximum Size:")});
      // NameOf maps 1 to EMBEDDED and 2 to LINK. The fallback format and the raw attach type are
      // passed along for any other code.
      PrintNamedCode(Text(prefix, "   Attach Type: "),
                     NameOf({{1, "EMBEDDED"}, {2, "LINK"}}, u.attachmentLimit.attachmentType),
                     "<undefined attach type = %u>", u.attachmentLimit.attachmentType);
      PrintMembers(prefix, limit,
                   {QX_MEMBER(L, u.attachmentLimit.fullTextOption, "   FullText Options:")});
      break;
    case QX_DATA_TYPE_DATE:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.dateLimit.minimumDate, "   Minium Date :"),
                                   QX_MEMBER(L, u.dateLimit.maximumDate, "   Maxium Date :")});
      break;
    case QX_DATA_TYPE_TABLE:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.tableLimit.schema, "   Schema Name:"),
                                   QX_MEMBER(L, u.tableLimit.server, "   Server Name:")});
      // The table limit's qualifier is printed one level deeper, between the schema/server lines
      // and the column, row and sample lines.
      PrintQXQualifierStruct(Nested(prefix), &u.tableLimit.qualifier);
      PrintMembers(prefix, limit,
                   {QX_MEMBER(L, u.tableLimit.numberOfColumns, "   Number of Columns:"),
                    QX_MEMBER(L, u.tableLimit.maximumRows, "   Max Rows to Retrieve:"),
                    QX_MEMBER(L, u.tableLimit.sampleSchema, "   Sample Schema Name:"),
                    QX_MEMBER(L, u.tableLimit.sampleServer, "   Sample Server Name:")});
      break;
    case QX_DATA_TYPE_COLUMN:
      PrintMembers(prefix, limit,
                   {QX_MEMBER(L, u.columnLimit.parent, "   Parent Table Field Id:"),
                    QX_MEMBER(L, u.columnLimit.dataField, "   Data Field Id:"),
                    QX_MEMBER(L, u.columnLimit.dataSource, "   Data Source:"),
                    QX_MEMBER(L, u.columnLimit.colLength, "   Length to Display:")});
      break;
    case QX_DATA_TYPE_VIEW:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.viewLimit.maximumLength, "   Maximum Length:")});
      break;
    case QX_DATA_TYPE_DISPLAY:
      PrintMembers(prefix, limit, {QX_MEMBER(L, u.displayLimit.maximumLength, "   Maximum Length:")});
      break;
    default: break;
  }
}

// Prints a count line, then for each item a heading with its label and type one level in. A value
// item adds its value. A submenu item recurses into PrintQXCharMenuStruct, so every menu level
// nests one step further. Any other item type shows only label and type.
void PrintMenuList(const char *prefix, const QXCharMenuList &list) {
  PrintResultLine("%sCharacter Menu List: %u items\n", prefix, Count(&list));
  Text item = Nested(prefix);
  EachItem(&list, [&](const QXCharMenuItemStruct &entry, uint32_t) {
    PrintResultLine("%sChar Menu Item Struct:\n", item.c_str());
    PrintMembers(item, &entry, {QX_MEMBER(QXCharMenuItemStruct, label, "   Label:"),
                                QX_MEMBER(QXCharMenuItemStruct, itemType, "   Type :")});
    // The union is read only for the two item types that carry data. A nested submenu starts a
    // full Char Menu Struct block two levels below prefix.
    if (entry.itemType == QX_MENU_TYPE_VALUE)
      PrintMembers(item, &entry, {QX_MEMBER(QXCharMenuItemStruct, u.value, "   Value:")});
    else if (entry.itemType == QX_MENU_TYPE_MENU)
      PrintQXCharMenuStruct(Nested(item), entry.u.subMenu);
  });
}

// Prints a query-driven menu: source form and server, its qualifier one level deeper, the label
// field ids joined on one line, then the value field, sorting and sample lines.
void PrintMenuQuery(const char *prefix, const QXCharMenuQueryStruct &query) {
  using Q = QXCharMenuQueryStruct;
  PrintResultLine("%sChar Menu Query Struct:\n", prefix);
  PrintMembers(prefix, &query, {QX_MEMBER(Q, schema, "   Schema name:"),
                                QX_MEMBER(Q, server, "   Server name:")});
  PrintQXQualifierStruct(Nested(prefix), &query.qualifier);
  // labelField is a fixed-size array. Zero slots are left out, so only the field ids in use
  // appear, comma-separated.
  PrintJoinedNumbers(Text(prefix, "   Label Field Id:"), query.labelField);
  PrintMembers(prefix, &query, {QX_MEMBER(Q, valueField, "   Value Field Id:"),
                                QX_MEMBER(Q, sortOnLabel, "   Sort on Label:"),
                                QX_MEMBER(Q, sampleSchema, "   Sample Schema name:"),
                                QX_MEMBER(Q, sampleServer, "   Sample Server name:")});
}

void PrintMenuFile(const char *prefix, const QXCharMenuFileStruct &file) {
  // NameOf yields nullptr for a code outside its table, which selects the raw-number branch. For
  // example, 2 prints CLIENT, while 7 prints "<undefined file location = 7>".
  if (const char *where = NameOf({{1, "SERVER"}, {2, "CLIENT"}}, file.fileLocation))
    PrintResultLine("%s   File Location: %s\n", prefix, where);
  else
    PrintResultLine("%s   <undefined file location = %u>\n", prefix, file.fileLocation);
  // A null filename prints as an empty string after the label.
  PrintResultLine("%s   Filename: %s\n", prefix, file.filename != nullptr ? file.filename : "");
}

void PrintMenuSql(const char *prefix, const QXCharMenuSQLStruct &sql) {
  PrintResultLine("%sChar Menu SQL Struct:\n", prefix);
  // Works on a copy, so the caller's struct is not changed. Only the copy's sqlCommand is
  // replaced, with the text returned by LoggedSqlCommand.
  QXCharMenuSQLStruct shown = sql;
  // The const_cast makes LoggedSqlCommand's result fit the member's char* type in the copy.
  shown.sqlCommand = const_cast<char *>(LoggedSqlCommand(sql.sqlCommand));
  PrintMembers(prefix, &shown, {QX_MEMBER(QXCharMenuSQLStruct, server, "   Server name:"),
                                QX_MEMBER(QXCharMenuSQLStruct, sqlCommand, "   SQL Command:")});
  // The label indexes come from the original struct. As with labelField, zero entries are skipped.
  PrintJoinedNumbers(Text(prefix, "   Label Index:"), sql.labelIndex);
  PrintMembers(prefix, &sql, {QX_MEMBER(QXCharMenuSQLStruct, valueIndex, "   Value Index:")});
}

void PrintMenuServerSide(const char *prefix, const QXCharMenuSSStruct &menu) {
  PrintResultLine("%sChar Menu SS Struct:\n", prefix);
  PrintMembers(prefix, &menu, {QX_MEMBER(QXCharMenuSSStruct, serverName, "   Server Name:"),
                               QX_MEMBER(QXCharMenuSSStruct, menuName, "   Menu Name:")});
  // Both value lists are printed two levels deeper than prefix, each under a heading written at
  // prefix.
  Text lists = Nested(Nested(prefix));
  PrintResultLine("%s   Keyword List:\n", prefix);
  PrintQXFieldValueList(lists, &menu.keywordList);
  PrintResultLine("%s   Parameter List:\n", prefix);
  PrintQXFieldValueList(lists, &menu.parameterList);
}

void PrintMenuDataDictionary(const char *prefix, const QXCharMenuDDStruct &menu) {
  using D = QXCharMenuDDStruct;
  PrintResultLine("%sChar Menu DD Struct:\n", prefix);
  PrintMembers(prefix, &menu, {QX_MEMBER(D, server, "   Server Name:"),
                               QX_MEMBER(D, nameType, "   Name Type:"),
                               QX_MEMBER(D, valueFormat, "   Value Format:")});
  // structType chooses the union member: 1 reads the form menu and 2 the field menu. Any other
  // value prints its raw number and reads neither member.
  if (menu.structType == 1) {
    PrintResultLine("%s   Form Menu:\n", prefix);
    PrintMembers(prefix, &menu, {QX_MEMBER(D, u.formMenu.schemaType, "      Schema Type:"),
                                 QX_MEMBER(D, u.formMenu.includeHidden, "      Include hidden:")});
  } else if (menu.structType == 2) {
    PrintResultLine("%s   Field Menu:\n", prefix);
    PrintMembers(prefix, &menu, {QX_MEMBER(D, u.fieldMenu.fieldType, "      Field Type:"),
                                 QX_MEMBER(D, u.fieldMenu.schema, "      Form Name:")});
  } else {
    PrintResultLine("%s   <undefined menu type = %u>\n", prefix, menu.structType);
  }
}

}  // namespace

// Does nothing for a null mapping. After the type line, JOIN adds the schema index and member
// field id, and VIEW and VENDOR add the external field name. NONE, REGULAR or an unknown type add
// nothing more.
void PrintQXFieldMappingStruct(const char *prefix, const QXFieldMappingStruct *mapping) {
  if (mapping == nullptr) return;
  PrintResultLine("%sField Mapping:\n", prefix);
  PrintNamedCode(Text(prefix, "   Field type: "),
                 NameOf({{QX_FIELD_MAPPING_NONE, "NONE"},
                         {QX_FIELD_MAPPING_REGULAR, "REGULAR"},
                         {QX_FIELD_MAPPING_JOIN, "JOIN"},
                         {QX_FIELD_MAPPING_VIEW, "VIEW"},
                         {QX_FIELD_MAPPING_VENDOR, "VENDOR"}},
                        mapping->fieldType),
                 "<undefined field type tag = %u>", mapping->fieldType);
  using F = QXFieldMappingStruct;
  // The union is read only under the tag that owns that member. VIEW and VENDOR share the external
  // field name.
  if (mapping->fieldType == QX_FIELD_MAPPING_JOIN)
    PrintMembers(prefix, mapping, {QX_MEMBER(F, u.join.formIndex, "   Schema Index:"),
                                   QX_MEMBER(F, u.join.memberFieldId, "   Field Id:")});
  else if (mapping->fieldType == QX_FIELD_MAPPING_VIEW || mapping->fieldType == QX_FIELD_MAPPING_VENDOR)
    PrintMembers(prefix, mapping, {QX_MEMBER(F, u.externalFieldName, "   External Field Name:")});
}

// Does nothing for a null schema. After the type line, JOIN, VIEW and VENDOR print their own union
// member; NONE, REGULAR, DIALOG and unknown types print only the type line.
void PrintQXCompoundSchema(const char *prefix, const QXCompoundSchema *schema) {
  if (schema == nullptr) return;
  PrintNamedCode(Text(prefix, "Compound Schema Info: "),
                 NameOf({{QX_SCHEMA_NONE, "NONE"},
                         {QX_SCHEMA_REGULAR, "REGULAR"},
                         {QX_SCHEMA_JOIN, "JOIN"},
                         {QX_SCHEMA_VIEW, "VIEW"},
                         {QX_SCHEMA_DIALOG, "DIALOG"},
                         {QX_SCHEMA_VENDOR, "VENDOR"}},
                        schema->schemaType),
                 "<undefined schema type = %u>", schema->schemaType);
  using C = QXCompoundSchema;
  switch (schema->schemaType) {
    case QX_SCHEMA_JOIN:
      PrintMembers(prefix, schema, {QX_MEMBER(C, u.join.joinMemberA, "   Join member A"),
                                    QX_MEMBER(C, u.join.joinMemberB, "   Join member B")});
      // The join qualifier sits one level deeper, between the two member lines and the join
      // option.
      PrintQXQualifierStruct(Nested(prefix), &schema->u.join.joinQualifier);
      PrintMembers(prefix, schema, {QX_MEMBER_INT(C, u.join.option, "   Join option")});
      break;
    case QX_SCHEMA_VIEW:
      PrintMembers(prefix, schema, {QX_MEMBER(C, u.view.tableName, "   View table name")});
      break;
    case QX_SCHEMA_VENDOR:
      PrintMembers(prefix, schema, {QX_MEMBER(C, u.vendor.vendorName, "   Vendor name"),
                                    QX_MEMBER(C, u.vendor.tableName, "   Vendor table name")});
      break;
    default: break;
  }
}

// Does nothing for a null archive. Otherwise it prints a heading, then every member line one level
// in.
void PrintQXArchiveInfoStruct(const char *prefix, const QXArchiveInfoStruct *archive) {
  if (archive == nullptr) return;
  using A = QXArchiveInfoStruct;
  PrintResultLine("%sArchive Struct:\n", prefix);
  Text member = Nested(prefix);
  PrintMembers(member, archive, {QX_MEMBER(A, archiveType, "Type:")});
  // A type of 0 stops after the Type line. Enable, destination, timing, qualifier and source are
  // shown only for a non-zero type.
  if (archive->archiveType == 0) return;
  PrintMembers(member, archive, {QX_MEMBER(A, enable, "Enable:")});
  // archiveType is tested bit by bit. If both the form and directory bits are set, only the form
  // name prints; if neither is set, no destination line appears.
  if ((archive->archiveType & QX_ARCHIVE_FORM) != 0)
    PrintMembers(member, archive, {QX_MEMBER(A, archiveDest.formName, "Form:")});
  else if ((archive->archiveType & QX_ARCHIVE_DIRECTORY) != 0)
    PrintMembers(member, archive, {QX_MEMBER(A, archiveDest.dirPath, "Dir Path:")});
  PrintMembers(member, archive, {QX_MEMBER(A, archiveTmInfo.monthday, "Monthday:"),
                                 QX_MEMBER(A, archiveTmInfo.weekday, "Weekday:"),
                                 QX_MEMBER(A, archiveTmInfo.hourmask, "Hourmask:"),
                                 QX_MEMBER(A, archiveTmInfo.minute, "Minute:")});
  PrintQXQualifierStruct(member, &archive->query);
  PrintMembers(member, archive, {QX_MEMBER(A, archiveFrom, "ArchiveFrom:")});
}

// Does nothing for a null audit. Otherwise it prints a heading, then the members one level in.
void PrintQXAuditInfoStruct(const char *prefix, const QXAuditInfoStruct *audit) {
  if (audit == nullptr) return;
  using A = QXAuditInfoStruct;
  PrintResultLine("%sAudit Struct:\n", prefix);
  Text member = Nested(prefix);
  PrintMembers(member, audit, {QX_MEMBER(A, auditType, "Type:")});
  // As with archives, a type of 0 shows only the Type line and skips enable, form and qualifier.
  if (audit->auditType == 0) return;
  PrintMembers(member, audit, {QX_MEMBER(A, enable, "Enable:"), QX_MEMBER(A, formName, "Form:")});
  PrintQXQualifierStruct(member, &audit->query);
}

void PrintQXFieldLimitStruct(const char *prefix, const QXFieldLimitStruct *limit) {
  // A null limit prints nothing, not even the header.
  if (limit == nullptr) return;
  // The header names the data type, including types such as TIME that have no member lines of
  // their own.
  PrintNamedCode(Text(prefix, "Field Limit Struct: "),
                 NameOf({{QX_DATA_TYPE_NULL, "NO LIMITS"},
                         {QX_DATA_TYPE_INTEGER, "INTEGER"},
                         {QX_DATA_TYPE_REAL, "REAL"},
                         {QX_DATA_TYPE_CHAR, "CHARACTER"},
                         {QX_DATA_TYPE_DIARY, "DIARY"},
                         {QX_DATA_TYPE_ENUM, "ENUMERATED"},
                         {QX_DATA_TYPE_TIME, "TIMESTAMP"},
                         {QX_DATA_TYPE_BITMASK, "BITMASK"},
                         {QX_DATA_TYPE_DECIMAL, "DECIMAL"},
                         {QX_DATA_TYPE_ATTACH, "ATTACHMENT"},
                         {QX_DATA_TYPE_CURRENCY, "CURRENCY"},
                         {QX_DATA_TYPE_DATE, "DATE"},
                         {QX_DATA_TYPE_TIME_OF_DAY, "TIMEOFDAY"},
                         {QX_DATA_TYPE_TABLE, "TABLE"},
                         {QX_DATA_TYPE_COLUMN, "COLUMN"},
                         {QX_DATA_TYPE_VIEW, "VIEW"},
                         {QX_DATA_TYPE_DISPLAY, "DISPLAY"}},
                        limit->dataType),
                 "<undefined datatype = %u>", limit->dataType);
  // Member lines follow the header. Data types without a case in PrintLimitMembers end after the
  // header.
  PrintLimitMembers(prefix, limit);
}

void PrintQXCharMenuStruct(const char *prefix, const QXCharMenuStruct *menu) {
  // A null menu prints nothing. Menus nested inside list items reach here again through
  // PrintMenuList.
  if (menu == nullptr) return;
  PrintResultLine("%sChar Menu Struct:\n", prefix);
  Text member = Nested(prefix);
  PrintNamedCode(Text(member, "Type of Menu: "),
                 NameOf({{QX_CHAR_MENU_NONE, "NONE"},
                         {QX_CHAR_MENU_LIST, "LIST"},
                         {QX_CHAR_MENU_QUERY, "QUERY"},
                         {QX_CHAR_MENU_FILE, "FILE"},
                         {QX_CHAR_MENU_SQL, "SQL"},
                         {QX_CHAR_MENU_SS, "SERVER SIDE"},
                         {QX_CHAR_MENU_DATA_DICTIONARY, "DATA DICTIONARY"}},
                        menu->menuType),
                 "<undefined menu type = %u>", menu->menuType);
  // Each menu type prints its own union member at the member level. NONE and unknown types stop
  // after the type line.
  switch (menu->menuType) {
    case QX_CHAR_MENU_LIST: PrintMenuList(member, menu->u.listMenu); break;
    case QX_CHAR_MENU_QUERY: PrintMenuQuery(member, menu->u.queryMenu); break;
    case QX_CHAR_MENU_FILE: PrintMenuFile(member, menu->u.fileMenu); break;
    case QX_CHAR_MENU_SQL: PrintMenuSql(member, menu->u.sqlMenu); break;
    case QX_CHAR_MENU_SS: PrintMenuServerSide(member, menu->u.serverSideMenu); break;
    case QX_CHAR_MENU_DATA_DICTIONARY: PrintMenuDataDictionary(member, menu->u.dataDictionaryMenu); break;
    default: break;
  }
}

}  // namespace qxapi

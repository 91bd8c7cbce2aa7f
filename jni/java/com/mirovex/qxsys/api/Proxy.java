package com.mirovex.qxsys.api;

/**
 * One session of the client library, held by its session number. The
 * natives build each call's control record from this object and the
 * caller's QXServerUser, and write the session number back.
 */
public class Proxy {
  public long m_sessionId;
  public long m_lastUsedTime;

  static {
    System.loadLibrary("qxjni70");
  }

  public Proxy() {}

  public long getSessionId() {
    return m_sessionId;
  }

  public void setSessionId(long id) {
    m_sessionId = id;
  }

  public void setLastUsedTime(long time) {
    m_lastUsedTime = time;
  }

  public long getLastUsedTime() {
    return m_lastUsedTime;
  }

  // Sessions and servers.
  public native long QXInitialization();

  public native long QXTermination(QXServerUser user) throws QXException;

  public native void QXVerifyUser(QXServerUser user, boolean[] wanted) throws QXException;

  public native ServerInfo[] QXGetServerInfo(QXServerUser user, int[] requests) throws QXException;

  public native ServerInfo[] QXGetServerStatistics(QXServerUser user, int[] requests) throws QXException;

  public native void QXSetServerInfo(QXServerUser user, ServerInfo[] settings) throws QXException;

  public native FullTextInfo[] QXGetFullTextInfo(QXServerUser user, int[] requests) throws QXException;

  public native void QXSetFullTextInfo(QXServerUser user, FullTextInfo[] settings) throws QXException;

  public native ServerNameID[] QXGetListServer(QXServerUser user) throws QXException;

  public native void QXSetServerPort(QXServerUser user, NameID server, int port, int program) throws QXException;

  public native String QXGetServerCharSet(QXServerUser user) throws QXException;

  public native String QXGetClientCharSet(QXServerUser user) throws QXException;

  public native void QXSetImpersonatedUser(QXServerUser user, String name) throws QXException;

  public native void QXSetSessionConfiguration(QXServerUser user, int variable, Value value) throws QXException;

  public native Value QXGetSessionConfiguration(QXServerUser user, int variable) throws QXException;

  public native void QXSetLogging(QXServerUser user, long logKinds, int where, boolean noFile, String fileName)
      throws QXException;

  public native String QXGetTextForErrorMessage(QXServerUser user, int number);

  // Entries. An entry id argument is an EntryID or a JoinEntryID.
  public native void QXCreateEntry(QXServerUser user, Entry entry) throws QXException;

  public native void QXGetEntry(QXServerUser user, EntryKey key, EntryCriteria criteria, Entry entry)
      throws QXException;

  public native void QXSetEntry(QXServerUser user, Entry entry, Timestamp getTime, int option) throws QXException;

  public native void QXDeleteEntry(QXServerUser user, EntryKey key) throws QXException;

  public native void QXMergeEntry(QXServerUser user, Entry entry, NameID form, int mergeType) throws QXException;

  public native Entry[] QXGetMultipleEntries(QXServerUser user, EntryListCriteria criteria, EntryCriteria fields)
      throws QXException;

  public native void QXGetEntryBlob(QXServerUser user, NameID form, Object entryId, InternalID field,
      AttachmentInfo attachment) throws QXException;

  public native void QXBeginBulkEntryTransaction(QXServerUser user) throws QXException;

  public native BulkEntryReturn[] QXEndBulkEntryTransaction(QXServerUser user, int action) throws QXBulkException;

  // Entry lists. A null Integer holder does not want the number of matches.
  public native EntryListInfo[] QXGetListEntry(QXServerUser user, EntryListCriteria criteria, EntryCriteria fields,
      boolean useLocale, Integer matches) throws QXException;

  public native Entry[] QXGetListEntryWithFields(QXServerUser user, EntryListCriteria criteria, EntryCriteria fields,
      boolean useLocale, Integer matches) throws QXException;

  public native CompactQueryResult QXGetCompactEntryList(QXServerUser user, EntryListCriteria criteria,
      EntryCriteria fields, Integer matches) throws QXException;

  // Entry blocks: the blocks of a query kept under a handle until it is freed.
  public native int QXGetListEntryBlocks(QXServerUser user, EntryListCriteria criteria, EntryCriteria fields,
      int rowsPerBlock, boolean useLocale, Integer blocks, Integer rowsReturned, Integer matches) throws QXException;

  public native Entry[] QXGetEntryBlock(int handle, int block) throws QXException;

  public native void QXFreeEntryBlock(int handle);

  // Streams the entries of a query to `iterator`, which has the methods
  // setFieldIds(long[]) (called once, before the first entry) and
  // iteratorCallback(String, Value[]) (called per entry). Mode 1 reads the
  // entries in blocks.
  public native void FindAndIterate(QXServerUser user, EntryListCriteria criteria, EntryCriteria fields,
      boolean useLocale, Integer matches, int mode, Object iterator) throws QXException;

  // A statistic (1 count, 2 sum, 3 average, 4 minimum, 5 maximum) of `target`
  // over the matching entries, one result per group of the group-by fields.
  public native StatisticsResultInfo[] QXGetEntryStatistics(QXServerUser user, NameID form, QualifierInfo qualifier,
      ArithmeticOrRelationalOperand target, int statistic, InternalID[] groupBy) throws QXException;

  // The currency ratio sets in force at each of `dates`, one text per date.
  public native String[] QXGetMultipleCurrencyRatioSets(QXServerUser user, Timestamp[] dates) throws QXException;

  // The entry points of the applications that `listCriteria` names (of all
  // when it names none); `criteria` says which of their parts to read.
  public native EntryPointInfo[] QXMultipleEntryPoints(QXServerUser user, EntryPointMultiListCriteria listCriteria,
      EntryPointMultiCriteria criteria) throws QXException;

  // Entries as XML documents: a mapping and a document in, the server's
  // document out, its XML declaration naming UTF-8. A null text is sent
  // empty.
  public native String QXXMLCreateEntry(QXServerUser user, String inputMapping, String inputDocument,
      String outputMapping, String optionDocument) throws QXException;

  public native String QXXMLGetEntry(QXServerUser user, String queryMapping, String queryDocument,
      String outputMapping, String optionDocument) throws QXException;

  public native String QXXMLSetEntry(QXServerUser user, String queryMapping, String queryDocument,
      String inputMapping, String inputDocument, String outputMapping, String optionDocument) throws QXException;

  // ---- workflow rules: active links, filters and escalations ----

  public native void QXCreateActiveLink(QXServerUser user, ActiveLink object) throws QXException;

  public native void QXSetActiveLink(QXServerUser user, ActiveLink object, CriteriaFlags criteria) throws QXException;

  public native void QXGetActiveLink(QXServerUser user, NameID name, CriteriaFlags criteria, ActiveLink object)
      throws QXException;

  public native void QXDeleteActiveLink(QXServerUser user, NameID name, int deleteOption) throws QXException;

  public native NameID[] QXGetListActiveLink(QXServerUser user, WorkflowObjectListCriteria criteria) throws QXException;

  public native ActiveLink[] QXGetListActiveLinkObjects(QXServerUser user, WorkflowObjectListCriteria listCriteria,
      CriteriaFlags criteria) throws QXException;

  public native void QXCreateFilter(QXServerUser user, Filter object) throws QXException;

  public native void QXSetFilter(QXServerUser user, Filter object, CriteriaFlags criteria) throws QXException;

  public native void QXGetFilter(QXServerUser user, NameID name, CriteriaFlags criteria, Filter object)
      throws QXException;

  public native void QXDeleteFilter(QXServerUser user, NameID name, int deleteOption) throws QXException;

  public native NameID[] QXGetListFilter(QXServerUser user, WorkflowObjectListCriteria criteria) throws QXException;

  public native Filter[] QXGetListFilterObjects(QXServerUser user, WorkflowObjectListCriteria listCriteria,
      CriteriaFlags criteria) throws QXException;

  public native void QXCreateEscalation(QXServerUser user, Escalation object) throws QXException;

  public native void QXSetEscalation(QXServerUser user, Escalation object, CriteriaFlags criteria) throws QXException;

  public native void QXGetEscalation(QXServerUser user, NameID name, CriteriaFlags criteria, Escalation object)
      throws QXException;

  public native void QXDeleteEscalation(QXServerUser user, NameID name, int deleteOption) throws QXException;

  public native NameID[] QXGetListEscalation(QXServerUser user, WorkflowObjectListCriteria criteria) throws QXException;

  public native Escalation[] QXGetListEscalationObjects(QXServerUser user, WorkflowObjectListCriteria listCriteria,
      CriteriaFlags criteria) throws QXException;
  // Qualification text, parsed and written by the library without asking
  // the server: names resolve against the fields of the local and remote
  // forms. A parse error throws with the offset and an excerpt of the text.
  public native QualifierInfo QXGetQualifier(QXServerUser user, String text, Field[] localFields,
      Field[] remoteFields, int parserFlag) throws QXException;

  public native String QXGetQualifierString(QXServerUser user, QualifierInfo qualifier, Field[] localFields,
      Field[] remoteFields, int mode, int noPrefixes) throws QXException;

  public native void QXCreateMenu(QXServerUser user, Menu object) throws QXException;

  public native void QXSetMenu(QXServerUser user, Menu object, boolean[] criteria) throws QXException;

  public native void QXGetMenu(QXServerUser user, NameID name, CriteriaFlags criteria, Menu object)
      throws QXException;

  public native void QXDeleteMenu(QXServerUser user, NameID name, int deleteOption) throws QXException;

  public native MenuKey[] QXGetListMenu(QXServerUser user, MenuListCriteria criteria) throws QXException;

  public native Menu[] QXGetListMenuObjects(QXServerUser user, MenuListCriteria listCriteria, CriteriaFlags criteria)
      throws QXException;

  public native void QXCreateView(QXServerUser user, View object) throws QXException;

  public native void QXSetView(QXServerUser user, View object, boolean[] criteria) throws QXException;

  public native void QXGetView(QXServerUser user, ViewKey key, CriteriaFlags criteria, View object)
      throws QXException;

  public native void QXDeleteView(QXServerUser user, NameID form, long vuiId) throws QXException;

  public native InternalID[] QXGetListView(QXServerUser user, ViewListCriteria criteria) throws QXException;

  public native View[] QXGetListViewObjects(QXServerUser user, ViewListCriteria listCriteria, CriteriaFlags criteria)
      throws QXException;

  public native void QXCreateContainer(QXServerUser user, Container object) throws QXException;

  public native void QXSetContainer(QXServerUser user, Container object) throws QXException;

  public native void QXGetContainer(QXServerUser user, NameID name, ContainerCriteria criteria, Container object)
      throws QXException;

  public native void QXDeleteContainer(QXServerUser user, NameID name, int deleteOption) throws QXException;

  public native ContainerListInfo[] QXGetListContainer(QXServerUser user, ContainerListCriteria criteria)
      throws QXException;

  public native Container[] QXGetListContainerObjects(QXServerUser user, ContainerListCriteria listCriteria,
      ContainerCriteria criteria) throws QXException;

  public native Container[] QXGetMultipleContainerObjects(QXServerUser user, ContainerMultiCriteria listCriteria,
      ContainerCriteria criteria) throws QXException;

  public native ProcessResult QXExecuteProcess(QXServerUser user, String command, int wait) throws QXException;

  public native void QXCreateSupportFile(QXServerUser user, SupportFile object) throws QXException;

  public native void QXSetSupportFile(QXServerUser user, SupportFile object, CriteriaFlags criteria)
      throws QXException;

  public native void QXGetSupportFile(QXServerUser user, SupportFileKey key, CriteriaFlags criteria,
      SupportFile object) throws QXException;

  public native void QXDeleteSupportFile(QXServerUser user, SupportFileKey key) throws QXException;

  public native InternalID[] QXGetListSupportFile(QXServerUser user, SupportFileListCriteria criteria)
      throws QXException;

  public native SupportFile[] QXGetListSupportFileObjects(QXServerUser user, SupportFileListCriteria listCriteria,
      CriteriaFlags criteria) throws QXException;

  public native AlertMessageInfo QXDecodeAlertMessage(QXServerUser user, CriteriaFlags criteria, Object message,
      int length) throws QXException;

  public native CharMenuInfo QXConvertBufferToListMenu(String text);

  public native void QXCreateSchema(QXServerUser user, Schema object) throws QXException;

  public native void QXSetSchema(QXServerUser user, Schema object, boolean[] criteria) throws QXException;

  public native void QXGetSchema(QXServerUser user, NameID name, CriteriaFlags criteria, Schema object)
      throws QXException;

  public native void QXDeleteSchema(QXServerUser user, NameID name, int deleteOption) throws QXException;

  public native SchemaKey[] QXGetListSchema(QXServerUser user, SchemaListCriteria criteria) throws QXException;

  public native Schema[] QXGetListSchemaObjects(QXServerUser user, SchemaListCriteria listCriteria,
      CriteriaFlags criteria) throws QXException;

  public native void QXCreateField(QXServerUser user, Field object) throws QXException;

  public native void QXSetField(QXServerUser user, Field object, boolean[] criteria) throws QXException;

  public native void QXGetField(QXServerUser user, FieldKey key, FieldCriteria criteria, Field object)
      throws QXException;

  public native void QXDeleteField(QXServerUser user, NameID form, long fieldId, int deleteOption)
      throws QXException;

  public native InternalID[] QXGetListField(QXServerUser user, FieldListCriteria criteria) throws QXException;

  public native Field[] QXGetListFieldObjects(QXServerUser user, FieldListCriteria listCriteria, boolean[] criteria)
      throws QXException;

  public native Field[] QXGetMultipleFields(QXServerUser user, FieldListCriteria criteria, boolean[] wanted)
      throws QXException;

  public native void QXDeleteMultipleFields(QXServerUser user, NameID form, FieldID[] fieldIds, int deleteOption)
      throws QXException;

  public native CharMenuInfo QXExpandMenu(QXServerUser user, CharMenuInfo menu) throws QXException;

  public native SQLResult QXGetListSQL(QXServerUser user, String sql, int maxRows, int countWanted)
      throws QXException;

  // Users, groups and roles.
  public native UserInfo[] QXGetListUser(QXServerUser user, int listType, Timestamp changedSince)
      throws QXException;

  public native GroupInfo[] QXGetListGroup(QXServerUser user, AccessNameID userName, AccessNameID password)
      throws QXException;

  public native RoleInfo[] QXGetListRole(QXServerUser user, NameID application, AccessNameID userName,
      AccessNameID password) throws QXException;

  // Definitions out of and into the server as definition text.
  public native String QXExport(QXServerUser user, StructItemInfo[] items, NameID displayTag, int vuiType,
      WorkflowLockInfo lock) throws QXException;

  public native void QXImport(QXServerUser user, StructItemInfo[] items, int option, String definitions)
      throws QXException;

  // An active link's SQL and process, run on the server.
  public native SQLResult QXGetListSQLForActiveLink(QXServerUser user, NameID activeLink, int actionIndex,
      int actionType, Timestamp time, EntryItem[] keywords, EntryItem[] parameters, int maxRows, int countWanted)
      throws QXException;

  public native ProcessResult QXExecuteProcessForActiveLink(QXServerUser user, NameID activeLink,
      int actionIndex, int actionType, InternalID field, Timestamp time, EntryItem[] keywords,
      EntryItem[] parameters, int wait) throws QXException;

  // Alerts.
  public native void QXRegisterForAlerts(QXServerUser user, int clientPort, int flags) throws QXException;

  public native void QXDeregisterForAlerts(QXServerUser user, int clientPort) throws QXException;

  public native EntryID QXCreateAlertEvent(QXServerUser user, AccessNameID userName, String alertText,
      int priority, NameID sourceTag, ServerNameID server, NameID form, String objectId) throws QXException;

  public native AccessNameID[] QXGetListAlertUser(QXServerUser user) throws QXException;

  public native int QXGetAlertCount(QXServerUser user, QualifierInfo qualifier) throws QXException;

  // The local encoders and decoders.
  public native String QXEncodeQXQualifierStruct(QXServerUser user, QualifierInfo qualifier) throws QXException;

  public native QualifierInfo QXDecodeQXQualifierStruct(QXServerUser user, String text) throws QXException;

  public native String QXEncodeQXAssignStruct(QXServerUser user, AssignInfo assign) throws QXException;

  public native AssignInfo QXDecodeQXAssignStruct(QXServerUser user, String text) throws QXException;

  public native String QXEncodeStatusHistory(QXServerUser user, StatusHistoryInfo[] history) throws QXException;

  public native StatusHistoryInfo[] QXDecodeStatusHistory(QXServerUser user, String text) throws QXException;

  public native String QXEncodeDiary(QXServerUser user, DiaryInfo[] diary) throws QXException;

  public native DiaryInfo[] QXDecodeDiary(QXServerUser user, String text) throws QXException;

  // Localized values and external candidates.
  public native LocalizedValueInfo QXGetLocalizedValue(QXServerUser user, CriteriaFlags criteria,
      LocalizedRequestInfo request) throws QXException;

  public native LocalizedValueInfo[] QXGetMultipleLocalizedValues(QXServerUser user, CriteriaFlags criteria,
      LocalizedRequestInfo[] requests) throws QXException;

  public native CompoundSchemaInfo[] QXGetListExtSchemaCandidates(QXServerUser user, int formType)
      throws QXException;

  public native ExtFieldCandidatesInfo[] QXGetMultipleExtFieldCandidates(QXServerUser user,
      CompoundSchemaInfo form) throws QXException;

  public native String QXGetApplicationRequestedInfo(QXServerUser user, String value);

  public native SchemaAliasInfo[] QXGetListSchemaWithAlias(QXServerUser user, SchemaAliasesCriteria criteria)
      throws QXException;
}

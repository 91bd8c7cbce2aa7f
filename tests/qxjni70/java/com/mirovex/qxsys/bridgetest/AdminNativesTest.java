package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.ArithmeticOrRelationalOperand;
import com.mirovex.qxsys.api.AssignInfo;
import com.mirovex.qxsys.api.CharMenuItemInfo;
import com.mirovex.qxsys.api.CharMenuListInfo;
import com.mirovex.qxsys.api.CompoundSchemaInfo;
import com.mirovex.qxsys.api.CriteriaFlags;
import com.mirovex.qxsys.api.DiaryInfo;
import com.mirovex.qxsys.api.EntryID;
import com.mirovex.qxsys.api.EntryItem;
import com.mirovex.qxsys.api.ExtFieldCandidatesInfo;
import com.mirovex.qxsys.api.Field;
import com.mirovex.qxsys.api.FieldCriteria;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.FieldKey;
import com.mirovex.qxsys.api.Filter;
import com.mirovex.qxsys.api.FilterActionInfo;
import com.mirovex.qxsys.api.GroupInfo;
import com.mirovex.qxsys.api.InternalID;
import com.mirovex.qxsys.api.LocalizedRequestInfo;
import com.mirovex.qxsys.api.LocalizedValueInfo;
import com.mirovex.qxsys.api.Menu;
import com.mirovex.qxsys.api.MenuListCriteria;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.ProcessResult;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QualifierInfo;
import com.mirovex.qxsys.api.RelationalOperationInfo;
import com.mirovex.qxsys.api.RoleInfo;
import com.mirovex.qxsys.api.SQLResult;
import com.mirovex.qxsys.api.Schema;
import com.mirovex.qxsys.api.SchemaAliasInfo;
import com.mirovex.qxsys.api.SchemaAliasesCriteria;
import com.mirovex.qxsys.api.ServerNameID;
import com.mirovex.qxsys.api.StatusHistoryInfo;
import com.mirovex.qxsys.api.StatusInfo;
import com.mirovex.qxsys.api.StructItemInfo;
import com.mirovex.qxsys.api.Timestamp;
import com.mirovex.qxsys.api.UserInfo;
import com.mirovex.qxsys.api.Value;
import com.mirovex.qxsys.api.WorkflowConnectInfo;
import java.util.ArrayList;
import java.util.List;
import org.junit.Test;

// The administration natives of Proxy against the loopback server, which
// serves two users, two groups, a role, alert users, candidates, an active
// link's SQL rows and process result, localized texts, and exports and
// imports of its stored definitions.
public class AdminNativesTest extends ServerSession {
  private static final int FORM_ITEM = 1, FILTER_ITEM = 5, MENU_ITEM = 8;

  private static List<String> names(Object[] objects) {
    List<String> out = new ArrayList<>();
    if (objects != null)
      for (Object o : objects) out.add(o.toString());
    return out;
  }

  @Test
  public void usersGroupsAndRolesComeFromTheServer() throws QXException {
    UserInfo[] users = proxy.QXGetListUser(user, 0, new Timestamp(0));
    assertEquals(2, users.length);
    assertEquals("Demo", users[0].getUserName().toString());
    assertEquals("demo@example.org", users[0].getEmailAddress());
    assertEquals(1700000100L, users[0].m_connectTime);
    assertEquals(2, users[1].m_notifyMechanism);

    GroupInfo[] groups = proxy.QXGetListGroup(user, new AccessNameID("Demo"), new AccessNameID(""));
    assertEquals(2, groups.length);
    assertEquals(3L, groups[0].m_groupId);
    assertEquals(2, groups[0].m_groupType);
    assertEquals(List.of("Sales", "Sales Team"), names(groups[0].m_groupNames));
    assertEquals(1, groups[1].m_groupClass);

    RoleInfo[] roles = proxy.QXGetListRole(user, new NameID("Desk"), new AccessNameID("Demo"), null);
    assertEquals(1, roles.length);
    assertEquals(5, roles[0].getRoleID());
    assertEquals("Approver", roles[0].getRoleName().toString());
    assertEquals(1, roles[0].getRoleType());
  }

  // ---- export and import ----------------------------------------------------------------

  private Menu readMenu(String name) throws QXException {
    Menu got = new Menu(new NameID(name));
    proxy.QXGetMenu(user, new NameID(name), positions(8, 0, 1, 2, 3), got);
    return got;
  }

  private static String labels(Menu menu) {
    StringBuilder out = new StringBuilder();
    for (CharMenuItemInfo item : ((CharMenuListInfo) menu.getMenuDefinition()).getItems())
      out.append(item.getLabel()).append('=').append(item.getContents()).append(';');
    return out.toString();
  }

  private void createDefinitions() throws QXException {
    Menu menu = new Menu(new NameID("Moved menu"));
    menu.setRefreshCode(2);
    menu.setMenuDefinition(new CharMenuListInfo(new CharMenuItemInfo[] {
        new CharMenuItemInfo(new NameID("Red"), "r"), new CharMenuItemInfo(new NameID("Blue"), "b")}));
    menu.setHelpText("colours");
    proxy.QXCreateMenu(user, menu);

    Filter filter = new Filter();
    filter.setName(new NameID("Moved filter"));
    filter.setOrder(7);
    filter.setOpSet(2);
    filter.setEnable(1);
    WorkflowConnectInfo forms = new WorkflowConnectInfo();
    forms.setType(1);
    forms.setSchemaList(new NameID[] {new NameID("Moved form")});
    filter.setWorkflowConnect(forms);
    FilterActionInfo action = new FilterActionInfo();
    action.setAction(5);
    action.setProcess("notify");
    filter.setActionList(new FilterActionInfo[] {action});
    proxy.QXCreateFilter(user, filter);

    Schema form = new Schema(new NameID("Moved form"));
    form.setCompoundSchema(new CompoundSchemaInfo(1));
    form.setHelpText("moved");
    proxy.QXCreateSchema(user, form);
    Field field = new Field(new NameID("Moved form"), 0);
    field.setName(new NameID("Amount"));
    field.setIntDataType(2);
    field.setFieldOption(1);
    field.setCreateMode(1);
    proxy.QXCreateField(user, field);
  }

  private void deleteDefinitions() throws QXException {
    for (String name : names(proxy.QXGetListMenu(user, new MenuListCriteria())))
      if (name.equals("Moved menu")) proxy.QXDeleteMenu(user, new NameID(name), 0);
    try {
      proxy.QXDeleteFilter(user, new NameID("Moved filter"), 0);
    } catch (QXException absent) {
    }
    try {
      proxy.QXDeleteSchema(user, new NameID("Moved form"), 0);
    } catch (QXException absent) {
    }
  }

  private static StructItemInfo item(int type, String name) {
    return new StructItemInfo(type, new NameID(name), null);
  }

  @Test
  public void exportFollowedByImportBringsTheDefinitionsBackEqual() throws QXException {
    createDefinitions();
    try {
      StructItemInfo[] items = {item(MENU_ITEM, "Moved menu"), item(FILTER_ITEM, "Moved filter"),
                                item(FORM_ITEM, "Moved form"), item(MENU_ITEM, "No such menu")};
      String exported = proxy.QXExport(user, items, null, 0, null);
      assertNotNull(exported);
      assertTrue(exported, exported.contains("begin menu\nname: Moved menu\n"));
      assertTrue(exported.contains("begin filter\nname: Moved filter\n"));
      assertTrue(exported.contains("begin form\nname: Moved form\n"));
      assertTrue(exported.contains("\nfield "));
      assertTrue(!exported.contains("No such menu"));
      Menu before = readMenu("Moved menu");

      deleteDefinitions();
      refusal(() -> readMenu("Moved menu"));
      proxy.QXImport(user, null, 0, exported);

      // The stored records are byte for byte what they were.
      assertEquals(exported, proxy.QXExport(user, items, null, 0, null));
      Menu after = readMenu("Moved menu");
      assertEquals(before.getRefreshCode(), after.getRefreshCode());
      assertEquals(before.getHelpText(), after.getHelpText());
      assertEquals(labels(before), labels(after));
      Filter filter = new Filter();
      proxy.QXGetFilter(user, new NameID("Moved filter"), positions(15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), filter);
      assertEquals(7, filter.getOrder());
      assertEquals("notify", filter.getActionList()[0].getProcess());
      InternalID[] fieldIds = proxy.QXGetListField(user,
          new com.mirovex.qxsys.api.FieldListCriteria(new NameID("Moved form"), null, 0, 0));
      assertEquals(1, fieldIds.length);
      Field amount = new Field(new NameID("Moved form"), fieldIds[0].getValue());
      boolean[] asked = new boolean[14];
      asked[0] = asked[2] = true;
      proxy.QXGetField(user, new FieldKey(new NameID("Moved form"), fieldIds[0].getValue()),
          new FieldCriteria(asked), amount);
      assertEquals("Amount", amount.getName().toString());
      assertEquals(2, amount.getDataTypeAsInt());

      // Items pick the objects an import takes from a text: only the menu.
      deleteDefinitions();
      proxy.QXImport(user, new StructItemInfo[] {item(MENU_ITEM, "Moved menu")}, 0, exported);
      assertEquals("colours", readMenu("Moved menu").getHelpText());
      refusal(() -> proxy.QXGetFilter(user, new NameID("Moved filter"), positions(15, 1), new Filter()));
    } finally {
      deleteDefinitions();
    }
  }

  @Test
  public void importRefusesWhatItCannotTake() {
    assertEquals(156, refusal(() -> proxy.QXImport(user, null, 0, null)).getMessageNum());
    assertEquals(156, refusal(() -> proxy.QXImport(user, null, 0, "")).getMessageNum());
    assertEquals(132, refusal(() -> proxy.QXExport(user, null, null, 0, null)).getMessageNum());
  }

  // ---- an active link's SQL and process ------------------------------------------------------

  @Test
  public void anActiveLinksSqlAndProcessRunOnTheServer() throws QXException {
    EntryItem[] keywords = {new EntryItem(new FieldID(8), new Value("k"))};
    SQLResult rows = proxy.QXGetListSQLForActiveLink(user, new NameID("Lookup"), 1, 1, new Timestamp(0), keywords,
                                                     null, 10, 1);
    Value[][] contents = rows.getContents();
    assertEquals(2, contents.length);
    assertEquals(new Value("1"), contents[0][0]);
    assertEquals(new Value("two"), contents[1][1]);
    assertEquals(2, rows.getTotalNumberOfMatches());
    // Without the count wanted no total is set.
    assertEquals(0, proxy.QXGetListSQLForActiveLink(user, new NameID("Lookup"), 1, 1, null, null, null, 10, 0)
                        .getTotalNumberOfMatches());

    ProcessResult ran = proxy.QXExecuteProcessForActiveLink(user, new NameID("Lookup"), 1, 1, new InternalID(8),
                                                           new Timestamp(0), null, keywords, 1);
    assertEquals(3, ran.getStatus());
    assertEquals("ran", ran.getOutput());
    // Not waiting: nothing asked for, nothing returned.
    assertNull(proxy.QXExecuteProcessForActiveLink(user, new NameID("Lookup"), 1, 1, null, null, null, null, 0));
  }

  // ---- alerts ---------------------------------------------------------------------------------

  @Test
  public void alertsAreRegisteredCountedListedAndCreated() throws QXException {
    proxy.QXRegisterForAlerts(user, 4567, 1);
    proxy.QXDeregisterForAlerts(user, 4567);
    assertEquals(List.of("Demo", "Mary"), names(proxy.QXGetListAlertUser(user)));
    assertEquals(4, proxy.QXGetAlertCount(user, null));
    QualifierInfo one = new QualifierInfo(new RelationalOperationInfo(1, new ArithmeticOrRelationalOperand(
        new FieldID(7)), new ArithmeticOrRelationalOperand(new Value("x"))));
    assertEquals(4, proxy.QXGetAlertCount(user, one));

    EntryID id = proxy.QXCreateAlertEvent(user, new AccessNameID("Demo"), "Disk full", 2, new NameID("Monitor"),
                                          new ServerNameID("127.0.0.1"), new NameID("Alert form"), "00001");
    assertNotNull(id);
    assertTrue(id.toString().length() > 0);
    // An alert needs its text.
    refusal(() -> proxy.QXCreateAlertEvent(user, new AccessNameID("Demo"), null, 2, null, null, null, null));
  }

  // ---- encoders and decoders ------------------------------------------------------------------

  @Test
  public void statusHistoriesAndDiariesEncodeToTheServersTexts() throws QXException {
    StatusHistoryInfo[] history = {new StatusHistoryInfo(new AccessNameID("Demo"), 1700000000L),
                                   new StatusHistoryInfo(new AccessNameID("Mary"), 1700000060L)};
    String text = proxy.QXEncodeStatusHistory(user, history);
    assertEquals("1700000000\u0004Demo\u00031700000060\u0004Mary\u0003", text);
    assertArrayEquals(history, proxy.QXDecodeStatusHistory(user, text));

    DiaryInfo[] diary = {new DiaryInfo(new AccessNameID("Demo"), "first note", 1700000000L)};
    text = proxy.QXEncodeDiary(user, diary);
    assertEquals("1700000000\u0004Demo\u0004first note\u0003", text);
    assertArrayEquals(diary, proxy.QXDecodeDiary(user, text));

    // Nothing to encode gives no text; malformed texts are refused.
    assertNull(proxy.QXEncodeDiary(user, null));
    assertEquals(339, refusal(() -> proxy.QXDecodeDiary(user, "no diary")).getMessageNum());
    assertEquals(340, refusal(() -> proxy.QXDecodeStatusHistory(user, "no history")).getMessageNum());
  }

  @Test
  public void qualifiersAndAssignmentsRoundTripThroughTheirCompactTexts() throws QXException {
    QualifierInfo qualifier = new QualifierInfo(2,
        new QualifierInfo(new RelationalOperationInfo(1, new ArithmeticOrRelationalOperand(new FieldID(7)),
                                                      new ArithmeticOrRelationalOperand(new Value("Open")))),
        new QualifierInfo(new RelationalOperationInfo(5, new ArithmeticOrRelationalOperand(new FieldID(536870913)),
                                                      new ArithmeticOrRelationalOperand(new Value(3)))));
    String text = proxy.QXEncodeQXQualifierStruct(user, qualifier);
    assertNotNull(text);
    assertEquals(qualifier, proxy.QXDecodeQXQualifierStruct(user, text));

    AssignInfo assign = new AssignInfo();
    assign.setAssignType(3);
    assign.setProcess("echo done");
    text = proxy.QXEncodeQXAssignStruct(user, assign);
    AssignInfo back = proxy.QXDecodeQXAssignStruct(user, text);
    assertEquals(3, back.getAssignType());
    assertEquals("echo done", back.getProcess());
  }

  // ---- localized values and candidates --------------------------------------------------------

  @Test
  public void localizedValuesComeAsAsked() throws QXException {
    LocalizedRequestInfo greeting = new LocalizedRequestInfo(new NameID("Greeting"), 0);
    LocalizedValueInfo both = proxy.QXGetLocalizedValue(user, positions(2, 0, 1), greeting);
    assertEquals(new Value("text of Greeting"), both.getValue());
    assertEquals(1700000000L, both.getTimestamp().getValue());
    LocalizedValueInfo valueOnly = proxy.QXGetLocalizedValue(user, positions(2, 0), greeting);
    assertNull(valueOnly.getTimestamp());
    // Nothing wanted: no object; no criteria: no call at all.
    assertNull(proxy.QXGetLocalizedValue(user, positions(2), greeting));
    assertNull(proxy.QXGetLocalizedValue(user, null, greeting));

    LocalizedValueInfo[] many = proxy.QXGetMultipleLocalizedValues(user, positions(2, 0, 1),
        new LocalizedRequestInfo[] {greeting, new LocalizedRequestInfo(new NameID("Farewell"), 0)});
    assertEquals(2, many.length);
    assertEquals(new Value("text of Farewell"), many[1].getValue());
    assertEquals(1700000001L, many[1].getTimestamp().getValue());
    assertNull(proxy.QXGetMultipleLocalizedValues(user, null, new LocalizedRequestInfo[] {greeting}));
  }

  @Test
  public void externalCandidatesAndFormAliasesAreListed() throws QXException {
    CompoundSchemaInfo[] forms = proxy.QXGetListExtSchemaCandidates(user, 0);
    assertEquals(2, forms.length);
    assertEquals(1, forms[0].getType());
    assertEquals(4, forms[1].getType());
    ExtFieldCandidatesInfo[] fields = proxy.QXGetMultipleExtFieldCandidates(user, new CompoundSchemaInfo(1));
    assertEquals(1, fields.length);
    assertNotNull(fields[0].getFieldLimitInfo());
    assertNotNull(fields[0].getFieldMappingInfo());

    Schema form = new Schema(new NameID("Alias form"));
    form.setCompoundSchema(new CompoundSchemaInfo(1));
    proxy.QXCreateSchema(user, form);
    try {
      SchemaAliasInfo[] aliases = proxy.QXGetListSchemaWithAlias(user, new SchemaAliasesCriteria());
      boolean found = false;
      for (SchemaAliasInfo a : aliases)
        found |= a.getSchemaKey().toString().equals("Alias form") && a.getAlias().equals("Alias form");
      assertTrue(found);
    } finally {
      proxy.QXDeleteSchema(user, new NameID("Alias form"), 0);
    }
  }

  @Test
  public void protectedValuesAreRevealedToNoOtherUser() {
    // Both forms of a protected value (30 scrambled bytes, or enciphered
    // text), and none: an empty String, never an exception.
    assertEquals("", proxy.QXGetApplicationRequestedInfo(user, "AbCdEfGhIjKlMnOpQrStUvWxYz0123"));
    assertEquals("", proxy.QXGetApplicationRequestedInfo(user, "any other protected text"));
    assertEquals("", proxy.QXGetApplicationRequestedInfo(user, null));
  }
}

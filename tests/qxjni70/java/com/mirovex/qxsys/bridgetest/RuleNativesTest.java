package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.ActiveLink;
import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.ActiveLinkActionInfo;
import com.mirovex.qxsys.api.ArithmeticOrRelationalOperand;
import com.mirovex.qxsys.api.CriteriaFlags;
import com.mirovex.qxsys.api.Escalation;
import com.mirovex.qxsys.api.EscalationTmInfo;
import com.mirovex.qxsys.api.Filter;
import com.mirovex.qxsys.api.FilterActionInfo;
import com.mirovex.qxsys.api.InternalID;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.ObjectBase;
import com.mirovex.qxsys.api.PropInfo;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QualifierInfo;
import com.mirovex.qxsys.api.RelationalOperationInfo;
import com.mirovex.qxsys.api.Value;
import com.mirovex.qxsys.api.WorkflowConnectInfo;
import com.mirovex.qxsys.api.WorkflowObjectListCriteria;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Function;
import org.junit.Test;

// Active links, filters and escalations created, read, changed, listed and
// deleted through the natives of Proxy against the loopback server, with
// the criteria positions of each type and both ways of fetching the objects
// of a list.
public class RuleNativesTest extends ServerSession {
  private static final String FORM = "Rule form";

  private static WorkflowConnectInfo onForm(String form) {
    WorkflowConnectInfo forms = new WorkflowConnectInfo();
    forms.setType(1);
    forms.setSchemaList(new NameID[] {new NameID(form)});
    return forms;
  }

  private static FilterActionInfo process(String command) {
    FilterActionInfo action = new FilterActionInfo();
    action.setAction(5);
    action.setProcess(command);
    return action;
  }

  private static CriteriaFlags all(int count) {
    CriteriaFlags flags = positions(count);
    java.util.Arrays.fill(flags.m_criteria, true);
    return flags;
  }

  private static String[] names(NameID[] ids) {
    if (ids == null) return null;
    List<String> out = new ArrayList<>();
    for (NameID id : ids) out.add(id == null ? null : id.toString());
    return out.toArray(new String[0]);
  }

  // Attributes not asked for come back empty: null or an empty array.
  private static int length(Object[] array) {
    return array == null ? 0 : array.length;
  }

  private void createFilter(String name, long order, long enable) throws QXException {
    Filter filter = new Filter();
    filter.setName(new NameID(name));
    filter.setOrder(order);
    filter.setOpSet(2);
    filter.setEnable(enable);
    filter.setWorkflowConnect(onForm(FORM));
    filter.setActionList(new FilterActionInfo[] {process("run " + name)});
    filter.setHelpText("help of " + name);
    proxy.QXCreateFilter(user, filter);
  }

  private Filter getFilter(String name, CriteriaFlags criteria) throws QXException {
    Filter filter = new Filter();
    proxy.QXGetFilter(user, new NameID(name), criteria, filter);
    return filter;
  }

  @Test
  public void aFilterIsCreatedReadChangedByPositionAndDeleted() throws QXException {
    createFilter("Check", 5, 1);
    Filter got = getFilter("Check", all(15));
    assertEquals("Check", got.getName().toString());
    assertEquals(5, got.getOrder());
    assertEquals(2, got.getOpSet());
    assertEquals(1, got.getEnable());
    assertEquals("help of Check", got.m_helpText);
    assertEquals(FORM, got.getWorkflowConnect().getSchemaList()[0].toString());
    assertEquals(1, got.getActionList().length);
    assertEquals(5, got.getActionList()[0].getAction());
    assertEquals("run Check", got.getActionList()[0].getProcess());

    // Position 10 alone: the actions, and every other attribute empty.
    Filter actionsOnly = getFilter("Check", positions(15, 10));
    assertEquals("Check", actionsOnly.getName().toString());
    assertEquals(1, actionsOnly.getActionList().length);
    assertEquals(0, actionsOnly.getOrder());
    assertNull(actionsOnly.m_helpText);

    // Position 8 alone changes the enable state and nothing else.
    Filter change = new Filter();
    change.setName(new NameID("Check"));
    change.setEnable(0);
    change.setOrder(999);
    proxy.QXSetFilter(user, change, positions(15, 8));
    got = getFilter("Check", all(15));
    assertEquals(0, got.getEnable());
    assertEquals(5, got.getOrder());

    // Position 0 renames.
    change.setNewName(new NameID("Checked"));
    proxy.QXSetFilter(user, change, positions(15, 0));
    WorkflowObjectListCriteria onForm = new WorkflowObjectListCriteria();
    onForm.setSchema(new NameID(FORM));
    assertArrayEquals(new String[] {"Checked"}, names(proxy.QXGetListFilter(user, onForm)));

    proxy.QXDeleteFilter(user, new NameID("Checked"), 0);
    NameID[] left = proxy.QXGetListFilter(user, onForm);
    assertEquals(0, left == null ? 0 : left.length);
    try {
      getFilter("Checked", all(15));
      fail("a deleted filter was read");
    } catch (QXException expected) {
      assertNotNull(expected.getLastStatus());
    }
  }

  @Test
  public void listedObjectsComeWholeThroughEitherFetch() throws QXException {
    createFilter("B", 10, 1);
    WorkflowObjectListCriteria criteria = new WorkflowObjectListCriteria();
    criteria.setSchema(new NameID(FORM));
    criteria.setWorkflowNames(new NameID[] {new NameID("A"), new NameID("B")});
    for (int supported : new int[] {1, 0}) {
      user.setIsGetMultipleFiltersSupported(supported);
      Filter[] got = proxy.QXGetListFilterObjects(user, criteria, all(15));
      assertEquals("support " + supported, 1, got.length);
      assertEquals("B", got[0].getName().toString());
      assertEquals(10, got[0].getOrder());
      assertEquals("run B", got[0].getActionList()[0].getProcess());
    }
    // An empty criteria array asks for nothing: no get-multiple call, null.
    user.setIsGetMultipleFiltersSupported(1);
    assertNull(proxy.QXGetListFilterObjects(user, criteria, positions(0)));
    // Names the form does not list give null.
    criteria.setWorkflowNames(new NameID[] {new NameID("A")});
    assertNull(proxy.QXGetListFilterObjects(user, criteria, all(15)));

    // Without a form the criteria's names go as they are: a missing one is
    // an empty object that is not present.
    user.setIsGetMultipleFiltersSupported(1);
    WorkflowObjectListCriteria byName = new WorkflowObjectListCriteria();
    byName.setWorkflowNames(new NameID[] {new NameID("B"), new NameID("Nowhere")});
    Filter[] both = proxy.QXGetListFilterObjects(user, byName, positions(15, 0));
    assertEquals(2, both.length);
    assertEquals("B", both[0].getName().toString());
    assertEquals(0, both[0].getOrder());
    assertNull(both[1].getName());
    assertFalse(both[1].m_exist);
    // One Get per name stops at the first that fails, its exception cleared.
    user.setIsGetMultipleFiltersSupported(0);
    byName.setWorkflowNames(new NameID[] {new NameID("Nowhere"), new NameID("B")});
    Filter[] perName = proxy.QXGetListFilterObjects(user, byName, all(15));
    assertEquals(2, perName.length);
    assertNull(perName[0]);
    assertNull(perName[1]);
    proxy.QXDeleteFilter(user, new NameID("B"), 0);
  }

  @Test
  public void anUnknownSupportIsDecidedOnceByTheVersionNumbers() throws QXException {
    createFilter("Versioned", 20, 1);
    WorkflowObjectListCriteria criteria = new WorkflowObjectListCriteria();
    criteria.setSchema(new NameID(FORM));
    // 10.0 is above 6.3 by number; 4.0 below. Either way the same filter.
    String[][] cases = {{"7.0", "1"}, {"10.0", "1"}, {"4.0", "0"}};
    for (String[] c : cases) {
      user.setVersionString(c[0]);
      user.setIsGetMultipleFiltersSupported(-1);
      Filter[] got = proxy.QXGetListFilterObjects(user, criteria, all(15));
      assertEquals(c[0], 1, got.length);
      assertEquals(c[0], 20, got[0].getOrder());
      assertEquals(c[0], Integer.parseInt(c[1]), user.isGetMultipleFiltersSupported());
    }
    proxy.QXDeleteFilter(user, new NameID("Versioned"), 0);
  }

  @Test
  public void theVersionTheServerReportsPicksTheFetchOfEachRuleType() throws Exception {
    createFilter("Reported", 30, 1);
    ActiveLink link = new ActiveLink();
    link.setName(new NameID("Reported link"));
    link.setOrder(4);
    link.setGroupList(new InternalID[] {new InternalID(0)});
    link.setWorkflowConnect(onForm(FORM));
    ActiveLinkActionInfo open = new ActiveLinkActionInfo();
    open.setAction(3);
    open.setProcess("open");
    link.setActionList(new ActiveLinkActionInfo[] {open});
    proxy.QXCreateActiveLink(user, link);
    Escalation escalation = new Escalation();
    escalation.setName(new NameID("Reported escalation"));
    EscalationTmInfo hourly = new EscalationTmInfo();
    hourly.setEscalationTmType(1);
    hourly.setInterval(3600);
    escalation.setEscalationTm(hourly);
    escalation.setWorkflowConnect(onForm(FORM));
    escalation.setActionList(new FilterActionInfo[] {process("escalate")});
    proxy.QXCreateEscalation(user, escalation);
    WorkflowObjectListCriteria criteria = new WorkflowObjectListCriteria();
    criteria.setSchema(new NameID(FORM));
    String[][] cases = {{"7.0", "1"}, {"10.0", "1"}, {"4.0", "0"}};
    for (String[] c : cases) {
      serverReportsVersion(c[0]);
      Filter[] filters = proxy.QXGetListFilterObjects(user, criteria, all(15));
      ActiveLink[] links = proxy.QXGetListActiveLinkObjects(user, criteria, all(17));
      Escalation[] escalations = proxy.QXGetListEscalationObjects(user, criteria, all(14));
      assertEquals(c[0], 30, filters[0].getOrder());
      assertEquals(c[0], 4, links[0].getOrder());
      assertEquals(c[0], "escalate", escalations[0].getActionList()[0].getProcess());
      int expected = Integer.parseInt(c[1]);
      assertEquals(c[0], expected, user.isGetMultipleFiltersSupported());
      assertEquals(c[0], expected, user.isGetMultipleActlinkSupported());
      assertEquals(c[0], expected, user.isGetMultipleEscalationsSupported());
    }
    proxy.QXDeleteFilter(user, new NameID("Reported"), 0);
    proxy.QXDeleteActiveLink(user, new NameID("Reported link"), 0);
    proxy.QXDeleteEscalation(user, new NameID("Reported escalation"), 0);
  }

  @Test
  public void activeLinksAndEscalationsTravelWithTheirOwnParts() throws QXException {
    ActiveLink link = new ActiveLink();
    link.setName(new NameID("Link"));
    link.setOrder(3);
    link.setGroupList(new InternalID[] {new InternalID(0)});
    link.setExecuteMask(1);
    link.setControlField(536870913L);
    link.setFocusField(536870914L);
    link.setEnable(1);
    link.setWorkflowConnect(onForm(FORM));
    ActiveLinkActionInfo close = new ActiveLinkActionInfo();
    close.setAction(3);
    close.setProcess("open");
    link.setActionList(new ActiveLinkActionInfo[] {close});
    proxy.QXCreateActiveLink(user, link);
    ActiveLink gotLink = new ActiveLink();
    proxy.QXGetActiveLink(user, new NameID("Link"), all(17), gotLink);
    assertEquals(3, gotLink.getOrder());
    assertEquals(1, gotLink.getExecuteMask());
    assertEquals(536870913L, gotLink.getControlField());
    assertEquals(536870914L, gotLink.getFocusField());
    assertEquals("open", gotLink.getActionList()[0].getProcess());
    WorkflowObjectListCriteria onForm = new WorkflowObjectListCriteria();
    onForm.setSchema(new NameID(FORM));
    assertArrayEquals(new String[] {"Link"}, names(proxy.QXGetListActiveLink(user, onForm)));
    // Position 11 alone: the qualifier; the order stays empty.
    ActiveLink qualifierOnly = new ActiveLink();
    proxy.QXGetActiveLink(user, new NameID("Link"), positions(17, 11), qualifierOnly);
    assertEquals("Link", qualifierOnly.getName().toString());
    assertEquals(0, qualifierOnly.getOrder());
    assertEquals(0, length(qualifierOnly.getActionList()));
    user.setIsGetMultipleActlinkSupported(1);
    WorkflowObjectListCriteria criteria = new WorkflowObjectListCriteria();
    criteria.setSchema(new NameID(FORM));
    ActiveLink[] links = proxy.QXGetListActiveLinkObjects(user, criteria, all(17));
    assertEquals(1, links.length);
    assertEquals(536870914L, links[0].getFocusField());
    proxy.QXDeleteActiveLink(user, new NameID("Link"), 0);

    Escalation escalation = new Escalation();
    escalation.setName(new NameID("Late"));
    EscalationTmInfo every = new EscalationTmInfo();
    every.setEscalationTmType(1);
    every.setInterval(600);
    escalation.setEscalationTm(every);
    escalation.setEnable(1);
    escalation.setWorkflowConnect(onForm(FORM));
    escalation.setActionList(new FilterActionInfo[] {process("late")});
    proxy.QXCreateEscalation(user, escalation);
    // Position 5 of an escalation is its time.
    Escalation timeOnly = new Escalation();
    proxy.QXGetEscalation(user, new NameID("Late"), positions(14, 5), timeOnly);
    assertEquals(1, timeOnly.getEscalationTm().getEscalationTmType());
    assertEquals(600, timeOnly.getEscalationTm().getInterval());
    assertEquals(0, length(timeOnly.getActionList()));
    for (int supported : new int[] {1, 0}) {
      user.setIsGetMultipleEscalationsSupported(supported);
      Escalation[] got = proxy.QXGetListEscalationObjects(user, criteria, all(14));
      assertEquals(1, got.length);
      assertEquals("late", got[0].getActionList()[0].getProcess());
      assertEquals(600, got[0].getEscalationTm().getInterval());
    }
    assertArrayEquals(new String[] {"Late"}, names(proxy.QXGetListEscalation(user, criteria)));
    proxy.QXDeleteEscalation(user, new NameID("Late"), 0);
  }
  // ---- each criteria position alone ----------------------------------------

  // An attribute rendered as text, "" when empty.
  private interface Render<T> extends Function<T, String> {}

  private interface Natives<T> {
    T fresh();
    void create(T object) throws QXException;
    void get(String name, CriteriaFlags criteria, T object) throws QXException;
    void set(T object, CriteriaFlags criteria) throws QXException;
    void delete(String name) throws QXException;
  }

  private static String text(Object value) {
    return value == null ? "" : value.toString();
  }

  private static String ids(InternalID[] ids) {
    StringBuilder out = new StringBuilder();
    if (ids != null) for (InternalID id : ids) out.append(id.getValue()).append(',');
    return out.toString();
  }

  private static String number(long value) {
    return value == 0 ? "" : Long.toString(value);
  }

  private static QualifierInfo condition(int operation) {
    return new QualifierInfo(new RelationalOperationInfo(operation, new ArithmeticOrRelationalOperand(1, 536870913L),
        new ArithmeticOrRelationalOperand(new Value(5))));
  }

  private static String condition(QualifierInfo q) {
    return q == null || q.getRelationalOperationInfo() == null ? "" : "op" + q.getRelationalOperationInfo().getOperation();
  }

  private static String forms(WorkflowConnectInfo connect) {
    if (connect == null || connect.getSchemaList() == null) return "";
    StringBuilder out = new StringBuilder();
    for (NameID form : connect.getSchemaList()) out.append(form).append(',');
    return out.toString();
  }

  private static String props(PropInfo[] props) {
    StringBuilder out = new StringBuilder();
    if (props != null) for (PropInfo p : props) out.append(p.getPropertyTag()).append(',');
    return out.toString();
  }

  private static String filterActions(FilterActionInfo[] actions) {
    StringBuilder out = new StringBuilder();
    if (actions != null) for (FilterActionInfo a : actions) out.append(a.getProcess()).append(',');
    return out.toString();
  }

  private static String linkActions(ActiveLinkActionInfo[] actions) {
    StringBuilder out = new StringBuilder();
    if (actions != null) for (ActiveLinkActionInfo a : actions) out.append(a.getProcess()).append(',');
    return out.toString();
  }

  // The common attributes at their positions; timestamp and last changer
  // are the server's.
  private static <T extends ObjectBase> void common(Render<T>[] at, int timestamp, int lastChanged) {
    at[2] = o -> text(o.m_helpText);
    at[3] = o -> text(o.m_owner);
    at[4] = o -> text(o.m_diaryStr);
    at[timestamp] = o -> o.m_lastUpdateTime == null ? "" : number(o.m_lastUpdateTime.toLong());
    at[lastChanged] = o -> text(o.m_lastChangedBy);
  }

  private static <T extends ObjectBase> void fillCommon(T o, String name, int variant) {
    o.setName(new NameID(name));
    o.setHelpText("help " + variant);
    o.setOwner(new AccessNameID("Owner" + variant));
    o.m_diaryStr = "diary " + variant;
  }

  // Get with position k alone fills attribute k alone (and the name); Set
  // with position k alone changes attribute k alone.
  private <T extends ObjectBase> void eachPositionAlone(String name, Render<T>[] at, int[] serverOnly, Natives<T> n,
      Function<Integer, T> filled) throws QXException {
    n.create(filled.apply(1));
    int count = at.length;
    for (int k = 1; k < count; ++k) {
      if (at[k] == null) continue;
      T got = n.fresh();
      n.get(name, positions(count, k), got);
      assertEquals(name, text(got.getName()));
      for (int j = 1; j < count; ++j)
        if (at[j] != null) assertEquals(name + " get " + k + ", attribute " + j, j == k, !at[j].apply(got).isEmpty());
    }
    for (int k = 1; k < count; ++k) {
      final int position = k;
      if (at[k] == null || java.util.Arrays.stream(serverOnly).anyMatch(p -> p == position)) continue;
      T before = n.fresh();
      n.get(name, all(count), before);
      T change = filled.apply(2 + k);
      n.set(change, positions(count, k));
      T after = n.fresh();
      n.get(name, all(count), after);
      for (int j = 1; j < count; ++j) {
        final int attribute = j;
        if (at[j] == null || java.util.Arrays.stream(serverOnly).anyMatch(p -> p == attribute)) continue;
        assertEquals(name + " set " + k + ", attribute " + j, j == k,
            !at[j].apply(before).equals(at[j].apply(after)));
      }
    }
    n.delete(name);
  }

  @Test
  @SuppressWarnings("unchecked")
  public void eachFilterPositionAloneReadsAndChangesItsAttributeAlone() throws QXException {
    Render<Filter>[] at = new Render[15];
    common(at, 12, 13);
    at[5] = o -> number(o.getOrder());
    at[6] = o -> forms(o.getWorkflowConnect());
    at[7] = o -> number(o.getOpSet());
    at[8] = o -> number(o.getEnable());
    at[9] = o -> condition(o.getQualifier());
    at[10] = o -> filterActions(o.getActionList());
    at[11] = o -> filterActions(o.getElseList());
    at[14] = o -> props(o.getObjPropList());
    eachPositionAlone("Positions", at, new int[] {12, 13}, new Natives<Filter>() {
      public Filter fresh() { return new Filter(); }
      public void create(Filter o) throws QXException { proxy.QXCreateFilter(user, o); }
      public void get(String name, CriteriaFlags c, Filter o) throws QXException {
        proxy.QXGetFilter(user, new NameID(name), c, o);
      }
      public void set(Filter o, CriteriaFlags c) throws QXException { proxy.QXSetFilter(user, o, c); }
      public void delete(String name) throws QXException { proxy.QXDeleteFilter(user, new NameID(name), 0); }
    }, v -> {
      Filter o = new Filter();
      fillCommon(o, "Positions", v);
      o.setOrder(v);
      o.setWorkflowConnect(onForm("Form " + v));
      o.setOpSet(v % 31 + 1);
      o.setEnable(v == 1 ? 1 : 0);
      o.setQualifier(condition(v == 1 ? 1 : 2));
      o.setActionList(new FilterActionInfo[] {process("if " + v)});
      o.setElseList(new FilterActionInfo[] {process("else " + v)});
      o.setObjPropList(new PropInfo[] {new PropInfo(90 + v, new Value(v))});
      return o;
    });
  }

  @Test
  @SuppressWarnings("unchecked")
  public void eachActiveLinkPositionAloneReadsAndChangesItsAttributeAlone() throws QXException {
    Render<ActiveLink>[] at = new Render[17];
    common(at, 14, 15);
    at[1] = o -> ids(o.getGroupList());
    at[5] = o -> number(o.getOrder());
    at[6] = o -> forms(o.getWorkflowConnect());
    at[7] = o -> number(o.getExecuteMask());
    at[8] = o -> number(o.getControlField());
    at[9] = o -> number(o.getFocusField());
    at[10] = o -> number(o.getEnable());
    at[11] = o -> condition(o.getQualifier());
    at[12] = o -> linkActions(o.getActionList());
    at[13] = o -> linkActions(o.getElseList());
    at[16] = o -> props(o.getObjPropList());
    eachPositionAlone("Link positions", at, new int[] {14, 15}, new Natives<ActiveLink>() {
      public ActiveLink fresh() { return new ActiveLink(); }
      public void create(ActiveLink o) throws QXException { proxy.QXCreateActiveLink(user, o); }
      public void get(String name, CriteriaFlags c, ActiveLink o) throws QXException {
        proxy.QXGetActiveLink(user, new NameID(name), c, o);
      }
      public void set(ActiveLink o, CriteriaFlags c) throws QXException { proxy.QXSetActiveLink(user, o, c); }
      public void delete(String name) throws QXException { proxy.QXDeleteActiveLink(user, new NameID(name), 0); }
    }, v -> {
      ActiveLink o = new ActiveLink();
      fillCommon(o, "Link positions", v);
      o.setGroupList(new InternalID[] {new InternalID(v)});
      o.setOrder(v);
      o.setWorkflowConnect(onForm("Form " + v));
      o.setExecuteMask(v);
      o.setControlField(536870900L + v);
      o.setFocusField(536870800L + v);
      o.setEnable(v == 1 ? 1 : 0);
      o.setQualifier(condition(v == 1 ? 1 : 2));
      ActiveLinkActionInfo run = new ActiveLinkActionInfo();
      run.setAction(3);
      run.setProcess("if " + v);
      ActiveLinkActionInfo other = new ActiveLinkActionInfo();
      other.setAction(3);
      other.setProcess("else " + v);
      o.setActionList(new ActiveLinkActionInfo[] {run});
      o.setElseList(new ActiveLinkActionInfo[] {other});
      o.setObjPropList(new PropInfo[] {new PropInfo(90 + v, new Value(v))});
      return o;
    });
  }

  @Test
  @SuppressWarnings("unchecked")
  public void eachEscalationPositionAloneReadsAndChangesItsAttributeAlone() throws QXException {
    Render<Escalation>[] at = new Render[14];
    common(at, 11, 12);
    at[5] = o -> o.getEscalationTm() == null ? "" : number(o.getEscalationTm().getInterval());
    at[6] = o -> forms(o.getWorkflowConnect());
    at[7] = o -> number(o.getEnable());
    at[8] = o -> condition(o.getQualifier());
    at[9] = o -> filterActions(o.getActionList());
    at[10] = o -> filterActions(o.getElseList());
    at[13] = o -> props(o.getObjPropList());
    eachPositionAlone("Escalation positions", at, new int[] {11, 12}, new Natives<Escalation>() {
      public Escalation fresh() { return new Escalation(); }
      public void create(Escalation o) throws QXException { proxy.QXCreateEscalation(user, o); }
      public void get(String name, CriteriaFlags c, Escalation o) throws QXException {
        proxy.QXGetEscalation(user, new NameID(name), c, o);
      }
      public void set(Escalation o, CriteriaFlags c) throws QXException { proxy.QXSetEscalation(user, o, c); }
      public void delete(String name) throws QXException { proxy.QXDeleteEscalation(user, new NameID(name), 0); }
    }, v -> {
      Escalation o = new Escalation();
      fillCommon(o, "Escalation positions", v);
      EscalationTmInfo every = new EscalationTmInfo();
      every.setEscalationTmType(1);
      every.setInterval(300 + 60 * v);
      o.setEscalationTm(every);
      o.setWorkflowConnect(onForm("Form " + v));
      o.setEnable(v == 1 ? 1 : 0);
      o.setQualifier(condition(v == 1 ? 1 : 2));
      o.setActionList(new FilterActionInfo[] {process("if " + v)});
      o.setElseList(new FilterActionInfo[] {process("else " + v)});
      o.setObjPropList(new PropInfo[] {new PropInfo(90 + v, new Value(v))});
      return o;
    });
  }
}

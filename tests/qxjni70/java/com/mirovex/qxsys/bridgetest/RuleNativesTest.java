package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.ActiveLink;
import com.mirovex.qxsys.api.ActiveLinkActionInfo;
import com.mirovex.qxsys.api.CriteriaFlags;
import com.mirovex.qxsys.api.Escalation;
import com.mirovex.qxsys.api.EscalationTmInfo;
import com.mirovex.qxsys.api.Filter;
import com.mirovex.qxsys.api.FilterActionInfo;
import com.mirovex.qxsys.api.InternalID;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.WorkflowConnectInfo;
import com.mirovex.qxsys.api.WorkflowObjectListCriteria;
import java.util.ArrayList;
import java.util.List;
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

  private static CriteriaFlags positions(int count, int... set) {
    CriteriaFlags flags = new CriteriaFlags();
    flags.m_criteria = new boolean[count];
    for (int p : set) flags.m_criteria[p] = true;
    return flags;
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
}

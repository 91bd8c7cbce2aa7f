package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.ActiveLink;
import com.mirovex.qxsys.api.CriteriaFlags;
import com.mirovex.qxsys.api.Escalation;
import com.mirovex.qxsys.api.Filter;
import com.mirovex.qxsys.api.FilterActionInfo;
import com.mirovex.qxsys.api.StatusInfo;
import com.mirovex.qxsys.api.WorkflowConnectInfo;
import com.mirovex.qxsys.api.WorkflowObjectListCriteria;
import com.mirovex.qxsys.api.ArithmeticOrRelationalOperand;
import com.mirovex.qxsys.api.ContainerKey;
import com.mirovex.qxsys.api.EntryPointInfo;
import com.mirovex.qxsys.api.EntryPointMultiCriteria;
import com.mirovex.qxsys.api.EntryPointMultiListCriteria;
import com.mirovex.qxsys.api.PermissionInfo;
import com.mirovex.qxsys.api.PropInfo;
import com.mirovex.qxsys.api.ReferenceBase;
import com.mirovex.qxsys.api.ReferenceInfo;
import com.mirovex.qxsys.api.AttachmentInfo;
import com.mirovex.qxsys.api.BulkEntryReturn;
import com.mirovex.qxsys.api.CompactQueryResult;
import com.mirovex.qxsys.api.Entry;
import com.mirovex.qxsys.api.EntryCriteria;
import com.mirovex.qxsys.api.EntryID;
import com.mirovex.qxsys.api.EntryItem;
import com.mirovex.qxsys.api.EntryKey;
import com.mirovex.qxsys.api.EntryListCriteria;
import com.mirovex.qxsys.api.EntryListFieldInfo;
import com.mirovex.qxsys.api.EntryListInfo;
import com.mirovex.qxsys.api.EntryReturn;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.InternalID;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXBulkException;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
import com.mirovex.qxsys.api.QualifierInfo;
import com.mirovex.qxsys.api.RelationalOperationInfo;
import com.mirovex.qxsys.api.StatisticsResultInfo;
import com.mirovex.qxsys.api.Timestamp;
import com.mirovex.qxsys.api.Value;
import java.util.Arrays;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.Map;
import org.junit.Test;

// The entry natives against the loopback test server. These cases use integer
// values; EntryValueTypesTest carries every other data type.
public class EntryNativesTest extends ServerSession {
  static final String FORM = "Jobs";
  static EntryItem item(long field, int value) {
    return new EntryItem(new FieldID(field), new Value(value));
  }

  static Map<Long, Integer> valuesOf(Entry entry) {
    Map<Long, Integer> out = new HashMap<>();
    for (EntryItem i : entry.getEntryItems()) out.put(i.getFieldID().getValue(), i.getValue().getIntValue());
    return out;
  }

  EntryID create(int... values) throws QXException {
    EntryItem[] items = new EntryItem[values.length];
    for (int i = 0; i < values.length; ++i) items[i] = item(536870913L + i, values[i]);
    Entry entry = new Entry(new NameID(FORM), (EntryID) null, items);
    proxy.QXCreateEntry(user, entry);
    assertNotNull(entry.getEntryID());
    return entry.getEntryID();
  }

  Entry get(EntryID id) throws QXException {
    Entry got = new Entry();
    proxy.QXGetEntry(user, new EntryKey(new NameID(FORM), id), null, got);
    return got;
  }

  @Test
  public void entriesAreCreatedReadSetMergedAndDeleted() throws QXException {
    EntryID id = create(7, 8);
    assertEquals(15, id.getValue().length());
    Map<Long, Integer> expected = new HashMap<>();
    expected.put(536870913L, 7);
    expected.put(536870914L, 8);
    assertEquals(expected, valuesOf(get(id)));

    // Only the asked field comes back.
    Entry one = new Entry();
    EntryCriteria asked = new EntryCriteria(new EntryListFieldInfo[] {new EntryListFieldInfo(536870914L, 10, " ")});
    proxy.QXGetEntry(user, new EntryKey(new NameID(FORM), id), asked, one);
    assertEquals(1, one.getEntryItems().length);
    assertEquals(8, one.getEntryItems()[0].getValue().getIntValue());

    Entry change = new Entry(new NameID(FORM), id, new EntryItem[] {item(536870913L, 70)});
    proxy.QXSetEntry(user, change, null, 0);
    expected.put(536870913L, 70);
    assertEquals(expected, valuesOf(get(id)));

    Entry merged = new Entry(null, (EntryID) null, new EntryItem[] {item(536870913L, 5)});
    proxy.QXMergeEntry(user, merged, new NameID(FORM), 1);
    assertNotNull(merged.getEntryID());
    assertNotEquals(id, merged.getEntryID());
    assertEquals(5, (int) valuesOf(get(merged.getEntryID())).get(536870913L));

    proxy.QXDeleteEntry(user, new EntryKey(new NameID(FORM), id));
    try {
      get(id);
      fail("a deleted entry is gone");
    } catch (QXException e) {
      assertEquals(302, e.getLastStatus()[0].getMessageNum());
    }
  }

  // Values are sent as their getters say: a subclass's own getters are
  // asked, and a Value whose holder is not of its type's class unboxes it
  // as getIntValue does.
  @Test
  public void valuesAreSentAsTheirGettersSay() throws QXException {
    Value overridden = new Value(5) {
      @Override
      public int getIntValue() {
        return 7;
      }
    };
    Value retyped = new Value("text") {
      @Override
      public int getType() {
        return 2;
      }

      @Override
      public int getIntValue() {
        return 9;
      }
    };
    Value longHolder = new Value(0);
    longHolder.m_value = 4294967301L;  // narrows to 5
    Value textHolder = new Value(3);
    textHolder.m_value = "11";  // not a Number: 0
    Value[] values = {overridden, retyped, longHolder, textHolder};
    EntryItem[] items = new EntryItem[values.length];
    for (int i = 0; i < values.length; ++i) items[i] = new EntryItem(new FieldID(536870913L + i), values[i]);
    Entry entry = new Entry(new NameID(FORM), (EntryID) null, items);
    proxy.QXCreateEntry(user, entry);
    Map<Long, Integer> got = valuesOf(get(entry.getEntryID()));
    assertEquals(7, (int) got.get(536870913L));
    assertEquals(9, (int) got.get(536870914L));
    assertEquals(5, (int) got.get(536870915L));
    assertEquals(0, (int) got.get(536870916L));
  }

  @Test
  public void severalEntriesComeBackInTheOrderAskedWithTheMissingOneAbsent() throws QXException {
    EntryID a = create(1);
    EntryID c = create(3);
    EntryID missing = new EntryID("999999999999999");
    EntryListCriteria criteria = new EntryListCriteria();
    criteria.setSchemaID(new NameID(FORM));
    criteria.setEntriesToRetrieve(new EntryID[] {a, missing, c});
    EntryCriteria asked = new EntryCriteria(new EntryListFieldInfo[] {new EntryListFieldInfo(536870913L, 10, " ")});
    Entry[] got = proxy.QXGetMultipleEntries(user, criteria, asked);
    assertEquals(3, got.length);
    assertTrue(got[0].isPresent());
    assertFalse(got[1].isPresent());
    assertTrue(got[2].isPresent());
    assertEquals(a, got[0].getEntryID());
    assertEquals(missing, got[1].getEntryID());
    assertEquals(c, got[2].getEntryID());
    assertEquals(new NameID(FORM), got[2].getSchemaID());
    assertEquals(1, (int) valuesOf(got[0]).get(536870913L));
    assertEquals(3, (int) valuesOf(got[2]).get(536870913L));
  }

  @Test
  public void bulkResultsComeBackAndAFailedEndThrowsThem() throws QXException {
    EntryID kept = create(1);
    proxy.QXBeginBulkEntryTransaction(user);
    Entry queued = new Entry(new NameID(FORM), (EntryID) null, new EntryItem[] {item(536870913L, 2)});
    proxy.QXCreateEntry(user, queued);
    proxy.QXSetEntry(user, new Entry(new NameID(FORM), kept, new EntryItem[] {item(536870913L, 9)}), null, 0);
    BulkEntryReturn[] results = proxy.QXEndBulkEntryTransaction(user, 1);
    assertEquals(2, results.length);
    assertEquals(1, results[0].getCallType());
    assertTrue(results[0] instanceof EntryReturn);
    assertEquals(15, ((EntryReturn) results[0]).getEntryId().getValue().length());
    assertEquals(2, results[1].getCallType());
    assertEquals(9, (int) valuesOf(get(kept)).get(536870913L));

    // A queued change of a missing entry fails that call only: its result
    // carries the status, and the transaction as a whole succeeds.
    proxy.QXBeginBulkEntryTransaction(user);
    proxy.QXCreateEntry(user, new Entry(new NameID(FORM), (EntryID) null, new EntryItem[] {item(536870913L, 4)}));
    proxy.QXSetEntry(user, new Entry(new NameID(FORM), new EntryID("999999999999999"),
        new EntryItem[] {item(536870913L, 9)}), null, 0);
    BulkEntryReturn[] mixed = proxy.QXEndBulkEntryTransaction(user, 1);
    assertEquals(2, mixed.length);
    assertTrue(mixed[0] instanceof EntryReturn);
    assertEquals(0, mixed[0].getStatusList().length);
    assertEquals(302, mixed[1].getStatusList()[0].getMessageNum());

    // No transaction is open any more: the end fails with the bulk exception.
    try {
      proxy.QXEndBulkEntryTransaction(user, 1);
      fail("an end without a transaction fails");
    } catch (QXBulkException e) {
      assertEquals(9711, e.getLastStatus()[0].getMessageNum());
    }
  }

  // A relational operation between field 536870913 and an integer.
  static QualifierInfo compare(int operation, int value) {
    return new QualifierInfo(new RelationalOperationInfo(operation, new ArithmeticOrRelationalOperand(1, 536870913L),
        new ArithmeticOrRelationalOperand(new Value(value))));
  }

  EntryListCriteria listOf(String form, QualifierInfo qualifier) {
    EntryListCriteria criteria = new EntryListCriteria();
    criteria.setSchemaID(new NameID(form));
    criteria.setQualifier(qualifier);
    return criteria;
  }

  static final EntryCriteria FIRST_FIELD =
      new EntryCriteria(new EntryListFieldInfo[] {new EntryListFieldInfo(536870913L, 10, " ")});

  @Test
  @SuppressWarnings({"deprecation", "removal"})
  public void aQualifierBuiltInJavaFindsWhatTheServerFinds() throws QXException {
    String form = "Lists";
    EntryID[] ids = new EntryID[7];
    for (int v = 1; v <= 6; ++v) {
      Entry entry = new Entry(new NameID(form), (EntryID) null, new EntryItem[] {item(536870913L, v)});
      proxy.QXCreateEntry(user, entry);
      ids[v] = entry.getEntryID();
    }
    // (value > 2 AND NOT value = 4) OR value = 1
    QualifierInfo qualifier = new QualifierInfo(2,
        new QualifierInfo(1, compare(2, 2), new QualifierInfo(3, compare(1, 4), null)), compare(1, 1));
    Integer matches = new Integer(-1);
    Entry[] found = proxy.QXGetListEntryWithFields(user, listOf(form, qualifier), FIRST_FIELD, false, matches);
    int[] values = new int[found.length];
    for (int i = 0; i < found.length; ++i) values[i] = valuesOf(found[i]).get(536870913L);
    assertArrayEquals(new int[] {1, 3, 5, 6}, values);
    assertEquals(4, matches.intValue());
    assertEquals(new NameID(form), found[0].getSchemaID());

    Integer listed = new Integer(-1);
    EntryListInfo[] infos = proxy.QXGetListEntry(user, listOf(form, qualifier), null, false, listed);
    assertEquals(4, infos.length);
    assertEquals(4, listed.intValue());
    assertEquals(ids[1], infos[0].getEntryID());
    assertEquals(ids[6], infos[3].getEntryID());

    CompactQueryResult compact = proxy.QXGetCompactEntryList(user, listOf(form, qualifier), FIRST_FIELD, null);
    assertArrayEquals(new long[] {536870913L}, compact.getFieldIds());
    assertArrayEquals(new String[] {ids[1].getValue(), ids[3].getValue(), ids[5].getValue(), ids[6].getValue()},
        compact.getEntryIds());
    assertEquals(5, compact.getEntryValues()[2][0].getIntValue());

    // The first and the maximum choose a window of the matches.
    EntryListCriteria window = listOf(form, qualifier);
    window.setFirstRetrieve(1);
    window.setMaxLimit(2);
    assertEquals(2, proxy.QXGetListEntry(user, window, null, false, null).length);
  }

  @Test
  @SuppressWarnings({"deprecation", "removal"})
  public void aTooDeepQualifierIsRefusedAndTheCountsFollowTheirRules() throws QXException {
    // A chain of 100 000 NOT nodes built in Java: refused before any call,
    // with the VM still running.
    QualifierInfo deep = compare(1, 1);
    for (int i = 0; i < 100000; ++i) deep = new QualifierInfo(3, deep, null);
    Integer listed = new Integer(-1);
    try {
      proxy.QXGetListEntry(user, listOf("Lists", deep), null, false, listed);
      fail("a tree that deep is refused");
    } catch (QXException e) {
      assertEquals(321, e.getLastStatus()[0].getMessageNum());
    }
    assertEquals(0, listed.intValue());  // written even after a failure
    Integer kept = new Integer(-1);
    try {
      proxy.QXGetListEntryWithFields(user, listOf("Lists", deep), null, false, kept);
      fail("a tree that deep is refused");
    } catch (QXException e) {
      assertEquals(321, e.getLastStatus()[0].getMessageNum());
    }
    assertEquals(-1, kept.intValue());  // written only after success
    // 1000 levels go (999 NOT nodes above the relation), 1001 do not.
    QualifierInfo limit = compare(1, 1);
    for (int i = 0; i < 999; ++i) limit = new QualifierInfo(3, limit, null);
    proxy.QXGetListEntry(user, listOf("Lists", limit), null, false, null);
    assertEquals(0, user.getLastStatus().length);
    try {
      proxy.QXGetListEntry(user, listOf("Lists", new QualifierInfo(3, limit, null)), null, false, null);
      fail("one level more is refused");
    } catch (QXException e) {
      assertEquals(321, e.getLastStatus()[0].getMessageNum());
    }
  }

  // A qualifier one level deeper than the bridge converts, wherever it sits
  // in the arguments: every native refuses the call with 321 and sends
  // nothing, never a request with the tree dropped (a wider query, a rule
  // that runs always).
  @Test
  public void everyNativeThatConvertsAQualifierRefusesATooDeepTree() throws QXException {
    QualifierInfo deep = compare(1, 1);
    for (int i = 0; i < 1000; ++i) deep = new QualifierInfo(3, deep, null);
    final QualifierInfo tree = deep;
    WorkflowConnectInfo onForm = new WorkflowConnectInfo();
    onForm.setType(1);
    onForm.setSchemaList(new NameID[] {new NameID("Deep form")});
    Filter filter = new Filter();
    filter.setName(new NameID("Deep filter"));
    filter.setWorkflowConnect(onForm);
    filter.setQualifier(tree);
    FilterActionInfo run = new FilterActionInfo();
    run.setAction(5);
    run.setProcess("run");
    filter.setActionList(new FilterActionInfo[] {run});
    ActiveLink link = new ActiveLink();
    link.setName(new NameID("Deep link"));
    link.setWorkflowConnect(onForm);
    link.setQualifier(tree);
    Escalation escalation = new Escalation();
    escalation.setName(new NameID("Deep escalation"));
    escalation.setWorkflowConnect(onForm);
    escalation.setQualifier(tree);
    Map<String, Native> natives = new LinkedHashMap<>();
    natives.put("QXGetAlertCount", () -> proxy.QXGetAlertCount(user, tree));
    natives.put("QXEncodeQXQualifierStruct", () -> proxy.QXEncodeQXQualifierStruct(user, tree));
    natives.put("QXGetQualifierString", () -> proxy.QXGetQualifierString(user, tree, null, null, 0, 0));
    natives.put("QXGetEntryStatistics", () -> proxy.QXGetEntryStatistics(user, new NameID(FORM), tree, null, 1, null));
    natives.put("QXGetCompactEntryList", () -> proxy.QXGetCompactEntryList(user, listOf(FORM, tree), null, null));
    natives.put("QXCreateFilter", () -> proxy.QXCreateFilter(user, filter));
    natives.put("QXCreateActiveLink", () -> proxy.QXCreateActiveLink(user, link));
    natives.put("QXCreateEscalation", () -> proxy.QXCreateEscalation(user, escalation));
    for (Map.Entry<String, Native> row : natives.entrySet()) {
      StatusInfo refused = refusal(row.getValue());
      assertEquals(row.getKey(), 321, refused.getMessageNum());
      assertEquals(row.getKey(), 2, refused.getMessageType());
    }
    // No rule reached the server.
    WorkflowObjectListCriteria criteria = new WorkflowObjectListCriteria();
    criteria.setSchema(new NameID("Deep form"));
    for (NameID[] listed : new NameID[][] {proxy.QXGetListFilter(user, criteria),
             proxy.QXGetListActiveLink(user, criteria), proxy.QXGetListEscalation(user, criteria)})
      assertEquals(0, listed == null ? 0 : listed.length);
    // A rule that exists keeps its qualifier when a change brings a deep one.
    filter.setQualifier(compare(1, 1));
    proxy.QXCreateFilter(user, filter);
    Filter change = new Filter();
    change.setName(new NameID("Deep filter"));
    change.setQualifier(tree);
    CriteriaFlags everything = positions(15);
    Arrays.fill(everything.m_criteria, true);
    everything.m_criteria[0] = false;
    assertEquals(321, refusal(() -> proxy.QXSetFilter(user, change, everything)).getMessageNum());
    Filter kept = new Filter();
    proxy.QXGetFilter(user, new NameID("Deep filter"), everything, kept);
    assertEquals(4, kept.getQualifier().getOperation());
    proxy.QXDeleteFilter(user, new NameID("Deep filter"), 0);
  }

  @Test
  @SuppressWarnings({"deprecation", "removal"})
  public void entryBlocksLiveUnderHandlesUntilFreed() throws Exception {
    String form = "Blocks";
    for (int v = 1; v <= 5; ++v)
      proxy.QXCreateEntry(user, new Entry(new NameID(form), (EntryID) null, new EntryItem[] {item(536870913L, v)}));
    Integer blocks = new Integer(-1), rows = new Integer(-1), matches = new Integer(-1);
    // The first handles of the process are 0 and 1; a freed handle is not
    // given out again while the counter moves on.
    int first = proxy.QXGetListEntryBlocks(user, listOf(form, null), FIRST_FIELD, 2, false, blocks, rows, matches);
    assertEquals(0, first);
    assertEquals(3, blocks.intValue());
    assertEquals(5, rows.intValue());
    assertEquals(5, matches.intValue());
    int second = proxy.QXGetListEntryBlocks(user, listOf(form, null), FIRST_FIELD, 2, false, null, null, null);
    assertEquals(1, second);
    proxy.QXFreeEntryBlock(first);
    assertEquals(2, proxy.QXGetListEntryBlocks(user, listOf(form, null), FIRST_FIELD, 2, false, null, null, null));

    Entry[] block = proxy.QXGetEntryBlock(second, 2);
    assertEquals(1, block.length);
    assertEquals(5, (int) valuesOf(block[0]).get(536870913L));
    assertEquals(new NameID(form), block[0].getSchemaID());
    try {
      proxy.QXGetEntryBlock(second, 3);
      fail("there is no fourth block");
    } catch (QXException e) {
      assertTrue(e.getLastStatus().length > 0);
    }

    // An unknown or freed handle gives null and changes no last status; a
    // second free does nothing.
    Object stored = user.getLastStatus();
    assertEquals(null, proxy.QXGetEntryBlock(first, 0));
    assertEquals(null, proxy.QXGetEntryBlock(4711, 0));
    assertTrue(stored == user.getLastStatus());
    proxy.QXFreeEntryBlock(second);
    com.mirovex.qxsys.api.EntryBlockManager.FreeQXEntryBlock(second);
    proxy.QXFreeEntryBlock(2);

    // Eight threads getting, reading and freeing blocks at once never lose
    // a handle or get one twice.
    java.util.Set<Integer> seen = java.util.Collections.synchronizedSet(new java.util.HashSet<>());
    java.util.List<Throwable> failures = java.util.Collections.synchronizedList(new java.util.ArrayList<>());
    Thread[] threads = new Thread[8];
    for (int t = 0; t < threads.length; ++t) {
      threads[t] = new Thread(() -> {
        try {
          for (int round = 0; round < 25; ++round) {
            int handle = proxy.QXGetListEntryBlocks(user, listOf(form, null), FIRST_FIELD, 2, false, null, null, null);
            if (!seen.add(handle)) throw new AssertionError("handle " + handle + " given twice");
            if (proxy.QXGetEntryBlock(handle, 0).length != 2) throw new AssertionError("block lost");
            proxy.QXFreeEntryBlock(handle);
          }
        } catch (Throwable e) {
          failures.add(e);
        }
      });
      threads[t].start();
    }
    for (Thread t : threads) t.join();
    assertEquals(failures.toString(), 0, failures.size());
    assertEquals(200, seen.size());
  }

  // An iterator that records what FindAndIterate hands it; it throws from
  // its callback once `failAt` entries arrived.
  public static class Collector {
    int fieldIdCalls;
    long[] fieldIds;
    java.util.List<String> ids = new java.util.ArrayList<>();
    java.util.List<Integer> values = new java.util.ArrayList<>();
    int failAt = -1;

    public void setFieldIds(long[] ids) {
      ++fieldIdCalls;
      fieldIds = ids;
    }

    public void iteratorCallback(String id, Value[] row) {
      if (ids.size() == failAt) throw new IllegalStateException("stop");
      ids.add(id);
      values.add(row[0].getIntValue());
    }
  }

  public static class WithoutFieldIds {
    public void iteratorCallback(String id, Value[] row) {}
  }

  void assertRefused(Object iterator, long number, String where) {
    try {
      proxy.FindAndIterate(user, listOf("Iterate", null), FIRST_FIELD, false, null, 0, iterator);
      fail("the iterator is refused");
    } catch (QXException e) {
      assertEquals(1, e.getLastStatus().length);
      assertEquals(number, e.getLastStatus()[0].getMessageNum());
      assertTrue(e.getLastStatus()[0].getAppendedText().endsWith(where));
    }
  }

  @Test
  @SuppressWarnings({"deprecation", "removal"})
  public void findAndIterateStreamsTheEntriesInBothModes() throws QXException {
    for (int v = 1; v <= 3; ++v)
      proxy.QXCreateEntry(user, new Entry(new NameID("Iterate"), (EntryID) null, new EntryItem[] {item(536870913L, v)}));
    for (int mode : new int[] {0, 1}) {
      Collector collector = new Collector();
      Integer matches = new Integer(-1);
      proxy.FindAndIterate(user, listOf("Iterate", null), FIRST_FIELD, false, matches, mode, collector);
      assertEquals(1, collector.fieldIdCalls);
      assertArrayEquals(new long[] {536870913L}, collector.fieldIds);
      assertEquals(java.util.Arrays.asList(1, 2, 3), collector.values);
      assertEquals(15, collector.ids.get(0).length());
      assertEquals(3, matches.intValue());
    }
    // No matches: neither method is called.
    Collector none = new Collector();
    proxy.FindAndIterate(user, listOf("Iterate", compare(1, 99)), FIRST_FIELD, false, null, 1, none);
    assertEquals(0, none.fieldIdCalls);
    assertEquals(0, none.ids.size());

    // An exception inside the callback stops the walk.
    Collector failing = new Collector();
    failing.failAt = 1;
    try {
      proxy.FindAndIterate(user, listOf("Iterate", null), FIRST_FIELD, false, null, 1, failing);
      fail("the walk stops");
    } catch (QXException e) {
      assertEquals(445, e.getLastStatus()[0].getMessageNum());
      assertTrue(e.getLastStatus()[0].getAppendedText().endsWith("findAndIterate():iteratorCallback"));
    }
    assertEquals(1, failing.ids.size());

    assertRefused(new WithoutFieldIds(), 445, "findAndIterate():setFieldIds");
    assertRefused(new Object(), 445, "findAndIterate():iteratorCallback");
    assertRefused(null, 444, "findAndIterate():iterator");
  }

  @Test
  public void statisticsComeBackPerGroup() throws QXException {
    for (int v = 1; v <= 4; ++v)
      proxy.QXCreateEntry(user, new Entry(new NameID("Stats"), (EntryID) null, new EntryItem[] {item(536870913L, v)}));
    ArithmeticOrRelationalOperand field = new ArithmeticOrRelationalOperand(1, 536870913L);
    StatisticsResultInfo[] sum = proxy.QXGetEntryStatistics(user, new NameID("Stats"), compare(2, 1), field, 2, null);
    assertEquals(1, sum.length);
    assertEquals(9, sum[0].getResult().getIntValue());
    StatisticsResultInfo[] counts = proxy.QXGetEntryStatistics(user, new NameID("Stats"), compare(2, 1), field, 1,
        new InternalID[] {new InternalID(536870913L)});
    assertEquals(3, counts.length);
    assertArrayEquals(new Value[] {new Value(3)}, counts[1].getGroupByValues());
    assertEquals(1, counts[1].getResult().getIntValue());
  }

  // The attachment of an entry's field, into bytes or into a file that the
  // caller names. The test server keeps no attachment of its own entries
  // (its blob is empty unless a test in its process sets one), so only the
  // calls and their empty answer are seen here; the contents' travel is
  // pinned by the API's tests.
  @Test
  public void anAttachmentIsReadIntoBytesOrAFile() throws Exception {
    EntryID id = create(7);
    AttachmentInfo inMemory = new AttachmentInfo("a.bin", 0, 0);
    inMemory.setValue(new byte[] {1, 2, 3});
    proxy.QXGetEntryBlob(user, new NameID(FORM), id, new InternalID(536870920L), inMemory);
    assertEquals(0, user.getLastStatus().length);
    assertArrayEquals(new byte[0], inMemory.getValueBytes());
    java.nio.file.Path file = java.nio.file.Files.createTempFile("blob", ".bin");
    try {
      java.nio.file.Files.write(file, new byte[] {9, 9});
      AttachmentInfo toFile = new AttachmentInfo("a.bin", 0, 0);
      toFile.setValue(file.toString());
      proxy.QXGetEntryBlob(user, new NameID(FORM), id, new InternalID(536870920L), toFile);
      assertEquals(0, user.getLastStatus().length);
      assertEquals(file.toString(), toFile.getValueFileName());
    } finally {
      java.nio.file.Files.deleteIfExists(file);
    }
    // A missing entry or form is the library's error, nothing is set.
    AttachmentInfo untouched = new AttachmentInfo("a.bin", 0, 0);
    assertEquals(2, refusal(() -> proxy.QXGetEntryBlob(user, null, id, new InternalID(536870920L), untouched))
                        .getMessageType());
  }

  @Test
  public void anUnreadableAttachmentFileGivesTheLibrarysError() {
    AttachmentInfo attachment = new AttachmentInfo("missing.bin", 0, 0);
    attachment.setValue("/nonexistent/missing.bin");
    Entry entry = new Entry(new NameID(FORM), (EntryID) null,
        new EntryItem[] {new EntryItem(new FieldID(536870920L), new Value(attachment))});
    try {
      proxy.QXCreateEntry(user, entry);
      fail("the file cannot be read");
    } catch (QXException e) {
      assertEquals(2, e.getLastStatus()[0].getMessageType());
    }
    assertEquals(null, entry.getEntryID());
  }

  @Test
  public void nullArgumentsFailCleanly() {
    Object[][] calls = {{"create"}, {"get"}, {"delete"}, {"multiple"}, {"set"}};
    for (Object[] call : calls) {
      try {
        switch ((String) call[0]) {
          case "create": proxy.QXCreateEntry(user, null); break;
          case "get": proxy.QXGetEntry(user, null, null, null); break;
          case "delete": proxy.QXDeleteEntry(user, null); break;
          case "multiple": proxy.QXGetMultipleEntries(user, null, null); break;
          default: proxy.QXSetEntry(user, null, null, 0); break;
        }
      } catch (QXException e) {
        assertNotNull(call[0] + " reports its failure", e.getLastStatus());
      }
    }
  }

  @Test
  public void ratioSetsComeOnePerDateInTheOrderAsked() throws QXException {
    // The test server answers "<date>:" and its ratio set per date; a null
    // date is the date 0.
    String set = ":USDEUR0.9/USDJPY150";
    Timestamp[] dates = {new Timestamp(1700000000L), null, new Timestamp(86400L)};
    assertArrayEquals(new String[] {"1700000000" + set, "0" + set, "86400" + set},
                      proxy.QXGetMultipleCurrencyRatioSets(user, dates));
    for (Timestamp[] none : new Timestamp[][] {null, {}}) {
      String[] got = proxy.QXGetMultipleCurrencyRatioSets(user, none);
      assertNotNull(got);
      assertEquals(0, got.length);
    }
  }

  @Test
  public void entryPointsComeWithThePartsTheFlagsAsk() throws QXException {
    // The test server holds "Close Desk" (every part) and "Open Desk" of the
    // application "Desk", and "New Trip" of "Fleet".
    EntryPointMultiListCriteria desk =
        new EntryPointMultiListCriteria(new ContainerKey[] {new ContainerKey("Desk")}, null, null, 0, 0);
    EntryPointMultiCriteria every = new EntryPointMultiCriteria();
    every.m_criteria = new boolean[10];
    java.util.Arrays.fill(every.m_criteria, true);
    EntryPointInfo[] got = proxy.QXMultipleEntryPoints(user, desk, every);
    assertEquals(2, got.length);
    EntryPointInfo close = got[0];
    assertEquals(new NameID("Close Desk"), close.getName());
    assertEquals(3, close.getType());
    assertArrayEquals(new char[0], close.getEntryPointDisplayLabel());
    assertEquals(new NameID("Desk"), close.getOwnerAppName());
    assertEquals("Service desk", new String(close.getOwnerAppDisplayLabel()));
    assertArrayEquals(new PermissionInfo[] {new PermissionInfo(1, 2)}, close.getPermissions());
    assertEquals(1, close.getOwnerObjList().length);
    assertEquals(2, close.getOwnerObjList()[0].getType());
    assertEquals(new NameID("Form A"), close.getOwnerObjList()[0].getName());
    assertEquals("Closes a ticket", new String(close.getDescription()));
    assertArrayEquals(new ReferenceBase[] {new ReferenceInfo("Guide".toCharArray(), new char[0], 32792, 0,
                                                             new NameID("Close Guide"))},
                      close.getReferences());
    assertEquals("Help \u00e9", close.getHelpText());
    assertEquals(new Timestamp(1700000003L), close.getTimestamp());
    assertArrayEquals(new PropInfo[] {new PropInfo(5, new Value(7))}, close.getProps());
    assertEquals("Open the desk", new String(got[1].getEntryPointDisplayLabel()));
    assertEquals(0, user.getLastStatus().length);

    // No criteria: every application's entry points, names and types only.
    got = proxy.QXMultipleEntryPoints(user, null, null);
    String[] names = new String[got.length];
    for (int i = 0; i < got.length; ++i) names[i] = got[i].getName().toString();
    assertArrayEquals(new String[] {"Close Desk", "New Trip", "Open Desk"}, names);
    assertEquals(2, got[1].getType());
    assertEquals(null, got[0].getEntryPointDisplayLabel());
    assertEquals(null, got[0].getPermissions());
    assertEquals(null, got[0].getTimestamp());

    // Flags 0 and 8 alone: the label and the time stamp, nothing else.
    EntryPointMultiCriteria two = new EntryPointMultiCriteria();
    two.m_criteria = new boolean[] {true, false, false, false, false, false, false, false, true};
    got = proxy.QXMultipleEntryPoints(user, desk, two);
    assertEquals(new Timestamp(1700000003L), got[0].getTimestamp());
    assertArrayEquals(new char[0], got[0].getEntryPointDisplayLabel());
    assertEquals(null, got[0].getDescription());
    assertEquals(null, got[0].getOwnerAppName());

    proxy.QXTermination(user);
    try {
      proxy.QXMultipleEntryPoints(user, desk, every);
      fail("a read without a session fails");
    } catch (QXException e) {
      assertEquals(2, e.getLastStatus()[0].getMessageType());
    }
  }

  // The test server keeps the document of an XML create or set under its form
  // and id, answers a create or set with <entry id="..."/> and a get with the
  // kept document.
  static String createdId(String answer) {
    assertTrue(answer, answer.matches("<entry id=\"[0-9]{15}\"/>"));
    return answer.substring(11, 26);
  }

  @Test
  public void xmlEntriesAreCreatedReadAndSetAsDocuments() throws QXException {
    String first = "<values><v id=\"8\">Gr\u00f6\u00dfe &amp; \u20ac</v></values>";
    String id = createdId(proxy.QXXMLCreateEntry(user, "Jobs", first, "out", null));
    assertEquals(first, proxy.QXXMLGetEntry(user, "Jobs", id, "out", "options"));

    String second = "<values><v id=\"8\">changed</v></values>";
    assertEquals("<entry id=\"" + id + "\"/>", proxy.QXXMLSetEntry(user, "Jobs", id, "in", second, null, null));
    assertEquals(second, proxy.QXXMLGetEntry(user, "Jobs", id, null, null));
    // Another form does not hold the entry.
    try {
      proxy.QXXMLGetEntry(user, "Other", id, null, null);
      fail("the entry is kept under its own form");
    } catch (QXException e) {
      assertEquals(302, e.getLastStatus()[0].getMessageNum());
    }
  }

  @Test
  public void aReadDocumentsDeclarationNamesUtf8WhateverTheClientsCharacterSet() throws QXException {
    String body = "<values><v id=\"8\">x</v></values>";
    String declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body;
    String utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body;
    // The kept document names ISO-8859-1; it reads back naming UTF-8, in a
    // session that leaves the character set to the client and in one that
    // asks for UTF-8.
    for (String charset : new String[] {"", "UTF-8"}) {
      proxy.QXTermination(user);
      user.m_charset = charset;
      assertNotEquals(0, proxy.QXInitialization());
      String id = createdId(proxy.QXXMLCreateEntry(user, "Jobs", declared, null, null));
      assertEquals(charset, utf8, proxy.QXXMLGetEntry(user, "Jobs", id, null, null));
      assertEquals(charset, "<entry id=\"" + id + "\"/>",
                   proxy.QXXMLSetEntry(user, "Jobs", id, null, declared, null, null));
      assertEquals(charset, utf8, proxy.QXXMLGetEntry(user, "Jobs", id, null, null));
    }
  }

  @Test
  public void queuedXmlCallsGiveNoDocumentUntilTheTransactionEnds() throws QXException {
    String id = createdId(proxy.QXXMLCreateEntry(user, "Jobs", "<old/>", null, null));
    proxy.QXBeginBulkEntryTransaction(user);
    assertEquals(null, proxy.QXXMLCreateEntry(user, "Jobs", "<made/>", null, null));
    assertEquals(null, proxy.QXXMLSetEntry(user, "Jobs", id, null, "<set/>", null, null));
    // A read is sent at once and sees the entry as it was.
    assertEquals("<old/>", proxy.QXXMLGetEntry(user, "Jobs", id, null, null));
    proxy.QXEndBulkEntryTransaction(user, 1);
    assertEquals("<set/>", proxy.QXXMLGetEntry(user, "Jobs", id, null, null));
  }

  @Test
  public void aFailedXmlCallThrowsWithTheServersStatus() {
    String missing = "999999999999999";
    String[] calls = {"get", "set"};
    for (String call : calls) {
      try {
        if (call.equals("get")) proxy.QXXMLGetEntry(user, "Jobs", missing, null, null);
        else proxy.QXXMLSetEntry(user, "Jobs", missing, null, "<v/>", null, null);
        fail(call + " of a missing entry fails");
      } catch (QXException e) {
        assertEquals(call, 302, e.getLastStatus()[0].getMessageNum());
        assertEquals(call, 302, user.getLastStatus()[0].getMessageNum());
      }
    }
    // Without a session nothing is sent.
    try {
      proxy.QXTermination(user);
      proxy.QXXMLCreateEntry(user, "Jobs", "<v/>", null, null);
      fail("a create without a session fails");
    } catch (QXException e) {
      assertEquals(2, e.getLastStatus()[0].getMessageType());
    }
  }
}

package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.BulkEntryReturn;
import com.mirovex.qxsys.api.Entry;
import com.mirovex.qxsys.api.EntryCriteria;
import com.mirovex.qxsys.api.EntryID;
import com.mirovex.qxsys.api.EntryItem;
import com.mirovex.qxsys.api.EntryKey;
import com.mirovex.qxsys.api.EntryListCriteria;
import com.mirovex.qxsys.api.EntryListFieldInfo;
import com.mirovex.qxsys.api.EntryReturn;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXBulkException;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
import com.mirovex.qxsys.api.Value;
import java.util.HashMap;
import java.util.Map;
import org.junit.Test;

// The entry natives against the loopback test server, which keeps entries as
// integer values per field.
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
}

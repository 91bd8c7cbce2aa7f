package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;

import com.mirovex.qxsys.api.ByteListInfo;
import com.mirovex.qxsys.api.CurrencyInfo;
import com.mirovex.qxsys.api.DateInfo;
import com.mirovex.qxsys.api.Diary;
import com.mirovex.qxsys.api.Entry;
import com.mirovex.qxsys.api.EntryID;
import com.mirovex.qxsys.api.EntryItem;
import com.mirovex.qxsys.api.EntryKey;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.FuncCurrencyInfo;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.Time;
import com.mirovex.qxsys.api.Timestamp;
import com.mirovex.qxsys.api.Value;
import java.util.Arrays;
import org.junit.Test;

// Every data type an entry holds makes the round trip through the bridge and
// the loopback test server, which keeps each value as it came: the values
// that come back are those that went out, in a UTF-8 and in a Latin-1
// session.
public class EntryValueTypesTest extends ServerSession {
  static final String FORM = "Types";

  // A value as text, member by member, for comparing what went out with
  // what came back.
  static String shown(Value value) {
    Object held = value.getValue();
    String text = value.getType() + ":";
    if (held instanceof CurrencyInfo) {
      CurrencyInfo currency = (CurrencyInfo) held;
      text += currency.getValue().toPlainString() + " " + currency.getCurrencyCode() + " @"
          + currency.getConversionDate().toLong();
      for (FuncCurrencyInfo f : currency.getFuncCurrencyList())
        text += " " + f.getValue().toPlainString() + " " + f.getCurrencyCode();
      return text;
    }
    if (held instanceof ByteListInfo) {
      ByteListInfo bytes = (ByteListInfo) held;
      return text + bytes.getType() + "/" + Arrays.toString(bytes.getValue());
    }
    if (held instanceof DateInfo) return text + ((DateInfo) held).getValue();
    if (held instanceof Time) return text + ((Time) held).toLong();
    if (held instanceof Timestamp) return text + ((Timestamp) held).toLong();
    if (held instanceof Diary) return text + ((Diary) held).getValue();
    return text + held;
  }

  @Test
  public void everyDataTypeComesBackAsItWasStored() throws QXException {
    for (String charset : new String[] {"UTF-8", "ISO-8859-1"}) {
      user.m_charset = charset;
      FuncCurrencyInfo[] functional = {new FuncCurrencyInfo("9.25", "EUR"), new FuncCurrencyInfo("1234", "JPY")};
      Value[] values = {
        new Value(-7),
        new Value(-2.5e-3),
        new Value("gr\u00fc\u00dfe"),
        new Value(10, "-123.4500"),
        new Value(new CurrencyInfo("10.50", "USD", new Timestamp(1700000000L), functional)),
        new Value(new DateInfo(2460000)),
        new Value(new Time(86399L)),
        new Value(new Diary("1700000000\u0003Demo\u0003gr\u00fc\u00dfe\u0004")),
        new Value(new ByteListInfo(3, new byte[] {0, 7, -1})),
        new Value(new Timestamp(1700000001L)),
      };
      EntryItem[] items = new EntryItem[values.length];
      for (int i = 0; i < values.length; ++i) items[i] = new EntryItem(new FieldID(536870913L + i), values[i]);
      Entry entry = new Entry(new NameID(FORM), (EntryID) null, items);
      proxy.QXCreateEntry(user, entry);
      assertNotNull(entry.getEntryID());
      Entry got = new Entry();
      proxy.QXGetEntry(user, new EntryKey(new NameID(FORM), entry.getEntryID()), null, got);
      assertEquals(charset, values.length, got.getEntryItems().length);
      for (int i = 0; i < values.length; ++i) {
        EntryItem back = got.getEntryItems()[i];
        assertEquals(charset, 536870913L + i, back.getFieldID().getValue());
        assertEquals(charset, shown(values[i]), shown(back.getValue()));
      }
    }
  }
}

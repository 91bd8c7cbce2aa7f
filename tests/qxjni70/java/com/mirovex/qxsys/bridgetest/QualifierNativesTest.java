package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.ArithmeticOrRelationalOperand;
import com.mirovex.qxsys.api.EnumLimitInfo;
import com.mirovex.qxsys.api.Field;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXQualifierHelper;
import com.mirovex.qxsys.api.QXServerUser;
import com.mirovex.qxsys.api.QualifierInfo;
import com.mirovex.qxsys.api.RelationalOperationInfo;
import com.mirovex.qxsys.api.StatusInfo;
import com.mirovex.qxsys.api.Value;
import java.util.ArrayList;
import java.util.List;
import org.junit.Test;

// Qualification text from Java: the library parses and writes it itself, so
// no session is opened.
public class QualifierNativesTest {
  static final long A = 536870913L;
  final Proxy proxy = new Proxy();
  final QXServerUser user = newUser();

  static QXServerUser newUser() {
    QXServerUser user = new QXServerUser();
    user.m_user = new AccessNameID("Demo");
    user.m_password = new AccessNameID("");
    user.m_server = "127.0.0.1";
    user.m_charset = "UTF-8";
    return user;
  }

  static Field field(long id, String name, int dataType) {
    Field f = new Field(new NameID("Jobs"), id);
    f.setName(new NameID(name));
    f.setIntDataType(dataType);
    return f;
  }

  // A: character; Status: enumeration New, Assigned, Fixed.
  static Field[] form() {
    Field status = field(7, "Status", 6);
    EnumLimitInfo names = new EnumLimitInfo(new NameID[] {new NameID("New"), new NameID("Assigned"),
        new NameID("Fixed")});
    names.setEnumListStyle(1);
    status.setFieldLimit(names);
    return new Field[] {field(A, "A", 4), status};
  }

  static QualifierInfo relation(int operator, long field, Value value) {
    return new QualifierInfo(new RelationalOperationInfo(operator, new ArithmeticOrRelationalOperand(
        new FieldID(field)), new ArithmeticOrRelationalOperand(value)));
  }

  static StatusInfo onlyError(QXException e) {
    StatusInfo[] status = e.getLastStatus();
    assertEquals(1, status.length);
    assertEquals(2, status[0].getMessageType());
    return status[0];
  }

  long errorOf(String text) {
    try {
      proxy.QXGetQualifier(user, text, form(), null, 0);
    } catch (QXException e) {
      return onlyError(e).getMessageNum();
    }
    fail("no error for " + text);
    return 0;
  }

  @Test
  public void namesAndAliasesResolveAgainstTheFieldsAndTheTextReadsBack() throws QXException {
    QualifierInfo q = proxy.QXGetQualifier(user, "'Status' = \"Assigned\" OR 'A' = \"x\"", form(), new Field[0], 0);
    QualifierInfo expected = new QualifierInfo(2, relation(1, 7, new Value(6, 1L)), relation(1, A, new Value("x")));
    assertEquals(expected, q);
    String text = proxy.QXGetQualifierString(user, q, form(), null, 0, 0);
    assertEquals(expected, proxy.QXGetQualifier(user, text, form(), null, 0));
    // An empty or missing text is an empty qualifier, without any status.
    assertEquals(0, proxy.QXGetQualifier(user, null, form(), null, 0).getOperation());
    assertEquals(0, proxy.QXGetQualifier(user, "", null, null, 0).getOperation());
  }

  @Test
  public void parseErrorsThrowTheParsersNumber() {
    Object[][] cases = {
      {"'Status' = \"Closed\"", 1588L},
      {"'Nobody' = 1", 1587L},
      {"(('A' = 1)", 1586L},
      {"'A' = \"abc", 1580L},
    };
    for (Object[] c : cases) assertEquals((String) c[0], c[1], errorOf((String) c[0]));
  }

  @Test
  public void theErrorTextShowsTheOffsetAndAnExcerptOfTheText() {
    // A short text goes whole with its offset.
    try {
      proxy.QXGetQualifier(user, "'A' = 1 )", form(), null, 0);
      fail();
    } catch (QXException e) {
      StatusInfo s = onlyError(e);
      assertEquals(1582, s.getMessageNum());
      assertTrue(s.getAppendedText(), s.getAppendedText().endsWith("position 8 ('A' = 1 ))"));
    }
    // 300 bytes with the error at 200: offset 32 within bytes 168 to 294.
    StringBuilder b = new StringBuilder("'A' = \"");
    while (b.length() < 199) b.append((char) ('a' + b.length() % 26));
    b.append("\")");
    while (b.length() < 300) b.append((char) ('A' + b.length() % 26));
    String text = b.toString();
    try {
      proxy.QXGetQualifier(user, text, form(), null, 0);
      fail();
    } catch (QXException e) {
      StatusInfo s = onlyError(e);
      assertEquals(1582, s.getMessageNum());
      assertTrue(s.getAppendedText(),
          s.getAppendedText().endsWith("position 32 (" + text.substring(168, 295) + ")"));
    }
  }

  // A helper that knows A and Status and answers aliases of Status itself.
  static class FormHelper extends QXQualifierHelper {
    final List<String> asked = new ArrayList<>();

    @Override
    public Field getLocalField(String name) {
      asked.add("field " + name);
      if (name.equals("A")) return field(A, "A", 4);
      return name.equals("Status") ? field(7, "Status", 6) : null;
    }

    @Override
    public String getEnumValueFromAlias(String fieldId, String alias) {
      asked.add("alias " + fieldId + " " + alias);
      return alias.equals("Closed") ? "4" : null;
    }
  }

  @Test
  public void aHelperAnswersFieldsAndAliases() throws QXException {
    FormHelper helper = new FormHelper();
    QualifierInfo q = helper.getQualifier(user, "'Status' = \"Closed\" AND 'A' = \"x\"", null, null);
    assertEquals(new QualifierInfo(1, relation(1, 7, new Value(6, 4L)), relation(1, A, new Value("x"))), q);
    assertTrue(helper.asked.toString(), helper.asked.contains("alias 7 Closed"));
    try {
      helper.getQualifier(user, "'Status' = \"Open\"", null, null);
      fail();
    } catch (QXException e) {
      assertEquals(1588, onlyError(e).getMessageNum());
    }
    // The base helper knows no field.
    try {
      new QXQualifierHelper().getQualifier(user, "'A' = 1", null, null);
      fail();
    } catch (QXException e) {
      assertEquals(1587, onlyError(e).getMessageNum());
    }
  }

  @Test
  public void aHelperThatThrowsGivesNoAnswer() {
    QXQualifierHelper throwing = new FormHelper() {
      @Override
      public String getEnumValueFromAlias(String fieldId, String alias) {
        throw new IllegalStateException("no aliases here");
      }
    };
    try {
      throwing.getQualifier(user, "'Status' = \"Closed\"", null, null);
      fail();
    } catch (QXException e) {
      assertEquals(1588, onlyError(e).getMessageNum());
    }
  }
}

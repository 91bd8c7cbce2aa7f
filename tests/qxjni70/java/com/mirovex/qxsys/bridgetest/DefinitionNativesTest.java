package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.CharMenuInfo;
import com.mirovex.qxsys.api.CharMenuItemInfo;
import com.mirovex.qxsys.api.CharMenuListInfo;
import com.mirovex.qxsys.api.CompoundSchemaInfo;
import com.mirovex.qxsys.api.Container;
import com.mirovex.qxsys.api.ContainerCriteria;
import com.mirovex.qxsys.api.ContainerKey;
import com.mirovex.qxsys.api.ContainerListCriteria;
import com.mirovex.qxsys.api.ContainerListInfo;
import com.mirovex.qxsys.api.ContainerMultiCriteria;
import com.mirovex.qxsys.api.ContainerOwner;
import com.mirovex.qxsys.api.ContainerType;
import com.mirovex.qxsys.api.AlertMessageInfo;
import com.mirovex.qxsys.api.CriteriaFlags;
import com.mirovex.qxsys.api.Field;
import com.mirovex.qxsys.api.FieldCriteria;
import com.mirovex.qxsys.api.FieldID;
import com.mirovex.qxsys.api.FieldKey;
import com.mirovex.qxsys.api.FieldListCriteria;
import com.mirovex.qxsys.api.IntegerLimitInfo;
import com.mirovex.qxsys.api.InternalID;
import com.mirovex.qxsys.api.Menu;
import com.mirovex.qxsys.api.MenuCriteria;
import com.mirovex.qxsys.api.MenuKey;
import com.mirovex.qxsys.api.MenuListCriteria;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.PermissionInfo;
import com.mirovex.qxsys.api.ProcessResult;
import com.mirovex.qxsys.api.SQLResult;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.Schema;
import com.mirovex.qxsys.api.SchemaCriteria;
import com.mirovex.qxsys.api.SchemaKey;
import com.mirovex.qxsys.api.SchemaListCriteria;
import com.mirovex.qxsys.api.StatusInfo;
import com.mirovex.qxsys.api.SupportFile;
import com.mirovex.qxsys.api.SupportFileKey;
import com.mirovex.qxsys.api.SupportFileListCriteria;
import com.mirovex.qxsys.api.Value;
import com.mirovex.qxsys.api.View;
import com.mirovex.qxsys.api.ViewCriteria;
import com.mirovex.qxsys.api.ViewKey;
import com.mirovex.qxsys.api.ViewListCriteria;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import org.junit.Test;

// Character menus, containers, forms, fields, views and support files
// created, read, changed by position, listed and deleted through the
// natives of Proxy against the loopback server, both ways of fetching the
// objects of a list, and the administration natives that refuse their
// input before any call.
public class DefinitionNativesTest extends ServerSession {
  private static boolean[] changes(int count, int... set) {
    boolean[] flags = new boolean[count];
    for (int p : set) flags[p] = true;
    return flags;
  }

  private static CharMenuInfo list(CharMenuItemInfo... items) {
    return new CharMenuListInfo(items);
  }

  private static CharMenuItemInfo value(String label) {
    return new CharMenuItemInfo(new NameID(label), label + " value");
  }

  // The labels of a list menu, a sub-menu as label{...}.
  private static String shape(CharMenuInfo menu) {
    StringBuilder out = new StringBuilder();
    CharMenuItemInfo[] items = ((CharMenuListInfo) menu).getItems();
    for (int i = 0; i < items.length; ++i) {
      if (i > 0) out.append(", ");
      out.append(items[i].getLabel().toString());
      if (items[i].getContents() instanceof CharMenuInfo)
        out.append('{').append(shape((CharMenuInfo) items[i].getContents())).append('}');
    }
    return out.toString();
  }

  private static CharMenuInfo nested(int levels) {
    CharMenuInfo menu = list(value("leaf"));
    for (int i = 1; i < levels; ++i) menu = list(new CharMenuItemInfo(new NameID("L" + i), menu));
    return menu;
  }

  private static String[] names(NameID[] ids) {
    if (ids == null) return null;
    List<String> out = new ArrayList<>();
    for (NameID id : ids) out.add(id.toString());
    return out.toArray(new String[0]);
  }

  private Menu menu(String name, int refresh, CharMenuInfo definition) {
    Menu menu = new Menu(new NameID(name));
    menu.setRefreshCode(refresh);
    menu.setMenuDefinition(definition);
    menu.setHelpText(name + " help");
    return menu;
  }

  @Test
  public void aMenuIsCreatedReadChangedByPositionListedAndDeleted() throws QXException {
    proxy.QXCreateMenu(user, menu("Colours", 2, list(new CharMenuItemInfo(new NameID("A"), list(value("B"))),
                                                      value("C"))));
    Menu got = new Menu(new NameID("Colours"));
    proxy.QXGetMenu(user, new NameID("Colours"), positions(8, 0, 1, 2), got);
    assertEquals(2, got.getRefreshCode());
    assertEquals("A{B}, C", shape(got.getMenuDefinition()));
    assertEquals("Colours help", got.getHelpText());
    // A MenuCriteria is criteria flags of its own.
    Menu byCriteria = new Menu(new NameID("Colours"));
    proxy.QXGetMenu(user, new NameID("Colours"), new MenuCriteria(positions(8, 0, 1, 2).m_criteria), byCriteria);
    assertEquals(2, byCriteria.getRefreshCode());
    assertEquals("Colours help", byCriteria.getHelpText());

    // Only the parts asked for are set: the help text stays as it was.
    Menu onlyRefresh = new Menu(new NameID("Colours"));
    onlyRefresh.setHelpText("untouched");
    proxy.QXGetMenu(user, new NameID("Colours"), positions(8, 0), onlyRefresh);
    assertEquals("untouched", onlyRefresh.getHelpText());
    assertNull(onlyRefresh.getMenuDefinition());

    // Position 5 sends the refresh code alone; the definition and help text stay.
    Menu change = menu("Colours", 3, list(value("Z")));
    change.setHelpText("changed help");
    proxy.QXSetMenu(user, change, changes(8, 5));
    Menu after = new Menu(new NameID("Colours"));
    proxy.QXGetMenu(user, new NameID("Colours"), positions(8, 0, 1, 2), after);
    assertEquals(3, after.getRefreshCode());
    assertEquals("A{B}, C", shape(after.getMenuDefinition()));
    assertEquals("Colours help", after.getHelpText());

    proxy.QXCreateMenu(user, menu("Sizes", 1, list(value("S"))));
    MenuKey[] keys = proxy.QXGetListMenu(user, new MenuListCriteria());
    assertArrayEquals(new String[] {"Colours", "Sizes"}, names(keys));
    Menu[] objects = proxy.QXGetListMenuObjects(user, new MenuListCriteria(), positions(8, 1));
    assertEquals(2, objects.length);
    assertEquals("A{B}, C", shape(objects[0].getMenuDefinition()));
    assertEquals("S", shape(objects[1].getMenuDefinition()));

    proxy.QXDeleteMenu(user, new NameID("Colours"), 0);
    proxy.QXDeleteMenu(user, new NameID("Sizes"), 0);
    assertNull(proxy.QXGetListMenu(user, new MenuListCriteria()));  // null, not an empty array
    assertNull(proxy.QXGetListMenuObjects(user, new MenuListCriteria(), positions(8, 1)));
    StatusInfo missing = refusal(() -> proxy.QXGetMenu(user, new NameID("Colours"), positions(8, 0), new Menu()));
    assertEquals(2, missing.getMessageType());
  }

  @Test
  public void menusNestedDeeperThanTheServerTakesAreRefusedBeforeAnyCall() throws QXException {
    proxy.QXCreateMenu(user, menu("Fifteen", 1, nested(15)));
    StatusInfo refused = refusal(() -> proxy.QXCreateMenu(user, menu("Sixteen", 1, nested(16))));
    assertEquals(321, refused.getMessageNum());
    refusal(() -> proxy.QXSetMenu(user, menu("Fifteen", 1, nested(100000)), changes(8, 6)));
    assertArrayEquals(new String[] {"Fifteen"}, names(proxy.QXGetListMenu(user, new MenuListCriteria())));
    proxy.QXDeleteMenu(user, new NameID("Fifteen"), 0);
  }

  @Test
  public void nullCriteriaReadAndChangeNothing() throws QXException {
    proxy.QXCreateMenu(user, menu("Kept", 2, list(value("K"))));
    Menu untouched = new Menu(new NameID("Kept"));
    proxy.QXGetMenu(user, new NameID("Kept"), null, untouched);
    assertEquals(0, untouched.getRefreshCode());
    proxy.QXSetMenu(user, menu("Kept", 3, list(value("X"))), null);
    proxy.QXGetMenu(user, new NameID("Kept"), positions(8, 0), untouched);
    assertEquals(2, untouched.getRefreshCode());
    // A Get of nothing missing by name: no call, no exception.
    proxy.QXGetMenu(user, new NameID("Nowhere"), null, new Menu());
    proxy.QXDeleteMenu(user, new NameID("Kept"), 0);
  }

  @Test
  public void aViewGetsItsNewIdAndIsReadChangedListedAndDeleted() throws QXException {
    View first = new View(new NameID("Main view"), 0);
    first.setSchemaName(new NameID("View form"));
    first.setLocale("en_US");
    first.setVUIType(1);
    proxy.QXCreateView(user, first);
    long id = first.getInternalIDAsLong();
    assertTrue(id != 0);
    View second = new View(new NameID("Second view"), 0);
    second.setSchemaName(new NameID("View form"));
    proxy.QXCreateView(user, second);
    assertTrue(second.getInternalIDAsLong() != id);

    View got = new View();
    proxy.QXGetView(user, new ViewKey(new NameID("View form"), id), positions(9, 0, 7, 8), got);
    assertEquals("Main view", got.getName().toString());
    assertEquals("en_US", got.getLocale());
    assertEquals(1, got.getVUIType());
    assertEquals(id, got.getInternalIDAsLong());
    View byCriteria = new View();
    proxy.QXGetView(user, new ViewKey(new NameID("View form"), id), new ViewCriteria(positions(9, 0, 7, 8).m_criteria),
                    byCriteria);
    assertEquals("en_US", byCriteria.getLocale());
    assertEquals(1, byCriteria.getVUIType());

    // Position 6 sends the locale alone.
    View change = new View(new NameID("Renamed"), id);
    change.setSchemaName(new NameID("View form"));
    change.setLocale("fr_FR");
    change.setVUIType(5);
    proxy.QXSetView(user, change, changes(8, 6));
    View after = new View();
    proxy.QXGetView(user, new ViewKey(new NameID("View form"), id), positions(9, 0, 7, 8), after);
    assertEquals("Main view", after.getName().toString());
    assertEquals("fr_FR", after.getLocale());
    assertEquals(1, after.getVUIType());

    ViewListCriteria onForm = new ViewListCriteria(new NameID("View form"), 0);
    InternalID[] ids = proxy.QXGetListView(user, onForm);
    assertEquals(2, ids.length);
    View[] views = proxy.QXGetListViewObjects(user, onForm, positions(9, 0));
    assertEquals(2, views.length);
    assertEquals("Main view", views[0].getName().toString());
    assertEquals("Second view", views[1].getName().toString());
    assertEquals("View form", views[1].getSchemaName().toString());
    assertEquals(second.getInternalIDAsLong(), views[1].getInternalIDAsLong());

    proxy.QXDeleteView(user, new NameID("View form"), id);
    proxy.QXDeleteView(user, new NameID("View form"), second.getInternalIDAsLong());
    assertNull(proxy.QXGetListView(user, onForm));
  }

  @Test
  public void aProcessWithoutACommandIsRefusedBeforeAnyCall() throws QXException {
    StatusInfo refused = refusal(() -> proxy.QXExecuteProcess(user, null, 1));
    assertEquals(2, refused.getMessageType());
    assertEquals(444, refused.getMessageNum());
    assertTrue(refused.getAppendedText().endsWith("QXExecuteProcess():invalidCommand"));
    // An empty command is not the bridge's to refuse: the API's own check answers.
    assertEquals(117, refusal(() -> proxy.QXExecuteProcess(user, "", 1)).getMessageNum());
    // The result comes back only when waited for.
    ProcessResult waited = proxy.QXExecuteProcess(user, "echo", 1);
    assertNotNull(waited);
    assertNull(proxy.QXExecuteProcess(user, "echo", 0));
  }

  private static SupportFileKey supportKey(String form, long fileId) {
    SupportFileKey key = new SupportFileKey(1, form, 0, fileId);
    key.m_name = new NameID(form);
    return key;
  }

  @Test
  public void supportFilesTravelThroughFilesTheNativesOpen() throws Exception {
    byte[] contents = new byte[3000];
    for (int i = 0; i < contents.length; ++i) contents[i] = (byte) (i * 7);
    Path source = Files.createTempFile("support", ".bin");
    Files.write(source, contents);
    SupportFile file = new SupportFile();
    file.setKey(supportKey("Support form", 5));
    file.m_fileNameWithPath = source.toString();
    proxy.QXCreateSupportFile(user, file);
    Files.delete(source);

    // Without a file name the contents go to a new private "sf" file.
    SupportFile got = new SupportFile();
    proxy.QXGetSupportFile(user, supportKey("Support form", 5), positions(2, 0, 1), got);
    Path written = new File(got.m_fileNameWithPath).toPath();
    try {
      assertTrue(written.getFileName().toString().startsWith("sf"));
      assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(written)));
      assertArrayEquals(contents, Files.readAllBytes(written));
      assertEquals(5, got.getKey().getFileId());
      assertEquals("Support form", got.getKey().getName().toString());
    } finally {
      Files.deleteIfExists(written);
    }

    SupportFileListCriteria onForm = new SupportFileListCriteria();
    onForm.m_fileType = 1;
    onForm.m_name = new NameID("Support form");
    InternalID[] ids = proxy.QXGetListSupportFile(user, onForm);
    assertEquals(1, ids.length);
    SupportFile[] objects = proxy.QXGetListSupportFileObjects(user, onForm, positions(2, 1));
    assertEquals(1, objects.length);
    assertEquals(5, objects[0].getKey().getFileId());
    assertNull(objects[0].m_fileNameWithPath);  // contents not asked for: no file made

    // Position 0 of a Set sends new contents from the file named.
    byte[] changed = "new contents".getBytes(StandardCharsets.US_ASCII);
    Path next = Files.createTempFile("support", ".bin");
    Files.write(next, changed);
    SupportFile change = new SupportFile();
    change.setKey(supportKey("Support form", 5));
    change.m_fileNameWithPath = next.toString();
    proxy.QXSetSupportFile(user, change, positions(2, 0));
    Path back = Files.createTempFile("support", ".out");
    try {
      SupportFile reread = new SupportFile();
      reread.m_fileNameWithPath = back.toString();
      proxy.QXGetSupportFile(user, supportKey("Support form", 5), positions(2, 0), reread);
      assertArrayEquals(changed, Files.readAllBytes(back));
    } finally {
      Files.deleteIfExists(next);
      Files.deleteIfExists(back);
    }

    proxy.QXDeleteSupportFile(user, supportKey("Support form", 5));
    assertEquals(2, refusal(() -> proxy.QXGetSupportFile(user, supportKey("Support form", 5), positions(2, 1),
                                                                new SupportFile())).getMessageType());
  }

  @Test
  public void menuTextBecomesAListMenuNestedByTabs() {
    assertEquals("A{B}, C", shape(proxy.QXConvertBufferToListMenu("A\n\tB\nC")));
    // Carriage returns end lines too; empty and comment lines vanish; a
    // backslash splits label and value.
    CharMenuInfo split = proxy.QXConvertBufferToListMenu("# heading\r\nRed\\r\r\n\r\nBlue\\b");
    assertEquals("Red, Blue", shape(split));
    assertEquals("r", ((CharMenuListInfo) split).getItems()[0].getContents());
    // Fifteen levels are read; a sixteenth ends the reading there.
    StringBuilder text = new StringBuilder();
    String tabs = "";
    for (int level = 0; level < 16; ++level, tabs += "\t") text.append(tabs).append("L").append(level).append('\n');
    text.append("After\n");
    CharMenuInfo deep = proxy.QXConvertBufferToListMenu(text.toString());
    String expected = "L14";
    for (int level = 13; level >= 0; --level) expected = "L" + level + "{" + expected + "}";
    assertEquals(expected, shape(deep));
  }

  @Test
  public void anAlertMessageGivenAsTextIsRefusedBeforeAnyCall() throws QXException {
    assertEquals(2205, refusal(() -> proxy.QXDecodeAlertMessage(user, positions(9, 0), "message", 7)).getMessageNum());
    // Bytes go to the API, which judges them.
    byte[] junk = {'x', 'y', 'z'};
    long number = refusal(() -> proxy.QXDecodeAlertMessage(user, positions(9, 0), junk, 3)).getMessageNum();
    assertTrue(number != 2205);
    // A length that the array does not hold is refused as a malformed
    // message before anything is read: past the end, or negative.
    for (int length : new int[] {1 << 30, 5, Integer.MAX_VALUE, -5, -1, Integer.MIN_VALUE}) {
      StatusInfo refused = refusal(() -> proxy.QXDecodeAlertMessage(user, new CriteriaFlags(), new byte[4], length));
      assertEquals("length " + length, 3317, refused.getMessageNum());
      assertEquals(2, refused.getMessageType());
    }
    // Bytes past the given length are not part of the message.
    byte[] padded = Arrays.copyOf("36\\1\\100\\2\\3\\5\\hello\\3\\tag\\0\\\\0\\\\0\\\\"
                                      .getBytes(StandardCharsets.US_ASCII), 40);
    AlertMessageInfo alert = proxy.QXDecodeAlertMessage(user, positions(9, 2, 3), padded, 36);
    assertEquals(3, alert.getPriority());
    assertEquals("hello", alert.getAlertText());
  }

  @Test
  public void aFormIsCreatedReadChangedByPositionListedAndDeleted() throws QXException {
    Schema form = new Schema(new NameID("Trips form"));
    form.setCompoundSchema(new CompoundSchemaInfo(1));
    form.setHelpText("trips");
    form.setDiary("first");
    proxy.QXCreateSchema(user, form);

    Schema got = new Schema(new NameID("Trips form"));
    proxy.QXGetSchema(user, new NameID("Trips form"), positions(14, 0, 6), got);
    assertEquals(1, got.getSchemaType());
    assertEquals("trips", got.getHelpText());
    Schema byCriteria = new Schema(new NameID("Trips form"));
    proxy.QXGetSchema(user, new NameID("Trips form"), new SchemaCriteria(positions(14, 0, 6).m_criteria), byCriteria);
    assertEquals(1, byCriteria.getSchemaType());
    assertEquals("trips", byCriteria.getHelpText());

    // Position 2 sends the help text alone.
    Schema change = new Schema(new NameID("Trips form"));
    change.setHelpText("changed");
    change.setCompoundSchema(new CompoundSchemaInfo(3));
    proxy.QXSetSchema(user, change, changes(14, 2));
    Schema after = new Schema(new NameID("Trips form"));
    proxy.QXGetSchema(user, new NameID("Trips form"), positions(14, 0, 6), after);
    assertEquals("changed", after.getHelpText());
    assertEquals(1, after.getSchemaType());

    assertTrue(Arrays.asList(names(proxy.QXGetListSchema(user, new SchemaListCriteria()))).contains("Trips form"));
    Schema[] objects = proxy.QXGetListSchemaObjects(user, new SchemaListCriteria(), positions(14, 6));
    boolean found = false;
    for (Schema o : objects) found |= o.getName().toString().equals("Trips form") && "changed".equals(o.getHelpText());
    assertTrue(found);

    proxy.QXDeleteSchema(user, new NameID("Trips form"), 0);
    SchemaKey[] left = proxy.QXGetListSchema(user, new SchemaListCriteria());
    assertTrue(left == null || !Arrays.asList(names(left)).contains("Trips form"));
  }

  private static final String FIELD_FORM = "Field form";
  private static final long FIRST = 536870913L, SECOND = 536870914L, MISSING = 536870999L;

  private static Field field(long id) {
    Field f = new Field(new NameID(FIELD_FORM), id);
    f.setName(new NameID("F" + id));
    f.setIntDataType(2);
    f.setFieldOption(1);
    f.setCreateMode(1);
    f.setHelpText("help " + id);
    return f;
  }

  private Field readField(long id, boolean[] asked) throws QXException {
    Field got = new Field(new NameID(FIELD_FORM), id);
    proxy.QXGetField(user, new FieldKey(new NameID(FIELD_FORM), id), new FieldCriteria(asked), got);
    return got;
  }

  private static String nameOf(Field f) {
    return f == null || f.getName() == null ? null : f.getName().toString();
  }

  @Test
  public void fieldsAreCreatedReadChangedListedAndFetchedEitherWay() throws QXException {
    Schema form = new Schema(new NameID(FIELD_FORM));
    form.setCompoundSchema(new CompoundSchemaInfo(1));
    proxy.QXCreateSchema(user, form);
    proxy.QXCreateField(user, field(FIRST));  // no mapping: a regular field
    proxy.QXCreateField(user, field(SECOND));

    Field got = readField(FIRST, changes(14, 0, 1, 2, 9));
    assertEquals("F" + FIRST, nameOf(got));
    assertEquals(2, got.getDataTypeAsInt());
    assertNotNull(got.getFieldMap());
    assertEquals("help " + FIRST, got.getHelpText());
    // A null criteria calls nothing and fills nothing.
    Field untouched = new Field(new NameID(FIELD_FORM), FIRST);
    proxy.QXGetField(user, new FieldKey(new NameID(FIELD_FORM), FIRST), null, untouched);
    assertNull(untouched.getName());

    // Position 2 sends the help text alone.
    Field change = field(FIRST);
    change.setHelpText("changed");
    change.setIntDataType(4);
    proxy.QXSetField(user, change, changes(12, 2));
    Field after = readField(FIRST, changes(14, 2, 9));
    assertEquals("changed", after.getHelpText());
    assertEquals(2, after.getDataTypeAsInt());

    FieldListCriteria onForm = new FieldListCriteria(new NameID(FIELD_FORM), null, 0, 0);
    List<Long> listed = new ArrayList<>();
    for (InternalID id : proxy.QXGetListField(user, onForm)) listed.add(id.getValue());
    assertTrue(listed.contains(FIRST) && listed.contains(SECOND));

    FieldListCriteria two = new FieldListCriteria(new NameID(FIELD_FORM),
        new FieldID[] {new FieldID(SECOND), new FieldID(MISSING)}, 0, 0);
    for (int supported : new int[] {0, 1}) {
      user.setIsGetMultipleFieldSupported(supported);
      Field[] all = proxy.QXGetListFieldObjects(user, onForm, changes(14, 0, 9));
      List<String> names = new ArrayList<>();
      for (Field f : all) names.add(nameOf(f));
      assertTrue(names.contains("F" + FIRST) && names.contains("F" + SECOND));
      // A missing id keeps its place.
      Field[] picked = proxy.QXGetMultipleFields(user, two, changes(14, 0));
      assertEquals(2, picked.length);
      assertEquals("F" + SECOND, nameOf(picked[0]));
      assertEquals(MISSING, picked[1].getFieldID().getValue());
      assertNull(nameOf(picked[1]));
      if (supported == 1) assertTrue(!picked[1].isPresent());
    }

    proxy.QXDeleteMultipleFields(user, new NameID(FIELD_FORM), new FieldID[] {new FieldID(FIRST), new FieldID(SECOND)},
                                 0);
    InternalID[] left = proxy.QXGetListField(user, onForm);
    if (left != null)
      for (InternalID id : left) assertTrue(id.getValue() != FIRST && id.getValue() != SECOND);
    proxy.QXDeleteSchema(user, new NameID(FIELD_FORM), 0);
  }

  // A get-multiple read makes its Field objects itself; one Get per field
  // fills them through their setters. Both give every part as created.
  @Test
  public void everyPartOfAFieldReadsTheSameThroughEitherPath() throws QXException {
    String formName = "Parts form";
    Schema form = new Schema(new NameID(formName));
    form.setCompoundSchema(new CompoundSchemaInfo(1));
    proxy.QXCreateSchema(user, form);
    Field made = new Field(new NameID(formName), FIRST);
    made.setName(new NameID("Amount"));
    made.setIntDataType(2);
    made.setFieldOption(2);
    made.setCreateMode(1);
    made.setFieldLimit(new IntegerLimitInfo(-5, 500));
    made.setDefaultValue(new Value(7));
    made.setPermissions(new PermissionInfo[] {new PermissionInfo(3, 2)});
    made.setHelpText("how much");
    made.setOwner(new AccessNameID("Demo"));
    made.setDiary("first note");
    proxy.QXCreateField(user, made);

    FieldListCriteria onForm = new FieldListCriteria(new NameID(formName), null, 0, 0);
    Field[] read = new Field[2];
    for (int supported : new int[] {0, 1}) {
      user.setIsGetMultipleFieldSupported(supported);
      Field[] all = proxy.QXGetListFieldObjects(user, onForm, changes(14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13));
      assertEquals(1, all.length);
      read[supported] = all[0];
    }
    Field one = read[0], many = read[1];
    assertEquals(new NameID("Amount"), many.getName());
    assertEquals(1, many.getFieldMap().getFieldType());
    assertEquals(2, many.getDataTypeAsInt());
    assertEquals(2, many.getFieldOption());
    assertEquals(1, many.getCreateMode());
    assertEquals(new Value(7), many.getDefaultValue());
    assertArrayEquals(made.getPermissions(), many.getPermissions());
    assertEquals(new IntegerLimitInfo(-5, 500), many.getFieldLimit());
    assertNotNull(many.getDisplayInstance());
    assertEquals("how much", many.getHelpText());
    assertNotNull(many.getLastUpdateTime());
    assertEquals(new AccessNameID("Demo"), many.getOwner());
    assertEquals(new AccessNameID("Demo"), many.getLastChangedBy());
    assertNotNull(many.getDiary());

    List<Function<Field, Object>> parts = Arrays.asList(
        Field::getSchema, Field::getFieldID, Field::getName, f -> f.getFieldMap().getFieldType(),
        Field::getDataTypeAsInt, Field::getFieldOption, Field::getCreateMode, Field::getDefaultValue,
        f -> Arrays.asList(f.getPermissions()), Field::getFieldLimit, Field::getDisplayInstance,
        Field::getHelpText, Field::getLastUpdateTime, Field::getOwner, Field::getLastChangedBy, Field::getDiary);
    for (Function<Field, Object> part : parts) assertEquals(part.apply(one), part.apply(many));
    assertTrue(one.isPresent() && many.isPresent());
    proxy.QXDeleteSchema(user, new NameID(formName), 0);
  }

  @Test
  public void aListMenuExpandsToItself() throws QXException {
    CharMenuInfo expanded = proxy.QXExpandMenu(user, list(new CharMenuItemInfo(new NameID("A"), list(value("B"))),
                                                          value("C")));
    assertEquals("A{B}, C", shape(expanded));
    assertEquals(321, refusal(() -> proxy.QXExpandMenu(user, nested(16))).getMessageNum());
  }

  @Test
  public void anSQLCommandGivesAResultOfItsRows() throws QXException {
    // The loopback server keeps no rows: a result of none, its total not set.
    SQLResult result = proxy.QXGetListSQL(user, "select 1", 10, 1);
    assertNotNull(result);
    assertEquals(0, result.getTotalNumberOfMatches());
    assertEquals(0, length(result.getContents()));
    // No command: the API's own check refuses it.
    assertEquals(2, refusal(() -> proxy.QXGetListSQL(user, null, 10, 0)).getMessageType());
  }

  private static int length(Object[] array) {
    return array == null ? 0 : array.length;
  }

  // ---- containers ------------------------------------------------------------------

  private static ContainerCriteria containerParts(int... set) {
    boolean[] flags = new boolean[13];
    for (int p : set) flags[p] = true;
    return new ContainerCriteria(flags, null);
  }

  private static Container container(String name, int type, String label) {
    Container c = new Container(new NameID(name));
    c.setContainerTypeInt(type);
    c.setLabel(label);
    c.setDescription(name + " description");
    c.setContainerOwner(new ContainerOwner[] {new ContainerOwner(1, new NameID("Owner form"))});
    return c;
  }

  private static String label(Container c) {
    return c.getLabel() == null ? null : new String(c.getLabel());
  }

  private static String containerNames(Container[] objects) {
    StringBuilder out = new StringBuilder();
    for (Container c : objects) out.append(c.getKey()).append('=').append(label(c)).append(';');
    return out.toString();
  }

  @Test
  public void aContainerIsCreatedReadRenamedListedAndDeleted() throws QXException {
    // 200 two-byte characters: the label is cut to 254 bytes on a character.
    StringBuilder wide = new StringBuilder();
    for (int i = 0; i < 200; ++i) wide.append('\u00e9');
    proxy.QXCreateContainer(user, container("Desk", 1, wide.toString()));
    proxy.QXCreateContainer(user, container("Guide", 2, "Guide label"));

    Container got = new Container(new NameID("Desk"));
    got.setDescription("stale");
    proxy.QXGetContainer(user, new NameID("Desk"), containerParts(3, 5), got);
    assertEquals(wide.substring(0, 127), label(got));
    assertEquals(1, got.getContainerTypeInt());
    // Every part is set: those not asked for come back empty.
    assertNull(got.getDescription());
    assertEquals(0, length(got.getContainerOwner()));
    Container owners = new Container(new NameID("Desk"));
    proxy.QXGetContainer(user, new NameID("Desk"), containerParts(2, 4), owners);
    assertEquals("Owner form", owners.getContainerOwner()[0].getName().toString());
    assertEquals("Desk description", new String(owners.getDescription()));
    // The attributes of every workflow object travel both ways: create,
    // get, get-multiple (one call and one Get per name) and set.
    Container made = container("Shelf", 1, "Shelf label");
    made.setPermissions(new PermissionInfo[] {new PermissionInfo(3, 2)});
    made.setHelpText("where things go");
    made.setOwner(new AccessNameID("Mary"));
    made.setDiary("first note");
    proxy.QXCreateContainer(user, made);
    ContainerMultiCriteria shelf = new ContainerMultiCriteria();
    shelf.setContainerKeys(new ContainerKey[] {new ContainerKey("Shelf")});
    Container one = new Container(new NameID("Shelf"));
    proxy.QXGetContainer(user, new NameID("Shelf"), containerParts(0, 7, 8, 9, 10, 11), one);
    List<Container> read = new ArrayList<>(Arrays.asList(one));
    for (int supported : new int[] {1, 0}) {
      user.setIsGetMultipleContainersSupported(supported);
      read.addAll(Arrays.asList(proxy.QXGetMultipleContainerObjects(user, shelf, containerParts(0, 7, 8, 9, 10, 11))));
    }
    for (Container c : read) {
      assertArrayEquals(made.getPermissions(), c.getPermissions());
      assertEquals("where things go", c.getHelpText());
      assertEquals(new AccessNameID("Mary"), c.getOwner());
      assertEquals(new AccessNameID("Demo"), c.getLastChangedBy());
      assertNotNull(c.getLastUpdateTime());
      assertTrue(c.getLastUpdateTime().getValue() != 0);
      assertTrue(c.getDiary(), c.getDiary().contains("first note"));
    }
    // Not asked for: empty.
    Container bare = new Container(new NameID("Shelf"));
    proxy.QXGetContainer(user, new NameID("Shelf"), containerParts(3), bare);
    assertNull(bare.getHelpText());
    assertEquals(0, length(bare.getPermissions()));
    Container changed = container("Shelf", 1, "Shelf label");
    changed.setHelpText("moved");
    changed.setPermissions(new PermissionInfo[] {new PermissionInfo(4, 1)});
    proxy.QXSetContainer(user, changed);
    Container after = new Container(new NameID("Shelf"));
    proxy.QXGetContainer(user, new NameID("Shelf"), containerParts(0, 7, 8), after);
    assertEquals("moved", after.getHelpText());
    assertArrayEquals(changed.getPermissions(), after.getPermissions());
    assertEquals(new AccessNameID("Mary"), after.getOwner());  // no owner given: kept
    proxy.QXDeleteContainer(user, new NameID("Shelf"), 0);

    // A null criteria calls nothing, even for a container that does not exist.
    Container untouched = new Container();
    proxy.QXGetContainer(user, new NameID("Nowhere"), null, untouched);
    assertNull(untouched.getLabel());

    // The Set sends every part and gives the object its new name.
    Container change = container("Desk", 3, "New label");
    change.setNewname(new NameID("Office"));
    proxy.QXSetContainer(user, change);
    assertEquals("Office", change.getKey().toString());

    ContainerListInfo[] listed = proxy.QXGetListContainer(user, new ContainerListCriteria());
    assertEquals(2, listed.length);
    assertEquals("Guide", listed[0].getKey().toString());
    assertEquals("Office", listed[1].getKey().toString());
    assertEquals(3, listed[1].m_containerType);
    assertEquals("Owner form", listed[1].m_containerOwner[0].getName().toString());
    ContainerListCriteria guides = new ContainerListCriteria();
    guides.setTypes(new ContainerType[] {new ContainerType(2)});
    assertEquals(1, proxy.QXGetListContainer(user, guides).length);

    ContainerMultiCriteria office = new ContainerMultiCriteria();
    office.setContainerKeys(new ContainerKey[] {new ContainerKey("Office")});
    ContainerMultiCriteria everyOne = new ContainerMultiCriteria();
    for (int supported : new int[] {1, 0}) {
      user.setIsGetMultipleContainersSupported(supported);
      Container[] objects = proxy.QXGetListContainerObjects(user, new ContainerListCriteria(), containerParts(3, 5));
      assertEquals("support " + supported, "Guide=Guide label;Office=New label;", containerNames(objects));
      assertEquals(3, objects[1].getContainerTypeInt());
      assertEquals(1, proxy.QXGetListContainerObjects(user, guides, containerParts(3)).length);
      assertEquals("Office=New label;", containerNames(proxy.QXGetMultipleContainerObjects(user, office,
                                                                                         containerParts(3))));
      // No name: every container.
      assertEquals("Guide=Guide label;Office=New label;",
                   containerNames(proxy.QXGetMultipleContainerObjects(user, everyOne, containerParts(3))));
    }
    // A name the server lacks: in one call an object with its name alone;
    // one Get per name joins the calls' statuses, the failure among them.
    ContainerMultiCriteria missing = new ContainerMultiCriteria();
    missing.setContainerKeys(new ContainerKey[] {new ContainerKey("Office"), new ContainerKey("Nowhere")});
    user.setIsGetMultipleContainersSupported(1);
    assertEquals("Office=New label;Nowhere=null;",
                 containerNames(proxy.QXGetMultipleContainerObjects(user, missing, containerParts(3))));
    user.setIsGetMultipleContainersSupported(0);
    assertEquals(2, refusal(() -> proxy.QXGetMultipleContainerObjects(user, missing, containerParts(3)))
                        .getMessageType());

    proxy.QXDeleteContainer(user, new NameID("Office"), 0);
    proxy.QXDeleteContainer(user, new NameID("Guide"), 0);
    assertNull(proxy.QXGetListContainer(user, new ContainerListCriteria()));
    assertNull(proxy.QXGetListContainerObjects(user, new ContainerListCriteria(), containerParts(3)));
    assertEquals(2, refusal(() -> proxy.QXDeleteContainer(user, new NameID("Office"), 0)).getMessageType());
  }

  // ---- the fetch the server's version selects -----------------------------------------

  @Test
  public void theSameListsComeBackWhateverVersionTheServerReports() throws Exception {
    proxy.QXCreateMenu(user, menu("Versioned menu", 2, list(value("M"))));
    Schema form = new Schema(new NameID(FIELD_FORM));
    form.setCompoundSchema(new CompoundSchemaInfo(1));
    proxy.QXCreateSchema(user, form);
    proxy.QXCreateField(user, field(FIRST));
    View view = new View(new NameID("Versioned view"), 0);
    view.setSchemaName(new NameID(FIELD_FORM));
    view.setLocale("de_DE");
    proxy.QXCreateView(user, view);
    proxy.QXCreateContainer(user, container("Versioned", 2, "Versioned label"));
    FieldListCriteria fields = new FieldListCriteria(new NameID(FIELD_FORM), null, 0, 0);

    // 7.0 and 10.0 are at least every type's version by number; 4.0 is below all.
    String[][] cases = {{"7.0", "1"}, {"10.0", "1"}, {"4.0", "0"}};
    String first = null;
    for (String[] c : cases) {
      serverReportsVersion(c[0]);
      StringBuilder seen = new StringBuilder();
      for (Menu m : proxy.QXGetListMenuObjects(user, new MenuListCriteria(), positions(8, 0, 1, 2)))
        seen.append(m.getName()).append(m.getRefreshCode()).append(shape(m.getMenuDefinition()))
            .append(m.getHelpText()).append(';');
      for (View v : proxy.QXGetListViewObjects(user, new ViewListCriteria(new NameID(FIELD_FORM), 0),
                                               positions(9, 0, 7)))
        seen.append(v.getName()).append(v.getLocale()).append(v.getInternalIDAsLong()).append(';');
      for (Field f : proxy.QXGetListFieldObjects(user, fields, changes(14, 0, 2, 9)))
        seen.append(nameOf(f)).append(f.getDataTypeAsInt()).append(f.getHelpText()).append(';');
      seen.append(containerNames(proxy.QXGetListContainerObjects(user, new ContainerListCriteria(),
                                                                 containerParts(3))));
      assertEquals(c[0], user.getVersionString());  // asked of the server once
      int expected = Integer.parseInt(c[1]);
      int[] answers = {user.isGetMultipleCharMenusSupported(), user.isGetMultipleVuisSupported(),
                       user.isGetMultipleFieldSupported(), user.isGetMultipleContainersSupported()};
      for (int answer : answers) assertEquals(c[0], expected, answer);
      if (first == null) first = seen.toString();
      else assertEquals(c[0], first, seen.toString());
    }
    assertTrue(first, first.contains("Versioned menu2MVersioned menu help;"));
    assertTrue(first, first.contains("Versioned viewde_DE") && first.contains("Versioned=Versioned label;"));

    proxy.QXDeleteMenu(user, new NameID("Versioned menu"), 0);
    proxy.QXDeleteView(user, new NameID(FIELD_FORM), view.getInternalIDAsLong());
    proxy.QXDeleteContainer(user, new NameID("Versioned"), 0);
    proxy.QXDeleteField(user, new NameID(FIELD_FORM), FIRST, 0);
    proxy.QXDeleteSchema(user, new NameID(FIELD_FORM), 0);
  }
}

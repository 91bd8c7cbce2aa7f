package com.mirovex.qxsys.bridgetest;

import static org.hamcrest.CoreMatchers.containsString;
import static org.hamcrest.CoreMatchers.not;
import static org.hamcrest.MatcherAssert.assertThat;
import static org.junit.Assert.assertEquals;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.Test;

// Loading the bridge: the whole package binds, and a package that lacks a
// member of a bound class is refused with the member named.
public class BridgeLoadTest {
  static final String WORK = System.getenv("QX_TEST_WORK");

  @Test
  public void theLibraryLoadsWithThePackage() {
    System.loadLibrary("qxjni70");
    assertEquals(0, new com.mirovex.qxsys.api.Proxy().getSessionId());
  }

  // Runs LoadProbe in a JVM of its own over `classpath`; its output.
  static String probe(String name, String classpath) throws Exception {
    return run(name, classpath, "com.mirovex.qxsys.bridgetest.LoadProbe");
  }

  // Runs `main` with `args` in a JVM of its own over `classpath`; its output.
  static String run(String name, String classpath, String... mainAndArgs) throws Exception {
    File out = new File(WORK, "child-" + name + ".out");
    List<String> command = new ArrayList<>(Arrays.asList(System.getenv("QX_TEST_JAVA"), "-Xcheck:jni",
        "-Djava.library.path=" + System.getenv("QX_TEST_LIBDIR"), "-cp", classpath));
    command.addAll(Arrays.asList(mainAndArgs));
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(out);
    builder.environment().put("LD_LIBRARY_PATH", System.getenv("QX_TEST_LIBDIR"));
    Process p = builder.start();
    assertEquals(0, p.waitFor());
    return new String(Files.readAllBytes(out.toPath()), StandardCharsets.UTF_8);
  }

  @Test
  public void aBoundClassWithoutOneMemberIsRefusedNamingIt() throws Exception {
    String text = probe("no-hashcode", System.getProperty("qx.variant.nohashcode") + File.pathSeparator
        + System.getProperty("java.class.path"));
    assertThat(text, containsString("refused"));
    assertThat(text, containsString("AccessNameID::InitializeReferences caused error"));
    assertThat(text, containsString("'hashCode' with desc '()I' not found"));
  }

  // The classes that the bridge looks up one by one although their objects
  // are common: a package without any one of them loads, and a call that
  // does not need it works. Without FieldLimitInfo or CharMenuInfo the
  // package lacks their bound subclasses too (ViewLimits, CharMenuSSInfo
  // ...), which no VM can load without their superclass: that package is
  // refused, naming the first of them.
  static final String[] LOOKED_UP_ALONE = {"Field", "FieldKey", "FieldCriteria", "FieldListCriteria",
      "FieldLimitInfo", "TableLimitInfo", "IntegerLimitInfo", "RealLimitInfo", "CharLimitInfo", "DiaryLimitInfo",
      "DecimalLimitInfo", "AttachmentLimitInfo", "Schema", "Menu", "CharMenuInfo", "CharMenuListInfo",
      "CharMenuItemInfo", "CharMenuFileInfo", "IndexInfo", "GroupInfo", "ViewListCriteria", "ContainerCriteria",
      "ContainerType", "DisplayInstanceInfo", "DisplayInstanceList", "JoinMappingInfo", "ViewMappingInfo",
      "VendorMappingInfo", "JoinSchemaInfo", "ViewSchemaInfo", "VendorSchemaInfo", "LocaleID"};

  @Test
  public void aPackageWithoutAnyClassLookedUpAloneStillLoads() throws Exception {
    List<String> args = new ArrayList<>(Arrays.asList("com.mirovex.qxsys.bridgetest.TrimmedPackageProbe",
        System.getProperty("java.class.path").split(File.pathSeparator)[0], System.getProperty("qx.testclasses"),
        new File(System.getenv("QX_TEST_LIBDIR"), "libqxjni70.so").getPath(), WORK));
    args.addAll(Arrays.asList(LOOKED_UP_ALONE));
    String text = "\n" + run("trimmed", System.getProperty("qx.testclasses"), args.toArray(new String[0]));
    Map<String, String> refusedWith = new HashMap<>();
    refusedWith.put("FieldLimitInfo", "ViewLimits");
    refusedWith.put("CharMenuInfo", "CharMenuDDInfo");
    for (String removed : LOOKED_UP_ALONE) {
      String expected = refusedWith.containsKey(removed)
          ? " " + removed + " refused: " : "\n" + removed + " loaded";
      assertThat(text, containsString(expected));
      if (refusedWith.containsKey(removed)) assertThat(text, containsString(refusedWith.get(removed)));
    }
  }

  @Test
  public void aLookedUpClassMayBeMissing() throws Exception {
    String text = probe("no-coordinate", System.getProperty("qx.variant.nocoordinate") + File.pathSeparator
        + System.getProperty("qx.testclasses") + File.pathSeparator + System.getProperty("qx.junit"));
    assertThat(text, containsString("loaded"));
    assertThat(text, not(containsString("refused")));
  }
}

package com.mirovex.qxsys.bridgetest;

import static org.hamcrest.CoreMatchers.containsString;
import static org.hamcrest.CoreMatchers.not;
import static org.hamcrest.MatcherAssert.assertThat;
import static org.junit.Assert.assertEquals;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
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
    File out = new File(WORK, "child-" + name + ".out");
    Process p = new ProcessBuilder(System.getenv("QX_TEST_JAVA"), "-Xcheck:jni",
            "-Djava.library.path=" + System.getenv("QX_TEST_LIBDIR"), "-cp", classpath,
            "com.mirovex.qxsys.bridgetest.LoadProbe")
        .redirectErrorStream(true).redirectOutput(out).start();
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

  @Test
  public void aLookedUpClassMayBeMissing() throws Exception {
    String text = probe("no-coordinate", System.getProperty("qx.variant.nocoordinate") + File.pathSeparator
        + System.getProperty("qx.testclasses") + File.pathSeparator + System.getProperty("qx.junit"));
    assertThat(text, containsString("loaded"));
    assertThat(text, not(containsString("refused")));
  }
}

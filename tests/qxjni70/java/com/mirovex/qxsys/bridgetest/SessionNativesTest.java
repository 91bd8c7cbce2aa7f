package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.EntryPointMultiCriteria;
import com.mirovex.qxsys.api.EntryPointMultiListCriteria;
import com.mirovex.qxsys.api.FullTextInfo;
import com.mirovex.qxsys.api.NameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
import com.mirovex.qxsys.api.ServerInfo;
import com.mirovex.qxsys.api.ServerNameID;
import com.mirovex.qxsys.api.StatusInfo;
import com.mirovex.qxsys.api.Timestamp;
import com.mirovex.qxsys.api.Value;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.Test;

// The session and server natives against the loopback test server.
public class SessionNativesTest extends ServerSession {
  @Test
  public void terminationClearsTheSessionAndALaterCallFails() throws QXException {
    assertEquals(0, proxy.QXTermination(user));
    assertEquals(0, proxy.getSessionId());
    try {
      proxy.QXGetServerInfo(user, new int[] {4});
      fail("a call without a session must fail");
    } catch (QXException e) {
      assertSame(user.getLastStatus(), e.getLastStatus());
    }
  }

  // Calls on a session that was ended, or that never existed, fail as the
  // library's do (code 3): a QXException with the unknown-session error 161,
  // never success with data.
  @Test
  public void everyCallOnAnEndedOrUnknownSessionFailsWith161() throws QXException {
    Map<String, Native> calls = new LinkedHashMap<>();
    calls.put("QXGetServerInfo", () -> proxy.QXGetServerInfo(user, new int[] {4}));
    calls.put("QXMultipleEntryPoints", () -> proxy.QXMultipleEntryPoints(user, new EntryPointMultiListCriteria(),
                                                                          new EntryPointMultiCriteria()));
    calls.put("QXRegisterForAlerts", () -> proxy.QXRegisterForAlerts(user, 4567, 1));
    calls.put("QXDeregisterForAlerts", () -> proxy.QXDeregisterForAlerts(user, 4567));
    calls.put("QXSetImpersonatedUser", () -> proxy.QXSetImpersonatedUser(user, "Mary"));
    calls.put("QXGetListAlertUser", () -> proxy.QXGetListAlertUser(user));
    calls.put("QXTermination", () -> proxy.QXTermination(user));
    long ended = proxy.getSessionId();
    proxy.QXTermination(user);
    // A session that is alive, behind an id that only its low 32 bits match.
    Proxy other = new Proxy();
    long live = other.QXInitialization();
    assertNotEquals(0, live);
    for (long session : new long[] {0, ended, 987654, -1, live + (1L << 32), live - (1L << 32)}) {
      for (Map.Entry<String, Native> call : calls.entrySet()) {
        proxy.setSessionId(session);
        try {
          call.getValue().run();
          fail(call.getKey() + " on " + session + " succeeded");
        } catch (QXException e) {
          assertEquals(call.getKey() + " on " + session, 161, e.getLastStatus()[0].getMessageNum());
        }
      }
    }
    proxy.setSessionId(0);
    other.QXTermination(user);
  }

  @Test
  public void anImpersonationIsSetAndEnded() throws QXException {
    proxy.QXSetImpersonatedUser(user, "Mary");
    assertEquals(0, user.getLastStatus().length);
    proxy.QXGetServerInfo(user, new int[] {4});
    proxy.QXSetImpersonatedUser(user, null);
    assertEquals(0, user.getLastStatus().length);
  }

  @Test
  public void serverInfoGivesTheVersionAndWritesTheContextBack() throws QXException {
    user.m_operationTime = null;
    ServerInfo[] info = proxy.QXGetServerInfo(user, new int[] {4});
    assertEquals(1, info.length);
    assertEquals(4, info[0].getOperation());
    assertEquals(4, info[0].getValue().getType());
    assertTrue(((String) info[0].getValue().getValue()).length() > 0);
    // The context of the call came back: operation time and cache id.
    assertNotNull(user.m_operationTime);
    assertNotNull(user.getLastStatus());
    assertEquals(0, user.getLastStatus().length);
  }

  @Test
  public void aNullOrEmptyRequestAsksForNothing() throws QXException {
    // The library refuses an empty request list; the bridge answers it
    // itself with an empty array and an empty status.
    for (int[] none : new int[][] {null, {}}) {
      ServerInfo[] got = proxy.QXGetServerInfo(user, none);
      assertNotNull(got);
      assertEquals(0, got.length);
      assertEquals(0, user.getLastStatus().length);
      got = proxy.QXGetServerStatistics(user, none);
      assertNotNull(got);
      assertEquals(0, got.length);
    }
  }

  @Test
  public void anErrorThrowsTheStatusThatWasStored() {
    try {
      proxy.QXSetSessionConfiguration(user, 4711, new Value(1));
      fail("an unknown variable must fail");
    } catch (QXException e) {
      StatusInfo[] stored = user.getLastStatus();
      assertNotNull(stored);
      assertEquals(1, stored.length);
      assertEquals(2, stored[0].getMessageType());
      assertEquals(8948, stored[0].getMessageNum());
      assertSame(stored, e.getLastStatus());
    }
  }

  @Test
  public void aSessionVariableReadsBackTheValueThatWasSet() throws QXException {
    Value[] values = {new Value(7), new Value("client \u00e9t\u00e9 \u6771")};
    int[] variables = {2, 1960};
    for (int i = 0; i < values.length; ++i) {
      proxy.QXSetSessionConfiguration(user, variables[i], values[i]);
      assertEquals(values[i], proxy.QXGetSessionConfiguration(user, variables[i]));
    }
  }

  @Test
  public void aLoneSurrogateReachesTheLibraryAsValidText() throws QXException {
    proxy.QXSetSessionConfiguration(user, 1960, new Value("a\ud800b"));
    assertEquals(new Value("a?b"), proxy.QXGetSessionConfiguration(user, 1960));
  }

  @Test
  public void messageTextsAndCharacterSets() throws QXException {
    assertEquals("The server does not support this call", proxy.QXGetTextForErrorMessage(null, 288));
    assertEquals("UTF-8", proxy.QXGetClientCharSet(user));
    assertNotNull(proxy.QXGetServerCharSet(user));
    ServerNameID[] servers = proxy.QXGetListServer(user);
    assertNotNull(servers);
    assertEquals(0, servers.length);
  }

  @Test
  public void verifyUserWithNoFlagWantedChangesNone() throws QXException {
    user.m_adminFlag = true;
    user.m_subAdminFlag = true;
    for (boolean[] none : new boolean[][] {{false, false, false}, null, {}}) {
      try {
        proxy.QXVerifyUser(user, none);  // the library may refuse a call that asks for nothing
      } catch (QXException e) {
        assertSame(user.getLastStatus(), e.getLastStatus());
      }
      assertTrue(user.m_adminFlag);
      assertTrue(user.m_subAdminFlag);
      assertFalse(user.m_customFlag);
    }
  }

  @Test
  public void badArgumentsAreRefusedWithAStatus() {
    Object[][] calls = {{"port", 70000}, {"program", 5}};
    for (Object[] c : calls) {
      try {
        if (c[0].equals("port"))
          proxy.QXSetServerPort(user, new NameID("127.0.0.1"), (Integer) c[1], 0);
        else
          proxy.QXSetServerPort(user, new NameID("127.0.0.1"), 0, (Integer) c[1]);
        fail(c[0] + " must be refused");
      } catch (QXException e) {
        assertEquals(2, e.getLastStatus()[0].getMessageType());
      }
    }
  }

  @Test
  public void fullTextSettingsGoToTheServerAndComeBackByType() throws QXException {
    FullTextInfo[] set = {new FullTextInfo(1, new Value("/var/index \u00e9t\u00e9")),
                          new FullTextInfo(2, new Value[] {new Value("the"), new Value("\u6771")}),
                          new FullTextInfo(6, new Value(3))};
    proxy.QXSetFullTextInfo(user, set);
    assertEquals(0, user.getLastStatus().length);
    // In the order asked; a type never set is left out.
    FullTextInfo[] got = proxy.QXGetFullTextInfo(user, new int[] {6, 5, 2, 1});
    assertArrayEquals(new FullTextInfo[] {set[2], set[1], set[0]}, got);
    for (int[] none : new int[][] {null, {}}) {
      got = proxy.QXGetFullTextInfo(user, none);
      assertNotNull(got);
      assertEquals(0, got.length);
    }
    // What the library refuses throws the status it stored.
    FullTextInfo[][] refused = {null, {new FullTextInfo(3, new Value(7))}, {new FullTextInfo(7, new Value(1))}};
    for (FullTextInfo[] bad : refused) {
      try {
        proxy.QXSetFullTextInfo(user, bad);
        fail("a bad setting must be refused");
      } catch (QXException e) {
        assertSame(user.getLastStatus(), e.getLastStatus());
        assertEquals(2, e.getLastStatus()[0].getMessageType());
      }
    }
    assertArrayEquals(new FullTextInfo[] {set[2]}, proxy.QXGetFullTextInfo(user, new int[] {6}));
  }

  @Test
  public void nullSessionObjectsDoNotCrash() {
    try {
      proxy.QXGetServerInfo(null, new int[] {4});
    } catch (QXException e) {
      assertNotNull(e.getLastStatus());
    }
    // Null arrays, null elements and null values reach the library as empty
    // items, which it may refuse; nothing crashes.
    Object[][] settings = {null, {null}, {new ServerInfo(0, null)}};
    for (Object[] set : settings) {
      try {
        proxy.QXSetServerInfo(user, (ServerInfo[]) (set == null ? null : java.util.Arrays.copyOf(set, set.length, ServerInfo[].class)));
      } catch (QXException e) {
        assertSame(user.getLastStatus(), e.getLastStatus());
      }
    }
    try {
      proxy.QXSetSessionConfiguration(user, 2, null);
    } catch (QXException e) {
      assertSame(user.getLastStatus(), e.getLastStatus());
    }
    Proxy none = new Proxy();
    try {
      none.QXTermination(null);
    } catch (QXException e) {
      fail("termination without a user reports nothing");
    }
  }

  static long openFilesNamed(String name) throws Exception {
    try (Stream<Path> fds = Files.list(Paths.get("/proc/self/fd"))) {
      return fds.filter(p -> {
        try {
          return Files.readSymbolicLink(p).toString().endsWith(name);
        } catch (Exception e) {
          return false;
        }
      }).count();
    }
  }

  @Test
  public void aLogFileIsClosedWhenReplacedAndAtTermination() throws Exception {
    String work = System.getenv("QX_TEST_WORK");
    String first = new File(work, "first.log").getPath(), second = new File(work, "second.log").getPath();
    proxy.QXSetLogging(user, 1, 1, false, first);
    assertEquals(1, openFilesNamed("first.log"));
    proxy.QXSetLogging(user, 1, 1, false, second);
    assertEquals(0, openFilesNamed("first.log"));
    assertEquals(1, openFilesNamed("second.log"));
    proxy.QXSetLogging(user, 1, 1, true, first);  // no file
    assertEquals(0, openFilesNamed("second.log"));
    proxy.QXSetLogging(user, 1, 1, false, second);
    proxy.QXTermination(user);
    assertEquals(0, openFilesNamed("second.log"));
  }
}

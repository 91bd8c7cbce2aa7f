package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.fail;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.CriteriaFlags;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
import com.mirovex.qxsys.api.StatusInfo;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.After;
import org.junit.Before;

// A session on the loopback test server for each test of a suite: opened
// before the test, ended after it unless the test ended it.
public abstract class ServerSession {
  protected Proxy proxy;
  protected QXServerUser user;

  // Criteria flags of `count` positions with those of `set` on.
  protected static CriteriaFlags positions(int count, int... set) {
    CriteriaFlags flags = new CriteriaFlags();
    flags.m_criteria = new boolean[count];
    for (int p : set) flags.m_criteria[p] = true;
    return flags;
  }

  protected interface Native {
    void run() throws QXException;
  }

  // The first status entry of the QXException a call must throw.
  protected static StatusInfo refusal(Native call) {
    try {
      call.run();
    } catch (QXException e) {
      return e.getLastStatus()[0];
    }
    fail("no QXException");
    return null;
  }

  @Before
  public void open() {
    proxy = new Proxy();
    user = new QXServerUser();
    user.m_user = new AccessNameID("Demo");
    user.m_password = new AccessNameID("");
    user.m_server = "127.0.0.1";
    user.m_charset = "UTF-8";
    long id = proxy.QXInitialization();
    assertNotEquals(0, id);
    assertEquals(id, proxy.getSessionId());
  }

  @After
  public void close() throws QXException, IOException {
    if (proxy.getSessionId() != 0) proxy.QXTermination(user);
    Files.deleteIfExists(versionFile());
  }

  private static Path versionFile() {
    return Paths.get(System.getenv("QX_TEST_WORK"), "server-version");
  }

  // Makes the server report `version` from now on, and leaves the session
  // to learn it again: no version known, no get-multiple support decided.
  protected void serverReportsVersion(String version) throws IOException {
    Files.write(versionFile(), (version + "\n").getBytes(StandardCharsets.UTF_8));
    user.setVersionString(null);
    user.setIsGetMultipleFieldSupported(-1);
    user.setIsGetMultipleActlinkSupported(-1);
    user.setIsGetMultipleEscalationsSupported(-1);
    user.setIsGetMultipleFiltersSupported(-1);
    user.setIsGetMultipleContainersSupported(-1);
    user.setIsGetMultipleCharMenusSupported(-1);
    user.setIsGetMultipleVuisSupported(-1);
  }
}

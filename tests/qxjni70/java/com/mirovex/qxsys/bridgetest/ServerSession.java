package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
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

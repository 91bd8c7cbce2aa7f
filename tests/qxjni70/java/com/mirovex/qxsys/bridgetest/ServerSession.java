package com.mirovex.qxsys.bridgetest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;

import com.mirovex.qxsys.api.AccessNameID;
import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXException;
import com.mirovex.qxsys.api.QXServerUser;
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
  public void close() throws QXException {
    if (proxy.getSessionId() != 0) proxy.QXTermination(user);
  }
}

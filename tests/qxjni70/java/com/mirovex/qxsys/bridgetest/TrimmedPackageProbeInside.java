package com.mirovex.qxsys.bridgetest;

import com.mirovex.qxsys.api.Proxy;
import com.mirovex.qxsys.api.QXServerUser;

// The part of TrimmedPackageProbe that its trimmed class loader defines:
// the library it loads binds to that loader's classes.
public final class TrimmedPackageProbeInside {
  public static String run(String library) {
    try {
      System.load(library);
    } catch (UnsatisfiedLinkError e) {
      return "refused: " + e.getMessage();
    }
    return "loaded " + new Proxy().QXGetTextForErrorMessage(new QXServerUser(), 161);
  }
}

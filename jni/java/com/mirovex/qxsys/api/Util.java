package com.mirovex.qxsys.api;

/** Settings of the package that the native bridge reads once at load. */
public final class Util {
  private Util() {}

  /**
   * The encoding of every text that crosses the bridge. Fixed to UTF-8: the
   * platform default follows the locale (US-ASCII under LANG=C), which
   * would turn every other character into "?".
   */
  public static String getConvertedEncoding() {
    return "UTF-8";
  }
}

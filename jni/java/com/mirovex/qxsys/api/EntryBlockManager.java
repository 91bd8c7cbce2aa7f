package com.mirovex.qxsys.api;

/** Frees the entry blocks that Proxy.QXGetListEntryBlocks keeps under a handle. */
public class EntryBlockManager {
  static {
    System.loadLibrary("qxjni70");
  }

  public EntryBlockManager() {}

  public static native void FreeQXEntryBlock(int handle);
}

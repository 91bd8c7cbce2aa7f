package com.mirovex.qxsys.bridgetest;

// Loads the bridge in a JVM of its own and says how that went.
public final class LoadProbe {
  public static void main(String[] args) {
    try {
      System.loadLibrary("qxjni70");
      System.out.println("\nloaded");
    } catch (UnsatisfiedLinkError e) {
      System.out.println("\nrefused: " + e.getMessage());
    }
  }
}

package com.mirovex.qxsys.api;

// AccessNameID without hashCode: a package the bridge must refuse to load.
public class AccessNameID {
  public String m_name;

  public AccessNameID() {}

  public AccessNameID(AccessNameID other) {}

  public AccessNameID(String name) {
    m_name = name;
  }

  public AccessNameID(char[] name) {}

  public Object clone() {
    return this;
  }

  public boolean equals(Object other) {
    return other == this;
  }

  public String getValue() {
    return m_name;
  }

  public void setValue(String name) {
    m_name = name;
  }

  public char[] toCharArray() {
    return null;
  }

  public String toString() {
    return m_name;
  }
}

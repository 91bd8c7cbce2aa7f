package com.mirovex.qxsys.api;

/** One item of a list menu: a label and either a value text (type 1) or a child menu (type 2). */
public class CharMenuItemInfo implements Cloneable, java.io.Serializable {
  public int m_type;
  public NameID m_label;
  public Object m_contents;

  public CharMenuItemInfo() {}

  public CharMenuItemInfo(NameID label, String value) {
    m_type = 1;
    m_label = label;
    m_contents = value;
  }

  public CharMenuItemInfo(NameID label, CharMenuInfo menu) {
    m_type = 2;
    m_label = label;
    m_contents = menu;
  }

  public int getType() { return m_type; }
  public NameID getLabel() { return m_label; }
  public Object getContents() { return m_contents; }
}

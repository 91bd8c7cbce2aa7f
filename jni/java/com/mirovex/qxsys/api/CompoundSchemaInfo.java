package com.mirovex.qxsys.api;

/**
 * The type of a form: 0 none, 1 regular, 4 dialog; the join, view and vendor
 * forms (2, 3, 5) are the subclasses, which answer their own type.
 */
public class CompoundSchemaInfo implements Cloneable, java.io.Serializable {
  public int m_type;

  public CompoundSchemaInfo() {}

  public CompoundSchemaInfo(int type) {
    m_type = type;
  }

  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  public int getType() {
    switch (getClass().getSimpleName()) {
      case "JoinSchemaInfo": return 2;
      case "ViewSchemaInfo": return 3;
      case "VendorSchemaInfo": return 5;
      default: return m_type;
    }
  }
}

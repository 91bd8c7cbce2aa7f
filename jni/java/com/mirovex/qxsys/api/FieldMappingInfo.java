package com.mirovex.qxsys.api;

/**
 * How a field maps to its data: 0 none, 1 regular; the join, view and vendor
 * mappings (2, 3, 4) are the subclasses, which answer their own type.
 */
public class FieldMappingInfo implements Cloneable, java.io.Serializable {
  public int m_fieldType;

  public FieldMappingInfo() {}

  public FieldMappingInfo(int fieldType) {
    m_fieldType = fieldType;
  }

  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  public int getFieldType() {
    switch (getClass().getSimpleName()) {
      case "JoinMappingInfo": return 2;
      case "ViewMappingInfo": return 3;
      case "VendorMappingInfo": return 4;
      default: return m_fieldType;
    }
  }
}

package com.mirovex.qxsys.api;

/** The limits of a field; each subclass holds the limits of one data type. */
public class FieldLimitInfo implements Cloneable, java.io.Serializable {
  public FieldLimitInfo() {}

  /** The data type whose limits the object holds: one per subclass, 0 for none. */
  public int getDataType() {
    switch (getClass().getSimpleName()) {
      case "IntegerLimitInfo": return 2;
      case "RealLimitInfo": return 3;
      case "CharLimitInfo": return 4;
      case "DiaryLimitInfo": return 5;
      case "EnumLimitInfo": return 6;
      case "DecimalLimitInfo": return 10;
      case "AttachmentLimitInfo": return 11;
      case "CurrencyLimitInfo": return 12;
      case "TableLimitInfo": return 33;
      case "ColumnLimitInfo": return 34;
      case "ViewLimits": return 42;
      case "DisplayLimits": return 43;
      default: return 0;
    }
  }
}

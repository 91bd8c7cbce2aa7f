package com.mirovex.qxsys.api;

/** A character menu; each subclass holds one kind of menu. */
public class CharMenuInfo implements Cloneable, java.io.Serializable {
  public CharMenuInfo() {}

  /** 1 list, 2 query, 3 file, 4 SQL, 5 server side, 6 data dictionary; 0 for none. */
  public int getMenuType() {
    switch (getClass().getSimpleName()) {
      case "CharMenuListInfo": return 1;
      case "CharMenuQueryInfo": return 2;
      case "CharMenuFileInfo": return 3;
      case "CharMenuSQLInfo": return 4;
      case "CharMenuSSInfo": return 5;
      case "CharMenuDDInfo":
      case "CharMenuDDFormInfo":
      case "CharMenuDDFieldInfo": return 6;
      default: return 0;
    }
  }
}

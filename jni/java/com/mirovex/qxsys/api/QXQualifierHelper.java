package com.mirovex.qxsys.api;

/**
 * Turns qualification text into a QualifierInfo, resolving field names and
 * enumeration aliases through its own methods: a subclass answers them from
 * whatever form definitions it holds. The base answers nothing.
 */
public class QXQualifierHelper {
  static {
    System.loadLibrary("qxjni70");
  }

  public QXQualifierHelper() {}

  /** The field of the local form with this name, or null. */
  public Field getLocalField(String name) {
    return null;
  }

  /** The field of the remote form with this name, or null. */
  public Field getRemoteField(String name) {
    return null;
  }

  /** The alias of an enumeration value of a field (its id in decimal), or null. */
  public String getEnumAliasFromValue(String fieldId, long value) {
    return null;
  }

  /** The value of an enumeration alias of a field (its id in decimal) as decimal text, or null. */
  public String getEnumValueFromAlias(String fieldId, String alias) {
    return null;
  }

  /**
   * Parses `text`; the two form names are for the helper's own use and are
   * not read by the parser. A parse error throws with the offset and an
   * excerpt of the text.
   */
  public native QualifierInfo getQualifier(QXServerUser user, String text, NameID localForm, NameID remoteForm)
      throws QXException;
}

package com.mirovex.qxsys.api;

/** An index of a form: its field ids, whether it is unique, and its name. */
public class IndexInfo implements Cloneable, java.io.Serializable {
  public InternalID[] m_fieldIds;
  public boolean m_unique;
  public NameID m_indexName;

  public IndexInfo() {}

  public IndexInfo(long[] fieldIds, boolean unique, String indexName) {
    if (fieldIds != null) {
      m_fieldIds = new InternalID[fieldIds.length];
      for (int i = 0; i < fieldIds.length; ++i) m_fieldIds[i] = new InternalID(fieldIds[i]);
    }
    m_unique = unique;
    m_indexName = indexName == null ? null : new NameID(indexName);
  }
}

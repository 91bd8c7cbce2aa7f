package com.mirovex.qxsys.api;

/**
 * The entries of a query in compact form: the field ids once, and per entry
 * its id text and the values of those fields in the same order.
 */
public class CompactQueryResult {
  public long[] m_fieldIds;
  public String[] m_entryIds;
  public Value[][] m_entryValues;

  public CompactQueryResult(long[] fieldIds, String[] entryIds) {
    m_fieldIds = fieldIds;
    m_entryIds = entryIds;
    m_entryValues = new Value[entryIds == null ? 0 : entryIds.length][];
  }

  public long[] getFieldIds() {
    return m_fieldIds;
  }

  public String[] getEntryIds() {
    return m_entryIds;
  }

  public Value[][] getEntryValues() {
    return m_entryValues;
  }

  public void setContents(int entry, Value[] values) {
    if (entry >= 0 && entry < m_entryValues.length) m_entryValues[entry] = values;
  }
}

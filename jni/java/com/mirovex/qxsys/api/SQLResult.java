package com.mirovex.qxsys.api;

/** The rows of an SQL query: one Value array per row, and the number of rows that matched. */
public class SQLResult implements java.io.Serializable {
  public Value[][] m_contents;
  public int m_totalNumberOfMatches;

  public SQLResult() {
    m_contents = new Value[0][];
  }

  public SQLResult(int rows) {
    m_contents = new Value[rows][];
  }

  public void setTotalNumberOfMatches(int total) { m_totalNumberOfMatches = total; }

  public void setContents(int row, Value[] values) {
    if (row >= 0 && row < m_contents.length) m_contents[row] = values;
  }

  public int getTotalNumberOfMatches() { return m_totalNumberOfMatches; }
  public Value[][] getContents() { return m_contents; }
}

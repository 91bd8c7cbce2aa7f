package com.mirovex.qxsys.api;

/** A failed bulk transaction: the status list and the result of every call in it. */
public class QXBulkException extends QXException {
  public BulkEntryReturn[] m_bulkEntryReturn;

  public QXBulkException() {}

  public QXBulkException(StatusInfo[] status, BulkEntryReturn[] results) {
    super(status);
    m_bulkEntryReturn = results;
  }

  public BulkEntryReturn[] getBulkEntryReturn() {
    return m_bulkEntryReturn;
  }
}

package com.mirovex.qxsys.api;

/** A failed call: the status list that the server or the client library gave. */
public class QXException extends Exception {
  public StatusInfo[] m_lastStatus;

  public QXException() {}

  public QXException(StatusInfo[] status) {
    m_lastStatus = status;
  }

  /** Writes every status entry to the error output. */
  public void describe() {
    if (m_lastStatus == null) return;
    for (StatusInfo s : m_lastStatus) {
      if (s == null) continue;
      System.err.println("type " + s.getMessageType() + " number " + s.getMessageNum() + ": " + s.getMessageText()
          + (s.getAppendedText() != null ? " " + s.getAppendedText() : ""));
    }
  }

  public StatusInfo[] getLastStatus() {
    return m_lastStatus;
  }

  public void setLastStatus(StatusInfo[] status) {
    m_lastStatus = status;
  }

  @Override
  public String getMessage() {
    StringBuilder text = new StringBuilder();
    if (m_lastStatus != null) {
      for (StatusInfo s : m_lastStatus) {
        if (s == null) continue;
        if (text.length() > 0) text.append("; ");
        text.append(s.getMessageNum()).append(' ').append(s.getMessageText());
      }
    }
    return text.toString();
  }
}

package com.mirovex.qxsys.api;

/** An attachment: its name, sizes and where its contents are (a file name or the bytes). */
public class AttachmentInfo {
  public String m_name;
  public long m_originalSize;
  public long m_compressedSize;
  public Object m_value;

  public AttachmentInfo(String name, long originalSize, long compressedSize) {
    m_name = name;
    m_originalSize = originalSize;
    m_compressedSize = compressedSize;
  }

  public long getOriginalSize() {
    return m_originalSize;
  }

  public long getCompressedSize() {
    return m_compressedSize;
  }

  public byte[] getValueBytes() {
    return m_value instanceof byte[] ? (byte[]) m_value : null;
  }

  public String getValueFileName() {
    return m_value instanceof String ? (String) m_value : null;
  }

  public Object getValue() {
    return m_value;
  }

  public String getName() {
    return m_name;
  }

  public void setValue(byte[] bytes) {
    m_value = bytes;
  }

  public void setValue(String fileName) {
    m_value = fileName;
  }

  /** 1 for a file name, 2 for bytes, 0 when there are no contents. */
  public int getLocationType() {
    return m_value instanceof String ? 1 : m_value instanceof byte[] ? 2 : 0;
  }

  @Override
  public boolean equals(Object other) {
    if (this == other) return true;
    if (!(other instanceof AttachmentInfo)) return false;
    AttachmentInfo o = (AttachmentInfo) other;
    return java.util.Objects.equals(m_name, o.m_name) && m_originalSize == o.m_originalSize
        && m_compressedSize == o.m_compressedSize && java.util.Objects.deepEquals(m_value, o.m_value);
  }

  @Override
  public int hashCode() {
    return java.util.Arrays.deepHashCode(new Object[] {m_name, m_originalSize, m_compressedSize, m_value});
  }
}

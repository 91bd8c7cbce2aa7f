package com.mirovex.qxsys.api;

/**
 * A data value of one data type: the type code and the object that holds the
 * value (Integer, Long, Double, String or one of the value classes).
 */
public class Value {
  public int m_type;
  public Object m_value;

  /** The null value (type 0). */
  public Value() {}

  public Value(Keyword keyword) {
    m_type = 1;
    m_value = 0;
  }

  public Value(AttachmentInfo attachment) {
    m_type = 11;
    m_value = attachment;
  }

  public Value(CurrencyInfo currency) {
    m_type = 12;
    m_value = currency;
  }

  public Value(Timestamp time) {
    m_type = 7;
    m_value = time;
  }

  public Value(DateInfo date) {
    m_type = 13;
    m_value = date;
  }

  public Value(double real) {
    m_type = 3;
    m_value = real;
  }

  public Value(int integer) {
    m_type = 2;
    m_value = integer;
  }

  public Value(String text) {
    m_type = 4;
    m_value = text;
  }

  public Value(ByteListInfo bytes) {
    m_type = 9;
    m_value = bytes;
  }

  public Value(CoordinateInfo[] coordinates) {
    m_type = 41;
    m_value = coordinates;
  }

  /** Types 6 (enumeration), 8 (bitmask) and 40 (unsigned): 32-bit unsigned values. */
  public Value(int type, long number) {
    m_type = type;
    m_value = number;
  }

  /** Type 10: a decimal number as text. */
  public Value(int type, String text) {
    m_type = type;
    m_value = text;
  }

  public Value(Diary diary) {
    m_type = 5;
    m_value = diary;
  }

  public Value(Time time) {
    m_type = 14;
    m_value = time;
  }

  public int getType() {
    return m_type;
  }

  public Object getValue() {
    return m_value;
  }

  public int getIntValue() {
    return m_value instanceof Number ? ((Number) m_value).intValue() : 0;
  }

  public long getLongValue() {
    return m_value instanceof Number ? ((Number) m_value).longValue() : 0;
  }

  public double getDoubleValue() {
    return m_value instanceof Number ? ((Number) m_value).doubleValue() : 0;
  }

  public int getKeywordValue() {
    return getIntValue();
  }

  public long getEnumValue() {
    return getLongValue();
  }

  public long getTimestampValue() {
    return m_value instanceof Timestamp ? ((Timestamp) m_value).toLong() : getLongValue();
  }

  public int getDateValue() {
    return m_value instanceof DateInfo ? ((DateInfo) m_value).getValue() : getIntValue();
  }

  public String getDecimalStringValue() {
    return m_value instanceof String ? (String) m_value : null;
  }

  /** Makes this a keyword value (type 1). */
  public void setKeyword(int keyword) {
    m_type = 1;
    m_value = keyword;
  }

  public long getTimeValue() {
    return m_value instanceof Time ? ((Time) m_value).toLong() : getLongValue();
  }

  public String getCurrencyValue() {
    return m_value instanceof CurrencyInfo ? ((CurrencyInfo) m_value).getValueString() : null;
  }

  @Override
  public boolean equals(Object other) {
    if (this == other) return true;
    if (!(other instanceof Value)) return false;
    Value o = (Value) other;
    return m_type == o.m_type && java.util.Objects.deepEquals(m_value, o.m_value);
  }

  @Override
  public int hashCode() {
    return java.util.Arrays.deepHashCode(new Object[] {m_type, m_value});
  }

  @Override
  public String toString() {
    return "Value(" + m_type + ", " + java.util.Arrays.deepToString(new Object[] {m_value}) + ")";
  }
}

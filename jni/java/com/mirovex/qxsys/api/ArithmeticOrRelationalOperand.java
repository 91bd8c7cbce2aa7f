package com.mirovex.qxsys.api;

/**
 * One side of a relational or arithmetic operation: its kind (the operand
 * tag) and what it holds: a field id for fields (1, 50, 51, 99), a Value (2),
 * an arithmetic operation (3), a status-history reference (4), a Value list
 * (5), a currency part (6, 54 to 56), a local variable number (52) or a
 * query (53).
 */
public class ArithmeticOrRelationalOperand implements Cloneable, java.io.Serializable {
  public OperandType m_operandType;
  public Object m_operand;

  public ArithmeticOrRelationalOperand() {}

  public ArithmeticOrRelationalOperand(OperandType type, FieldID field) {
    m_operandType = type;
    m_operand = field;
  }

  public ArithmeticOrRelationalOperand(FieldID field) {
    this(new OperandType(1), field);
  }

  public ArithmeticOrRelationalOperand(int type, long fieldId) {
    this(new OperandType(type), new FieldID(fieldId));
  }

  public ArithmeticOrRelationalOperand(Value value) {
    set(2, value);
  }

  public ArithmeticOrRelationalOperand(ArithmeticOperationInfo operation) {
    set(3, operation);
  }

  public ArithmeticOrRelationalOperand(StatusHistoryValue history) {
    set(4, history);
  }

  public ArithmeticOrRelationalOperand(Value[] values) {
    set(5, values);
  }

  public ArithmeticOrRelationalOperand(CurrencyPartInfo part) {
    set(6, part);
  }

  public ArithmeticOrRelationalOperand(OperandType type, CurrencyPartInfo part) {
    m_operandType = type;
    m_operand = part;
  }

  public ArithmeticOrRelationalOperand(int type, CurrencyPartInfo part) {
    set(type, part);
  }

  public ArithmeticOrRelationalOperand(int variable) {
    set(52, Integer.valueOf(variable));
  }

  public ArithmeticOrRelationalOperand(QueryInfo query) {
    set(53, query);
  }

  private void set(int type, Object operand) {
    m_operandType = new OperandType(type);
    m_operand = operand;
  }

  public OperandType toOperandType(int type) {
    return new OperandType(type);
  }

  public OperandType getType() {
    return m_operandType;
  }

  public Object getValue() {
    return m_operand;
  }

  public int getTypeInt() {
    return m_operandType == null ? 0 : m_operandType.toInt();
  }

  public int getIntValue() {
    return m_operand instanceof Integer ? (Integer) m_operand : 0;
  }

  public long getFieldIDValue() {
    return m_operand instanceof InternalID ? ((InternalID) m_operand).getValue() : 0;
  }

  public void setValue(Value value) {
    set(2, value);
  }

  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new AssertionError(e);
    }
  }

  public boolean equals(Object other) {
    if (this == other) return true;
    if (other == null || other.getClass() != getClass()) return false;
    ArithmeticOrRelationalOperand o = (ArithmeticOrRelationalOperand) other;
    return getTypeInt() == o.getTypeInt() && java.util.Objects.deepEquals(m_operand, o.m_operand);
  }

  public int hashCode() {
    return java.util.Arrays.deepHashCode(new Object[] {getTypeInt(), m_operand});
  }
}

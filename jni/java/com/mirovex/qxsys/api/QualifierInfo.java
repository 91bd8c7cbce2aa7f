package com.mirovex.qxsys.api;

/**
 * A node of a search condition: AND (1) and OR (2) of two conditions, NOT (3)
 * of one, a relational operation (4) or a field that holds a condition (5).
 * The operands of AND, OR and NOT are QualifierInfo nodes; the left operand
 * of 4 and 5 is the relational operation or the field reference.
 */
public class QualifierInfo implements IQXQualifierOperand, Cloneable, java.io.Serializable {
  public int m_operation;
  public IQXQualifierOperand m_operandLeft;
  public IQXQualifierOperand m_operandRight;

  public QualifierInfo() {}

  public QualifierInfo(int operation, QualifierInfo left, QualifierInfo right) {
    m_operation = operation;
    m_operandLeft = left;
    m_operandRight = right;
  }

  public QualifierInfo(RelationalOperationInfo relation) {
    m_operation = 4;
    m_operandLeft = relation;
  }

  public QualifierInfo(QualifierFromFieldInfo field) {
    m_operation = 5;
    m_operandLeft = field;
  }

  public int getOperation() {
    return m_operation;
  }

  public void setOperation(int operation) {
    m_operation = operation;
  }

  public void setLeftOperand(QualifierInfo left) {
    m_operandLeft = left;
  }

  public void setRightOperand(QualifierInfo right) {
    m_operandRight = right;
  }

  private QualifierInfo node(IQXQualifierOperand operand, boolean wanted) {
    return wanted && operand instanceof QualifierInfo ? (QualifierInfo) operand : null;
  }

  public QualifierInfo getLeftOperand() {
    return node(m_operandLeft, m_operation == 1 || m_operation == 2);
  }

  public QualifierInfo getRightOperand() {
    return node(m_operandRight, m_operation == 1 || m_operation == 2);
  }

  public QualifierInfo getNotOperand() {
    return node(m_operandLeft, m_operation == 3);
  }

  public RelationalOperationInfo getRelationalOperationInfo() {
    return m_operation == 4 && m_operandLeft instanceof RelationalOperationInfo
        ? (RelationalOperationInfo) m_operandLeft : null;
  }

  public QualifierFromFieldInfo getFromFieldInfo() {
    return m_operation == 5 && m_operandLeft instanceof QualifierFromFieldInfo
        ? (QualifierFromFieldInfo) m_operandLeft : null;
  }

  /** Whether the node has the operands its operation needs. */
  public boolean validate(int operation) {
    switch (operation) {
      case 1:
      case 2: return getLeftOperand() != null && getRightOperand() != null;
      case 3: return getNotOperand() != null;
      case 4: return getRelationalOperationInfo() != null;
      case 5: return getFromFieldInfo() != null;
      default: return false;
    }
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
    QualifierInfo o = (QualifierInfo) other;
    return m_operation == o.m_operation && java.util.Objects.equals(m_operandLeft, o.m_operandLeft)
        && java.util.Objects.equals(m_operandRight, o.m_operandRight);
  }

  public int hashCode() {
    return java.util.Objects.hash(m_operation, m_operandLeft, m_operandRight);
  }
}

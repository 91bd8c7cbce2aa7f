package com.mirovex.qxsys.api;

/** A field of a form: its key (form and id), data type, options, limits, mapping and display properties. */
public class Field extends ObjectBase {
  public NameID m_schema;
  public FieldID m_fieldId;
  public int m_dataType;
  public int m_fieldOption;
  public int m_createMode;
  public int m_auditOption;
  public boolean m_reservedIDOK;
  public FieldLimitInfo m_fieldLimit;
  public Value m_defaultValue;
  public FieldMappingInfo m_fieldMap;
  public DisplayInstanceList m_displayInstance;
  public int m_setFieldOptions;
  public boolean m_present = true;

  public Field() {}

  public Field(NameID schema, long fieldId) {
    m_schema = schema;
    m_fieldId = new FieldID(fieldId);
  }

  public NameID getSchema() { return m_schema; }
  public void setSchema(NameID schema) { m_schema = schema; }
  public int getDataTypeAsInt() { return m_dataType; }
  public void setIntDataType(int dataType) { m_dataType = dataType; }
  public int getFieldOption() { return m_fieldOption; }
  public void setFieldOption(int option) { m_fieldOption = option; }
  public int getCreateMode() { return m_createMode; }
  public void setCreateMode(int mode) { m_createMode = mode; }
  public int getAuditOption() { return m_auditOption; }
  public void setAuditOption(int option) { m_auditOption = option; }
  public FieldID getFieldID() { return m_fieldId; }
  public void setLongFieldID(long fieldId) { m_fieldId = new FieldID(fieldId); }
  public boolean getReservedIDOK() { return m_reservedIDOK; }
  public void setReservedIDOK(boolean ok) { m_reservedIDOK = ok; }
  public FieldLimitInfo getFieldLimit() { return m_fieldLimit; }
  public void setFieldLimit(FieldLimitInfo limit) { m_fieldLimit = limit; }
  public Value getDefaultValue() { return m_defaultValue; }
  public void setDefaultValue(Value value) { m_defaultValue = value; }
  public FieldMappingInfo getFieldMap() { return m_fieldMap; }
  public void setFieldMap(FieldMappingInfo map) { m_fieldMap = map; }
  public DisplayInstanceList getDisplayInstance() { return m_displayInstance; }
  public void setDisplayInstance(DisplayInstanceList list) { m_displayInstance = list; }
  public int getSetFieldOptions() { return m_setFieldOptions; }
  public void setSetFieldOptions(int options) { m_setFieldOptions = options; }
  /** False for a field that a multiple read asked for and the server does not have. */
  public boolean isPresent() { return m_present; }
  public void setPresent(boolean present) { m_present = present; }
}

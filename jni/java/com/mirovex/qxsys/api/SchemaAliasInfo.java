package com.mirovex.qxsys.api;

/** A form and one of its aliases. */
public class SchemaAliasInfo implements Cloneable, java.io.Serializable {
  public SchemaKey m_schemaKey;
  public String m_aliasName;

  public SchemaAliasInfo() {}

  public SchemaAliasInfo(String schema, String alias) {
    m_schemaKey = schema == null ? null : new SchemaKey(schema.toCharArray());
    m_aliasName = alias;
  }

  public String getAlias() { return m_aliasName; }
  public SchemaKey getSchemaKey() { return m_schemaKey; }
}

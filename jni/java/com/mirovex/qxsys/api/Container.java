package com.mirovex.qxsys.api;

/**
 * A container of workflow objects and references: an application, a guide or a packing list. Like
 * every workflow object it carries the attributes of {@link ObjectBase}: permissions, help text,
 * owner, time of last change, last changed by and change diary; its new name is the one of
 * ObjectBase.
 */
public class Container extends ObjectBase implements Cloneable, java.io.Serializable {
  public char[] m_label;
  public char[] m_description;
  public com.mirovex.qxsys.api.QXServerUser m_session;
  public com.mirovex.qxsys.api.InternalID[] m_adminGrpList;
  public com.mirovex.qxsys.api.ContainerType m_type;
  public com.mirovex.qxsys.api.ReferenceBase[] m_references;
  public com.mirovex.qxsys.api.ContainerOwner[] m_containerOwner;
  public com.mirovex.qxsys.api.PropInfo[] m_props;
  public boolean m_removeFlag;
  public com.mirovex.qxsys.api.ContainerKey m_key;

  public Container() {
  }

  public Container(com.mirovex.qxsys.api.NameID a0) {
    m_key = a0 == null ? null : new com.mirovex.qxsys.api.ContainerKey(a0.toString());
    m_name = a0;
  }

  public void activate() {
  }

  public void clear() {
  }

  public java.lang.Object clone() {
    return super.clone();
  }

  public void create() {
  }

  public com.mirovex.qxsys.api.InternalID[] getAdminGroupList() {
    return m_adminGrpList;
  }

  public com.mirovex.qxsys.api.ContainerOwner[] getContainerOwner() {
    return m_containerOwner;
  }

  public int getContainerTypeInt() {
    return m_type == null ? 0 : m_type.toInt();
  }

  public char[] getDescription() {
    return m_description;
  }

  public com.mirovex.qxsys.api.ContainerKey getKey() {
    return m_key;
  }

  public char[] getLabel() {
    return m_label;
  }

  public com.mirovex.qxsys.api.NameID getNewname() {
    return m_newName;
  }

  public com.mirovex.qxsys.api.PropInfo[] getProperties() {
    return m_props;
  }

  public com.mirovex.qxsys.api.ReferenceBase[] getReferences() {
    return m_references;
  }

  public boolean getRemoveFlag() {
    return m_removeFlag;
  }

  public com.mirovex.qxsys.api.ContainerType getType() {
    return m_type;
  }

  public void load() {
  }

  public void load(com.mirovex.qxsys.api.ContainerCriteria a0) {
  }

  public void passivate() {
  }

  public void remove() {
  }

  public void setAdminGroupList(com.mirovex.qxsys.api.InternalID[] a0) {
    m_adminGrpList = a0;
  }

  public void setContainerOwner(com.mirovex.qxsys.api.ContainerOwner[] a0) {
    m_containerOwner = a0;
  }

  public void setContainerTypeInt(int a0) {
    m_type = new com.mirovex.qxsys.api.ContainerType(a0);
  }

  public void setContext(com.mirovex.qxsys.api.QXServerUser a0) {
    m_session = a0;
  }

  public void setDescription(java.lang.String a0) {
    m_description = (a0 == null ? null : a0.toCharArray());
  }

  public void setKey(com.mirovex.qxsys.api.ContainerKey a0) {
    m_key = a0;
  }

  public void setLabel(java.lang.String a0) {
    m_label = (a0 == null ? null : a0.toCharArray());
  }

  public void setNewname(com.mirovex.qxsys.api.NameID a0) {
    m_newName = a0;
  }

  public void setProperties(com.mirovex.qxsys.api.PropInfo[] a0) {
    m_props = a0;
  }

  public void setReferences(com.mirovex.qxsys.api.ReferenceBase[] a0) {
    m_references = a0;
  }

  public void setRemoveFlag(boolean a0) {
    m_removeFlag = a0;
  }

  public void setType(com.mirovex.qxsys.api.ContainerType a0) {
    m_type = a0;
  }

  public void store() {
  }

  public void unsetContext() {
    m_session = null;
  }
}

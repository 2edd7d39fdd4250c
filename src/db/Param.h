#pragma once

#include "FieldType.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace db {

// A named, typed parameter of a statement. The same name may appear several
// times in the text; it is bound once and used at every place.
class Param
{
public:
    Param() = default;
    Param(QString name, FieldType type = FieldType::Unknown, QVariant value = {})
        : m_name(std::move(name)), m_type(type), m_value(std::move(value))
    {
    }

    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    void setType(FieldType t) { m_type = t; }
    const QVariant &value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }

    void setValue(const QVariant &v) { m_value = v; }
    void clear() { m_value = QVariant(); }
    // Typed setters: set the value and the declared type together.
    void setAsString(const QString &v)
    {
        m_type = FieldType::String;
        m_value = v;
    }
    void setAsFloat(double v)
    {
        m_type = FieldType::Float;
        m_value = v;
    }
    void setAsInteger(qint64 v)
    {
        m_type = FieldType::Integer;
        m_value = v;
    }
    void setAsDateTime(const QDateTime &v)
    {
        m_type = FieldType::DateTime;
        m_value = v;
    }
    void setAsDate(const QDate &v)
    {
        m_type = FieldType::Date;
        m_value = v;
    }
    void setAsBlob(const QByteArray &v)
    {
        m_type = FieldType::Blob;
        m_value = v;
    }
    void setNull(FieldType t)
    {
        m_type = t;
        m_value = QVariant();
    }

    Param &operator=(const QVariant &v)
    {
        m_value = v;
        return *this;
    }

private:
    QString m_name;
    FieldType m_type = FieldType::Unknown;
    QVariant m_value;
};

// Parameters of one statement, in order of first appearance; names compare
// without regard to case, as the ERP's drivers do.
class Params
{
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    Param &operator[](int i) { return m_items[i]; }
    const Param &operator[](int i) const { return m_items[i]; }
    Param *find(const QString &name);
    const Param *find(const QString &name) const;
    // Throws DbError "Parameter 'X' not found" when the statement has no such parameter.
    Param &byName(const QString &name);
    const Param &byName(const QString &name) const;
    // Re-derives the list from a statement text, keeping values of names that remain.
    void rebuildFrom(const QStringList &names);
    void clear() { m_items.clear(); }
    QList<Param>::iterator begin() { return m_items.begin(); }
    QList<Param>::iterator end() { return m_items.end(); }
    QList<Param>::const_iterator begin() const { return m_items.begin(); }
    QList<Param>::const_iterator end() const { return m_items.end(); }

private:
    QList<Param> m_items;
};

} // namespace db

#pragma once

// JSON writing that keeps the key order a record declares. QJsonObject sorts
// its keys, so request bodies are built with these instead.

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Velto::Json {

class OrderedArray;

/// A JSON object written in insertion order, compact, like the encoder with
/// default settings. Inserting a key again replaces its value in place.
class OrderedObject {
public:
    OrderedObject &insert(const QString &key, const QJsonValue &value);
    OrderedObject &insert(const QString &key, const OrderedObject &value);
    OrderedObject &insert(const QString &key, const OrderedArray &value);
    OrderedObject &insert(const QString &key, const QStringList &value);
    OrderedObject &insert(const QString &key, const char *value)
    {
        return insert(key, QJsonValue(QString::fromUtf8(value)));
    }

    /// Writes the key only when the value is present (an absent optional is
    /// left out, not written as null).
    template <typename T>
    OrderedObject &insertIfPresent(const QString &key, const std::optional<T> &value)
    {
        if (value)
            insert(key, *value);
        return *this;
    }

    bool isEmpty() const { return m_members.empty(); }
    QStringList keys() const;
    QByteArray toJson() const;

private:
    OrderedObject &insertRaw(const QString &key, QByteArray json);
    std::vector<std::pair<QString, QByteArray>> m_members;
};

/// A JSON array whose elements may be ordered objects.
class OrderedArray {
public:
    OrderedArray &append(const QJsonValue &value);
    OrderedArray &append(const OrderedObject &value);
    OrderedArray &append(const OrderedArray &value);
    qsizetype size() const { return qsizetype(m_elements.size()); }
    QByteArray toJson() const;

private:
    std::vector<QByteArray> m_elements;
};

/// The compact JSON text of one plain value (string escaping, numbers).
QByteArray toJsonText(const QJsonValue &value);

} // namespace Velto::Json

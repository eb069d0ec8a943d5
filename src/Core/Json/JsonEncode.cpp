/*
 * Builds JSON text whose object members keep the order in which their keys were first inserted,
 * which QJsonObject, sorted by key, would lose. Each value becomes compact text as it is added,
 * and toJson() only joins the stored pieces. A nested object or array is thus a snapshot: changing
 * it afterwards does not alter the parent.
 */
#include "Core/Json/JsonEncode.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace Velto::Json {

QByteArray toJsonText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects; write a one-element
    // array and take its inside.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the string a, the text ["a"] is 5 bytes long, and mid(1, 3) leaves "a" with its quotes.
    return text.mid(1, text.size() - 2);
}

// `json` reaches the output verbatim, so it must already be one complete JSON value.
OrderedObject &OrderedObject::insertRaw(const QString &key, QByteArray json)
{
    // A repeated key keeps its first place and takes the new text: a=1, b=2, a=3 gives
    // {"a":3,"b":2}.
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = std::move(json);
            return *this;
        }
    }
    m_members.emplace_back(key, std::move(json));
    return *this;
}

OrderedObject &OrderedObject::insert(const QString &key, const QJsonValue &value)
{
    return insertRaw(key, toJsonText(value));
}

OrderedObject &OrderedObject::insert(const QString &key, const OrderedObject &value)
{
    return insertRaw(key, value.toJson());
}

OrderedObject &OrderedObject::insert(const QString &key, const OrderedArray &value)
{
    return insertRaw(key, value.toJson());
}

OrderedObject &OrderedObject::insert(const QString &key, const QStringList &value)
{
    return insertRaw(key, toJsonText(QJsonArray::fromStringList(value)));
}

QStringList OrderedObject::keys() const
{
    QStringList out;
    for (const auto &member : m_members)
        out << member.first;
    return out;
}

QByteArray OrderedObject::toJson() const
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, json] : m_members) {
        if (!first)
            out += ',';
        first = false;
        // Encoding the key as a string value adds its quotes and escapes special characters.
        out += toJsonText(key);
        out += ':';
        out += json;
    }
    out += '}';
    return out;
}

OrderedArray &OrderedArray::append(const QJsonValue &value)
{
    m_elements.push_back(toJsonText(value));
    return *this;
}

OrderedArray &OrderedArray::append(const OrderedObject &value)
{
    m_elements.push_back(value.toJson());
    return *this;
}

OrderedArray &OrderedArray::append(const OrderedArray &value)
{
    m_elements.push_back(value.toJson());
    return *this;
}

QByteArray OrderedArray::toJson() const
{
    QByteArray out = "[";
    for (size_t i = 0; i < m_elements.size(); ++i) {
        // No comma precedes element 0, so an empty array gives [].
        if (i)
            out += ',';
        out += m_elements[i];
    }
    out += ']';
    return out;
}

} // namespace Velto::Json

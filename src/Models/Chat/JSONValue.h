#pragma once

// Any JSON value, as a proposed action carries its payload: kept exactly as
// read (every number a double) and written back the same way.

#include "Core/Json/JsonDecode.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <variant>

namespace Velto {

class JSONValue {
public:
    /// The cases in their fixed order; the order takes part in the hash.
    enum class Kind { string, number, boolean, array, object, null };
    using Array = QList<JSONValue>;
    using Object = QMap<QString, JSONValue>;

    JSONValue() = default; ///< null
    static JSONValue string(QString s) { return JSONValue(Payload(std::in_place_index<0>, std::move(s))); }
    static JSONValue number(double n) { return JSONValue(Payload(std::in_place_index<1>, n)); }
    static JSONValue boolean(bool b) { return JSONValue(Payload(std::in_place_index<2>, b)); }
    static JSONValue array(Array a) { return JSONValue(Payload(std::in_place_index<3>, std::move(a))); }
    static JSONValue object(Object o) { return JSONValue(Payload(std::in_place_index<4>, std::move(o))); }
    static JSONValue null() { return {}; }

    /// Reads one parsed value: null, bool, number, string, array, object.
    static JSONValue fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    Kind kind() const { return Kind(m_payload.index()); }
    bool isNull() const { return kind() == Kind::null; }
    QString stringValue() const { return kind() == Kind::string ? std::get<0>(m_payload) : QString(); }
    double numberValue() const { return kind() == Kind::number ? std::get<1>(m_payload) : 0.0; }
    bool boolValue() const { return kind() == Kind::boolean && std::get<2>(m_payload); }
    Array arrayValue() const { return kind() == Kind::array ? std::get<3>(m_payload) : Array(); }
    Object objectValue() const { return kind() == Kind::object ? std::get<4>(m_payload) : Object(); }
    /// The member `key` of an object; null for anything else.
    JSONValue member(const QString &key) const { return objectValue().value(key); }

    /// [s] for a string; the string elements of an array (others skipped,
    /// nested arrays not entered); empty for every other case.
    QStringList strings() const;

    bool operator==(const JSONValue &other) const { return m_payload == other.m_payload; }

private:
    using Payload = std::variant<QString, double, bool, Array, Object, std::nullptr_t>;
    explicit JSONValue(Payload payload) : m_payload(std::move(payload)) {}
    Payload m_payload{std::in_place_index<5>, nullptr};
};

size_t qHash(const JSONValue &value, size_t seed = 0);

} // namespace Velto

namespace Velto::Json {
/// Every JSON value reads as a JSONValue, null included.
template <>
struct Codec<JSONValue> {
    static std::optional<JSONValue> decode(const QJsonValue &v) { return JSONValue::fromJson(v); }
};
} // namespace Velto::Json

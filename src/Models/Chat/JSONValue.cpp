/*
 * Turns parsed Qt JSON into a recursive variant, turns that variant back, and hashes it. Each
 * conversion switches on the kind and calls itself for array elements and object members, so deep
 * nesting means deep recursion.
 */
#include "Models/Chat/JSONValue.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QHashFunctions>

namespace Velto {

JSONValue JSONValue::fromJson(const QJsonValue &value)
{
    // Undefined, which QJsonValue uses for a missing member, falls out of the switch and becomes
    // null like a real JSON null.
    switch (value.type()) {
    case QJsonValue::Bool: return boolean(value.toBool());
    // Whole numbers end up as doubles too, so integers are exact only up to 2^53.
    case QJsonValue::Double: return number(value.toDouble());
    case QJsonValue::String: return string(value.toString());
    case QJsonValue::Array: {
        Array out;
        const QJsonArray array = value.toArray();
        out.reserve(array.size());
        for (const QJsonValue &element : array)
            out << fromJson(element);
        return JSONValue::array(std::move(out));
    }
    case QJsonValue::Object: {
        Object out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), fromJson(it.value()));
        return JSONValue::object(std::move(out));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return null();
}

QJsonValue JSONValue::toJson() const
{
    // kind() is the variant's index, so the numbers in std::get must follow both the Kind order
    // and the Payload order.
    switch (kind()) {
    case Kind::string: return std::get<0>(m_payload);
    case Kind::number: return std::get<1>(m_payload);
    case Kind::boolean: return std::get<2>(m_payload);
    case Kind::array: {
        QJsonArray out;
        for (const JSONValue &element : std::get<3>(m_payload))
            out.append(element.toJson());
        return out;
    }
    case Kind::object: {
        QJsonObject out;
        const Object &object = std::get<4>(m_payload);
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), it.value().toJson());
        return out;
    }
    case Kind::null: break;
    }
    return QJsonValue(QJsonValue::Null);
}

QStringList JSONValue::strings() const
{
    // A lone string counts as a list of one. ["a", 1, ["b"]] gives just "a".
    if (kind() == Kind::string)
        return {std::get<0>(m_payload)};
    QStringList out;
    if (kind() == Kind::array)
        for (const JSONValue &element : std::get<3>(m_payload))
            if (element.kind() == Kind::string)
                out << element.stringValue();
    return out;
}

size_t qHash(const JSONValue &value, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // The kind goes in first, so that an empty array, an empty object and null start from
    // different seeds.
    seed = combine(seed, int(value.kind()));
    switch (value.kind()) {
    case JSONValue::Kind::string: return combine(seed, value.stringValue());
    case JSONValue::Kind::number: return combine(seed, value.numberValue());
    case JSONValue::Kind::boolean: return combine(seed, value.boolValue());
    case JSONValue::Kind::array:
        // Elements are folded in sequence, so their order counts, as it does in operator==.
        for (const JSONValue &element : value.arrayValue())
            seed = combine(seed, qHash(element, 0));
        return seed;
    case JSONValue::Kind::object: {
        const JSONValue::Object object = value.objectValue();
        for (auto it = object.begin(); it != object.end(); ++it) {
            seed = combine(seed, it.key());
            seed = combine(seed, qHash(it.value(), 0));
        }
        return seed;
    }
    case JSONValue::Kind::null: break;
    }
    return seed;
}

} // namespace Velto

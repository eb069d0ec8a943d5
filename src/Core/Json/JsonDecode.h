#pragma once

// Strict decoding of the service's JSON.
//
// Rules every record relies on:
// - a required key that is missing, null or of the wrong type fails the whole
//   record, and the error names the key;
// - an optional key that is absent or null is absent; present with the wrong
//   type it fails the record;
// - integers must be integral numbers within the target type's range
//   (-2^63 is refused too: the parser rounds numbers below it up to it).
// A record type decodes itself with `static T fromJson(const QJsonObject &)`.

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <concepts>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Velto::Json {

/// The body or a record could not be read; `path` names the offending key
/// ("user.email", "items[2].id") when one is known.
class DecodingError : public std::runtime_error {
public:
    DecodingError(const QString &path, const QString &reason);
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    /// The same error seen from one level up: `outer` is prefixed to the path.
    DecodingError nested(const QString &outer) const;

private:
    QString m_path;
    QString m_reason;
};

template <typename T>
concept JsonRecord = requires(const QJsonObject &o)
{
    {
        T::fromJson(o)
        } -> std::same_as<T>;
};

/// How one value type is read from JSON. decode() returns nullopt on a wrong
/// type; a nested record may throw DecodingError for its own keys.
template <typename T>
struct Codec;

template <>
struct Codec<bool> {
    static std::optional<bool> decode(const QJsonValue &v);
};
template <>
struct Codec<int> {
    static std::optional<int> decode(const QJsonValue &v);
};
template <>
struct Codec<qint64> {
    static std::optional<qint64> decode(const QJsonValue &v);
};
template <>
struct Codec<double> {
    static std::optional<double> decode(const QJsonValue &v);
};
template <>
struct Codec<QString> {
    static std::optional<QString> decode(const QJsonValue &v);
};
template <>
struct Codec<QJsonObject> {
    static std::optional<QJsonObject> decode(const QJsonValue &v);
};
template <>
struct Codec<QJsonArray> {
    static std::optional<QJsonArray> decode(const QJsonValue &v);
};
template <>
struct Codec<QJsonValue> {
    static std::optional<QJsonValue> decode(const QJsonValue &v) { return v; }
};

template <JsonRecord T>
struct Codec<T> {
    static std::optional<T> decode(const QJsonValue &v)
    {
        if (!v.isObject())
            return std::nullopt;
        return T::fromJson(v.toObject());
    }
};

/// Arrays of any decodable type (QStringList included); one bad element
/// fails the array.
template <typename T>
struct Codec<QList<T>> {
    static std::optional<QList<T>> decode(const QJsonValue &v)
    {
        if (!v.isArray())
            return std::nullopt;
        const QJsonArray array = v.toArray();
        QList<T> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            std::optional<T> element;
            try {
                element = Codec<T>::decode(array.at(i));
            } catch (const DecodingError &e) {
                throw e.nested(QStringLiteral("[%1]").arg(i));
            }
            if (!element)
                throw DecodingError(QStringLiteral("[%1]").arg(i), QStringLiteral("wrong type"));
            out.push_back(std::move(*element));
        }
        return out;
    }
};

/// Objects of any decodable value (string keys); one bad value fails the map.
template <typename T>
struct Codec<QMap<QString, T>> {
    static std::optional<QMap<QString, T>> decode(const QJsonValue &v)
    {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject object = v.toObject();
        QMap<QString, T> out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            std::optional<T> element;
            try {
                element = Codec<T>::decode(it.value());
            } catch (const DecodingError &e) {
                throw e.nested(it.key());
            }
            if (!element)
                throw DecodingError(it.key(), QStringLiteral("wrong type"));
            out.insert(it.key(), std::move(*element));
        }
        return out;
    }
};

/// Decodes one value, which must be present and not null.
template <typename T>
T value(const QJsonValue &v, const QString &path = {})
{
    if (v.isUndefined() || v.isNull())
        throw DecodingError(path, QStringLiteral("missing or null"));
    std::optional<T> decoded = Codec<T>::decode(v);
    if (!decoded)
        throw DecodingError(path, QStringLiteral("wrong type"));
    return std::move(*decoded);
}

/// A required key: missing, null or of the wrong type fails.
template <typename T>
T required(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined())
        throw DecodingError(key, QStringLiteral("missing"));
    if (v.isNull())
        throw DecodingError(key, QStringLiteral("null"));
    std::optional<T> decoded;
    try {
        decoded = Codec<T>::decode(v);
    } catch (const DecodingError &e) {
        throw e.nested(key);
    }
    if (!decoded)
        throw DecodingError(key, QStringLiteral("wrong type"));
    return std::move(*decoded);
}

/// An optional key: absent or null is nullopt; a wrong type fails.
template <typename T>
std::optional<T> optional(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    std::optional<T> decoded;
    try {
        decoded = Codec<T>::decode(v);
    } catch (const DecodingError &e) {
        throw e.nested(key);
    }
    if (!decoded)
        throw DecodingError(key, QStringLiteral("wrong type"));
    return decoded;
}

/// A lenient key: missing, null or a value that does not read as T (a
/// nested record that fails included) is nullopt, silently.
template <typename T>
std::optional<T> lenient(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    try {
        return Codec<T>::decode(v);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

/// A lenient key with a stated fallback.
template <typename T>
T lenient(const QJsonObject &object, const QString &key, T fallback)
{
    std::optional<T> read = lenient<T>(object, key);
    return read ? std::move(*read) : std::move(fallback);
}

/// Fallback keys: the first of `keys` whose value reads as T; a missing key,
/// null or another type moves on to the next. nullopt when none does.
template <typename T>
std::optional<T> firstOf(const QJsonObject &object, std::initializer_list<QString> keys)
{
    for (const QString &key : keys)
        if (std::optional<T> read = lenient<T>(object, key))
            return read;
    return std::nullopt;
}

/// Parses a whole body; anything but valid JSON throws.
QJsonValue parse(const QByteArray &body);

/// Decodes a whole body as T (a record, a list, or a plain value).
template <typename T>
T decode(const QByteArray &body)
{
    return value<T>(parse(body));
}

} // namespace Velto::Json

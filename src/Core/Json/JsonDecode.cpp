#include "Core/Json/JsonDecode.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <cmath>
#include <limits>

namespace Velto::Json {

DecodingError::DecodingError(const QString &path, const QString &reason)
    : std::runtime_error((path.isEmpty() ? reason : path + QStringLiteral(": ") + reason).toStdString()), m_path(path),
      m_reason(reason)
{
}

DecodingError DecodingError::nested(const QString &outer) const
{
    QString path = outer;
    if (!m_path.isEmpty())
        path += m_path.startsWith(u'[') ? m_path : QStringLiteral(".") + m_path;
    return DecodingError(path, m_reason);
}

namespace {
template <typename Int>
std::optional<Int> integral(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return std::nullopt;
    // A value that fits comes back whole whatever the fallback; 2^63 and
    // beyond (1e30, or 9223372036854775808, which the parser keeps as a
    // double) has no qint64, and the two fallbacks then differ. Converting
    // it here would be undefined, and in practice wraps to a negative
    // number.
    const qint64 i = v.toInteger(0);
    if (i != v.toInteger(1))
        return std::nullopt;
    // The parser reads an integer past qint64 as a double and keeps it as an
    // integer again when that double fits: anything down to 1024 below -2^63
    // comes back as -2^63. So -2^63 can't be told from a number out of
    // range, and is refused.
    if (i == std::numeric_limits<qint64>::min())
        return std::nullopt;
    if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(i);
}
} // namespace

std::optional<bool> Codec<bool>::decode(const QJsonValue &v)
{
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<int> Codec<int>::decode(const QJsonValue &v)
{
    return integral<int>(v);
}
std::optional<qint64> Codec<qint64>::decode(const QJsonValue &v)
{
    return integral<qint64>(v);
}

std::optional<double> Codec<double>::decode(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Codec<QString>::decode(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QJsonObject> Codec<QJsonObject>::decode(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> Codec<QJsonArray>::decode(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}

QJsonValue parse(const QByteArray &body)
{
    // QJsonDocument accepts only objects and arrays at the top; wrapping the
    // body lets a bare string, number or literal through as well. An object
    // or array is parsed as it is: wrapping copies the whole body, which for
    // a long list costs as much as parsing it.
    qsizetype first = 0;
    while (first < body.size()
           && (body.at(first) == ' ' || body.at(first) == '\t' || body.at(first) == '\n' || body.at(first) == '\r'))
        ++first;
    if (first < body.size() && (body.at(first) == '{' || body.at(first) == '[')) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || doc.isNull())
            throw DecodingError(QString(), QStringLiteral("not valid JSON"));
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + body + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw DecodingError(QString(), QStringLiteral("not valid JSON"));
    return doc.array().at(0);
}

} // namespace Velto::Json

#pragma once

#include "Core/Json/JsonDecode.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>

#include <optional>

namespace Velto {

/// A timestamp as the service sends it: milliseconds since the epoch, an ISO
/// 8601 text (with or without fractions or zone), or null. Reading never
/// fails; what cannot be read is an absent date, so the record around it
/// still decodes. Numbers further than 8.64e15 ms (a hundred million days)
/// from the epoch are no date either.
struct ServerDate {
    /// Seconds since 1970-01-01T00:00:00Z, with fractions.
    std::optional<double> seconds;

    static ServerDate fromJsonValue(const QJsonValue &value);
    /// The timestamp text rules alone: nullopt when the text does not parse.
    static std::optional<double> parseText(const QString &text);

    bool isValid() const { return seconds.has_value(); }
    /// The date (millisecond precision), or an invalid QDateTime when absent.
    QDateTime date() const;

    bool operator==(const ServerDate &) const = default;
};

size_t qHash(const ServerDate &date, size_t seed = 0);

namespace Json {
template <>
struct Codec<ServerDate> {
    static std::optional<ServerDate> decode(const QJsonValue &v) { return ServerDate::fromJsonValue(v); }
};
} // namespace Json

} // namespace Velto

#include "Models/ServerDate.h"

#include "Models/TextUnits.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <cmath>

namespace Velto {

namespace {

constexpr double kMaxMilliseconds = 8.64e15;

} // namespace

ServerDate ServerDate::fromJsonValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Milliseconds within a hundred million days of the epoch (the range
        // JavaScript dates have); anything further is no calendar date and
        // would overflow the conversions to milliseconds.
        const double ms = value.toDouble();
        if (!std::isfinite(ms) || std::fabs(ms) > kMaxMilliseconds)
            return ServerDate{};
        return ServerDate{ms / 1000.0};
    }
    if (value.isString())
        return ServerDate{parseText(value.toString())};
    return ServerDate{};
}

std::optional<double> ServerDate::parseText(const QString &raw)
{
    QString text = TextUnits::trimBlanks(raw);

    // Fractional seconds of any length are dropped: dates have whole seconds.
    static const QRegularExpression fraction(QStringLiteral("\\.\\d+"));
    const QRegularExpressionMatch f = fraction.match(text);
    if (f.hasMatch())
        text.remove(f.capturedStart(), f.capturedLength());

    // \z, not $: $ also matches before a final line feed, which would let
    // "...+02:00\n" through.
    static const QRegularExpression offsetAtEnd(QStringLiteral("[+-]\\d{2}:?\\d{2}\\z"));
    if (!text.endsWith(u'Z') && !offsetAtEnd.match(text).hasMatch())
        text += u'Z'; // no zone: UTC

    static const QRegularExpression internetDate(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|([+-])([0-9]{2}):?([0-9]{2}))\\z"));
    const QRegularExpressionMatch m = internetDate.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.captured(7) != u"Z") {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(8) == u"-" ? -1 : 1);
    }
    const QDateTime utc(day, time, Qt::UTC);
    return double(utc.toSecsSinceEpoch() - offsetSeconds);
}

QDateTime ServerDate::date() const
{
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds * 1000.0) > kMaxMilliseconds)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(*seconds * 1000.0)), Qt::UTC);
}

size_t qHash(const ServerDate &date, size_t seed)
{
    // An absent date hashes apart from every present one.
    return date.seconds ? ::qHash(*date.seconds, seed) : ::qHash(quint64(0x5eed), seed ^ 1u);
}

} // namespace Velto

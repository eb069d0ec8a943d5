/*
 * Turns the feed's JSON into a release and puts version texts into an order that can be compared.
 * The feed is read strictly, so a decoding error leaves fromJson() and no half-filled release
 * comes back. The running copy's own app.json is read leniently instead, and what can't be used
 * there becomes version "0" or build 0. Both the system check and the version order split texts
 * with dotPieces() and read the numbers through asciiNumber(), which refuses overflow rather than
 * wrapping.
 */
#include "Features/Update/UpdateFeed.h"

#include "Core/Json/JsonDecode.h"
#include "Platform/Environment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <limits>

namespace Velto {

namespace {

/// ASCII digits as a non-negative 64-bit number; nullopt past the range.
std::optional<qint64> asciiNumber(QStringView digits)
{
    qint64 value = 0;
    for (QChar c : digits) {
        const int d = c.unicode() - u'0';
        if (d < 0 || d > 9)
            return std::nullopt;
        // Tested before multiplying, as signed overflow is undefined. At 922337203685477580 a
        // further 7 still fits and gives the largest qint64, while an 8 lowers the limit to
        // 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

/// A whole decimal integer: an optional sign, then ASCII digits only.
std::optional<qint64> wholeInteger(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        // One sign comes off, so "+-5" goes on as "-5" and fails at its first character.
        text = text.mid(1);
    }
    // asciiNumber() reads an empty text as 0, so a bare sign has to be refused here.
    if (text.isEmpty())
        return std::nullopt;
    if (negative) {
        // One more on the negative side: -9223372036854775808 reads.
        if (text == u"9223372036854775808")
            return std::numeric_limits<qint64>::min();
        const auto v = asciiNumber(text);
        return v ? std::optional<qint64>(-*v) : std::nullopt;
    }
    return asciiNumber(text);
}

// Empty pieces are dropped, so "2..4" gives 2 and 4. The pieces are views into the text, which
// must outlive them.
QList<QStringView> dotPieces(QStringView text)
{
    QList<QStringView> pieces;
    for (QStringView piece : text.split(u'.', Qt::SkipEmptyParts))
        pieces << piece;
    return pieces;
}

} // namespace

UpdateFeed::Release UpdateFeed::Release::fromJson(const QJsonObject &o)
{
    Release r;
    r.version = Json::required<QString>(o, QStringLiteral("version"));
    r.build = Json::required<qint64>(o, QStringLiteral("build"));
    r.date = Json::required<QString>(o, QStringLiteral("date"));
    const QString url = Json::required<QString>(o, QStringLiteral("url"));
    r.url = QUrl(url, QUrl::StrictMode);
    // A text such as "velto.zip" can parse as a valid URL without a scheme, hence the second test.
    if (!r.url.isValid() || r.url.isRelative())
        throw Json::DecodingError(QStringLiteral("url"), QStringLiteral("not an absolute URL"));
    r.bytes = Json::required<qint64>(o, QStringLiteral("bytes"));
    r.sha256 = Json::required<QString>(o, QStringLiteral("sha256"));
    r.minMacOS = Json::optional<QString>(o, QStringLiteral("minMacOS"));
    r.notes = Json::required<QStringList>(o, QStringLiteral("notes"));
    r.resets = Json::optional<bool>(o, QStringLiteral("resets"));
    r.critical = Json::optional<bool>(o, QStringLiteral("critical"));
    r.signature = Json::optional<QString>(o, QStringLiteral("signature"));
    return r;
}

QString UpdateFeed::Release::dateLabel(const QLocale &locale) const
{
    // The fixed pattern, ASCII digits only: QDate's own reading is looser
    // (single-digit months, other digits).
    static const auto fits = [](const QString &t) {
        // The length comes first: the index reads after it rely on ten characters.
        if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
            return false;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (t[i] < u'0' || t[i] > u'9')
                return false;
        return true;
    };
    if (!fits(date))
        return date;
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // "2025-02-31" fits the pattern but is no calendar day, so it is returned as it came.
    if (!day.isValid())
        return date;
    // A date without a time is the calendar day itself: no zone can move it.
    return locale.toString(day, QStringLiteral("d MMM"));
}

bool UpdateFeed::Release::runs(const Platform::OsVersion &system) const
{
    if (!minMacOS)
        return true;
    const QList<QStringView> pieces = dotPieces(*minMacOS);
    const auto number = [&pieces](qsizetype i) -> qint64 {
        // The whole piece must be a number here: "14b" counts 0, whereas AppVersion would take its
        // leading 14.
        return i < pieces.size() ? wholeInteger(pieces[i]).value_or(0) : 0;
    };
    const qint64 major = number(0), minor = number(1);
    // With "14.4", system 14.3 fails while 14.4 and 15.0 pass. A third piece has no effect.
    return system.major > major || (system.major == major && system.minor >= minor);
}

UpdateFeed UpdateFeed::fromJson(const QJsonObject &o)
{
    return UpdateFeed{Json::required<Release>(o, QStringLiteral("latest"))};
}

AppVersion::AppVersion(QString text_, qint64 build_) : text(std::move(text_)), build(build_)
{
    // Reads the member, since text_ has been moved from by now. "2.10b3" gives 2 and 10, and
    // "2.4.0-rc1" gives 2, 4 and 0.
    for (QStringView piece : dotPieces(text)) {
        qsizetype run = 0;
        // isNumber() also takes digits of other scripts. They join the run, asciiNumber() then
        // refuses it, and the whole piece counts 0.
        while (run < piece.size() && piece[run].isNumber())
            ++run;
        parts << asciiNumber(piece.first(run)).value_or(0);
    }
    // An empty run reads as 0 too: asciiNumber("") is 0.
}

QString AppVersion::label() const
{
    return text + QStringLiteral(" (") + QString::number(build) + u')';
}

bool operator<(const AppVersion &a, const AppVersion &b)
{
    const qsizetype n = std::max(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Compared as numbers, so 2.9 is older than 2.10. The missing third part of 2.4 reads as
        // 0, which leaves 2.4 and 2.4.0 to be told apart by build.
        const qint64 x = a.parts.value(i, 0), y = b.parts.value(i, 0);
        if (x != y)
            return x < y;
    }
    return a.build < b.build;
}

AppVersion::Source AppVersion::installedSource()
{
    return []() -> std::optional<QByteArray> {
        const QString dir = QCoreApplication::applicationDirPath();
        // The first file that opens wins, even if its content turns out to be unusable. The paths
        // are worked out when the source is called, not when it is made.
        for (const QString &path : {dir + QStringLiteral("/app.json"), dir + QStringLiteral("/../app.json")}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                return file.read(64 * 1024);
        }
        return std::nullopt;
    };
}

AppVersion AppVersion::current(const Source &source)
{
    QString text = QStringLiteral("0");
    qint64 build = 0;
    const std::optional<QByteArray> bytes = source ? source() : std::nullopt;
    // Bytes that don't parse give an empty object, so both lookups below miss and the defaults
    // stay.
    const QJsonObject info = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    if (const QJsonValue v = info.value(QStringLiteral("version")); v.isString())
        text = v.toString();
    if (const QJsonValue v = info.value(QStringLiteral("build")); v.isString()) {
        build = wholeInteger(v.toString()).value_or(0);
    } else if (v.isDouble()) {
        // A number that can't be decoded as a qint64 throws; caught here so that a bad app.json
        // can't stop the caller from getting a version.
        try {
            build = Json::value<qint64>(v);
        } catch (const Json::DecodingError &) {
            build = 0;
        }
    }
    return AppVersion(std::move(text), build);
}

} // namespace Velto

#pragma once

#include "Models/ServerDate.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// A summary shape as a summary carries it. Reading never fails on a field:
/// a missing or malformed "ref" is empty, "name" is "Summary", "icon" and
/// "color" absent. Only a value that is not an object fails.
struct ShapeBadge {
    QString ref;
    QString name;
    std::optional<QString> icon;
    std::optional<QString> color;

    static ShapeBadge fromJson(const QJsonObject &object);
    bool operator==(const ShapeBadge &) const = default;
};

/// One block of a summary section.
struct SummaryBlock {
    enum class Kind { bullet, paragraph, quote, table };
    Kind kind = Kind::bullet;
    QString text;
    std::optional<QString> speaker;         ///< quotes only
    std::optional<qint64> startMs;          ///< not for tables
    QStringList columns;                    ///< tables only
    QList<QStringList> rows;                ///< tables only
    QList<std::optional<qint64>> rowStarts; ///< tables only, one per row

    /// Never fails on a key: unknown kinds read as bullets.
    static SummaryBlock fromJson(const QJsonObject &object);
    /// A table whose row starts are as long as its rows, each row's start
    /// taken from the first cell carrying a time marker when it has none,
    /// and every cell stripped of markers and trimmed.
    static SummaryBlock table(QStringList columns, QList<QStringList> rows, QList<std::optional<qint64>> rowStarts);
    bool operator==(const SummaryBlock &) const = default;
};

/// One section of a summary in a shape.
struct SummarySectionBody {
    QString key; ///< the title when missing
    QString title;
    QString format; ///< "bullets" when missing
    QList<SummaryBlock> blocks;
    bool empty = false;

    static SummarySectionBody fromJson(const QJsonObject &object);
    bool operator==(const SummarySectionBody &) const = default;
};

/// A summary in renderable form: "sections" is required.
struct RenderedSummary {
    QList<SummarySectionBody> sections;

    static RenderedSummary fromJson(const QJsonObject &object);
    bool operator==(const RenderedSummary &) const = default;
};

/// The summary version a note shows. "id" and "shape" are required; an
/// optional key present with a value that does not read fails the whole
/// summary (the note holds it leniently, so the note still opens).
struct ActiveSummary {
    QString id;
    ShapeBadge shape;
    std::optional<RenderedSummary> content;
    std::optional<QString> markdown;
    std::optional<ServerDate> createdAt;

    static ActiveSummary fromJson(const QJsonObject &object);
    bool operator==(const ActiveSummary &) const = default;
};

namespace SummaryMarkers {
/// The moment of the first "{{t:<digits>}}" marker, if its number fits.
std::optional<qint64> firstMoment(const QString &text);
/// The text without any "{{t:<digits>}}" or "{{t:null}}" marker.
QString strip(const QString &text);
/// The text without tabs and Unicode space separators at either end (line
/// feeds stay).
QString trimSpaces(const QString &text);
} // namespace SummaryMarkers

} // namespace Velto

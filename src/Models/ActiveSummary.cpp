/*
 * Turns the JSON of a summary into value types and turns time markers in table cells into row
 * start times. Reading goes from the outside in: the summary reads its shape and content, the
 * content its sections, a section its blocks, and a table block ends in SummaryBlock::table, which
 * does the marker work. The summary and its content throw when a required key does not read, while
 * badges, sections and blocks put a default in its place.
 */
#include "Models/ActiveSummary.h"

#include "Core/Json/JsonDecode.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

namespace Velto {

namespace {

// Reads the list whole or not at all. [1000, null, 3000] gives three entries with the middle one
// absent; one element the codec rejects gives an empty list, and table() then looks for markers in
// every row.
QList<std::optional<qint64>> tolerantStarts(const QJsonValue &value)
{
    QList<std::optional<qint64>> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        // Null is a valid "no start" and must keep its place, so it is taken out before decoding,
        // where an empty result means failure.
        if (element.isNull()) {
            out << std::nullopt;
            continue;
        }
        std::optional<qint64> start = Json::Codec<qint64>::decode(element);
        // Starts belong to rows by position: skipping a bad element would move each later start to
        // the wrong row.
        if (!start)
            return {};
        out << start;
    }
    return out;
}

} // namespace

namespace SummaryMarkers {
// "{{t:null}}" passes the quick check but not the expression, so the search goes on: "{{t:null}}
// {{t:5000}}" gives 5000.
std::optional<qint64> firstMoment(const QString &text)
{
    // Most lines carry no marker; the expression is only run on those that may.
    if (!text.contains(QLatin1String("{{t:")))
        return std::nullopt;
    static const QRegularExpression marker(QStringLiteral("\\{\\{t:(\\d+)\\}\\}"));
    const QRegularExpressionMatch match = marker.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = match.captured(1).toLongLong(&ok);
    // The expression takes digits of any length, so a number beyond qint64 ends here, without
    // trying a later marker.
    if (!ok)
        return std::nullopt;
    return ms;
}

QString strip(const QString &text)
{
    // Also takes "null", which firstMoment skips, so that a marker without a time disappears from
    // the text too. Other contents, such as "{{t:abc}}", stay.
    static const QRegularExpression marker(QStringLiteral("\\{\\{t:(\\d+|null)\\}\\}"));
    if (!text.contains(QLatin1String("{{t:")))
        return text;
    QString out = text;
    out.remove(marker);
    return out;
}

// A line feed stops the trimming, so blanks inside of it stay too: "Total \n " becomes "Total \n".
QString trimSpaces(const QString &text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
} // namespace SummaryMarkers

ShapeBadge ShapeBadge::fromJson(const QJsonObject &object)
{
    ShapeBadge badge;
    badge.ref = Json::lenient<QString>(object, QStringLiteral("ref")).value_or(QString());
    badge.name = Json::lenient<QString>(object, QStringLiteral("name")).value_or(QStringLiteral("Summary"));
    badge.icon = Json::lenient<QString>(object, QStringLiteral("icon"));
    badge.color = Json::lenient<QString>(object, QStringLiteral("color"));
    return badge;
}

SummaryBlock SummaryBlock::table(QStringList columns, QList<QStringList> rows, QList<std::optional<qint64>> rowStarts)
{
    SummaryBlock block;
    block.kind = Kind::table;
    block.columns = std::move(columns);
    // Pads a short list with absent starts and cuts a long one, so rowStarts[r] exists for each
    // row below.
    rowStarts.resize(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (QString &cell : rows[r]) {
            // Must run before the cell is stripped, which destroys the marker. A start that was
            // sent wins; without one, ["{{t:5000}} Budget", "{{t:9000}}Ann"] gets 5000 and the
            // cells "Budget" and "Ann".
            if (!rowStarts[r])
                rowStarts[r] = SummaryMarkers::firstMoment(cell);
            cell = SummaryMarkers::trimSpaces(SummaryMarkers::strip(cell));
        }
    }
    block.rows = std::move(rows);
    block.rowStarts = std::move(rowStarts);
    return block;
}

SummaryBlock SummaryBlock::fromJson(const QJsonObject &object)
{
    const QString kind = Json::lenient<QString>(object, QStringLiteral("kind")).value_or(QStringLiteral("bullet"));
    SummaryBlock block;
    block.text = Json::lenient<QString>(object, QStringLiteral("text")).value_or(QString());
    block.startMs = Json::lenient<qint64>(object, QStringLiteral("startMs"));
    if (kind == u"paragraph") {
        block.kind = Kind::paragraph;
    } else if (kind == u"quote") {
        block.kind = Kind::quote;
        block.speaker = Json::lenient<QString>(object, QStringLiteral("speaker"));
    } else if (kind == u"table") {
        const QStringList columns =
            Json::lenient<QStringList>(object, QStringLiteral("columns")).value_or(QStringList());
        const QList<QStringList> rows =
            Json::lenient<QList<QStringList>>(object, QStringLiteral("rows")).value_or(QList<QStringList>());
        // Returns a new block, so a "text" or "startMs" sent with a table is dropped.
        return table(columns, rows, tolerantStarts(object.value(QStringLiteral("rowStarts"))));
    }
    return block;
}

SummarySectionBody SummarySectionBody::fromJson(const QJsonObject &object)
{
    SummarySectionBody section;
    section.title = Json::lenient<QString>(object, QStringLiteral("title")).value_or(QString());
    // Needs the title read first, as it is the fallback.
    section.key = Json::lenient<QString>(object, QStringLiteral("key")).value_or(section.title);
    section.format = Json::lenient<QString>(object, QStringLiteral("format")).value_or(QStringLiteral("bullets"));
    section.blocks =
        Json::lenient<QList<SummaryBlock>>(object, QStringLiteral("blocks")).value_or(QList<SummaryBlock>());
    section.empty = Json::lenient<bool>(object, QStringLiteral("empty")).value_or(false);
    return section;
}

RenderedSummary RenderedSummary::fromJson(const QJsonObject &object)
{
    return RenderedSummary{Json::required<QList<SummarySectionBody>>(object, QStringLiteral("sections"))};
}

ActiveSummary ActiveSummary::fromJson(const QJsonObject &object)
{
    ActiveSummary summary;
    summary.id = Json::required<QString>(object, QStringLiteral("id"));
    summary.shape = Json::required<ShapeBadge>(object, QStringLiteral("shape"));
    // Content may be missing, but content without "sections" fails the whole summary.
    summary.content = Json::optional<RenderedSummary>(object, QStringLiteral("content"));
    summary.markdown = Json::optional<QString>(object, QStringLiteral("markdown"));
    // A server date never fails: text it cannot read is a date-less stamp.
    summary.createdAt = Json::optional<ServerDate>(object, QStringLiteral("createdAt"));
    return summary;
}

} // namespace Velto

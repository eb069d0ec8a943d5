/*
 * Builds the map that QML draws a note card from. card() collects the note's fields and calls
 * preview() for the text, shortDate() for the date and actionItemsText() for the count, while
 * preview() uses joined() to make a bullet one line. Nothing is stored here; the search hit,
 * origins, date context and call source index come from the caller.
 */
#include "Features/Notes/NoteCard.h"

#include "Features/Capture/CallSource.h"
#include "Models/TextUnits.h"

#include <QtCore/QDateTime>

namespace Velto::NoteCard {

namespace {

const QString processingText = QStringLiteral("The summary lands here once this note finishes processing.");

} // namespace

Preview preview(const NoteSummary &note, const std::optional<QString> &hit)
{
    // A search hit wins over everything, so a note that failed or is still processing shows the
    // matched text too.
    if (hit)
        return {QStringLiteral("Found"), *hit, true};
    switch (note.noteStatus()) {
    case NoteStatus::ready: {
        const QString abstract = note.abstract.value_or(QString()).trimmed();
        // The abstract comes first, then the first bullet that is not blank; blank ones are
        // skipped.
        if (!abstract.isEmpty())
            return {std::nullopt, abstract, true};
        for (const QString &bullet : note.summaryBullets.value_or(QStringList()))
            if (!TextUnits::trimSpacesAndTabs(bullet).isEmpty())
                return {std::nullopt, joined(Takeaway(bullet)), true};
        // Only a record that sends both parts can say there is no summary;
        // one that leaves either out knows nothing, and says nothing.
        if (!note.abstract || !note.summaryBullets)
            return {std::nullopt, QString(), false};
        return {std::nullopt, QStringLiteral("This note has no summary."), false};
    }
    case NoteStatus::failed:
        return {QStringLiteral("Not transcribed"),
                QStringLiteral("Velto could not transcribe this recording. Open it to try again."), false};
    case NoteStatus::uploading: return {QStringLiteral("Uploading"), processingText, false};
    case NoteStatus::uploaded:
    case NoteStatus::transcribing: return {QStringLiteral("Transcribing"), processingText, false};
    case NoteStatus::extracting:
    case NoteStatus::embedding:
    case NoteStatus::relating: return {QStringLiteral("Writing notes"), processingText, false};
    // An unknown status leaves the switch and gets the general processing text below.
    case NoteStatus::unknown: break;
    }
    return {QStringLiteral("Processing"), processingText, false};
}

QString shortDate(qint64 createdAtMs, const DateLabels::Context &context)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(createdAtMs, context.zone);
    const QString day = DateLabels::dayAndMonthLabel(at, context);
    // Both years are taken in the context's zone, since the year can differ by zone: 23:30 UTC on
    // 31 December is already the next year at UTC+1.
    if (at.date().year() == context.now.toTimeZone(context.zone).date().year())
        return day;
    QLocale locale = context.locale;
    // Without this, a locale that groups digits could write the year 2024 as 2,024.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return day + QStringLiteral(", ") + locale.toString(at.date().year());
}

QString actionItemsText(qint64 count)
{
    if (count == 0)
        return QStringLiteral("No action items");
    if (count == 1)
        return QStringLiteral("1 action item");
    return QStringLiteral("%1 action items").arg(count);
}

QString joined(const Takeaway &takeaway)
{
    // A takeaway without a rest is returned as it stands, including its end punctuation.
    if (!takeaway.rest)
        return takeaway.lead;
    auto strip = [](QChar c) { return c == u'.' || c == u',' || c == u';' || c == u':' || c == u' '; };
    QString lead = takeaway.lead;
    // Punctuation and spaces at both ends of the lead are removed, so the joining mark added below
    // is not doubled.
    while (!lead.isEmpty() && strip(lead.front()))
        lead.remove(0, 1);
    while (!lead.isEmpty() && strip(lead.back()))
        lead.chop(1);
    const QString &rest = *takeaway.rest;
    bool sentence = false;
    if (!rest.isEmpty()) {
        const QChar first = rest.front();
        // A rest that looks like a new sentence follows a full stop, any other a colon: "Budget:"
        // with "Approved in May" gives "Budget. Approved in May", and with "approved in May" gives
        // "Budget: approved in May". A digit or an opening quote also counts as a sentence start.
        sentence = first.isUpper() || first.isNumber() || first == u'"' || first == QChar(0x201C);
    }
    return lead + (sentence ? QStringLiteral(". ") : QStringLiteral(": ")) + rest;
}

QVariantMap card(const NoteSummary &note, const std::optional<QString> &hit, const LocalOrigins &origins,
                 const DateLabels::Context &context, const std::optional<QString> &date, CallSource::Index *callSources)
{
    const Preview p = preview(note, hit);
    const NoteStatus status = note.noteStatus();
    const qint64 count = note.openItemsCount.value_or(0);
    // A record without the count says nothing about action items.
    const QString countText = note.openItemsCount ? actionItemsText(count) : QString();
    const TileSource tile = CallSource::tile(note.id, note.meetingPlatform, note.source, note.title, callSources);
    // A date passed by the caller replaces the short one, and titleDim marks a note that has no
    // title of its own.
    return {
        {QStringLiteral("id"), note.id},
        {QStringLiteral("title"), note.displayTitle()},
        {QStringLiteral("titleDim"), !note.title.has_value()},
        {QStringLiteral("date"), date ? *date : shortDate(note.createdAt, context)},
        {QStringLiteral("previewLabel"), p.label.value_or(QString())},
        {QStringLiteral("previewText"), p.text},
        {QStringLiteral("isSummary"), p.isSummary},
        {QStringLiteral("meta"), note.meta(origins)},
        {QStringLiteral("ready"), status == NoteStatus::ready},
        {QStringLiteral("count"), count},
        {QStringLiteral("countText"), countText},
        {QStringLiteral("status"), rawValue(status)},
        {QStringLiteral("bright"), inFlight(status)},
        {QStringLiteral("tileKind"),
         tile.kind == TileSource::Kind::app ? QStringLiteral("app") : QStringLiteral("platform")},
        {QStringLiteral("tilePlatform"), rawValue(tile.platform)},
        {QStringLiteral("tileApp"), tile.appId},
    };
}

} // namespace Velto::NoteCard

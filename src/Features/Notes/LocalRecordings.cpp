/*
 * Turns unfinished uploads into what the notes grid shows: filter() narrows the list by title, and
 * row() flattens one item into a map for QML, using meta() and fraction() for its text and bar.
 * The functions keep no state; labels, actions and account lines are asked of the UploadCenter
 * passed in.
 */
#include "Features/Notes/LocalRecordings.h"

#include "Features/Capture/RecordingFiles.h"
#include "Features/Uploads/UploadCenter.h"
#include "Models/TextUnits.h"

#include <algorithm>

namespace Velto::LocalRecordings {

QList<UploadItem> filter(const QList<UploadItem> &pending, const QString &query)
{
    // Needle and title are both lowercased, so case does not matter. Order is kept because matches
    // are appended as they come.
    const QString needle = TextUnits::trimSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return pending;
    QList<UploadItem> out;
    for (const UploadItem &item : pending)
        if (item.title.toLower().contains(needle))
            out.append(item);
    return out;
}

QString meta(const UploadItem &item, const DateLabels::Context &context)
{
    QString out = DateLabels::clockLabel(item.startedAt, context);
    if (item.durationMs)
        out += QStringLiteral(" · ") + RecordingFiles::clock(*item.durationMs);
    return out;
}

double fraction(const UploadItem &item)
{
    // A total below 1 would divide by zero or turn negative. Otherwise 150 of 200 bytes gives
    // 0.75, and 250 of 200 is held at 1.0.
    if (item.upload.bytesTotal < 1)
        return 0.0;
    return std::clamp(double(item.upload.bytesSent) / double(item.upload.bytesTotal), 0.0, 1.0);
}

QVariantMap row(const UploadItem &item, const UploadCenter &uploads, bool last, const DateLabels::Context &context)
{
    using State = UploadInfo::State;
    // The help text prefers the account line over the last error and is empty when there is
    // neither. The fraction is filled in for every state; showsBar tells whether to draw it.
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("meta"), meta(item, context)},
        {QStringLiteral("label"), uploads.label(item)},
        {QStringLiteral("labelStrong"), item.upload.state == State::failed},
        {QStringLiteral("help"), uploads.accountLine(item).value_or(item.upload.lastError.value_or(QString()))},
        {QStringLiteral("action"), uploads.action(item).value_or(QString())},
        {QStringLiteral("showsBar"), item.upload.state == State::uploading},
        {QStringLiteral("fraction"), fraction(item)},
        {QStringLiteral("tileKind"),
         item.tile.kind == TileSource::Kind::app ? QStringLiteral("app") : QStringLiteral("platform")},
        {QStringLiteral("tilePlatform"), rawValue(item.tile.platform)},
        {QStringLiteral("tileApp"), item.tile.appId},
        {QStringLiteral("last"), last},
    };
}

} // namespace Velto::LocalRecordings

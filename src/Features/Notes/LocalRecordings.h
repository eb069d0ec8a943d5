#pragma once

#include "Features/Uploads/UploadItem.h"
#include "Models/DateLabels.h"

#include <QtCore/QList>
#include <QtCore/QVariantMap>

namespace Velto {

class UploadCenter;

/// The recordings saved on this computer whose upload has not finished, as
/// the notes grid's "On this computer" box shows them.
namespace LocalRecordings {

/// `pending` kept in order, only those whose title holds the search (trimmed
/// of spaces and tabs, any letter case); a blank search keeps all.
QList<UploadItem> filter(const QList<UploadItem> &pending, const QString &query);

/// Start time, then the length when known, joined by " · ".
QString meta(const UploadItem &item, const DateLabels::Context &context = {});

/// The bar's share: 0 without a total, never above 1.
double fraction(const UploadItem &item);

/// One row for QML: id, title, meta, label, labelStrong (failed), help (the
/// last error), action (empty for none), showsBar, fraction, tileKind,
/// tilePlatform, tileApp, last (no divider under it).
QVariantMap row(const UploadItem &item, const UploadCenter &uploads, bool last,
                const DateLabels::Context &context = {});

} // namespace LocalRecordings
} // namespace Velto

#pragma once

#include "Features/Capture/CallSource.h"
#include "Features/Capture/RecordingMeta.h"
#include "Models/Upload/UploadRecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Velto {

/// One saved recording's upload, as the queue publishes it.
struct UploadItem {
    QString id;
    QString title;
    QDateTime startedAt;
    std::optional<qint64> durationMs;
    TileSource tile;
    UploadInfo upload;
    /// Whose recording it is, when its folder says.
    std::optional<RecordingAccount> account;

    /// Whole percent sent: 0 without a total, else floor(clamp(sent/total, 0, 1) x 100).
    qint64 percent() const { return percentOf(upload.bytesSent, upload.bytesTotal); }
    static qint64 percentOf(qint64 sent, qint64 total);

    bool operator==(const UploadItem &) const = default;
};

inline qint64 UploadItem::percentOf(qint64 sent, qint64 total)
{
    if (total < 1)
        return 0;
    const double share = std::clamp(double(sent) / double(total), 0.0, 1.0);
    return qint64(std::floor(share * 100.0));
}

} // namespace Velto

// A recording's upload state from any JSON: reading never fails, counts are
// never negative, what is read writes back and reads again the same, and the
// share shown is a whole percent between none and all.
// Links: velto_capture velto_models_upload

#include "Features/Uploads/UploadItem.h"
#include "FuzzCheck.h"
#include "Models/Upload/UploadRecords.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdint>
#include <cstring>

using namespace Velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first sixteen bytes are also two raw counts for the share.
    if (size >= 16) {
        qint64 sent = 0;
        qint64 total = 0;
        std::memcpy(&sent, data, 8);
        std::memcpy(&total, data + 8, 8);
        const qint64 percent = UploadItem::percentOf(sent, total);
        FUZZ_CHECK(percent >= 0 && percent <= 100);
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    const UploadInfo info = UploadInfo::fromJson(doc.object());
    FUZZ_CHECK(info.bytesSent >= 0 && info.bytesTotal >= 0 && info.attempts >= 0);
    FUZZ_CHECK(UploadInfo::fromJson(info.toJson()) == info);
    const qint64 percent = UploadItem::percentOf(info.bytesSent, info.bytesTotal);
    FUZZ_CHECK(percent >= 0 && percent <= 100);
    return 0;
}

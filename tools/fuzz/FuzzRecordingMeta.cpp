// Recording metadata from any file: reading never fails but with "no
// metadata"; what reads writes back and reads again as the same record
// (from the first rewrite on); the folder reader gives what the decoder
// gives, up to its size cap; a file name from the metadata leads only to a
// plain file of the folder.
// Links: velto_capture velto_models_upload

#include "Features/Capture/RecordingFiles.h"
#include "Features/Uploads/UploadItem.h"
#include "FuzzCheck.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdint>

using namespace Velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<RecordingMeta> meta = RecordingMeta::decode(bytes);

    const QString dir = Fuzz::scratchFolder();
    {
        QFile file(dir + QStringLiteral("/meta.json"));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    FUZZ_CHECK(RecordingFiles::readMeta(dir) == meta);
    if (!meta)
        return 0;

    // Stable from the first rewrite on. Not from the file as read: Qt 6.4's
    // parser hides a byte-order mark that starts a key of the kept upload
    // object from lookups but writes the key without it, so a rewrite can
    // bring such a key to light once.
    FUZZ_CHECK(RecordingFiles::writeMeta(*meta, dir));
    const std::optional<RecordingMeta> once = RecordingFiles::readMeta(dir);
    FUZZ_CHECK(once);
    const QByteArray written = once->encode();
    const std::optional<RecordingMeta> twice = RecordingMeta::decode(written);
    FUZZ_CHECK(twice && *twice == *once && twice->encode() == written);
    if (!bytes.contains("\xef\xbb\xbf"))
        FUZZ_CHECK(*once == *meta);

    const QString canonical = QFileInfo(dir).canonicalFilePath();
    const auto inside = [&](const QString &name) {
        const QString path = RecordingFiles::fileIn(dir, name);
        FUZZ_CHECK(path.isEmpty() || QFileInfo(path).canonicalPath() == canonical);
    };
    if (meta->finalFile)
        inside(*meta->finalFile);
    for (const QString &piece : meta->segments)
        inside(piece);

    (void)meta->noteId();
    (void)RecordingFiles::clock(meta->durationMs.value_or(0));
    if (meta->upload) {
        const UploadInfo info = UploadInfo::fromJson(*meta->upload);
        FUZZ_CHECK(info.bytesSent >= 0 && info.bytesTotal >= 0 && info.attempts >= 0);
        const qint64 percent = UploadItem::percentOf(info.bytesSent, info.bytesTotal);
        FUZZ_CHECK(percent >= 0 && percent <= 100);
    }
    return 0;
}

// Recording metadata from any file: reading never fails but with "no
// metadata"; what reads writes back and reads again as the same file; the
// folder reader gives what the decoder gives, up to its size cap; a file
// name from the metadata leads only to a plain file of the folder.
// Links: velto_capture velto_models_upload

#include "Features/Capture/RecordingFiles.h"
#include "Features/Capture/UploadItem.h"
#include "FuzzCheck.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <cstdint>

using namespace Velto;

namespace {
QTemporaryDir &folder()
{
    // Memory-backed where there is one: every input is written to a file.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/velto-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/velto-fuzz-XXXXXX"));
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<RecordingMeta> meta = RecordingMeta::decode(bytes);

    const QString dir = folder().path();
    {
        QFile file(dir + QStringLiteral("/meta.json"));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    FUZZ_CHECK(RecordingFiles::readMeta(dir) == meta);
    if (!meta)
        return 0;

    // Compared as written: Qt's parser keeps a byte-order mark inside an
    // object key in a form that compares unequal to the same key read back.
    const QByteArray written = meta->encode();
    const std::optional<RecordingMeta> again = RecordingMeta::decode(written);
    FUZZ_CHECK(again && again->encode() == written);
    FUZZ_CHECK(RecordingFiles::writeMeta(*meta, dir));
    const std::optional<RecordingMeta> reread = RecordingFiles::readMeta(dir);
    FUZZ_CHECK(reread && reread->encode() == written);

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

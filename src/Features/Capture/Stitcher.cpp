/*
 * Decodes a recording's pieces in order and encodes them into a single file. The first piece that
 * opens sets the rate and channel count, and the output is created only then. stitch runs the
 * blocking stitchNow on a pool thread and carries its result or its exception back to the awaiting
 * caller.
 */
#include "Features/Capture/Stitcher.h"

#include "Platform/Audio/AudioFiles.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <exception>
#include <memory>
#include <vector>

namespace Velto {

namespace {
const char *textOf(Stitcher::StitchError::Kind kind)
{
    return kind == Stitcher::StitchError::Kind::nothingToStitch ? "Nothing was recorded."
                                                                : "The recording could not be put together.";
}
} // namespace

// The base is built before the member, so textOf reads the parameter.
Stitcher::StitchError::StitchError(Kind kind) : std::runtime_error(textOf(kind)), kind(kind) {}

QString Stitcher::stitchNow(const QStringList &pieces, const QString &folder, Platform::AudioFiles &files)
{
    using Platform::AudioFileError;
    if (pieces.isEmpty())
        throw StitchError(StitchError::Kind::nothingToStitch);
    const QString output = QDir(folder).filePath(QStringLiteral("recording.m4a"));
    QFile::remove(output);

    std::unique_ptr<Platform::AudioFileWriter> writer;
    Platform::AudioFiles::Spec spec;
    int channels = 0;
    std::vector<std::vector<float>> storage;
    std::vector<float *> planes;
    for (const QString &piece : pieces) {
        std::unique_ptr<Platform::AudioFileReader> reader;
        try {
            reader = files.open(piece);
        } catch (const AudioFileError &e) {
            // A missing piece fails the whole join, since skipping it would silently lose audio;
            // other open errors pass over just this piece.
            if (e.kind == AudioFileError::Kind::missing)
                throw;
            continue; // cut before its first fragment: nothing in it
        }
        if (!writer) {
            spec.sampleRate = reader->sampleRate();
            spec.channels = reader->channels();
            spec.bitRate = 128000;
            spec.fragmented = false;
            writer = files.create(output, spec);
            channels = spec.channels;
            // One buffer per channel, reused for every piece; planes holds pointers into them, so
            // storage must not be resized afterwards. At 48000 Hz a block is about 0.68 seconds.
            storage.assign(size_t(channels), std::vector<float>(blockFrames));
            for (auto &s : storage)
                planes.push_back(s.data());
        }
        // A piece unlike the first (a damaged one) is passed over; the rest
        // still make the recording.
        if (reader->channels() != channels || reader->sampleRate() != spec.sampleRate)
            continue;
        for (;;) {
            int n = 0;
            try {
                n = reader->read(planes.data(), blockFrames);
            } catch (const AudioFileError &) {
                break; // a crash cut it here; what came before stays
            }
            if (n <= 0)
                break;
            if (!writer->write(planes.data(), n))
                throw AudioFileError(AudioFileError::Kind::failed, "The joined recording could not be written.");
        }
    }
    // Reached without a writer when none of the pieces could be opened.
    if (!writer)
        throw StitchError(StitchError::Kind::nothingToStitch);
    // Closes the file before its path is handed out.
    writer.reset();
    return output;
}

QCoro::Task<QString> Stitcher::stitch(QStringList pieces, QString folder, Platform::AudioFiles &files)
{
    if (pieces.isEmpty())
        throw StitchError(StitchError::Kind::nothingToStitch);
    struct Outcome {
        QString path;
        std::exception_ptr error;
    };
    // Only a pointer crosses to the worker, so the caller must keep the AudioFiles object alive
    // until the task ends.
    Platform::AudioFiles *f = &files;
    QFuture<Outcome> joining = QtConcurrent::run([pieces, folder, f] {
        Outcome o;
        try {
            o.path = stitchNow(pieces, folder, *f);
        } catch (...) {
            // Carried by hand because QtConcurrent would deliver it as a QUnhandledException; this
            // way callers can catch StitchError or AudioFileError.
            o.error = std::current_exception();
        }
        return o;
    });
    const Outcome outcome = co_await joining;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.path;
}

} // namespace Velto

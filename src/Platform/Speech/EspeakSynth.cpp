/*
 * Turns a sentence into 16000 Hz PCM bytes by running an external speech program. speak() has the
 * program write a WAV file into a private folder, reads it back through readPlain(), deletes it,
 * then decodes and resamples the samples. Failures at any of these stages come back as an empty
 * optional.
 */
#include "Platform/Speech/SpeechSynth.h"

#include "Platform/Files/PrivateFolder.h"
#include "Platform/Speech/WaveAudio.h"

#include <QCoro/QCoroProcess>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSynth, "velto.speech.synth")

namespace Velto::Platform {

namespace {

constexpr int targetRate = 16000;

// The whole file, opened without following a link at its name and only
// when it is a plain file.
std::optional<QByteArray> readPlain(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> bytes;
    // The check is made on the open descriptor, not the path, so the file checked is the file
    // read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // QFile does not take ownership of a descriptor opened this way, so it is closed by hand
        // below.
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    ::close(fd);
    return bytes;
}

} // namespace

EspeakSynth::EspeakSynth() : EspeakSynth(Options{}) {}

EspeakSynth::EspeakSynth(Options options) : m_options(std::move(options)) {}

EspeakSynth::~EspeakSynth() = default;

QString EspeakSynth::voiceFor(const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral("Rishi"))
        return QStringLiteral("en");
    if (name == QStringLiteral("Lekha"))
        return QStringLiteral("hi");
    // Other names reach the program's -v option unchanged.
    return name;
}

QString EspeakSynth::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QCoro::Task<std::optional<QByteArray>> EspeakSynth::speak(QString sentence, QString voice)
{
    // The folder is made on the first call and reused; if that fails, m_dir stays null and the
    // next call tries again.
    if (!m_dir) {
        m_dir = makePrivateFolder(QStringLiteral("velto-selftest"), m_options.parent);
        if (!m_dir) {
            qCWarning(lcSynth) << "no private folder for speech files";
            co_return std::nullopt;
        }
    }
    const QString path =
        m_dir->filePath(QStringLiteral("velto-selftest-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(6)
                        + QStringLiteral(".wav"));
    QProcess process;
    // Merging the channels lets the warning below include what the program wrote to standard
    // error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // "--" ends the options, so a sentence starting with "-" is spoken.
    process.start(m_options.program,
                  {QStringLiteral("-v"), voiceFor(voice), QStringLiteral("-w"), path, QStringLiteral("--"), sentence});
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::milliseconds(m_options.timeoutMs));
    std::optional<QByteArray> bytes;
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        bytes = readPlain(path);
    else if (finished)
        qCWarning(lcSynth) << "speech synthesis failed:" << process.errorString() << process.readAll().trimmed();
    // The program is killed and given up to a second to end before the file is removed, so that it
    // does not go on writing there.
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    // Runs after failures too, since a failed run may leave a partial file.
    QFile::remove(path);
    if (!bytes)
        co_return std::nullopt;
    const auto pcm = WaveAudio::read(*bytes);
    if (!pcm)
        co_return std::nullopt;
    co_return WaveAudio::littleEndian(WaveAudio::resample(pcm->samples, pcm->rate, targetRate));
}

} // namespace Velto::Platform

#include "Hearing.h"

#include "Platform/Speech/MoonshineRecognizer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

namespace Velto::Standin {

namespace {
// Sockets come and go one dictation at a time; a few loaded decoders cover
// a recording's two sides and a dictation beside them.
constexpr size_t kKeep = 3;
} // namespace

Hearing::Hearing(std::unique_ptr<Platform::SpeechRecognizer> socketRecognizer,
                 std::unique_ptr<Platform::SpeechRecognizer> recordingRecognizer, QString locale)
    : m_socket(std::move(socketRecognizer)), m_recording(std::move(recordingRecognizer)), m_locale(std::move(locale))
{
}

Hearing::~Hearing() = default;

std::shared_ptr<Hearing> Hearing::installed(QString *why)
{
    // The same models on every machine, so what the stand-in hears does not
    // depend on how many cores run it (the app's own choice drops to tiny on
    // two cores).
    Platform::MoonshineRecognizer::Options best;
    best.finalModel = Platform::MoonshineRecognizer::Model::base;
    auto recording = std::make_unique<Platform::MoonshineRecognizer>(best);
    if (!recording->modelInstalled()) {
        if (why)
            *why = QStringLiteral("no speech library or models in %1")
                       .arg(Platform::MoonshineRecognizer::installedFolder());
        return nullptr;
    }
    Platform::MoonshineRecognizer::Options quick;
    quick.finalModel = Platform::MoonshineRecognizer::Model::tiny;
    return std::make_shared<Hearing>(std::make_unique<Platform::MoonshineRecognizer>(quick), std::move(recording));
}

std::unique_ptr<Platform::SpeechDecoder> Hearing::decoder(Use use, QString *why)
{
    const bool mainThread = QCoreApplication::instance()
                            && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (use == Use::socket && mainThread && !m_kept.empty()) {
        auto kept = std::move(m_kept.back());
        m_kept.pop_back();
        return kept;
    }
    try {
        // Building is quick: the decoder loads its models on its own thread
        // when its first utterance begins.
        return QCoro::waitFor((use == Use::socket ? m_socket : m_recording)->build(m_locale));
    } catch (const std::exception &e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return nullptr;
    }
}

void Hearing::warm()
{
    std::unique_ptr<Platform::SpeechDecoder> warmed = decoder(Use::socket);
    if (!warmed)
        return;
    try {
        // An utterance without audio: the models load, nothing is decoded.
        warmed->begin(nextUtterance(), Platform::SpeechShape::stretches);
        warmed->endAudio();
    } catch (const std::exception &) {
        return; // the first socket says why
    }
    keep(std::move(warmed));
}

void Hearing::keep(std::unique_ptr<Platform::SpeechDecoder> decoder)
{
    if (decoder && m_kept.size() < kKeep)
        m_kept.push_back(std::move(decoder));
}

QList<float> Hearing::samples(const QByteArray &pcm16)
{
    QList<float> out(pcm16.size() / 2);
    const auto *bytes = reinterpret_cast<const uchar *>(pcm16.constData());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = float(qint16(quint16(bytes[2 * i]) | quint16(bytes[2 * i + 1]) << 8)) / 32768.0f;
    return out;
}

} // namespace Velto::Standin

#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <vector>

namespace Velto::Platform {
class SpeechDecoder;
class SpeechRecognizer;
} // namespace Velto::Platform

namespace Velto::Standin {

/// The audio the stand-in hears: 16 kHz mono.
inline constexpr int kRate = 16000;
/// A stretch of audio this loud (root mean square, about -46 dBFS) holds
/// speech; quieter is a pause.
inline constexpr double kSpeechRms = 0.005;
/// Samples at kRate as milliseconds.
inline qint64 msOf(qint64 samples)
{
    return samples * 1000 / kRate;
}

/// The stand-in's ears: the app's own on-device recogniser (Moonshine over
/// sherpa-onnx), run in the stand-in's process so what a client sends is
/// what comes back as words. Every decoder works on a thread of its own;
/// the stand-in only hands it audio and takes its results.
class Hearing {
public:
    /// What a decoder is for.
    enum class Use {
        /// A speech socket: its client waits two seconds at most for a
        /// turn's final words, so they come from the quick model.
        socket,
        /// An uploaded recording: no one waits on a stretch; the best model.
        recording,
    };

    /// Hears sockets with `socketRecognizer` and recordings with
    /// `recordingRecognizer`, in `locale`.
    Hearing(std::unique_ptr<Platform::SpeechRecognizer> socketRecognizer,
            std::unique_ptr<Platform::SpeechRecognizer> recordingRecognizer, QString locale = QStringLiteral("en_US"));
    ~Hearing();

    /// The recogniser the install script put in place, or null with `why`
    /// set when its library or models are missing.
    static std::shared_ptr<Hearing> installed(QString *why);

    /// A decoder owned by the calling thread (one kept from an earlier
    /// socket when there is one, its models still loaded); null, with
    /// `why` set, when the recogniser refuses.
    std::unique_ptr<Platform::SpeechDecoder> decoder(Use use, QString *why = nullptr);
    /// Loads a socket decoder's models now, on its thread, and keeps it, so
    /// the first socket hears at once.
    void warm();
    /// Takes back a decoder of the main thread for the next socket.
    void keep(std::unique_ptr<Platform::SpeechDecoder> decoder);
    /// Keeps a piece of work that holds a decoder (a second hearing) until
    /// it lets go; whatever is still held when the hearing ends is ended
    /// with it, each decoder waiting for its worker.
    void hold(std::shared_ptr<void> work) { m_held.push_back(std::move(work)); }
    void letGo(const void *work)
    {
        std::erase_if(m_held, [work](const std::shared_ptr<void> &held) { return held.get() == work; });
    }
    /// A number no utterance of this process used before.
    quint64 nextUtterance() { return ++m_utterances; }

    /// 16-bit little-endian PCM as samples from -1 to 1.
    static QList<float> samples(const QByteArray &pcm16);

private:
    std::unique_ptr<Platform::SpeechRecognizer> m_socket;
    std::unique_ptr<Platform::SpeechRecognizer> m_recording;
    QString m_locale;
    std::vector<std::unique_ptr<Platform::SpeechDecoder>> m_kept;
    std::vector<std::shared_ptr<void>> m_held;
    std::atomic<quint64> m_utterances{0};
};

} // namespace Velto::Standin

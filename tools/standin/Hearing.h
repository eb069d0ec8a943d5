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

/// The stand-in's ears: the app's own on-device recogniser (Moonshine over
/// sherpa-onnx), run in the stand-in's process so what a client sends is
/// what comes back as words. Every decoder works on a thread of its own;
/// the stand-in only hands it audio and takes its results.
class Hearing {
public:
    /// Hears with `recognizer` in `locale`.
    explicit Hearing(std::unique_ptr<Platform::SpeechRecognizer> recognizer,
                     QString locale = QStringLiteral("en_US"));
    ~Hearing();

    /// The recogniser the install script put in place, or null with `why`
    /// set when its library or models are missing.
    static std::shared_ptr<Hearing> installed(QString *why);

    /// A decoder owned by the calling thread (one kept from an earlier
    /// socket when there is one, its models still loaded); null, with
    /// `why` set, when the recogniser refuses.
    std::unique_ptr<Platform::SpeechDecoder> decoder(QString *why = nullptr);
    /// Takes back a decoder of the main thread for the next socket.
    void keep(std::unique_ptr<Platform::SpeechDecoder> decoder);
    /// A number no utterance of this process used before.
    quint64 nextUtterance() { return ++m_utterances; }

    /// 16-bit little-endian PCM as samples from -1 to 1.
    static QList<float> samples(const QByteArray &pcm16);

private:
    std::unique_ptr<Platform::SpeechRecognizer> m_recognizer;
    QString m_locale;
    std::vector<std::unique_ptr<Platform::SpeechDecoder>> m_kept;
    std::atomic<quint64> m_utterances{0};
};

} // namespace Velto::Standin

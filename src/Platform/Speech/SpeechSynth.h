#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <optional>

namespace Velto::Platform {

/// Speaks a sentence into audio, for the self-tests that talk to dictation
/// without a person at the computer. Main thread; the speaking itself runs
/// in another process, so the main thread is never blocked.
class SpeechSynth {
public:
    virtual ~SpeechSynth() = default;
    /// The sentence as 16 kHz, 16-bit signed little-endian mono PCM, in
    /// `voice` (a name of the self-tests' tables, empty for the default);
    /// none on any failure.
    virtual QCoro::Task<std::optional<QByteArray>> speak(QString sentence, QString voice) = 0;
};

/// espeak-ng, run with an argument list into a WAVE file in a private folder
/// of its own (0700, made on first use) that is read and deleted at once.
class EspeakSynth final : public SpeechSynth {
public:
    struct Options {
        QString program = QStringLiteral("espeak-ng");
        /// Where the private folder is made; empty: $XDG_RUNTIME_DIR, else
        /// the temporary folder.
        QString parent;
        /// Longest wait for one sentence.
        int timeoutMs = 30000;
    };
    EspeakSynth();
    explicit EspeakSynth(Options options);
    ~EspeakSynth() override;

    QCoro::Task<std::optional<QByteArray>> speak(QString sentence, QString voice) override;

    /// The espeak-ng voice of a table's voice name: "" and "Rishi" speak
    /// English, "Lekha" Hindi; any other name is taken as espeak-ng's own.
    static QString voiceFor(const QString &name);
    /// The private folder, once made (empty before).
    QString folder() const;

private:
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace Velto::Platform

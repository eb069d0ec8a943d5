#pragma once

#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QThread>

#include <memory>

namespace Velto::Platform {

/// One pocketsphinx decoder on its own worker thread (see
/// PocketsphinxRecognizer). Results are posted back to the thread that owns
/// this object.
class PocketsphinxDecoder final : public SpeechDecoder {
    Q_OBJECT
public:
    /// Loads the model on a new worker thread. Throws SpeechError.
    static QCoro::Task<std::unique_ptr<SpeechDecoder>> load(QString locale, QString modelDirectory);
    ~PocketsphinxDecoder() override;

    QString locale() const override { return m_locale; }
    void setContext(const QStringList &terms) override;
    void begin(quint64 utterance, SpeechShape shape) override;
    void feed(const QList<float> &samples) override;
    void endAudio() override;
    void cancel() override;
    bool isIdle() const override { return !m_open; }

    /// A pause this long after the last word closes a stretch.
    static constexpr int pauseFrames = 50; // 10 ms frames

signals:
    void loaded(bool ok, const QString &error);

private:
    struct Core;
    explicit PocketsphinxDecoder(QString locale);
    void post(std::function<void(Core &)> work);

    QString m_locale;
    std::shared_ptr<Core> m_core;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; ///< lives on m_thread
    quint64 m_utterance = 0;
    bool m_open = false;
};

} // namespace Velto::Platform

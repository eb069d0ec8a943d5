#pragma once

#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace Velto::Platform {

/// Moonshine through sherpa-onnx on a worker thread of its own (see
/// MoonshineRecognizer). Moonshine does not stream: the utterance's audio is
/// kept, re-decoded with the tiny model about once a second while it grows
/// (untimed volatile results), and decoded whole at its end with the final
/// model. Moonshine gives no word times, so the final result is one run over
/// the stretch that holds speech. The models load at the first begin() and
/// are let go after an idle while. Results are posted back to the thread
/// that owns this object.
class MoonshineDecoder final : public SpeechDecoder {
    Q_OBJECT
public:
    struct Setup {
        QString locale;
        QString libraryPath; ///< libsherpa-onnx-c-api.so
        QString tokensPath;
        QString tinyFolder;  ///< encoder_model.onnx, decoder_model_merged.onnx
        QString finalFolder; ///< the same files of the final model (may be tiny's)
        int finalThreads = 1;
        std::chrono::milliseconds idleRelease{};
    };

    explicit MoonshineDecoder(Setup setup, QObject *parent = nullptr);
    ~MoonshineDecoder() override;

    QString locale() const override { return m_setup.locale; }
    /// Moonshine takes no word hints; the terms are ignored.
    void setContext(const QStringList &terms) override;
    void begin(quint64 utterance, SpeechShape shape) override;
    void feed(const QList<float> &samples) override;
    void endAudio() override;
    void cancel() override;
    bool isIdle() const override { return !m_open; }
    std::chrono::milliseconds finishAllowance(double audioSeconds) const override;

    /// Whether the models are in memory now.
    bool modelsLoaded() const;

    /// New audio a live decode waits for, at least.
    static constexpr int liveEverySamples = 16000;

private:
    struct Core;
    void post(std::function<void(Core &)> work);

    Setup m_setup;
    std::shared_ptr<Core> m_core;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; ///< lives on m_thread
    QTimer m_idle;
    quint64 m_utterance = 0;
    bool m_open = false;
};

} // namespace Velto::Platform

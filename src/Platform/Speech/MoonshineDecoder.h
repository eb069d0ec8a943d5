#pragma once

#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace Velto::Platform {

/// Moonshine through sherpa-onnx on two worker threads of its own (see
/// MoonshineRecognizer). Moonshine does not stream, so the utterance is cut
/// into stretches while it is spoken: a voice activity detector (Silero)
/// hears the pauses, a pause closes the open stretch once it holds a few
/// seconds, and a stretch that runs on without one is cut at its quietest
/// point. The listening thread cuts and re-decodes the open stretch with the
/// tiny model about once a second (untimed volatile results); the finishing
/// thread decodes each closed stretch with the final model while the user
/// goes on, so at the end only the open stretch is left to decode. Moonshine
/// gives no word times: each stretch's final result is one run over its
/// sound. The models load at the first begin() and are let go after an idle
/// while. Results are posted back to the thread that owns this object.
class MoonshineDecoder final : public SpeechDecoder {
    Q_OBJECT
public:
    struct Setup {
        QString locale;
        QString libraryPath; ///< libsherpa-onnx-c-api.so
        QString tokensPath;
        QString tinyFolder;  ///< encoder_model.onnx, decoder_model_merged.onnx
        QString finalFolder; ///< the same files of the final model (may be tiny's)
        QString vadModel;    ///< silero_vad.onnx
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
    std::chrono::milliseconds finishAllowance() const override;

    /// Whether the models are in memory now.
    bool modelsLoaded() const;

    /// New audio a live decode waits for, at least.
    static constexpr int liveEverySamples = 16000;
    /// A pause closes the open stretch once it holds this much audio.
    static constexpr int shortestStretchSamples = 3 * 16000;
    /// A stretch without such a pause is cut at this length: the open
    /// stretch is what a key-up waits for, and on two cores the final
    /// model takes about a second for this much.
    static constexpr int longestStretchSamples = 12 * 16000;

private:
    struct Core;
    /// One stretch of an utterance as the owner's thread knows it.
    struct Piece {
        QString live;       ///< its last live words
        bool final = false; ///< its final decode is in
        QString text;       ///< the final decode's words
        QList<SpeechRun> runs;
    };
    /// An utterance's results put together from its stretches, on the
    /// owner's thread; an ended utterance may still be finishing while the
    /// next one listens.
    struct Composition {
        SpeechShape shape = SpeechShape::stretches;
        QList<Piece> pieces;
        int closed = 0;
        int unfinished = 0;
        double heardSeconds = 0;
        QString lastVolatile;
    };
    void post(std::function<void(Core &)> work);
    void postFinal(std::function<void(Core &)> work);
    Composition *composing(quint64 utterance);
    void onLive(quint64 utterance, int index, const QString &text, double heardSeconds);
    void onClosed(quint64 utterance, int index);
    void onFinal(quint64 utterance, int index, const SpeechResult &result, bool last);
    void onEnded(quint64 utterance);
    void onFailed(quint64 utterance, const QString &error);
    void emitVolatile(quint64 utterance, Composition &c);
    void emitUnfinished(quint64 utterance, Composition &c);

    Setup m_setup;
    std::shared_ptr<Core> m_core;
    QThread *m_thread = nullptr;       ///< listening: cuts and live decodes
    QThread *m_finalThread = nullptr;  ///< finishing: each stretch's final decode
    QObject *m_context = nullptr;      ///< lives on m_thread
    QObject *m_finalContext = nullptr; ///< lives on m_finalThread
    QTimer m_idle;
    quint64 m_utterance = 0;
    bool m_open = false;
    std::map<quint64, Composition> m_compositions;
};

} // namespace Velto::Platform

#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Speech/DraftEngine.h"
#include "Platform/Speech/SpeechRecognizer.h"

namespace Velto {

/// The on-device draft in the older recogniser's manner: one recogniser per
/// locale kept across drafts, a request per draft whose every result is the
/// whole transcription so far, and a bounded wait for the final one at
/// key-up.
class LegacyDraftEngine final : public DraftEngine {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds feederCap{120};
    static constexpr std::chrono::milliseconds settleCap{1500};
    static constexpr int trailingSilenceMs = 300;
    static constexpr int maxContextualTerms = 100;

    /// `log` is the dictation log.
    LegacyDraftEngine(Platform::SpeechRecognizer &recognizer, Platform::Clock &clock, DictationLog &log,
                      QObject *parent = nullptr);
    ~LegacyDraftEngine() override;

    /// The wanted locale when it runs on this computer, else the first (by
    /// identifier) of its language that does; none otherwise.
    static std::optional<QString> resolve(const Platform::SpeechRecognizer &recognizer, const QString &wanted);
    /// One timing per segment: its start, and its end never before it.
    static QList<WordTiming> timings(const QList<Platform::SpeechRun> &segments);

    bool isReady() const override { return m_ready; }
    bool isRunning() const override { return m_running; }
    std::optional<QString> unavailableReason() const override { return m_unavailable; }
    Fanout<QString> &live() override { return m_live; }

    QCoro::Task<> prepare(QString locale, QStringList contextualTerms) override;
    QCoro::Task<> start(Stream<QByteArray> frames) override;
    QCoro::Task<DraftResult> finish() override;
    void cancel() override;

    int builds() const { return m_builds; }

private:
    void log(const QString &line) { m_log.append(line); }
    DictationLog &m_log;
    void end();
    void settle();
    void feed(quint64 session, const QByteArray &chunk);
    void feedSilence(int ms);
    void take(quint64 session, const Platform::SpeechResult *result, bool isFinal);

    Platform::SpeechRecognizer &m_recognizer;
    Platform::Clock &m_clock;

    bool m_ready = false;
    bool m_running = false;
    std::optional<QString> m_unavailable;
    QStringList m_terms;
    std::unique_ptr<Platform::SpeechDecoder> m_decoder; ///< the recogniser, kept across drafts
    QString m_askedFor;                                 ///< the locale it was made for
    bool m_request = false;                             ///< a draft's request is open
    std::optional<Draft::Feeder> m_feeder;
    quint64 m_session = 0;
    QString m_text;
    QList<WordTiming> m_words;
    std::shared_ptr<Draft::Latch> m_settled = std::make_shared<Draft::Latch>();
    Fanout<QString> m_live{true};
    int m_builds = 0;
};

} // namespace Velto

#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Speech/DraftEngine.h"
#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QSet>

namespace Velto {

/// The on-device draft in the analyser's manner: a recogniser built and
/// primed before the key goes down, volatile results apart from final ones
/// (one final per pause the recogniser hears, and one at the end), a timing
/// for each final word, and a bounded end at key-up. Every draft has an
/// utterance of its own; results of an ended draft are dropped by number.
class LocalDraftEngine final : public DraftEngine {
    Q_OBJECT
public:
    /// Caps on the key-up path.
    static constexpr std::chrono::milliseconds feederCap{120};
    static constexpr std::chrono::milliseconds finaliseCap{250};
    static constexpr int trailingSilenceMs = 350;

    /// `log` is the dictation log.
    LocalDraftEngine(Platform::SpeechRecognizer &recognizer, Platform::Clock &clock, DictationLog &log,
                     QObject *parent = nullptr);
    ~LocalDraftEngine() override;

    /// The supported locale for `wanted`: an equal one, else the first of
    /// the same language in the recogniser's order; none without either.
    static std::optional<QString> resolve(const Platform::SpeechRecognizer &recognizer, const QString &wanted);

    /// Word timings of a final result: the words of each timed run share its
    /// span in proportion to their lengths.
    static QList<WordTiming> timings(const QList<Platform::SpeechRun> &runs);

    bool isReady() const override { return m_ready; }
    bool isRunning() const override { return m_running; }
    bool downloading() const override { return m_downloading; }
    std::optional<QString> unavailableReason() const override { return m_unavailable; }
    Fanout<QString> &live() override { return m_live; }

    QCoro::Task<> prepare(QString locale, QStringList contextualTerms) override;
    QCoro::Task<> start(Stream<QByteArray> frames) override;
    QCoro::Task<DraftResult> finish() override;
    void cancel() override;

    /// Writes one log line per result (the dictation self-test).
    void setVerbose(bool verbose) { m_verbose = verbose; }
    /// Builds run so far (tests).
    int builds() const { return m_builds; }

private:
    void log(const QString &line) { m_log.append(line); }
    DictationLog &m_log;
    struct Job {
        std::shared_ptr<Draft::Latch> done;
        TaskHandle handle;
    };
    QCoro::Task<> build(QString locale, QStringList terms);
    std::shared_ptr<Draft::Latch> startBuild(const QString &locale, const QStringList &terms);
    void prime();
    void drop();
    void feed(const QByteArray &chunk);
    void feedSilence(int ms);
    void feedSamples(const QList<float> &samples);
    void absorb(const Platform::SpeechResult &result);
    void adopt(std::unique_ptr<Platform::SpeechDecoder> decoder);
    /// The finals joined as one utterance's text, then the volatile words.
    QString current() const;
    QString settled() const { return m_settled.text; }

    /// The finals of a draft joined as one text so far, kept tidy (single
    /// spaces) as each final comes, so that a final costs the same however
    /// many came before it.
    struct Joined {
        QString text;
        /// Whether the results it was made of ended on white space, which
        /// keeps a result that goes on with the word apart from it.
        bool endsInSpace = false;
        /// Where the sound of the last timed final ended.
        std::optional<double> endOfLast;

        /// Joins `after`, said `pauseSeconds` after the text: a result that
        /// starts with a space starts a new word, and may go on with the
        /// sentence before it (see Platform::Stretches::join); one without
        /// goes on with the word.
        void append(const QString &after, double pauseSeconds);
    };

    Platform::SpeechRecognizer &m_recognizer;
    Platform::Clock &m_clock;

    bool m_ready = false;
    bool m_running = false;
    bool m_downloading = false;
    std::optional<QString> m_unavailable;
    std::optional<QString> m_wantedLocale;
    QStringList m_wantedTerms;
    std::optional<QString> m_builtLocale;
    std::optional<QString> m_builtFor; ///< the locale asked for when it was built
    QStringList m_builtTerms;
    std::optional<Job> m_prepareJob;
    QSet<QString> m_reserved;
    std::unique_ptr<Platform::SpeechDecoder> m_decoder; ///< ready for the next draft
    /// The previous draft's recogniser, kept so the next build of the same
    /// locale starts a fresh utterance instead of loading the model again.
    std::unique_ptr<Platform::SpeechDecoder> m_spare;
    bool m_inputOpen = false;
    bool m_reading = false; ///< results of `m_session` are taken
    std::shared_ptr<Draft::Latch> m_resultsEnded;
    std::optional<Draft::Feeder> m_feeder;
    qint64 m_framesFed = 0;
    quint64 m_session = 0;
    Joined m_settled;
    QString m_volatile;
    int m_unfinished = 0;
    QList<WordTiming> m_words;
    Fanout<QString> m_live{true};
    bool m_verbose = false;
    int m_builds = 0;
};

} // namespace Velto

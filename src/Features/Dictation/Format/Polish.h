#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Cancellation.h"
#include "Models/Dictation/CommandPhrase.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Foundation/DictationSurface.h"
#include "Models/Dictation/DictationRecords.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// What happened to one polish run, or to one chunk of it. The raw value
/// names it in the dictation log.
enum class PolishOutcome { ok, unchanged, timeout, offline, error };
QString rawValue(PolishOutcome outcome);

/// The answer for one chunk. `text` is set only when the outcome is ok.
struct PolishAnswer {
    std::optional<QString> text;
    PolishOutcome outcome = PolishOutcome::unchanged;
    std::optional<QString> model;
    bool markup = false;
    std::optional<qint64> serverMs;
    bool operator==(const PolishAnswer &) const = default;
};

/// The result of one run. `text` is always typeable: the input wherever the
/// service did not improve it.
struct PolishResult {
    QString text;
    PolishOutcome outcome = PolishOutcome::unchanged;
    qint64 elapsedMs = 0;
    int budgetMs = 0;
    std::optional<QString> model;
    bool markup = false;
    std::optional<qint64> serverMs;
    bool operator==(const PolishResult &) const = default;
};

/// Everything a run sends besides the text; the same for every chunk.
struct PolishRequest {
    bool romanize = false;
    bool fixGrammar = false;
    std::optional<QString> modeKey;
    QStringList directives;
    std::optional<DictationSurface> surface;
    std::optional<QStringList> languages;
    std::optional<QMap<QString, QString>> scripts;
    std::optional<QStringList> accepts;
    std::optional<PolishContext> context;
    QList<ReplacementPair> spellings; ///< left out of the body when empty
    QString rawDraft;                 ///< first sent chunk only, never empty
    std::optional<int> budgetMs;      ///< replaces the computed budget when set
    std::optional<SttInfo> stt;
};

/// The client of the service's clean-up of dictated text. Long text is cut
/// into sentence chunks that are all sent at once; answers are awaited within
/// a budget that grows with the word count, and whatever is late is typed as
/// it was. A run never fails: a slow or failing service leaves the words as
/// they were and says why in the outcome. Runs are independent and may
/// overlap (early polish while speaking runs beside the final one).
class Polish {
public:
    /// One log line per run; the dictation log by default.
    using LogSink = std::function<void(const QString &line)>;
    /// Told of each chunk's answer as it arrives (chunk index, answer).
    using ArrivalSink = std::function<void(int chunk, const PolishAnswer &answer)>;

    static constexpr int chunkCap = 4000;

    /// `clock` waits the budget (continuous time) and must outlive the runs.
    Polish(APIClient api, Platform::Clock *clock, LogSink log);
    /// Lines go to the dictation log `log` (none: no lines).
    Polish(APIClient api, Platform::Clock *clock, DictationLog *log = nullptr);

    /// Polishes `text`. Throws only Cancelled, when `cancel` is cancelled: the
    /// chunk requests are then aborted and nothing is logged.
    void setArrivalSink(ArrivalSink sink) { m_arrival = std::move(sink); }

    QCoro::Task<PolishResult> run(QString text, PolishRequest request, CancelToken cancel = {}) const;

    /// clamp(1500 + 12 × words, 4000, 6000) milliseconds.
    static int budget(qsizetype words);
    /// Chunks of at most `cap` characters that join back to the text.
    static QStringList split(const QString &text, int cap);
    /// Sentences that join back to the text.
    static QStringList sentences(const QString &text);
    /// A sentence longer than `cap` cut after white space where it can be.
    static QStringList cut(const QString &sentence, int cap);
    /// The outcome of the whole run from the answers that arrived.
    static PolishOutcome combine(const QList<PolishAnswer> &answers, int sent, bool timedOut);
    /// The service's verdict for one chunk.
    static PolishOutcome outcome(const std::optional<QString> &reason, std::optional<bool> polished, bool changed);
    /// The answer for a chunk from the service's response.
    static PolishAnswer answer(const QString &chunk, const PolishResponse &response);
    /// The body sent for a chunk; `first` marks the first chunk sent.
    static PolishBody body(const QString &chunk, const PolishRequest &request, bool first);

private:
    APIClient m_api;
    Platform::Clock *m_clock;
    LogSink m_log;
    ArrivalSink m_arrival;
};

} // namespace Velto

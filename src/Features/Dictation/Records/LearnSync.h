#pragma once

#include "Backend/APIClient.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/CommandPhrase.h"
#include "Models/Dictation/DictationAccountRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <iosfwd>
#include <optional>

namespace Velto::Platform {
class Clock;
class UserDefaults;
} // namespace Velto::Platform

namespace Velto {

/// Sends the lessons learned from the user's edits (what dictation typed,
/// what the user kept) to the service's learn route and tells the caller
/// what became of each. It guards the route: a lesson goes out only when the
/// user's state allows it, at most one edit call every 10 seconds and at
/// most 30 calls a UTC day (backfill and failed calls count too). Once per
/// installation it also sends the words and pairs learned on this computer
/// before (the backfill).
///
/// Lives on the main thread. Operations may interleave while a request is on
/// its way: the call is counted before it is sent, so a submission arriving
/// meanwhile is paced against it. Failures never throw; they come back as
/// keptLocal outcomes with at most one log line.
///
/// Defaults keys: "dictationLearnLastAt" (seconds since 1970, double),
/// "dictationLearnDay" (UTC "yyyy-MM-dd"), "dictationLearnCount" (calls that
/// day), "dictationLearnBackfilled" (bool, set once).
class LearnSync : public QObject {
    Q_OBJECT
public:
    /// The user's state for one call.
    struct Gate {
        bool keepText = false;
        bool signedIn = false;
        bool cloudAllowed = false;
        bool autoLearn = false;
        bool verified = false; ///< the insertion was verified (the backfill ignores it)
    };

    /// What the service did with the lessons of one call.
    struct Resolution {
        QList<LearnResponse::Accepted> promoted;
        QList<LearnResponse::Rejected> dropped; ///< refused for good: "llm", "dismissed", "exists_manual"
        QList<LearnResponse::Rejected> kept;    ///< refused for another reason: kept here
        bool operator==(const Resolution &) const = default;
    };

    struct Outcome {
        enum class Kind { Skipped, Answered, KeptLocal };
        Kind kind = Kind::Skipped;
        /// Skipped: "nothing", "signed-out", "cloud-off", "keep-text-off",
        /// "auto-learn-off", "unverified", "too-soon", "daily-cap".
        /// KeptLocal: "not-deployed", "offline", "error".
        QString reason;
        Resolution resolution; ///< Answered only

        static Outcome skipped(const QString &reason) { return {Kind::Skipped, reason, {}}; }
        static Outcome answered(const Resolution &resolution) { return {Kind::Answered, {}, resolution}; }
        static Outcome keptLocal(const QString &reason) { return {Kind::KeptLocal, reason, {}}; }
        bool operator==(const Outcome &) const = default;
    };

    using Send = std::function<QCoro::Task<LearnResponse>(LearnBody)>;
    using Log = std::function<void(const QString &line)>;

    static constexpr int editLimit = 4;
    static constexpr int chunkSize = 20;
    static constexpr int dailyCap = 30;
    static constexpr double paceSeconds = 10.0;

    /// `defaults` and `clock` must outlive this object. No log: no lines.
    LearnSync(QString installId, Send send, Platform::UserDefaults &defaults, Platform::Clock &clock, Log log = {},
              QObject *parent = nullptr);
    /// Sends through `api`: POST "/v1/dictation/dictionary/learn"; lines go
    /// to the dictation log `log`.
    LearnSync(QString installId, APIClient api, Platform::UserDefaults &defaults, Platform::Clock &clock,
              QObject *parent = nullptr, DictationLog *log = nullptr);

    static Send apiSend(APIClient api);

    QString installId() const { return m_installId; }

    /// Lessons from one edit (the first 4 that survive trimming).
    QCoro::Task<Outcome> submit(QList<LearnItem> items, Gate gate);
    /// All earlier lessons in chunks of 20: one outcome per call made, plus a
    /// final skipped one when a gate or the daily cap stopped it; empty when
    /// there was nothing to do. Only a fully answered backfill is marked done.
    QCoro::Task<QList<Outcome>> backfill(QList<LearnItem> items, Gate gate);

    /// Backfill lessons: the pairs first, then each term with capitals (its
    /// lower-case form as typed).
    static QList<LearnItem> backfillItems(const QStringList &terms, const QList<ReplacementPair> &pairs);
    /// The first reason the gate forbids a call, or nullopt.
    static std::optional<QString> refusal(const Gate &gate);
    /// "too-soon", "daily-cap" or nullopt, at the clock's now.
    std::optional<QString> paced() const;
    /// Calls made on the UTC day of the clock's now.
    int callsToday() const;
    /// The lesson as sent (trimmed, limited), or nullopt when it must not go.
    static std::optional<LearnItem> capped(const LearnItem &item);
    /// What the service's answer means for the lessons.
    static Resolution resolve(const LearnResponse &response);
    /// The UTC calendar date of a moment, "yyyy-MM-dd".
    static QString dayString(const QDateTime &moment);

private:
    std::optional<QString> paced(const QDateTime &now) const;
    int callsToday(const QDateTime &now) const;
    void count(const QDateTime &now);
    QCoro::Task<Outcome> call(QString origin, QList<LearnItem> items, QDateTime now);

    QString m_installId;
    Send m_send;
    Platform::UserDefaults *m_defaults;
    Platform::Clock *m_clock;
    Log m_log;
};

void PrintTo(const LearnSync::Outcome &outcome, std::ostream *os);

} // namespace Velto
